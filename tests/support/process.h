// Runs the real quillpod binary as a child process, the way a sysop would.
#pragma once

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

}  // namespace quillpod::testing
