# Runs tools/gen_cp437_fallbacks.py and fails unless its output is the
# committed src/text/cp437_fallbacks.cc, byte for byte.
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/gen_cp437_fallbacks.py ${OUTPUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/gen_cp437_fallbacks.py failed (${status})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}
          ${SOURCE_DIR}/src/text/cp437_fallbacks.cc
  RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "src/text/cp437_fallbacks.cc is not what "
          "tools/gen_cp437_fallbacks.py makes of src/text/cp437_fallbacks.txt: "
          "run the generator and commit its output")
endif()
