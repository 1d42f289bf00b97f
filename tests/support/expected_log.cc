/*
 * Builds the heading of a new log, with 79 dashes for each rule.
 */
#include "support/expected_log.h"

namespace quillpod::testing {

const std::string kLogHeading =
    "Quillpod - The Pelgar Newsletter Generator v1.00\r\n" +
    std::string(79, '-') + "\r\nDate          Time      Error Description\r\n" +
    std::string(79, '-') + "\r\n";

}  // namespace quillpod::testing
