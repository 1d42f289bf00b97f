// Runs the real quillpod binary as a child process, the way a sysop would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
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

// quillpod-view run in directory with args, its stderr kept apart from its
// output.
ProcessResult RunView(const std::string& directory,
                      std::vector<std::string> args);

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

// How one of a spawned child's standard streams is connected.
enum class Stream {
  kInherited,  // the test's own
  kPipe,       // stdout, stderr: the one pipe the test reads (Read)
  kClosed,     // no descriptor at all
  kTerminal,   // the one fresh pseudo-terminal, the child's controlling
               // terminal (Drain reads it)
  kNull,       // /dev/null
  kGivenFd,    // Connection::fd, a descriptor of the test
};

struct Connection {
  // Not explicit: a stream but kGivenFd is its connection all by itself.
  Connection(Stream s = Stream::kInherited) : stream(s) {}  // NOLINT
  Stream stream;
  int fd = -1;  // kGivenFd only
};

inline Connection GivenFd(int fd) {
  Connection connection(Stream::kGivenFd);
  connection.fd = fd;
  return connection;
}

// A child on a pseudo-terminal needs a session of its own; any other child
// may get one too, away from the test's terminal and process group.
enum class Session { kTheTests, kOwn };

// Every member has an initializer, so that a designated initializer may
// leave any of them out.
struct SpawnOptions {
  std::string program{};            // its path, also its argv[0]
  std::vector<std::string> args{};  // after the program name
  std::string directory{};          // the child's current directory, if given
  std::vector<std::string> env{};   // NAME=value added to ChildEnvironment()
  Connection in{}, out{}, err{};
  Session session = Session::kTheTests;
};

// A child started in the background, which the test watches while it runs.
// It holds no descriptor of the test's but the three it is given.  A child
// still running when this goes (a failed assertion, a wait that timed out)
// is killed and reaped.
class SpawnedProcess {
 public:
  explicit SpawnedProcess(const SpawnOptions& options);
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the child still runs; reaps it once it ended.
  bool Running();

  // The exit code (128 + signal when killed), or -1 when the child still
  // runs after limit (it is looked at once even with a limit of 0).  Drains
  // the terminal meanwhile.
  int Wait(std::chrono::milliseconds limit);

  // The signal that killed the child; 0 when it exited (or still runs).
  // Tells an exit with 130 from a death by SIGINT, which Wait gives as 130
  // too.
  int KillingSignal() const { return killing_signal_; }

  // Up to n bytes of the pipe; fewer when it ends first.  Read(npos) reads
  // it to its end.
  std::string Read(std::size_t n);

  // Whether the pipe has bytes, or has ended, within limit.
  bool OutputWithin(std::chrono::milliseconds limit);

  // What one read of the pipe gives, up to most bytes: empty once it ended.
  std::string ReadSome(std::size_t most);

  // The test stops reading: the child's next write to the pipe fails.
  void CloseReadEnd();

  // Reads what the terminal holds so far, so that it never fills up and
  // holds the child in a write; returns how many bytes that was.
  std::size_t Drain();

 private:
  pid_t pid_ = -1;
  int read_end_ = -1;
  int terminal_ = -1;
  int exit_code_ = -1;
  int killing_signal_ = 0;
};

// Bytes process pid has read of file so far: the position of its
// descriptor for it, 0 while it has none.  (The kernel's count of all its
// reads also counts the loader's and the sanitizers' start-up.)
long BytesReadOf(pid_t pid, const std::string& file);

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
