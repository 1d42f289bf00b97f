// A display file, or standard input for "-", read block by block into the
// lexer, in bounded memory whatever its size or kind (regular file, pipe,
// FIFO, terminal).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "display/display_lexer.h"
#include "display/sauce.h"
#include "view/display_extent.h"
#include "view/utf8_display.h"

namespace quillpod {

struct DisplaySource {
  int fd = -1;
  bool regular = false;
  // For a regular file, read from its end before anything else; the
  // display then stops where the record's comment block or record begins.
  std::optional<SauceRecord> sauce;
  std::uint64_t display_limit = UINT64_MAX;
  // The display's first bytes, read ahead (ReadDisplayHead): the stream
  // starts with them.
  std::string head;
  // At most this many bytes a block: small blocks for a paced terminal.
  std::size_t most_per_read = SIZE_MAX;
  // A file in UTF-8: its text converted to code page 437 on the way.
  Utf8Display* utf8 = nullptr;
  // Called before each read that may wait (of a pipe, a FIFO, a
  // terminal): what was made so far goes out first.
  void (*before_waiting)() = nullptr;
};

struct OpenedSource {
  DisplaySource source;
  std::optional<int> error;  // the errno when it cannot be read
};

// Not restarted on a break: opening a FIFO that no writer opens returns.
OpenedSource OpenDisplaySource(const std::string& path);
void CloseDisplaySource(DisplaySource& source);

// Reads up to size bytes of the display into source.head, to look at
// before the stream (of a pipe, what its first read brings); a read that
// fails is met again by the stream.
void ReadDisplayHead(DisplaySource& source, std::size_t size);
// Whether a display file reads as UTF-8 by its content: a regular file
// without a SAUCE record (art tools that write one write code page 437)
// whose first block is valid UTF-8 with characters outside ASCII.  Pipes
// cannot be looked at before they are read: they need --from utf8.
bool StartsAsUtf8(const DisplaySource& source);

// What follows the display's ^Z.
enum class AfterDisplay {
  kStop,     // nothing: it is never read
  kReadAll,  // read to the file's end, for the checker
};

enum class StreamEnd { kFinished, kStopped, kReadError };

// How the reading ended, and the display's extent as far as it was read.
struct StreamResult : DisplayExtent {
  StreamEnd end = StreamEnd::kFinished;
  int error = 0;  // kReadError: the errno
};

// Feeds source to lexer and sink until the display ends.  after_block runs
// after each block (to hand on what the block made); stop is asked after
// each block and after each interrupted read: true ends the reading.
StreamResult StreamDisplay(DisplaySource& source, DisplayLexer& lexer,
                           DisplayEventSink& sink, AfterDisplay after,
                           const std::function<bool()>& stop,
                           const std::function<void()>& after_block);

}  // namespace quillpod
