// Output written by a thread of its own: the kernel's copying of a large
// output into a pipe or a file goes on beside the work that makes it, so a
// run takes about the longer of the two instead of their sum (a page of
// HTML is five times the display file it comes from).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace quillpod::host {

struct OutputQueue;

// Makes a piece into the bytes written, at the start of room (which it may
// grow; it comes back as it was left, for the next piece), and returns how
// many: work that can be done on the output's thread as well as on the
// program's.
using OutputEncoder = std::size_t (*)(std::string_view piece,
                                      std::string& room);

class BackgroundOutput {
 public:
  // Output to fd.  The thread starts with the first piece; where none can
  // be started (a limit on threads or on memory), every piece is written
  // at once instead, as WriteAll writes it.
  explicit BackgroundOutput(int fd);
  // Waits for what is queued to be written (as Drain), then ends the thread.
  ~BackgroundOutput();
  BackgroundOutput(const BackgroundOutput&) = delete;
  BackgroundOutput& operator=(const BackgroundOutput&) = delete;

  // Queues a copy of bytes, in order after the pieces before: 0, or the
  // errno with which an earlier write failed (after a failure nothing more
  // is written).  Waits while the queue is full, as a write to a full pipe
  // waits.
  int Write(std::string_view bytes);
  // As Write, for a piece that encoder makes into the bytes written, on
  // the thread.
  int Write(std::string_view piece, OutputEncoder encoder);
  // What is queued goes out now, not once more has gathered: before the
  // program waits for its input.
  void Push();
  // Waits until every piece queued is written: 0, or the errno of the
  // write that failed.  A break that stops the host's retries
  // (RetryInterruptedCall) while no piece gets written ends a wait with
  // EINTR, as it ends a write blocked on a pipe nobody reads.
  int Drain();

 private:
  // True once the thread runs; false when it could not start.
  bool Started();

  int fd_;
  // Shared with the thread, which may outlive this object: a thread
  // blocked on a pipe nobody reads is left behind when the run ends.
  std::shared_ptr<OutputQueue> queue_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace quillpod::host
