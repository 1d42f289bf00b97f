/*
 * Starts programs as child processes with a controlled environment and chosen streams, and watches
 * them through wait calls and /proc. RunProgram is the simple path: it spawns a child, reads its
 * pipe to the end and then waits. SpawnedProcess opens the descriptors in the parent, forks, and
 * has the child arrange them before exec; its exit status is kept once the child is reaped.
 * RunMeasured forks by itself, because the process it measures must be a grandchild. The functions
 * that take a pid only look at the process and leave the reaping to its owner.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quillpod::testing {

std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC"};
  // The test's own environment is not passed on, so this variable has to be copied by hand.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    env.push_back(std::string("ASAN_OPTIONS=") + asan);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

ProcessResult RunProgram(const ProcessOptions& options) {
  // stderr kept apart goes to an unnamed file, read once the child ended:
  // no second pipe to drain at the same time.
  int errors_fd = -1;
  if (options.stderr_capture == StderrCapture::kApart) {
    // The file has no name and goes away with its last descriptor. The child still gets it despite
    // O_CLOEXEC, as BecomeChild hands it a duplicate without that flag.
    errors_fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (errors_fd < 0) throw std::runtime_error("O_TMPFILE failed");
  }
  SpawnOptions spawn{
      .program = options.program.empty() ? QUILLPOD_BINARY : options.program,
      .args = options.args,
      .directory = options.directory,
      .env = options.env,
      .out = Stream::kPipe,
      .err = errors_fd >= 0 ? GivenFd(errors_fd) : Stream::kPipe};
  ProcessResult result;
  {
    SpawnedProcess child(spawn);
    // Read before Wait: Wait does not empty the pipe, so a child with much output would block in a
    // write and not end.
    result.output = child.Read(std::string::npos);
    child.CloseReadEnd();
    result.exit_code = child.Wait(std::chrono::hours(24));
  }
  if (errors_fd >= 0) {
    char buffer[4096];
    for (off_t offset = 0;;) {
      // pread with an offset of its own, because the child's writes moved the file position that
      // both processes share.
      const ssize_t n = ::pread(errors_fd, buffer, sizeof buffer, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.errors.append(buffer, static_cast<std::size_t>(n));
      offset += n;
    }
    ::close(errors_fd);
  }
  return result;
}

MeasuredRun RunMeasured(const std::string& directory,
                        const std::string& program,
                        const std::vector<std::string>& args) {
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // The word after the script becomes $0 and the rest "$@", so the program and its arguments reach
  // exec without being parsed by the shell.
  std::vector<std::string> argv_strings = {"sh", "-c", "\"$0\" \"$@\" &",
                                           program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  MeasuredRun measured;
  // Set before the fork, so that it holds by the time the shell ends; otherwise the orphaned run
  // would go to another reaper.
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
  // Once the shell is reaped, its background job belongs to this process. A failed chdir (126) or
  // exec of the shell (127) leaves the result at its defaults.
  if (shell > 0 && ::waitpid(shell, &status, 0) == shell && WIFEXITED(status) &&
      WEXITSTATUS(status) == 0) {
    rusage usage{};
    pid_t reaped;
    // Waits for any child, since the adopted run's pid is not known here. The test must have no
    // other child at this time, or that one may be reaped and measured instead.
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
  // The file says "running" for a process that is not blocked; no digits are parsed then, which
  // gives -1.
  return end != first.c_str() && *end == '\0' ? static_cast<int>(call) : -1;
}

// Whether pid has ended, without reaping it.
bool Ended(pid_t pid) {
  // Zeroed because waitid with WNOHANG also returns 0 when nothing has ended, and si_pid then
  // stays 0. WNOWAIT leaves the exit status for a later Wait. A pid that cannot be waited for
  // counts as ended.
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
    // also() is asked only while the child is seen in one of the calls.
    if (std::ranges::find(calls, SystemCallOf(pid)) != calls.end() && also()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

namespace {

// The descriptors the parent opens for a child before it forks: the other
// ends of the pipe, /dev/null and the pseudo-terminal, every one close-on-
// exec in the test.
struct ChildEnds {
  int pipe_write = -1;
  int null = -1;
  // A name and not a descriptor: the child must open it itself, after setsid, to make it its
  // controlling terminal.
  std::string terminal;  // the pseudo-terminal's name, if one is used
};

bool Uses(const SpawnOptions& options, Stream stream) {
  return options.in.stream == stream || options.out.stream == stream ||
         options.err.stream == stream;
}

// The descriptor a stream of the child is to be, in the child; -1 for one
// inherited or closed.
int SourceOf(const Connection& connection, const ChildEnds& ends,
             int terminal) {
  switch (connection.stream) {
    case Stream::kPipe:
      return ends.pipe_write;
    case Stream::kTerminal:
      return terminal;
    case Stream::kNull:
      return ends.null;
    case Stream::kGivenFd:
      return connection.fd;
    case Stream::kInherited:
    case Stream::kClosed:
      break;
  }
  return -1;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(const SpawnOptions& options,
                              const ChildEnds& ends, char* const* argv,
                              char* const* envp) {
  // Has to come before the open below, since only a session leader gains a controlling terminal by
  // opening one.
  if (options.session == Session::kOwn) ::setsid();
  // Opened by a session leader without O_NOCTTY: its controlling terminal.
  const int terminal =
      ends.terminal.empty() ? -1 : ::open(ends.terminal.c_str(), O_RDWR);
  // Failed preparation ends with 126 and a failed exec with 127, which the parent sees as ordinary
  // exit codes.
  if (!ends.terminal.empty() && terminal < 0) ::_exit(126);
  const Connection* connections[] = {&options.in, &options.out, &options.err};
  // Every source first moved above 2, so that no dup2 overwrites another
  // stream's source (a given descriptor may itself be 0, 1 or 2).
  int moved[3] = {-1, -1, -1};
  // With stdout given 2 and stderr given 1, a direct dup2 onto 1 would destroy the source stderr
  // still needs. The copies, all 3 or higher, are closed further down.
  for (int i = 0; i < 3; ++i) {
    const int source = SourceOf(*connections[i], ends, terminal);
    if (source >= 0) moved[i] = ::fcntl(source, F_DUPFD, 3);
  }
  // An inherited stream has no copy and is not closed here, so it stays as the test has it.
  for (int i = 0; i < 3; ++i) {
    if (moved[i] >= 0) {
      ::dup2(moved[i], i);
    } else if (connections[i]->stream == Stream::kClosed) {
      ::close(i);
    }
  }
  // Nothing else of the test's: a FIFO's writer the test holds open must
  // not be held by the child too.
  if (::close_range(3, ~0U, 0) != 0) {
    // For kernels without close_range; this reaches descriptors up to 4095.
    for (int fd = 3; fd < 4096; ++fd) ::close(fd);
  }
  // Done before exec, so a relative program path is looked up from this directory.
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    ::_exit(126);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// The pointers lead into strings, which must stay alive and unchanged until exec; the null at the
// end is what execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Resetting fd to -1 makes a second call do nothing.
void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

SpawnedProcess::SpawnedProcess(const SpawnOptions& options) {
  if (options.in.stream == Stream::kPipe) {
    throw std::invalid_argument("the pipe is for the child's output");
  }
  // All strings and pointer arrays are built before the fork, because the child may not allocate
  // memory between fork and exec.
  std::vector<std::string> arg_strings = {options.program};
  arg_strings.insert(arg_strings.end(), options.args.begin(),
                     options.args.end());
  std::vector<std::string> env_strings = ChildEnvironment(options.env);
  const std::vector<char*> argv = Pointers(arg_strings);
  const std::vector<char*> envp = Pointers(env_strings);

  ChildEnds ends;
  SpawnOptions adjusted = options;
  // A constructor that throws does not run the destructor, so what is open by then, members
  // included, is closed here.
  const auto fail = [&](const char* what) {
    CloseIfOpen(ends.pipe_write);
    CloseIfOpen(ends.null);
    CloseIfOpen(read_end_);
    CloseIfOpen(terminal_);
    throw std::runtime_error(what);
  };
  if (Uses(options, Stream::kPipe)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe failed");
    read_end_ = fds[0];
    ends.pipe_write = fds[1];
  }
  if (Uses(options, Stream::kNull)) {
    ends.null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (ends.null < 0) fail("no /dev/null");
  }
  if (Uses(options, Stream::kTerminal)) {
    // O_NOCTTY keeps the test itself from taking this as its controlling terminal.
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 ||
        ::unlockpt(terminal_) != 0) {
      fail("no pseudo-terminal");
    }
    // ptsname returns a static buffer, so the name is copied at once.
    ends.terminal = ::ptsname(terminal_);
    adjusted.session = Session::kOwn;
  }
  pid_ = ::fork();
  if (pid_ < 0) fail("fork failed");
  if (pid_ == 0) BecomeChild(adjusted, ends, argv.data(), envp.data());
  // While the test holds a write end itself, Read could not see the end of the pipe.
  CloseIfOpen(ends.pipe_write);
  CloseIfOpen(ends.null);
}

SpawnedProcess::~SpawnedProcess() {
  // Running reaps a child that has already ended, so the kill does not go to a pid that is free
  // for reuse.
  if (pid_ > 0 && Running()) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  CloseReadEnd();
  CloseIfOpen(terminal_);
}

bool SpawnedProcess::Running() {
  // A code of 0 or more also marks the child as reaped; its pid must not be waited for again.
  if (exit_code_ >= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  if (WIFSIGNALED(status)) killing_signal_ = WTERMSIG(status);
  // A child killed by SIGKILL, signal 9, gives 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int SpawnedProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Drained on each round, since a child blocked on a full terminal would not end.
    Drain();
    if (!Running()) return exit_code_;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string SpawnedProcess::Read(std::size_t n) {
  std::string bytes;
  char buffer[4096];
  // Asked for 5000 bytes, it reads at most 4096 first and then no more than what is still lacking.
  // It blocks until it has n bytes or the pipe ends.
  while (read_end_ >= 0 && bytes.size() < n) {
    const ssize_t got =
        ::read(read_end_, buffer, std::min(sizeof buffer, n - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool SpawnedProcess::OutputWithin(std::chrono::milliseconds limit) {
  if (read_end_ < 0) return false;
  pollfd ready{read_end_, POLLIN, 0};
  // poll reports a hang-up without being asked, so an ended pipe gives 1 too; a timeout gives 0.
  return ::poll(&ready, 1, static_cast<int>(limit.count())) == 1;
}

std::string SpawnedProcess::ReadSome(std::size_t most) {
  std::string bytes(most, '\0');
  // Stays -1 when the read end is closed, which leaves the result empty.
  ssize_t got = -1;
  while (read_end_ >= 0 && (got = ::read(read_end_, bytes.data(), most)) < 0 &&
         errno == EINTR) {
  }
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

void SpawnedProcess::CloseReadEnd() { CloseIfOpen(read_end_); }

std::size_t SpawnedProcess::Drain() {
  char buffer[4096];
  std::size_t total = 0;
  while (terminal_ >= 0) {
    // A zero timeout makes sure that the read below has something to take and does not block.
    pollfd ready{terminal_, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) break;
    const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    // On Linux a terminal whose other side is closed gives a read error rather than 0, so both end
    // the loop.
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

long BytesReadOf(pid_t pid, const std::string& file) {
  const std::string proc = "/proc/" + std::to_string(pid);
  // The links in /proc show resolved paths, so file is resolved as well before the two are
  // compared.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(file);
  // Without exceptions: the process may end while it is looked at.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(proc + "/fd", error);
       !error && entry != std::filesystem::directory_iterator();
       entry.increment(error)) {
    std::error_code link_error;
    if (std::filesystem::read_symlink(entry->path(), link_error) != wanted) {
      continue;
    }
    std::ifstream info(proc + "/fdinfo/" + entry->path().filename().string());
    std::string key;
    long value = 0;
    while (info >> key >> value) {
      // The first descriptor found for the file decides, even if the process has several.
      if (key == "pos:") return value;
    }
  }
  return 0;
}

ProcessResult RunView(const std::string& directory,
                      std::vector<std::string> args) {
  // Filled by position, so the order must follow the members of ProcessOptions; the empty braces
  // are env.
  return RunProgram({directory,
                     std::move(args),
                     {},
                     QUILLPOD_VIEW_BINARY,
                     StderrCapture::kApart});
}

}  // namespace quillpod::testing
