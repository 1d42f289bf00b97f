# Run at install time (install(CODE)), when CMAKE_INSTALL_PREFIX is the
# prefix actually installed to: "cmake --install --prefix ~/.local" or
# /usr inside the Debian package.  Installs one manual page gzip -9n
# compressed (no name or time stamp in the gzip header, so that the same page
# always packs the same bytes), with the documents' directory it names moved
# from /usr/share/doc/quillpod to the one installed to.
#
# Needs: QUILLPOD_MAN_SOURCE (the page), QUILLPOD_MAN_DIR and
# QUILLPOD_DOC_DIR (relative to the prefix), QUILLPOD_MAN_WORK (a scratch
# directory in the build tree).
file(READ "${QUILLPOD_MAN_SOURCE}" _page)
string(REPLACE "/usr/share/doc/quillpod"
               "${CMAKE_INSTALL_PREFIX}/${QUILLPOD_DOC_DIR}" _page "${_page}")
get_filename_component(_name "${QUILLPOD_MAN_SOURCE}" NAME)
file(MAKE_DIRECTORY "${QUILLPOD_MAN_WORK}")
file(WRITE "${QUILLPOD_MAN_WORK}/${_name}" "${_page}")
execute_process(COMMAND gzip -9nf "${QUILLPOD_MAN_WORK}/${_name}"
                RESULT_VARIABLE _gzip)
if(NOT _gzip EQUAL 0)
  message(FATAL_ERROR "gzip -9n ${_name} failed")
endif()
file(INSTALL "${QUILLPOD_MAN_WORK}/${_name}.gz"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUILLPOD_MAN_DIR}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
