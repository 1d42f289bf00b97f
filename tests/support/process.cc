#include "support/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quillpod::testing {

std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC"};
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    env.push_back(std::string("ASAN_OPTIONS=") + asan);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

ProcessResult RunProgram(const ProcessOptions& options) {
  const std::string program =
      options.program.empty() ? QUILLPOD_BINARY : options.program;
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), options.args.begin(),
                      options.args.end());
  std::vector<std::string> env_strings = ChildEnvironment(options.env);
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  // stderr kept apart goes to an unnamed file, read once the child ended:
  // no second pipe to drain at the same time.
  int errors_fd = -1;
  if (options.stderr_capture == StderrCapture::kApart) {
    errors_fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (errors_fd < 0) throw std::runtime_error("O_TMPFILE failed");
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(errors_fd >= 0 ? errors_fd : pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
      ::_exit(126);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  ProcessResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (errors_fd >= 0) {
    for (off_t offset = 0;;) {
      const ssize_t n = ::pread(errors_fd, buffer, sizeof buffer, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.errors.append(buffer, static_cast<std::size_t>(n));
      offset += n;
    }
    ::close(errors_fd);
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

MeasuredRun RunMeasured(const std::string& directory,
                        const std::string& program,
                        const std::vector<std::string>& args) {
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {"sh", "-c", "\"$0\" \"$@\" &",
                                           program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  MeasuredRun measured;
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return measured;
  const pid_t shell = ::fork();
  if (shell == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve("/bin/sh", argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (shell > 0 && ::waitpid(shell, &status, 0) == shell && WIFEXITED(status) &&
      WEXITSTATUS(status) == 0) {
    rusage usage{};
    pid_t reaped;
    while ((reaped = ::wait4(-1, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (reaped > 0 && WIFEXITED(status)) {
      measured.exit_code = WEXITSTATUS(status);
      measured.peak_rss_kb = usage.ru_maxrss;
    }
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  return measured;
}

namespace {

// The number of the system call pid waits in; -1 while it runs.
int SystemCallOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(in >> first)) return -1;
  char* end = nullptr;
  const long call = std::strtol(first.c_str(), &end, 10);
  return end != first.c_str() && *end == '\0' ? static_cast<int>(call) : -1;
}

// Whether pid has ended, without reaping it.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info,
                  WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid == pid;
}

}  // namespace

bool WaitUntilInSystemCall(pid_t pid, std::initializer_list<int> calls,
                           const std::function<bool()>& also,
                           std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Ended(pid)) return false;
    if (std::ranges::find(calls, SystemCallOf(pid)) != calls.end() && also()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace quillpod::testing
