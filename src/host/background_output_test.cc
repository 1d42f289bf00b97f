// The output thread: every byte in order, a write's failure reported to
// the program, and a break that ends a wait on a pipe nobody reads.  (A
// run under a memory limit that leaves no room for the thread:
// tests/memory_limit_test.cc.)
#include "host/background_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "host/host_file.h"

namespace quillpod {
namespace {

// A pipe whose read end a thread empties into `read` until the write end
// closes.
class DrainedPipe {
 public:
  DrainedPipe() {
    EXPECT_EQ(pipe(ends_), 0);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(ends_[0], buffer, sizeof buffer);
        if (n <= 0) break;
        read.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~DrainedPipe() {
    Finish();
    ::close(ends_[0]);
  }
  int WriteEnd() const { return ends_[1]; }
  // The reader ends with the bytes it got.
  const std::string& Finish() {
    CloseWriteEnd();
    if (reader_.joinable()) reader_.join();
    return read;
  }
  std::string read;

 private:
  void CloseWriteEnd() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }
  int ends_[2] = {-1, -1};
  std::thread reader_;
};

// size bytes that tell their places apart.
std::string Piece(std::size_t size, int seed) {
  std::string piece(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    piece[i] =
        static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
  }
  return piece;
}

TEST(BackgroundOutput, EveryPieceArrivesWholeAndInOrder) {
  // Sizes about the thread's parts of 8 KiB and the viewer's pieces of
  // 32 KiB, and enough pieces to fill the queue many times.
  const std::vector<std::size_t> sizes = {0,     1,     8191,  8192, 8193,
                                          32768, 32769, 65536, 3,    200000};
  DrainedPipe pipe;
  std::string expected;
  {
    host::BackgroundOutput output(pipe.WriteEnd());
    for (int round = 0; round < 12; ++round) {
      for (std::size_t size : sizes) {
        const std::string piece = Piece(size, round);
        ASSERT_EQ(output.Write(piece), 0);
        expected += piece;
      }
      // A drain part way changes nothing of what arrives.
      if (round % 5 == 0) {
        EXPECT_EQ(output.Drain(), 0);
      }
    }
  }  // the destructor writes what is left
  const std::string& got = pipe.Finish();
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST(BackgroundOutput, PushHandsOnAPieceBeforeMoreGathers) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  host::BackgroundOutput output(ends[1]);
  ASSERT_EQ(output.Write("one piece"), 0);
  output.Push();
  // The reader gets it without a drain: poll's limit only keeps a fault
  // from hanging the suite.
  pollfd readable{ends[0], POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 10000), 1);
  char got[16] = {};
  EXPECT_EQ(::read(ends[0], got, sizeof got), 9);
  EXPECT_STREQ(got, "one piece");
  EXPECT_EQ(output.Drain(), 0);
  ::close(ends[0]);
  ::close(ends[1]);
}

// SIGPIPE ignored while it lives, as the programs have it: a reader gone
// is EPIPE.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before_);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &before_, nullptr); }

 private:
  struct sigaction before_ {};
};

TEST(BackgroundOutput, AFailedWriteIsReportedAndNothingMoreIsWritten) {
  const SigpipeIgnored sigpipe;
  struct {
    const char* name;
    std::function<int()> open;
    int error;
  } cases[] = {
      {"a disk full", [] { return ::open("/dev/full", O_WRONLY); }, ENOSPC},
      {"a reader gone",
       [] {
         int ends[2];
         if (pipe(ends) != 0) return -1;
         ::close(ends[0]);
         return ends[1];
       },
       EPIPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = c.open();
    ASSERT_GE(fd, 0);
    {
      host::BackgroundOutput output(fd);
      int error = 0;
      // The failure comes back from a later write, or at the latest from
      // the drain; from then on every call says it.
      for (int k = 0; k < 64 && error == 0; ++k) {
        error = output.Write(Piece(32768, k));
      }
      if (error == 0) error = output.Drain();
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(output.Write("more"), c.error);
      EXPECT_EQ(output.Drain(), c.error);
    }
    ::close(fd);
  }
}

bool g_break = false;
bool BreakPending() { return g_break; }

TEST(BackgroundOutput, ABreakEndsAWaitOnAPipeNobodyReads) {
  const SigpipeIgnored sigpipe;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    host::BackgroundOutput output(ends[1]);
    // Nobody reads: the pipe fills, then the queue.  Without a break the
    // writes would wait for ever, as a write to a full pipe does.
    host::StopRetryingWhen(BreakPending);
    g_break = true;
    int error = 0;
    for (int k = 0; k < 64 && error == 0; ++k) {
      error = output.Write(Piece(32768, k));
    }
    EXPECT_EQ(error, EINTR);
    EXPECT_EQ(output.Drain(), EINTR);
  }  // the destructor does not wait for the thread still blocked
  host::StopRetryingWhen(nullptr);
  g_break = false;
  // The reader's end closed: the thread left behind fails and stops.  The
  // write end stays open: nothing tells when that thread let go of it.
  ::close(ends[0]);
}

}  // namespace
}  // namespace quillpod
