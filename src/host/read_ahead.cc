#include "host/read_ahead.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "host/host_file.h"

namespace quillpod::host {

// Three blocks: the one the program works on, the next read, and one
// being read.
constexpr std::size_t kBlocks = 3;

// The blocks read, blocks[first] the next to hand out and `ready` of them
// after it; the thread reads into the one after the last ready while
// fewer than all are ready or handed out.  result: the bytes read, 0 at
// the end, or minus the errno.
struct ReadQueue {
  ReadQueue(int descriptor, std::size_t block_size, std::uint64_t limit)
      : fd(descriptor), block(block_size), left(limit) {}

  const int fd;
  const std::size_t block;
  std::uint64_t left;  // bytes the limit still allows
  std::mutex mutex;
  std::condition_variable read;   // a block read
  std::condition_variable taken;  // a block given back, or the end
  std::array<std::string, kBlocks> blocks;
  std::array<long, kBlocks> results{};
  std::size_t first = 0;
  std::size_t ready = 0;
  bool handed_out = false;  // blocks[first - 1] is the program's
  bool finished = false;    // the end or a failure is ready: no more reads
  bool closing = false;
};

namespace {

// One read, as the program would make it: at most a block, within the limit.
long ReadBlock(ReadQueue& queue, std::string& into) {
  const auto want = static_cast<std::size_t>(
      std::min<std::uint64_t>(queue.block, queue.left));
  if (want == 0) return 0;
  long n = 0;
  do {
    n = ReadFile(queue.fd, into.data(), want);
  } while (n == -EINTR);
  if (n > 0) queue.left -= static_cast<std::uint64_t>(n);
  return n;
}

void ReadBlocks(std::shared_ptr<ReadQueue> shared) {
  ReadQueue& queue = *shared;
  std::unique_lock lock(queue.mutex);
  for (;;) {
    queue.taken.wait(lock, [&] {
      const std::size_t busy = queue.ready + (queue.handed_out ? 1 : 0);
      return queue.closing || (!queue.finished && busy < kBlocks);
    });
    if (queue.closing) return;
    const std::size_t slot = (queue.first + queue.ready) % kBlocks;
    lock.unlock();
    const long n = ReadBlock(queue, queue.blocks[slot]);
    lock.lock();
    queue.results[slot] = n;
    ++queue.ready;
    if (n <= 0) queue.finished = true;
    queue.read.notify_one();
  }
}

}  // namespace

ReadAhead::ReadAhead(int fd, std::size_t block, std::uint64_t limit)
    : queue_(std::make_shared<ReadQueue>(fd, block, limit)) {
  // The blocks made here, by the program: the thread allocates nothing.
  for (std::string& each : queue_->blocks) each.resize(block);
  // The break's signals stay with the program's own thread; a regular
  // file's read is never cut short by one.
  sigset_t every_signal;
  sigset_t before;
  sigfillset(&every_signal);
  pthread_sigmask(SIG_BLOCK, &every_signal, &before);
  try {
    thread_ = std::thread(ReadBlocks, queue_);
    started_ = true;
  } catch (const std::system_error&) {
    // No thread: each block is read when asked for.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ReadAhead::~ReadAhead() {
  if (!started_) return;
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->closing = true;
  }
  queue_->taken.notify_one();
  thread_.join();
}

ReadAhead::Block ReadAhead::Next() {
  ReadQueue& queue = *queue_;
  long n = 0;
  const std::string* bytes = nullptr;
  if (!started_) {
    // Each block read into the first when asked for.
    if (!queue.finished) {
      n = ReadBlock(queue, queue.blocks[0]);
      queue.results[0] = n;
      queue.finished = n <= 0;
    } else {
      n = queue.results[0] < 0 ? queue.results[0] : 0;
    }
    bytes = &queue.blocks[0];
  } else {
    std::unique_lock lock(queue.mutex);
    if (queue.handed_out) {
      // The block handed out last time is given back.
      queue.handed_out = false;
      queue.taken.notify_one();
    }
    queue.read.wait(lock, [&] { return queue.ready > 0; });
    n = queue.results[queue.first];
    bytes = &queue.blocks[queue.first];
    if (n > 0) {
      queue.first = (queue.first + 1) % kBlocks;
      --queue.ready;
      queue.handed_out = true;
    }
    // The end or the failure stays ready: every later call says it.
  }
  if (n < 0) return Block{{}, static_cast<int>(-n)};
  return Block{std::string_view(bytes->data(), static_cast<std::size_t>(n)), 0};
}

}  // namespace quillpod::host
