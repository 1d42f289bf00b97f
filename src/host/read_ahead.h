// A regular file read by a thread of its own, a few blocks ahead of the
// program: the kernel's copying of the file goes on beside the work on the
// block before (background_output.h does the same for the output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace quillpod::host {

struct ReadQueue;

class ReadAhead {
 public:
  // fd read on from where it stands, at most limit bytes, in blocks of at
  // most block bytes, each by ReadFile (host_file.h).  Where no thread
  // can be started, each block is read when asked for.
  ReadAhead(int fd, std::size_t block, std::uint64_t limit);
  // Ends the reading; a read in progress is let finish.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block's bytes, valid until the next call: none at the end of
  // the file or the limit.  A failed read: error is the errno (the blocks
  // before it all came), and every later call says it again.
  struct Block {
    std::string_view bytes;
    int error = 0;
  };
  Block Next();

 private:
  std::shared_ptr<ReadQueue> queue_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace quillpod::host
