#include "host/background_output.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <system_error>

#include "host/full_write.h"
#include "host/host_file.h"

namespace quillpod::host {

// Eight pieces queued (a quarter of a megabyte of the viewer's 32 KiB
// pieces): the program seldom waits for room, and the memory stays flat.
constexpr std::size_t kSlots = 8;
// Each write at most 8 KiB: a pipe's reader then takes one part while the
// next is written, where a write that fills the pipe's 64 KiB waits for
// the reader to empty it all (a large output went through a pipe slower
// by a quarter: bench/RESULTS.md).
constexpr std::size_t kWritten = 8 * 1024;
// The thread is woken once this many pieces wait (or when asked: Push,
// Drain), not for each: waking a thread costs about as much as writing a
// piece.
constexpr std::size_t kWakeAt = 4;

// The pieces queued, slots[first] the next to write and `queued` of them
// after it; the thread writes from a slot while it counts as queued, and
// Write fills only the slot after the last queued, so the two never touch
// the same one.
struct OutputQueue {
  explicit OutputQueue(int descriptor) : fd(descriptor) {}

  const int fd;
  std::mutex mutex;
  std::condition_variable work;  // a piece queued, or the end
  std::condition_variable room;  // a piece written
  std::array<std::string, kSlots> slots;
  std::array<OutputEncoder, kSlots> encoders{};  // none: written as it is
  std::size_t first = 0;
  std::size_t queued = 0;
  // Bytes written so far, counted as each write returns: the progress a
  // wait looks for (a piece to a slow reader may take long).
  std::atomic<unsigned long long> written{0};
  int error = 0;  // the first write's failure
  bool closing = false;
};

namespace {

// How long a wait goes before it asks whether a break stopped it.
constexpr std::chrono::milliseconds kBreakCheck{100};

// The thread: each queued piece written in turn, until the end is asked
// for and nothing is left.  After a failure the pieces are dropped.
void WriteQueued(std::shared_ptr<OutputQueue> shared) {
  OutputQueue& queue = *shared;
  std::string encoded;
  std::unique_lock lock(queue.mutex);
  for (;;) {
    queue.work.wait(lock, [&] { return queue.queued > 0 || queue.closing; });
    if (queue.queued == 0) return;
    std::string_view piece = queue.slots[queue.first];
    const OutputEncoder encoder = queue.encoders[queue.first];
    const bool failed = queue.error != 0;
    lock.unlock();
    if (encoder != nullptr && !failed) {
      piece = std::string_view(encoded.data(), encoder(piece, encoded));
    }
    int error = 0;
    while (!failed && error == 0 && !piece.empty()) {
      const std::size_t part = std::min(piece.size(), kWritten);
      error = WriteAll(queue.fd, piece.substr(0, part));
      piece.remove_prefix(part);
      queue.written += part;
    }
    lock.lock();
    if (error != 0 && queue.error == 0) queue.error = error;
    queue.first = (queue.first + 1) % kSlots;
    --queue.queued;
    queue.room.notify_one();
  }
}

// Waits under lock until done() holds: false when a break stops the host's
// retries while the thread writes nothing (a pipe nobody reads).
template <class Done>
bool WaitFor(OutputQueue& queue, std::unique_lock<std::mutex>& lock,
             Done done) {
  for (;;) {
    const unsigned long long written = queue.written;
    if (queue.room.wait_for(lock, kBreakCheck, done)) return true;
    if (queue.written == written && !RetryInterruptedCall()) return false;
  }
}

}  // namespace

BackgroundOutput::BackgroundOutput(int fd) : fd_(fd) {}

BackgroundOutput::~BackgroundOutput() {
  if (!started_) return;
  const bool drained = Drain() != EINTR;
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->closing = true;
  }
  queue_->work.notify_one();
  // A thread still blocked on its write is left to the end of the process.
  if (drained) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool BackgroundOutput::Started() {
  if (started_) return true;
  if (queue_ != nullptr) return false;  // tried before, and failed
  queue_ = std::make_shared<OutputQueue>(fd_);
  // The break's signals stay with the program's own thread, whose run
  // looks at them; the writer's writes are never cut short by one.
  sigset_t every_signal;
  sigset_t before;
  sigfillset(&every_signal);
  pthread_sigmask(SIG_BLOCK, &every_signal, &before);
  try {
    thread_ = std::thread(WriteQueued, queue_);
    started_ = true;
  } catch (const std::system_error&) {
    // No thread: the pieces are written at once.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started_;
}

int BackgroundOutput::Write(std::string_view bytes) {
  return Write(bytes, nullptr);
}

int BackgroundOutput::Write(std::string_view bytes, OutputEncoder encoder) {
  if (!Started()) {
    if (queue_->error != 0) return queue_->error;
    if (encoder == nullptr) return queue_->error = WriteAll(fd_, bytes);
    std::string encoded;
    const std::size_t size = encoder(bytes, encoded);
    return queue_->error =
               WriteAll(fd_, std::string_view(encoded.data(), size));
  }
  OutputQueue& queue = *queue_;
  std::unique_lock lock(queue.mutex);
  if (!WaitFor(queue, lock,
               [&] { return queue.queued < kSlots || queue.error != 0; })) {
    return EINTR;
  }
  if (queue.error != 0) return queue.error;
  std::string& slot = queue.slots[(queue.first + queue.queued) % kSlots];
  lock.unlock();
  slot.assign(bytes);
  lock.lock();
  queue.encoders[(queue.first + queue.queued) % kSlots] = encoder;
  ++queue.queued;
  if (queue.queued >= kWakeAt) queue.work.notify_one();
  return 0;
}

void BackgroundOutput::Push() {
  if (!started_) return;
  const std::lock_guard lock(queue_->mutex);
  if (queue_->queued > 0) queue_->work.notify_one();
}

int BackgroundOutput::Drain() {
  if (!started_) return queue_ != nullptr ? queue_->error : 0;
  OutputQueue& queue = *queue_;
  std::unique_lock lock(queue.mutex);
  queue.work.notify_one();
  if (!WaitFor(queue, lock,
               [&] { return queue.queued == 0 || queue.error != 0; })) {
    return EINTR;
  }
  return queue.error;
}

}  // namespace quillpod::host
