/*
 * Walks the address list and fails when two places share a number or one takes 0, the value of
 * kNone.
 */
#include "program/failure_address.h"

#include <set>

#include "gtest/gtest.h"

namespace quillpod {
namespace {

TEST(FailureAddressTest, EveryPlaceHasItsOwnNonZeroNumber) {
  std::set<unsigned> seen;
  for (const FailureAddress address : kAllFailureAddresses) {
    const auto number = static_cast<unsigned>(address);
    EXPECT_GE(number, 1u);
    EXPECT_TRUE(seen.insert(number).second) << "used twice: " << number;
  }
}

}  // namespace
}  // namespace quillpod
