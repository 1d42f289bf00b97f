/*
 * Keeps a fixed table of numbered text files and gives them line, column and end-of-text rules on
 * top of the host calls. A name is upper-cased, mapped to a host path and opened; after that input
 * runs through a block buffer to AtEnd and ReadLine, while output goes straight to the host with a
 * running column. A negative fd marks a free channel. Failures of the host become DOS error
 * numbers raised at the caller's address.
 */
#include "io/text_channel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "io/dos_error.h"
#include "io/host_file.h"
#include "io/upper_case.h"
#include "program/runtime_failure.h"

namespace quillpod {
namespace {

// This byte ends a text before the file's own end: ReadLine and AtEnd stop at it, and text
// appended to the file starts over it.
constexpr char kEndOfText = 26;
constexpr std::size_t kMaxNameLength = 255;
// The host makes no difference between block sizes; large blocks keep the
// number of reads small for long texts.
constexpr std::size_t kInputBlock = 64 * 1024;
constexpr std::size_t kAppendLookBack = 256;
constexpr std::size_t kMaxBlanksPerWrite = 16;

// Bytes that end the bytes of a line.
constexpr std::array<bool, 256> MakeLineStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops[static_cast<unsigned char>(kEndOfText)] =
      true;
  return stops;
}
// Built at compile time, so that ReadLine tests each byte with one lookup.
constexpr std::array<bool, 256> kLineStops = MakeLineStops();

[[noreturn]] void RaiseHostError(long result, FailureAddress at,
                                 const std::string& name) {
  RaiseFailure(DosErrorFromErrno(static_cast<int>(-result)), at, name);
}

std::string DosName(std::string_view name) {
  // Cut before the name is mapped, so two names that agree in their first 255 bytes mean the same
  // file.
  return UpperCase(name.substr(0, kMaxNameLength));
}

}  // namespace

TextChannels::TextChannels(DriveMap drives) : drives_(std::move(drives)) {}

TextChannels::~TextChannels() {
  // A destructor must not throw, so errors are dropped here; calling CloseAll first reports them.
  for (Channel& c : channels_) {
    if (c.fd >= 0) CloseChannel(c);
  }
}

TextChannels::Channel& TextChannels::Used(FailureAddress at, int channel) {
  if (channel < 1 || channel > kChannels || channels_[channel - 1].fd < 0) {
    RaiseFailure(dos_error::kBadFileNumber, at);
  }
  return channels_[channel - 1];
}

TextChannels::Channel& TextChannels::UsedFor(FailureAddress at, int channel,
                                             bool input) {
  Channel& c = Used(at, channel);
  // Output and append both count as not input.
  if ((c.mode == OpenMode::kInput) != input) {
    RaiseFailure(dos_error::kBadFileMode, at);
  }
  return c;
}

std::string TextChannels::HostName(FailureAddress at,
                                   const std::string& dos_name) const {
  // A NUL would cut the name short on the host and so name another file.
  if (dos_name.empty() || dos_name.find_first_of(std::string_view("*?\0", 3)) !=
                              std::string::npos) {
    RaiseFailure(dos_error::kBadFileName, at, dos_name);
  }
  HostPath host_path = MapDosName(dos_name, drives_);
  if (host_path.dos_error != 0) {
    RaiseFailure(host_path.dos_error, at, dos_name);
  }
  return std::move(host_path.path);
}

void TextChannels::Open(FailureAddress at, int channel, std::string_view name,
                        OpenMode mode) {
  const std::string dos_name = DosName(name);
  // The name is checked before the channel number, so a call wrong in both reports the bad name.
  const std::string path = HostName(at, dos_name);
  if (channel < 1 || channel > kChannels) {
    RaiseFailure(dos_error::kBadFileNumber, at, dos_name);
  }
  Channel& c = channels_[channel - 1];
  if (c.fd >= 0) RaiseFailure(dos_error::kFileAlreadyOpen, at, dos_name);

  // Output is not opened with O_TRUNC: the file may be the one another
  // channel is reading (the text given as its own output), and cutting it
  // would destroy the sysop's text before a line is read.
  int flags = O_RDONLY;
  if (mode == OpenMode::kOutput) flags = O_WRONLY | O_CREAT;
  // Append also reads, to look for an end mark in the file's tail.
  if (mode == OpenMode::kAppend) flags = O_RDWR | O_CREAT;
  const int fd = host::OpenFile(path, flags, 0666);
  if (fd < 0) RaiseHostError(fd, at, dos_name);

  Channel opened;
  opened.fd = fd;
  opened.name = dos_name;
  opened.mode = mode;
  // The channel holds the descriptor from here on, so the catch below can close it through
  // CloseChannel whatever fails.
  c = std::move(opened);
  try {
    struct stat info {};
    if (const int r = host::StatFile(fd, &info); r < 0)
      RaiseHostError(r, at, dos_name);
    // Reading a directory opens fine on Linux; DOS denies it.
    if (S_ISDIR(info.st_mode)) {
      RaiseFailure(dos_error::kPathFileAccessError, at, dos_name);
    }
    // Device and inode identify the file itself, so different names or links leading to it are
    // recognised as one.
    c.device = info.st_dev;
    c.inode = info.st_ino;
    // Checked only when opening to write, and before the truncation below, so a file in use on
    // another channel keeps its text.
    if (mode != OpenMode::kInput && OpenElsewhere(c)) {
      RaiseFailure(dos_error::kPermissionDenied, at,
                   dos_name);  // a sharing violation
    }
    if (mode == OpenMode::kOutput && S_ISREG(info.st_mode)) {
      if (const int r = host::TruncateFile(fd, 0); r < 0) {
        RaiseHostError(r, at, dos_name);
      }
    }
    if (mode == OpenMode::kInput) {
      c.buffer.resize(kInputBlock);
      // The first block is read now, so a read error shows at the open rather than at the first
      // line.
      Fill(at, c);
    } else if (mode == OpenMode::kAppend) {
      const off_t size = info.st_size;
      // Only the last 256 bytes are searched for an end mark. With 1000 bytes the look starts at
      // 744; a mark at tail[200] sets start to 944, and without one writing starts at 1000.
      const off_t look = std::min<off_t>(size, kAppendLookBack);
      char tail[kAppendLookBack];
      off_t start = size;
      if (look > 0) {
        const long n = host::ReadFileAt(
            fd, tail, static_cast<std::size_t>(look), size - look);
        if (n < 0) RaiseHostError(n, at, dos_name);
        const char* mark = std::find(tail, tail + n, kEndOfText);
        if (mark != tail + n) start = size - look + (mark - tail);
      }
      if (const off_t r = host::SeekFile(fd, start, SEEK_SET); r < 0) {
        RaiseHostError(r, at, dos_name);
      }
    }
    // Set after everything that can fail: if it were set earlier, the CloseChannel in the catch
    // would cut the file at position 0 and lose the text of a file refused as shared.
    c.cut_at_close = mode == OpenMode::kOutput;
  } catch (...) {
    CloseChannel(c);  // not cut: an open that failed changes nothing
    throw;
  }
}

bool TextChannels::OpenElsewhere(const Channel& c) const {
  for (const Channel& other : channels_) {
    // The channel being opened already carries this device and inode, so it must not be compared
    // with itself.
    if (&other != &c && other.fd >= 0 && other.device == c.device &&
        other.inode == c.inode) {
      return true;
    }
  }
  return false;
}

// Replaces the whole buffer, so callers first make sure that position has reached filled; unread
// bytes would be lost. False means the end of the data, which is remembered so that the host is
// not asked again.
bool TextChannels::Fill(FailureAddress at, Channel& c) {
  if (c.end_of_data) return false;
  const long n = host::ReadFile(c.fd, c.buffer.data(), c.buffer.size());
  if (n < 0) RaiseHostError(n, at, c.name);
  c.position = 0;
  c.filled = static_cast<std::size_t>(n);
  if (n == 0) c.end_of_data = true;
  return n > 0;
}

bool TextChannels::AtEnd(FailureAddress at, int channel) {
  Channel& c = UsedFor(at, channel, true);
  // Deciding may take reading the next block. The end mark is looked at but not passed, so later
  // calls answer the same.
  if (c.position == c.filled && !Fill(at, c)) return true;
  return c.buffer[c.position] == kEndOfText;
}

// The result views the channel's own line and holds until the next ReadLine on the channel or its
// close. A line is gathered across blocks and ends at CR, LF, CR LF, the end mark or the end of
// the data; a last line without a line end is still returned.
std::string_view TextChannels::ReadLine(FailureAddress at, int channel) {
  Channel& c = UsedFor(at, channel, true);
  c.line.clear();
  for (;;) {
    if (c.position == c.filled && !Fill(at, c)) break;
    const char* begin = c.buffer.data() + c.position;
    const char* end = c.buffer.data() + c.filled;
    const char* stop = std::find_if(begin, end, [](char b) {
      return kLineStops[static_cast<unsigned char>(b)];
    });
    // Checked before the append, so the line never grows past kMaxStringLength.
    if (c.line.size() + static_cast<std::size_t>(stop - begin) >
        kMaxStringLength) {
      RaiseFailure(dos_error::kStringTooLong, at, c.name);
    }
    c.line.append(begin, stop);
    c.position += static_cast<std::size_t>(stop - begin);
    // No stop in this block: the line goes on in the next one.
    if (stop == end) continue;
    if (*stop == kEndOfText) break;  // left for AtEnd to see
    ++c.position;
    if (*stop == '\r') {
      // One LF straight after the CR belongs to the same line end, even
      // when it stands in the next block.
      if ((c.position < c.filled || Fill(at, c)) &&
          c.buffer[c.position] == '\n') {
        ++c.position;
      }
    }
    return c.line;
  }
  // An empty line with its own line end has returned above; here nothing at all was left to read.
  if (c.line.empty()) RaiseFailure(dos_error::kInputPastEnd, at, c.name);
  return c.line;
}

void TextChannels::Write(FailureAddress at, Channel& c,
                         std::string_view bytes) {
  // The host may take fewer bytes than offered, so the rest is offered again. Zero bytes taken
  // counts as a full disk, as the loop would otherwise not end.
  while (!bytes.empty()) {
    const long n = host::WriteFile(c.fd, bytes.data(), bytes.size());
    if (n < 0) RaiseHostError(n, at, c.name);
    if (n == 0) RaiseFailure(dos_error::kDiskFull, at, c.name);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TextChannels::WriteItem(FailureAddress at, int channel,
                             std::string_view text) {
  Channel& c = UsedFor(at, channel, false);
  Write(at, c, text);
  c.column += static_cast<std::int64_t>(text.size());
}

void TextChannels::WriteTab(FailureAddress at, int channel, int n) {
  Channel& c = UsedFor(at, channel, false);
  // Columns count from 0 here and from 1 for the caller: n = 10 gives target 9, so nine columns
  // stand before the next byte. An n outside 1 to 256 means the start of a line.
  const std::int64_t target = n < 1 || n > 256 ? 0 : n - 1;
  // Already past the target, the tab moves to a new line: at column 12 with n = 10 it writes CR LF
  // and then nine blanks.
  if (c.column > target) {
    Write(at, c, "\r\n");
    c.column = 0;
  }
  static constexpr char kBlanks[kMaxBlanksPerWrite + 1] = "                ";
  while (c.column < target) {
    // Blanks go out at most 16 at a time: 40 of them make writes of 16, 16 and 8.
    const std::int64_t piece =
        std::min<std::int64_t>(target - c.column, kMaxBlanksPerWrite);
    Write(at, c, std::string_view(kBlanks, static_cast<std::size_t>(piece)));
    c.column += piece;
  }
}

void TextChannels::WriteNumber(FailureAddress at, int channel,
                               std::int32_t value) {
  // Widened first, because -2147483648 has no positive counterpart in 32 bits.
  const std::int64_t wide = value;
  // A blank takes the place of a minus sign and another follows the digits, so 42 takes four
  // columns and -7 three.
  std::string item = wide < 0 ? "-" : " ";
  item += std::to_string(wide < 0 ? -wide : wide);
  item += ' ';
  WriteItem(at, channel, item);
}

void TextChannels::EndLine(FailureAddress at, int channel) {
  Channel& c = UsedFor(at, channel, false);
  Write(at, c, "\r\n");
  c.column = 0;
}

// Returns the first DOS error, or 0, instead of raising, so the descriptor is given up and the
// channel freed whatever failed. The cut comes first because it needs the open descriptor.
int TextChannels::CloseChannel(Channel& c) {
  int error = 0;
  if (c.cut_at_close) {
    // The file ends where writing ended.  Devices (a console, /dev/full)
    // have no length to cut.
    struct stat info {};
    if (const int r = host::StatFile(c.fd, &info); r < 0) {
      error = DosErrorFromErrno(-r);
    } else if (S_ISREG(info.st_mode)) {
      const off_t here = host::SeekFile(c.fd, 0, SEEK_CUR);
      const int r2 =
          here < 0 ? static_cast<int>(here) : host::TruncateFile(c.fd, here);
      if (r2 < 0) error = DosErrorFromErrno(-r2);
    }
  }
  const int closed = host::CloseFile(c.fd);
  if (closed < 0 && error == 0) error = DosErrorFromErrno(-closed);
  c = Channel{};
  return error;
}

void TextChannels::Close(FailureAddress at, int channel) {
  // A number out of range or a free channel is passed over in silence, where reading and writing
  // would raise.
  if (channel < 1 || channel > kChannels) return;
  Channel& c = channels_[channel - 1];
  if (c.fd < 0) return;
  // Copied first, as CloseChannel resets the channel and its name with it.
  std::string name = c.name;
  if (const int error = CloseChannel(c); error != 0) {
    RaiseFailure(error, at, std::move(name));
  }
}

// Goes through all the channels before raising, so one failure does not keep the others open; only
// the first error in channel order is reported.
void TextChannels::CloseAll(FailureAddress at) {
  int first_error = 0;
  std::string first_name;
  for (Channel& c : channels_) {
    if (c.fd < 0) continue;
    std::string name = c.name;
    const int error = CloseChannel(c);
    if (first_error == 0 && error != 0) {
      first_error = error;
      first_name = std::move(name);
    }
  }
  if (first_error != 0) RaiseFailure(first_error, at, std::move(first_name));
}

// True only for a regular file with at least one byte. A missing file, an empty one or a device
// gives false, while a directory or another host error raises.
bool TextChannels::ExistenceTest(FailureAddress at, std::string_view name) {
  const std::string dos_name = DosName(name);
  const std::string path = HostName(at, dos_name);
  struct stat info {};
  const int r = host::StatPath(path, &info);
  if (r == -ENOENT) return false;
  if (r < 0) RaiseHostError(r, at, dos_name);
  if (S_ISDIR(info.st_mode)) {
    RaiseFailure(dos_error::kPathFileAccessError, at, dos_name);
  }
  return S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace quillpod
