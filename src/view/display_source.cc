/*
 * Opens a display file, a FIFO or standard input, and feeds its bytes to the lexer block by block,
 * counting what lies before and after the ^Z. A regular file's SAUCE record is looked for on
 * opening, so that streaming can stop short of it; any other source is read forward only, and its
 * record is sought in the bytes kept from after the ^Z. Bytes read ahead into the head are
 * streamed first, ahead of further reads from the descriptor. Host calls report failure as a
 * negative errno, stored here as a positive one.
 */
#include "view/display_source.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "host/host_file.h"

namespace quillpod {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// The record at the end of a regular file of size bytes; the file's
// position is left where it was.  error is set when the end cannot be read.
std::optional<SauceRecord> ReadSauceAtEnd(int fd, std::uint64_t size,
                                          std::optional<int>& error) {
  const std::size_t tail_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kSauceMaxSize));
  std::string tail(tail_size, '\0');
  std::size_t done = 0;
  // A read may return less than asked, so it repeats until the tail is full. A file that has
  // shrunk meanwhile gives 0 bytes: no record, but no error either.
  while (done < tail_size) {
    const long n =
        host::ReadFileAt(fd, tail.data() + done, tail_size - done,
                         static_cast<off_t>(size - tail_size + done));
    if (n < 0) error = static_cast<int>(-n);
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return FindSauce(tail);
}

}  // namespace

// On success the caller owns the descriptor and ends with CloseDisplaySource; on failure error is
// set and fd is -1.
OpenedSource OpenDisplaySource(const std::string& path) {
  OpenedSource opened;
  DisplaySource& source = opened.source;
  struct stat named {};
  if (path == "-") {
    source.fd = host::direct::DuplicateFile(0);
  } else if (host::direct::StatPath(path, &named) == 0 &&
             S_ISFIFO(named.st_mode)) {
    // Opening a FIFO waits for its writer: a break must end the wait.
    source.fd = host::direct::OpenFile(path, O_RDONLY);
  } else {
    source.fd = host::OpenFile(path, O_RDONLY | O_NOCTTY, 0);
  }
  if (source.fd < 0) {
    opened.error = -source.fd;
    source.fd = -1;
    return opened;
  }
  struct stat status {};
  // Asks the open descriptor, not the path, so "-" redirected from a file counts as regular too.
  if (const int failed = host::StatFile(source.fd, &status); failed < 0) {
    opened.error = -failed;
    CloseDisplaySource(source);
    return opened;
  }
  if (S_ISDIR(status.st_mode)) {
    opened.error = EISDIR;
    CloseDisplaySource(source);
    return opened;
  }
  source.regular = S_ISREG(status.st_mode);
  if (source.regular) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    source.sauce = ReadSauceAtEnd(source.fd, size, opened.error);
    // An empty sauce alone may just mean that there is no record; only error tells a failed read.
    if (opened.error) {
      CloseDisplaySource(source);
      return opened;
    }
    // With 1000 bytes and a 129-byte record, the display may take 871.
    if (source.sauce) source.display_limit = size - source.sauce->size;
  }
  return opened;
}

// Reads at offset 0 without moving the file's position, so streaming still starts at the first
// byte.
bool StartsAsUtf8(const DisplaySource& source) {
  if (!source.regular || source.sauce) return false;
  std::string start(kBlockSize, '\0');
  const long n = host::ReadFileAt(source.fd, start.data(), start.size(), 0);
  if (n <= 0) return false;
  start.resize(static_cast<std::size_t>(n));
  // Up to the ^Z: what follows it is no display text.
  return LooksLikeUtf8(start.substr(0, start.find('\x1a')));
}

void CloseDisplaySource(DisplaySource& source) {
  if (source.fd >= 0) host::direct::CloseFile(source.fd);
  source.fd = -1;
}

// Moves the file's position: StreamDisplay must replay head, and a second call would drop the
// first one's bytes. An error or early end just leaves head shorter.
void ReadDisplayHead(DisplaySource& source, std::size_t size) {
  const std::uint64_t limit =
      std::min<std::uint64_t>(size, source.display_limit);
  std::string head(static_cast<std::size_t>(limit), '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const long n =
        host::ReadFile(source.fd, head.data() + got, head.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    // A pipe's first read alone: what comes later may be long in coming.
    if (!source.regular) break;
  }
  head.resize(got);
  source.head = std::move(head);
}

StreamResult StreamDisplay(DisplaySource& source, DisplayLexer& lexer,
                           DisplayEventSink& sink, AfterDisplay after,
                           const std::function<bool()>& stop,
                           const std::function<void()>& after_block) {
  StreamResult result;
  std::array<char, kBlockSize> block;
  std::uint64_t offset = 0;
  SauceTail tail;
  std::size_t head_at = 0;
  for (;;) {
    if (stop()) {
      result.end = StreamEnd::kStopped;
      return result;
    }
    std::size_t want = std::min(block.size(), source.most_per_read);
    if (offset >= source.display_limit) {
      // A regular file's record: already read, never display text.
      break;
    }
    want = static_cast<std::size_t>(
        std::min<std::uint64_t>(want, source.display_limit - offset));
    long n = 0;
    if (head_at < source.head.size()) {
      n = static_cast<long>(std::min(want, source.head.size() - head_at));
      std::memcpy(block.data(), source.head.data() + head_at,
                  static_cast<std::size_t>(n));
      head_at += static_cast<std::size_t>(n);
    } else {
      // A regular file never waits; a pipe's read must return on a break.
      if (!source.regular && source.before_waiting != nullptr) {
        source.before_waiting();
      }
      n = host::ReadFile(source.fd, block.data(), want);
    }
    if (n == -EINTR) continue;  // a break: stop() says so above
    if (n < 0) {
      result.end = StreamEnd::kReadError;
      result.error = static_cast<int>(-n);
      return result;
    }
    if (n == 0) break;
    offset += static_cast<std::uint64_t>(n);
    const std::string_view bytes(block.data(), static_cast<std::size_t>(n));
    // Reached only when reading on past the ^Z: these bytes are counted, never lexed.
    if (lexer.Ended()) {
      result.bytes_after_display += bytes.size();
      if (!source.regular) tail.Add(bytes);
      continue;
    }
    const std::size_t used = source.utf8 != nullptr
                                 ? source.utf8->Feed(bytes, lexer, sink)
                                 : lexer.Feed(bytes, sink);
    after_block();
    if (lexer.Ended()) {
      result.ended_by_eof_byte = true;
      // used includes the ^Z: of "ab^Zcd" it is 3, giving 2 display bytes and 2 after.
      result.display_bytes += used - 1;
      result.bytes_after_display += bytes.size() - used;
      if (!source.regular) tail.Add(bytes.substr(used));
      if (after == AfterDisplay::kStop) return result;
    } else {
      result.display_bytes += used;
    }
  }
  // Comes before the lexer's own Finish, since it is handed the lexer and may still feed it.
  if (source.utf8 != nullptr) source.utf8->Finish(lexer, sink);
  if (!lexer.Ended()) {
    lexer.Finish(sink);
    after_block();
  }
  if (!source.regular && result.ended_by_eof_byte) {
    result.trailing_sauce = FindSauce(tail.Bytes());
    if (result.trailing_sauce) {
      // The minimum keeps the unsigned count from wrapping below zero.
      result.bytes_after_display -= std::min<std::uint64_t>(
          result.bytes_after_display, result.trailing_sauce->size);
    }
  }
  return result;
}

}  // namespace quillpod
