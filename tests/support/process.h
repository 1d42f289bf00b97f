// Runs the real quillpod binary as a child process, the way a sysop would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace quillpod::testing {

struct ProcessResult {
  int exit_code = -1;  // 128 + signal when killed
  std::string output;  // stdout, and stderr with it unless kept apart
  std::string errors;  // stderr when kept apart
};

// quillpod's stderr lines follow its screen; tests of the screen's rows
// keep them apart.
enum class StderrCapture { kWithOutput, kApart };

struct ProcessOptions {
  std::string directory;          // the child's current directory
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // NAME=value added to a clean base
  std::string program;            // defaults to the built quillpod
  StderrCapture stderr_capture = StderrCapture::kWithOutput;
};

// The environment every child of a test gets, so that runs are the same
// on every machine: PATH, TZ=UTC and the sanitizers' options, then `extra`
// (NAME=value).  TERM is left out.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& extra = {});

// The child gets a minimal environment (PATH, TZ=UTC, TERM unset) plus
// `env`, so runs are the same on every machine.  stdout is a pipe.
ProcessResult RunProgram(const ProcessOptions& options);

struct MeasuredRun {
  int exit_code = -1;
  long peak_rss_kb = 0;
};

// Runs program with args in directory, its output discarded, and measures
// its own peak RSS.  A child forked from the test counts the test's pages
// in its ru_maxrss, even after exec; so a shell starts the run in the
// background and leaves it to the test, which adopts it as subreaper and
// reaps it.  The only pages it inherits are the small shell's.
MeasuredRun RunMeasured(const std::string& directory,
                        const std::string& program,
                        const std::vector<std::string>& args);

// System calls as /proc/PID/syscall numbers them (x86-64).
inline constexpr int kReadCall = 0;
inline constexpr int kOpenCall = 2;
inline constexpr int kOpenatCall = 257;

// Waits until the child pid waits inside one of calls and also() holds
// (the moment a test acts on it: a signal that must find it there); false
// when the child ended first (it is left to be reaped) or after limit.
bool WaitUntilInSystemCall(
    pid_t pid, std::initializer_list<int> calls,
    const std::function<bool()>& also = [] { return true; },
    std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace quillpod::testing
