#include "dos/text_channel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "dos/dos_error.h"
#include "host/host_file.h"
#include "host/process.h"
#include "program/runtime_failure.h"
#include "text/upper_case.h"

namespace quillpod {
namespace {

constexpr char kEndOfText = 26;
// The host makes no difference between block sizes; large blocks keep the
// number of reads small for long texts.
constexpr std::size_t kInputBlock = 64 * 1024;
constexpr std::size_t kAppendLookBack = 256;
constexpr std::size_t kMaxBlanksPerWrite = 16;

// Where ReadLine stops looking: CR and LF end a line (CR LF is one line
// end), and ^Z ends the text, and with it the line that stands before it.
constexpr std::array<bool, 256> MakeLineStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops[static_cast<unsigned char>(kEndOfText)] =
      true;
  return stops;
}
constexpr std::array<bool, 256> kLineStops = MakeLineStops();

[[noreturn]] void RaiseHostError(long result, FailureAddress at,
                                 const std::string& name) {
  RaiseFailure(DosErrorFromErrno(static_cast<int>(-result)), at, name);
}

std::string DosName(std::string_view name) { return UpperCase(name); }

}  // namespace

TextChannels::TextChannels(DriveMap drives) : drives_(std::move(drives)) {}

TextChannels::~TextChannels() {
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
                                             ChannelUse use) {
  Channel& c = Used(at, channel);
  if ((c.mode == OpenMode::kInput) != (use == ChannelUse::kReading)) {
    RaiseFailure(dos_error::kBadFileMode, at);
  }
  return c;
}

std::string TextChannels::HostPathOf(FailureAddress at,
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

namespace {

// Own symbolic links followed in a row before the name counts as a loop;
// also the tries when another run creates the file between two opens.
constexpr int kMaxOwnLinks = 8;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash == 0 ? 1 : slash + 1);
}

// A file the newsletter or the log is written to.  `created` is set when
// this open made the file, so that a later failure can take it away.
struct WrittenFile {
  int fd = -1;
  std::string created;
};

// The descriptor, or minus the errno (EACCES for anything that is not to be
// written).  Only regular files are written: a FIFO or a device is refused
// without waiting for its other end (O_NONBLOCK until the file's type is
// known).  The last part of the name is never followed as a symbolic link
// (O_NOFOLLOW) unless the link belongs to the user running the program:
// anyone who may write the board's directories could otherwise make the
// run overwrite any file the sysop may write.  The link is read from a
// descriptor of the very link whose owner was checked.
int OpenFileToWrite(const std::string& path, OpenMode mode, int links_left,
                    WrittenFile& file) {
  const int access = mode == OpenMode::kAppend ? O_RDWR : O_WRONLY;
  const int flags = access | O_NOFOLLOW | O_NONBLOCK;
  int fd = host::OpenFile(path, flags, 0);
  if (fd == -ENOENT) {
    // O_EXCL: the file is known to be this run's own; it cannot be a link
    // planted since the first open either.
    fd = host::OpenFile(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) file.created = path;
    // Made meanwhile, by another run on the same board: opened as it is
    // now, so that its lock tells.
    if (fd == -EEXIST) {
      if (links_left == 0) return -EACCES;
      return OpenFileToWrite(path, mode, links_left - 1, file);
    }
  }
  if (fd == -ELOOP) {
    const int link = host::OpenFile(path, O_PATH | O_NOFOLLOW, 0);
    if (link < 0) return link;
    struct stat info {};
    int r = host::StatFile(link, &info);
    std::string target;
    if (r == 0 && !S_ISLNK(info.st_mode)) r = -ELOOP;  // a loop on the way
    if (r == 0 && info.st_uid != host::RunningUser()) r = -EACCES;
    if (r == 0 && links_left == 0) r = -ELOOP;
    if (r == 0) r = host::ReadLinkOf(link, &target);
    host::CloseFile(link);
    if (r < 0) return r;
    if (target.empty()) return -ENOENT;
    if (target.front() != '/') target = DirectoryOf(path) + target;
    return OpenFileToWrite(target, mode, links_left - 1, file);
  }
  if (fd == -ENXIO) return -EACCES;  // a FIFO without a reader, a socket
  if (fd < 0) return fd;
  struct stat info {};
  int r = host::StatFile(fd, &info);
  if (r == 0 && !S_ISREG(info.st_mode)) r = -EACCES;
  if (r == 0) r = host::ClearNonBlocking(fd);
  if (r < 0) {
    host::CloseFile(fd);
    return r;
  }
  file.fd = fd;
  return fd;
}

// Not waiting for a writer: a FIFO put there after the existence test is
// refused once it is open, not waited for.
int OpenFileToRead(const std::string& path) {
  return host::OpenFile(path, O_RDONLY | O_NONBLOCK, 0);
}

}  // namespace

void TextChannels::Open(FailureAddress at, int channel, std::string_view name,
                        OpenMode mode) {
  const std::string dos_name = DosName(name);
  const std::string path = HostPathOf(at, dos_name);
  Channel& c = Unopened(at, channel, dos_name);

  // Output is not opened with O_TRUNC: the file may be the one another
  // channel is reading (the text given as its own output), and cutting it
  // would destroy the sysop's text before a line is read.
  WrittenFile written;
  const int fd = mode == OpenMode::kInput
                     ? OpenFileToRead(path)
                     : OpenFileToWrite(path, mode, kMaxOwnLinks, written);
  if (fd < 0) {
    if (!written.created.empty()) host::RemoveFile(written.created);
    RaiseHostError(fd, at, dos_name);
  }

  Channel opened;
  opened.fd = fd;
  opened.name = dos_name;
  opened.mode = mode;
  c = std::move(opened);
  try {
    const off_t size = CheckOpenedFile(at, c);
    if (mode != OpenMode::kInput) ClaimForWriting(at, c);
    PlaceAtStart(at, c, size);
  } catch (...) {
    CloseChannel(c);  // not cut: an open that failed changes nothing
    // Nor does it leave a file behind that it made.
    if (!written.created.empty()) host::RemoveFile(written.created);
    throw;
  }
}

TextChannels::Channel& TextChannels::Unopened(FailureAddress at, int channel,
                                              const std::string& dos_name) {
  if (channel < 1 || channel > kChannels) {
    RaiseFailure(dos_error::kBadFileNumber, at, dos_name);
  }
  Channel& c = channels_[channel - 1];
  if (c.fd >= 0) RaiseFailure(dos_error::kFileAlreadyOpen, at, dos_name);
  return c;
}

off_t TextChannels::CheckOpenedFile(FailureAddress at, Channel& c) {
  struct stat info {};
  if (const int r = host::StatFile(c.fd, &info); r < 0) {
    RaiseHostError(r, at, c.name);
  }
  // Reading a directory opens fine on Linux; DOS denies it.
  if (S_ISDIR(info.st_mode)) {
    RaiseFailure(dos_error::kPathFileAccessError, at, c.name);
  }
  if (c.mode == OpenMode::kInput) {
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      RaiseFailure(dos_error::kPathFileAccessError, at, c.name);
    }
    if (const int r = host::ClearNonBlocking(c.fd); r < 0) {
      RaiseHostError(r, at, c.name);
    }
  }
  c.device = info.st_dev;
  c.inode = info.st_ino;
  return info.st_size;
}

void TextChannels::ClaimForWriting(FailureAddress at, Channel& c) {
  if (OpenElsewhere(c)) {  // a sharing violation
    RaiseFailure(dos_error::kPermissionDenied, at, c.name);
  }
  // Before anything is cut or written: a second run on the same board
  // must not interleave its newsletter with this one.
  if (const int r = host::LockFile(c.fd); r == -EWOULDBLOCK) {
    RaiseFailure(dos_error::kPermissionDenied, at, c.name);
  } else if (r < 0) {
    RaiseHostError(r, at, c.name);
  }
  if (c.mode == OpenMode::kOutput) {
    if (const int r = host::TruncateFile(c.fd, 0); r < 0) {
      RaiseHostError(r, at, c.name);
    }
  }
}

// Appending starts at the first ^Z of the file's last bytes, so that the
// text added comes before the end-of-text mark, not after it.
void TextChannels::PlaceAtStart(FailureAddress at, Channel& c, off_t size) {
  if (c.mode == OpenMode::kInput) {
    c.buffer.resize(kInputBlock);
    Fill(at, c);
    return;
  }
  if (c.mode != OpenMode::kAppend) return;
  const off_t look = std::min<off_t>(size, kAppendLookBack);
  char tail[kAppendLookBack];
  off_t start = size;
  if (look > 0) {
    const long n = host::ReadFileAt(c.fd, tail, static_cast<std::size_t>(look),
                                    size - look);
    if (n < 0) RaiseHostError(n, at, c.name);
    const char* mark = std::find(tail, tail + n, kEndOfText);
    if (mark != tail + n) start = size - look + (mark - tail);
  }
  if (const off_t r = host::SeekFile(c.fd, start, SEEK_SET); r < 0) {
    RaiseHostError(r, at, c.name);
  }
}

bool TextChannels::OpenElsewhere(const Channel& c) const {
  for (const Channel& other : channels_) {
    if (&other != &c && other.fd >= 0 && other.device == c.device &&
        other.inode == c.inode) {
      return true;
    }
  }
  return false;
}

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
  Channel& c = UsedFor(at, channel, ChannelUse::kReading);
  if (c.position == c.filled && !Fill(at, c)) return true;
  return c.buffer[c.position] == kEndOfText;
}

std::string_view TextChannels::ReadLine(FailureAddress at, int channel,
                                        std::size_t max_length) {
  Channel& c = UsedFor(at, channel, ChannelUse::kReading);
  // The line is handed out where it lies in the block; only a line that
  // runs on past the block is gathered in c.line, since the next Fill
  // overwrites the block.
  c.line.clear();
  bool gathered = false;
  for (;;) {
    if (c.position == c.filled && !Fill(at, c)) break;
    const char* begin = c.buffer.data() + c.position;
    const char* end = c.buffer.data() + c.filled;
    const char* stop = std::find_if(begin, end, [](char b) {
      return kLineStops[static_cast<unsigned char>(b)];
    });
    const auto piece = static_cast<std::size_t>(stop - begin);
    if (c.line.size() + piece > max_length) {
      RaiseFailure(dos_error::kStringTooLong, at, c.name);
    }
    c.position += piece;
    if (stop == end || gathered) {
      c.line.append(begin, stop);
      gathered = true;
      if (stop == end) continue;
    }
    const std::string_view in_block(begin, piece);
    if (*stop == kEndOfText) {
      // The byte 26 is left for AtEnd to see; with no line before it there
      // is nothing to read: error 62.
      if (!gathered && piece == 0) break;
      return gathered ? std::string_view(c.line) : in_block;
    }
    ++c.position;
    if (*stop == '\r' && c.position == c.filled) {
      // One LF straight after the CR belongs to the same line end, even
      // when it stands in the next block: keep the line before reading it.
      if (!gathered) c.line.assign(in_block);
      gathered = true;
      if (Fill(at, c) && c.buffer[c.position] == '\n') ++c.position;
    } else if (*stop == '\r' && c.buffer[c.position] == '\n') {
      ++c.position;
    }
    return gathered ? std::string_view(c.line) : in_block;
  }
  if (c.line.empty()) RaiseFailure(dos_error::kInputPastEnd, at, c.name);
  return c.line;
}

void TextChannels::Write(FailureAddress at, Channel& c,
                         std::string_view bytes) {
  while (!bytes.empty()) {
    const long n = host::WriteFile(c.fd, bytes.data(), bytes.size());
    if (n < 0) RaiseHostError(n, at, c.name);
    if (n == 0) RaiseFailure(dos_error::kDiskFull, at, c.name);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TextChannels::WriteItem(FailureAddress at, int channel,
                             std::string_view text) {
  Channel& c = UsedFor(at, channel, ChannelUse::kWriting);
  Write(at, c, text);
  c.column += static_cast<std::int64_t>(text.size());
}

void TextChannels::WriteTab(FailureAddress at, int channel, int n) {
  Channel& c = UsedFor(at, channel, ChannelUse::kWriting);
  const std::int64_t target = n < 1 || n > 256 ? 0 : n - 1;
  if (c.column > target) {
    Write(at, c, "\r\n");
    c.column = 0;
  }
  static constexpr char kBlanks[kMaxBlanksPerWrite + 1] = "                ";
  while (c.column < target) {
    const std::int64_t piece =
        std::min<std::int64_t>(target - c.column, kMaxBlanksPerWrite);
    Write(at, c, std::string_view(kBlanks, static_cast<std::size_t>(piece)));
    c.column += piece;
  }
}

void TextChannels::WriteNumber(FailureAddress at, int channel,
                               std::int32_t value) {
  const std::int64_t wide = value;
  std::string item = wide < 0 ? "-" : " ";
  item += std::to_string(wide < 0 ? -wide : wide);
  item += ' ';
  WriteItem(at, channel, item);
}

void TextChannels::EndLine(FailureAddress at, int channel) {
  Channel& c = UsedFor(at, channel, ChannelUse::kWriting);
  Write(at, c, "\r\n");
  c.column = 0;
}

// No cut at close: output was cut to nothing at open and is written from
// there on, so the file already ends where writing ended.
int TextChannels::CloseChannel(Channel& c) {
  const int closed = host::CloseFile(c.fd);
  c = Channel{};
  return closed < 0 ? DosErrorFromErrno(-closed) : 0;
}

void TextChannels::Close(FailureAddress at, int channel) {
  if (channel < 1 || channel > kChannels) return;
  Channel& c = channels_[channel - 1];
  if (c.fd < 0) return;
  std::string name = c.name;
  if (const int error = CloseChannel(c); error != 0) {
    RaiseFailure(error, at, std::move(name));
  }
}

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

bool TextChannels::ExistenceTest(FailureAddress at, std::string_view name) {
  const std::string dos_name = DosName(name);
  const std::string path = HostPathOf(at, dos_name);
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
