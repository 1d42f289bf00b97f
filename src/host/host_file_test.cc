// The host calls' one rule (the result or minus the errno, never a raise),
// and which of them a test's fault plan reaches.
#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/host_calls.h"
#include "support/fault_plan.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

TEST(HostFile, FailuresAreMinusTheErrno) {
  testing::TempDir dir;
  const std::string missing = dir / "MISSING";
  struct stat info {};
  char byte = 0;
  const struct {
    const char* name;
    std::function<long()> call;
    long result;
  } cases[] = {
      {"OpenFile", [&] { return host::OpenFile(missing, O_RDONLY, 0); },
       -ENOENT},
      {"StatPath", [&] { return host::StatPath(missing, &info); }, -ENOENT},
      {"ReadFile", [&] { return host::ReadFile(-1, &byte, 1); }, -EBADF},
      {"CloseFile", [&] { return host::CloseFile(-1); }, -EBADF},
      {"direct::StatLink",
       [&] { return host::direct::StatLink(missing, &info); }, -ENOENT},
      {"direct::StatPath",
       [&] { return host::direct::StatPath(missing, &info); }, -ENOENT},
      {"direct::OpenFile",
       [&] { return host::direct::OpenFile(missing, O_RDONLY); }, -ENOENT},
      {"direct::DuplicateFile", [] { return host::direct::DuplicateFile(-1); },
       -EBADF},
      {"direct::ReadFile", [&] { return host::direct::ReadFile(-1, &byte, 1); },
       -EBADF},
      {"direct::CloseFile", [] { return host::direct::CloseFile(-1); }, -EBADF},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.name;
}

// A plan counts and fails only the calls through the installed Calls, and
// when it ends the calls it replaced are installed again.
TEST(HostFile, APlanReachesTheInstalledCallsOnlyWhileItLives) {
  testing::TempDir dir;
  const std::string there = dir.path();
  struct stat info {};
  {
    const testing::FaultPlan outer;
    {
      const testing::FaultPlan plan({{2, EIO}});
      EXPECT_EQ(&host::Current(), &plan);
      EXPECT_EQ(host::direct::StatPath(there, &info), 0);
      EXPECT_EQ(host::StatPath(there, &info), 0);
      EXPECT_EQ(host::StatPath(there, &info), -EIO);
      EXPECT_EQ(host::StatPath(there, &info), 0);
      EXPECT_EQ(plan.CallCount(), 3u);
    }
    EXPECT_EQ(&host::Current(), &outer);
    EXPECT_EQ(outer.CallCount(), 0u);
  }
  EXPECT_EQ(&host::Current(), &host::RealCalls());
}

}  // namespace
}  // namespace quillpod
