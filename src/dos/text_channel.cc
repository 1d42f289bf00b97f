#include "dos/text_channel.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "dos/dos_error.h"
#include "dos/line_stops.h"
#include "host/host_file.h"
#include "host/process.h"
#include "program/runtime_failure.h"
#include "text/upper_case.h"

namespace quillpod {
namespace {

// The host makes no difference between block sizes; large blocks keep the
// number of reads small for long texts.
constexpr std::size_t kInputBlock = 64 * 1024;
constexpr std::size_t kAppendLookBack = 256;
constexpr std::size_t kMaxBlanksPerWrite = 16;

// A failure of the file `name` whose host path is `path` (UTF-8).  Out of
// line and cold, as RaiseFailure: every line read and item written checks.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseAbout(int dos_error,
                                                       FailureAddress at,
                                                       const std::string& name,
                                                       std::string_view path,
                                                       std::string cause = {}) {
  RaiseFailure(dos_error, at, name, ShownHostPath(path), std::move(cause));
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseHostError(
    long result, FailureAddress at, const std::string& name,
    std::string_view path, NamePart part = NamePart::kFile,
    std::string cause = {}) {
  // The host says only "too many levels of symbolic links"; the number,
  // 76, only "path not found".
  if (result == -ELOOP && cause.empty()) {
    cause = PathFaultCause(PathFault::kLinkLoop, ShownHostPath(path));
  }
  RaiseAbout(DosErrorFromErrno(static_cast<int>(-result), part), at, name, path,
             std::move(cause));
}

// `name` in the host directory `directory` ("" is the current one).
std::string Within(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// The directory a host path's last name stands in.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DosName(std::string_view name) { return UpperCase(name); }

}  // namespace

TextChannels::TextChannels(DriveMap drives) : drives_(std::move(drives)) {}

// A run that ends with a channel open has failed: a file it made and
// could not write a byte to (not even the log's heading) goes again.
TextChannels::~TextChannels() {
  for (Channel& c : channels_) {
    if (c.fd < 0) continue;
    if (c.written.locked) RemoveOwnFile(c);
    CloseChannel(c);
  }
}

inline TextChannels::Channel& TextChannels::OpenChannel(FailureAddress at,
                                                        int channel) {
  if (channel < 1 || channel > kChannels || channels_[channel - 1].fd < 0)
      [[unlikely]] {
    RaiseFailure(dos_error::kBadFileNumber, at);
  }
  return channels_[channel - 1];
}

inline TextChannels::Channel& TextChannels::OpenChannelFor(FailureAddress at,
                                                           int channel,
                                                           ChannelUse use) {
  Channel& c = OpenChannel(at, channel);
  if ((c.mode == OpenMode::kInput) != (use == ChannelUse::kReading))
      [[unlikely]] {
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
    RaiseFailure(host_path.dos_error, at, dos_name,
                 host_path.path.empty() ? "" : ShownHostPath(host_path.path),
                 std::move(host_path.cause));
  }
  return std::move(host_path.path);
}

namespace {

// Tries when another run creates or removes the file between two opens.
constexpr int kMaxOpenTries = 8;
// Symbolic links followed on one path before it counts as a loop, as the
// host counts them.
constexpr int kMaxLinks = 40;

// A link is followed only when the user running the program or root made
// it: anyone else who may write a directory on the way could otherwise send
// the newsletter into any directory the sysop may write.
bool MayFollow(const struct stat& link) {
  return link.st_uid == host::RunningUser() || link.st_uid == 0;
}

// The names of a path, last name first (so that the next is at the back);
// empty names and "." left out.
void PushNames(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string_view name = path.substr(start, i - start);
      if (!name.empty() && name != ".") names.emplace_back(name);
      start = i + 1;
    }
  }
  pending.insert(pending.end(), names.rbegin(), names.rend());
}

// A place on the walk to the file to write: the directory reached (a
// descriptor, or the current directory) and what is left of the path.
struct Walk {
  int directory = AT_FDCWD;
  std::vector<std::string> pending;
  int links_left = kMaxLinks;
  int tries_left = kMaxOpenTries;
  NamePart failed_part = NamePart::kFile;
  std::string reached;  // the host path of `directory`, as walked
  std::string cause;    // what was found wrong, where it was found

  Walk() = default;
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  // The directories are only places (O_PATH): closing one loses nothing.
  ~Walk() { MoveTo(AT_FDCWD); }
  void MoveTo(int fd) {
    if (directory >= 0) host::direct::CloseFile(directory);
    directory = fd;
  }
  int Release() { return std::exchange(directory, AT_FDCWD); }
};

int StartAtRoot(Walk& walk) {
  const int root = host::OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY, 0);
  if (root < 0) return root;
  walk.MoveTo(root);
  walk.reached = "/";
  return 0;
}

// Continues the walk along the target of the link `link` (a descriptor of
// the link itself, whose owner `info` tells): the target read is the
// target of the link checked.
int FollowLink(int link, const std::string& name, const struct stat& info,
               Walk& walk) {
  if (!MayFollow(info)) {
    walk.cause = PathFaultCause(PathFault::kForeignLink,
                                ShownHostPath(Within(walk.reached, name)));
    return -EACCES;
  }
  if (walk.links_left-- == 0) return -ELOOP;
  std::string target;
  if (const int r = host::ReadLinkOf(link, &target); r < 0) return r;
  if (target.empty()) return -ENOENT;
  PushNames(target, walk.pending);
  return target.front() == '/' ? StartAtRoot(walk) : 0;
}

// A directory on the way: entered, or followed as a link.
int EnterDirectory(const std::string& name, Walk& walk) {
  walk.failed_part = NamePart::kDirectory;
  const std::string path = Within(walk.reached, name);
  const int fd = host::OpenAt(walk.directory, name, O_PATH | O_NOFOLLOW, 0);
  if (fd == -ENOENT) {
    walk.cause =
        PathFaultCause(PathFault::kMissingDirectory, ShownHostPath(path));
  } else if (fd == -EACCES) {
    walk.cause = PathFaultCause(PathFault::kUnsearchableDirectory,
                                ShownHostPath(walk.reached));
  }
  if (fd < 0) return fd;
  struct stat info {};
  int r = host::StatFile(fd, &info);
  if (r == 0 && S_ISDIR(info.st_mode)) {
    walk.MoveTo(fd);
    walk.reached = path;
    return 0;
  }
  if (r == 0 && S_ISLNK(info.st_mode)) {
    r = FollowLink(fd, name, info, walk);
  } else if (r == 0) {
    walk.cause = PathFaultCause(PathFault::kNotDirectory, ShownHostPath(path));
    r = -ENOTDIR;
  }
  host::direct::CloseFile(fd);
  return r;
}

// The file to write, or minus the errno; 0 when the walk goes on (a link
// followed, or a file made meanwhile by another run, opened again).  A FIFO
// or a device is not waited for (O_NONBLOCK until its type is known); a
// link is never opened as the file (O_NOFOLLOW) but followed as a link.
int OpenLastName(const std::string& name, OpenMode mode, Walk& walk,
                 WrittenFile& file) {
  walk.failed_part = NamePart::kFile;
  const std::string path = Within(walk.reached, name);
  const int access = mode == OpenMode::kAppend ? O_RDWR : O_WRONLY;
  const int flags = access | O_NOFOLLOW | O_NONBLOCK;
  int fd = host::OpenAt(walk.directory, name, flags, 0);
  if (fd == -EACCES) {
    walk.cause = PathFaultCause(PathFault::kReadOnlyFile, ShownHostPath(path));
  } else if (fd == -EISDIR) {
    walk.cause =
        PathFaultCause(PathFault::kDirectoryAsFile, ShownHostPath(path));
  }
  if (fd == -ENOENT) {
    // O_EXCL: the file is known to be this run's own; it cannot be a link
    // planted since the first open either.
    fd = host::OpenAt(walk.directory, name, flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) file.created = true;
    if (fd == -EACCES) {
      walk.cause = PathFaultCause(PathFault::kUnwritableDirectory,
                                  ShownHostPath(walk.reached));
    }
    if (fd == -EEXIST) {  // made meanwhile: opened as it is now
      if (walk.tries_left-- == 0) return -EACCES;
      walk.pending.push_back(name);
      return 0;
    }
  }
  if (fd == -ELOOP) {
    const int link = host::OpenAt(walk.directory, name, O_PATH | O_NOFOLLOW, 0);
    if (link < 0) return link;
    struct stat info {};
    int r = host::StatFile(link, &info);
    if (r == 0 && !S_ISLNK(info.st_mode)) r = -ELOOP;  // a loop on the way
    if (r == 0) r = FollowLink(link, name, info, walk);
    host::direct::CloseFile(link);
    return r;
  }
  if (fd == -ENXIO) {  // a FIFO without a reader, a socket
    walk.cause = PathFaultCause(PathFault::kDeviceOrFifo, ShownHostPath(path));
    return -EACCES;
  }
  if (fd >= 0) {
    file.fd = fd;
    file.name = name;
    file.directory = walk.Release();
  }
  return fd;
}

// Opens the file the host path names for writing, one name at a time from
// the descriptor of the directory before it, so that every symbolic link on
// the way is checked and then read through the descriptor that was checked:
// the link followed is the link checked.
int OpenFileToWrite(const std::string& path, OpenMode mode, WrittenFile& file) {
  if (path.size() >= PATH_MAX) return -ENAMETOOLONG;  // as the host says
  Walk walk;
  PushNames(path, walk.pending);
  int r = path.front() == '/' ? StartAtRoot(walk) : 0;
  while (r >= 0 && !walk.pending.empty()) {
    const std::string name = std::move(walk.pending.back());
    walk.pending.pop_back();
    r = walk.pending.empty() ? OpenLastName(name, mode, walk, file)
                             : EnterDirectory(name, walk);
    if (file.fd >= 0) return file.fd;
  }
  file.failed_part = walk.failed_part;
  file.cause = std::move(walk.cause);
  if (r < 0) return r;
  // The path names a directory.
  file.cause = PathFaultCause(PathFault::kDirectoryAsFile, ShownHostPath(path));
  return -EISDIR;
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
  if (mode == OpenMode::kInput) {
    const int fd = OpenFileToRead(path);
    if (fd == -EACCES) {
      RaiseHostError(fd, at, dos_name, path, NamePart::kFile,
                     PathFaultCause(PathFault::kUnreadableFile, ""));
    }
    if (fd < 0) RaiseHostError(fd, at, dos_name, path);
    c = Opened(fd, dos_name, path, mode);
    try {
      CheckOpenedFile(at, c);
      PlaceAtStart(at, c, 0);
    } catch (...) {
      CloseChannel(c);
      throw;
    }
    return;
  }
  for (int tries = kMaxOpenTries;; --tries) {
    // Output is not opened with O_TRUNC: the file may be the one another
    // channel is reading (the text given as its own output), and cutting it
    // would destroy the sysop's text before a line is read.
    WrittenFile file;
    const int fd = OpenFileToWrite(path, mode, file);
    if (fd < 0) {
      RaiseHostError(fd, at, dos_name, path, file.failed_part,
                     std::move(file.cause));
    }
    c = Opened(fd, dos_name, path, mode);
    c.written = std::move(file);
    try {
      CheckOpenedFile(at, c);
      const std::optional<off_t> size = ClaimForWriting(at, c);
      if (size) {
        PlaceAtStart(at, c, *size);
        return;
      }
    } catch (...) {
      // An open that failed changes nothing, and leaves no file it made.
      RemoveOwnFile(c);
      CloseChannel(c);
      throw;
    }
    // Removed by the run that made it, after a failure of its own.
    CloseChannel(c);
    if (tries == 0)
      RaiseAbout(dos_error::kPermissionDenied, at, dos_name, path);
  }
}

TextChannels::Channel TextChannels::Opened(int fd, const std::string& dos_name,
                                           const std::string& host_path,
                                           OpenMode mode) {
  Channel c;
  c.fd = fd;
  c.name = dos_name;
  c.host_path = host_path;
  c.mode = mode;
  return c;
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

void TextChannels::CheckOpenedFile(FailureAddress at, Channel& c) {
  struct stat info {};
  if (const int r = host::StatFile(c.fd, &info); r < 0) {
    RaiseHostError(r, at, c.name, c.host_path);
  }
  // Reading a directory opens fine on Linux; DOS denies it.  Only regular
  // files are written.
  if (S_ISDIR(info.st_mode)) {
    RaiseAbout(dos_error::kPathFileAccessError, at, c.name, c.host_path,
               PathFaultCause(PathFault::kDirectoryAsFile,
                              ShownHostPath(c.host_path)));
  }
  if (c.mode == OpenMode::kInput
          ? S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)
          : !S_ISREG(info.st_mode)) {
    RaiseAbout(
        dos_error::kPathFileAccessError, at, c.name, c.host_path,
        PathFaultCause(PathFault::kDeviceOrFifo, ShownHostPath(c.host_path)));
  }
  if (const int r = host::ClearNonBlocking(c.fd); r < 0) {
    RaiseHostError(r, at, c.name, c.host_path);
  }
  c.device = info.st_dev;
  c.inode = info.st_ino;
}

std::optional<off_t> TextChannels::ClaimForWriting(FailureAddress at,
                                                   Channel& c) {
  if (OpenElsewhere(c)) {  // a sharing violation
    RaiseAbout(dos_error::kPermissionDenied, at, c.name, c.host_path);
  }
  // Before anything is cut, written or even measured: a second run on the
  // same board must not interleave its newsletter with this one, nor write
  // its record where the end of the log was before the other run's.
  if (const int r = host::LockFile(c.fd); r == -EWOULDBLOCK) {
    // Another run has it open: from now on the file is never taken away.
    c.written.created = false;
    RaiseAbout(dos_error::kPermissionDenied, at, c.name, c.host_path);
  } else if (r < 0) {
    RaiseHostError(r, at, c.name, c.host_path);
  }
  c.written.locked = true;
  struct stat info {};
  if (const int r = host::StatFile(c.fd, &info); r < 0) {
    RaiseHostError(r, at, c.name, c.host_path);
  }
  if (info.st_nlink == 0) return std::nullopt;
  // Another run wrote to the file this one made before this lock: it is
  // that run's now.
  if (info.st_size != 0) c.written.created = false;
  if (c.mode == OpenMode::kOutput) {
    if (const int r = host::TruncateFile(c.fd, 0); r < 0) {
      RaiseHostError(r, at, c.name, c.host_path);
    }
    return 0;
  }
  return info.st_size;
}

// A file this run made is taken away only under its lock, and only while
// no other run can have written to it: had this run's lock been refused
// once, the file could be the other run's finished newsletter by now.
void TextChannels::RemoveOwnFile(Channel& c) {
  WrittenFile& file = c.written;
  if (!file.created) return;
  file.created = false;
  if (file.locked) {
    // Locked since it was made and found empty: all it holds is this run's.
    if (c.wrote) return;
  } else {
    if (host::LockFile(c.fd) != 0) return;
    file.locked = true;
    struct stat info {};
    if (host::StatFile(c.fd, &info) != 0 || info.st_size != 0) return;
  }
  host::RemoveAt(file.directory, file.name);
}

// Input: the first block read.  Append: from the first ^Z among the file's
// last bytes, so that the text added comes before the end-of-text mark,
// not after it; else from the end.
void TextChannels::PlaceAtStart(FailureAddress at, Channel& c, off_t size) {
  if (c.mode == OpenMode::kInput) {
    c.buffer.resize(kInputBlock);
    Fill(at, c);
    return;
  }
  if (c.mode != OpenMode::kAppend) return;
  // One byte more than the ^Z rule looks at: the byte before the start.
  const off_t look = std::min<off_t>(size, kAppendLookBack + 1);
  char tail[kAppendLookBack + 1];
  off_t start = size;
  char before = '\n';
  if (look > 0) {
    const long n = host::ReadFileAt(c.fd, tail, static_cast<std::size_t>(look),
                                    size - look);
    if (n < 0) RaiseHostError(n, at, c.name, c.host_path);
    const off_t skipped = look - static_cast<off_t>(kAppendLookBack);
    const char* from = tail + std::max<off_t>(0, std::min<off_t>(skipped, n));
    const char* mark =
        std::find(from, static_cast<const char*>(tail) + n, kEndOfText);
    start = size - look + (mark - tail);
    if (mark != tail) before = mark[-1];
  }
  if (const off_t r = host::SeekFile(c.fd, start, SEEK_SET); r < 0) {
    RaiseHostError(r, at, c.name, c.host_path);
  }
  c.place = start == 0                         ? WritePlace::kFileStart
            : before == '\n' || before == '\r' ? WritePlace::kLineStart
                                               : WritePlace::kMidLine;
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
  if (n < 0) RaiseHostError(n, at, c.name, c.host_path);
  c.position = 0;
  c.filled = static_cast<std::size_t>(n);
  if (n == 0) c.end_of_data = true;
  return n > 0;
}

bool TextChannels::AtEnd(FailureAddress at, int channel) {
  Channel& c = OpenChannelFor(at, channel, ChannelUse::kReading);
  if (c.position == c.filled && !Fill(at, c)) return true;
  return c.buffer[c.position] == kEndOfText;
}

std::string_view TextChannels::ReadLine(FailureAddress at, int channel,
                                        std::size_t max_length) {
  Channel& c = OpenChannelFor(at, channel, ChannelUse::kReading);
  // Most lines lie whole in the block with their line end, which is no CR
  // that ends the block: handed out where they lie, at once.
  const char* const begin = c.buffer.data() + c.position;
  const char* const end = c.buffer.data() + c.filled;
  const char* const stop = FindLineStop(begin, end);
  const auto piece = static_cast<std::size_t>(stop - begin);
  if (stop == end || piece > max_length || *stop == kEndOfText ||
      (*stop == '\r' && stop + 1 == end)) {
    return ReadLineOnward(at, c, max_length);
  }
  c.position += piece + 1;
  if (*stop == '\r' && stop[1] == '\n') ++c.position;
  return {begin, piece};
}

std::string_view TextChannels::ReadLineOnward(FailureAddress at, Channel& c,
                                              std::size_t max_length) {
  // The line is handed out where it lies in the block; only a line that
  // runs on past the block is gathered in c.line, since the next Fill
  // overwrites the block.
  c.line.clear();
  bool gathered = false;
  for (;;) {
    if (c.position == c.filled && !Fill(at, c)) break;
    const char* begin = c.buffer.data() + c.position;
    const char* end = c.buffer.data() + c.filled;
    const char* stop = FindLineStop(begin, end);
    const auto piece = static_cast<std::size_t>(stop - begin);
    if (c.line.size() + piece > max_length) [[unlikely]] {
      RaiseAbout(dos_error::kStringTooLong, at, c.name, c.host_path);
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
  if (c.line.empty()) {
    RaiseAbout(dos_error::kInputPastEnd, at, c.name, c.host_path);
  }
  return c.line;
}

inline void TextChannels::Write(FailureAddress at, Channel& c,
                                std::string_view bytes) {
  if (bytes.empty()) return;
  // Most writes take every byte at once.
  const long first = host::WriteFile(c.fd, bytes.data(), bytes.size());
  if (first == static_cast<long>(bytes.size())) [[likely]] {
    c.wrote = true;
    return;
  }
  WriteOnward(at, c, bytes, first);
}

void TextChannels::WriteOnward(FailureAddress at, Channel& c,
                               std::string_view bytes, long n) {
  for (;;) {
    if (n < 0) RaiseHostError(n, at, c.name, c.host_path);
    if (n == 0) RaiseAbout(dos_error::kDiskFull, at, c.name, c.host_path);
    c.wrote = true;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (bytes.empty()) return;
    n = host::WriteFile(c.fd, bytes.data(), bytes.size());
  }
}

void TextChannels::WriteItem(FailureAddress at, int channel,
                             std::string_view text) {
  Channel& c = OpenChannelFor(at, channel, ChannelUse::kWriting);
  Write(at, c, text);
  c.column += static_cast<std::int64_t>(text.size());
}

void TextChannels::WriteTab(FailureAddress at, int channel, int n) {
  Channel& c = OpenChannelFor(at, channel, ChannelUse::kWriting);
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

WritePlace TextChannels::PlaceOfWriting(FailureAddress at, int channel) {
  return OpenChannelFor(at, channel, ChannelUse::kWriting).place;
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
  Channel& c = OpenChannelFor(at, channel, ChannelUse::kWriting);
  Write(at, c, "\r\n");
  c.column = 0;
}

// No cut at close: output was cut to nothing at open and is written from
// there on, so the file already ends where writing ended.
int TextChannels::CloseChannel(Channel& c) {
  if (c.written.directory >= 0) host::direct::CloseFile(c.written.directory);
  const int closed = host::CloseFile(c.fd);
  c = Channel{};
  return closed < 0 ? DosErrorFromErrno(-closed) : 0;
}

void TextChannels::Close(FailureAddress at, int channel) {
  if (channel < 1 || channel > kChannels) return;
  Channel& c = channels_[channel - 1];
  if (c.fd < 0) return;
  const std::string name = c.name;
  const std::string path = c.host_path;
  if (const int error = CloseChannel(c); error != 0) {
    RaiseAbout(error, at, name, path);
  }
}

void TextChannels::CloseAll(FailureAddress at) {
  int first_error = 0;
  std::string first_name;
  std::string first_path;
  for (Channel& c : channels_) {
    if (c.fd < 0) continue;
    std::string name = c.name;
    std::string path = c.host_path;
    const int error = CloseChannel(c);
    if (first_error == 0 && error != 0) {
      first_error = error;
      first_name = std::move(name);
      first_path = std::move(path);
    }
  }
  if (first_error != 0) RaiseAbout(first_error, at, first_name, first_path);
}

void TextChannels::CloseAfterFailure(FailureAddress at) {
  for (Channel& c : channels_) {
    if (c.fd >= 0 && c.written.locked) RemoveOwnFile(c);
  }
  CloseAll(at);
}

std::string TextChannels::ShownHostPathOf(int channel) const {
  if (channel < 1 || channel > kChannels) return "";
  const Channel& c = channels_[channel - 1];
  return c.fd < 0 ? "" : ShownHostPath(c.host_path);
}

Existence TextChannels::ExistenceTest(FailureAddress at,
                                      std::string_view name) {
  const std::string dos_name = DosName(name);
  const std::string path = HostPathOf(at, dos_name);
  Existence found{Absence::kNone, ShownHostPath(path)};
  struct stat info {};
  const int r = host::StatPath(path, &info);
  if (r == -ENOENT) {
    // A link that names nothing is there to be seen, and to be mended.
    struct stat link {};
    const bool dangling =
        host::direct::StatLink(path, &link) == 0 && S_ISLNK(link.st_mode);
    found.absence = dangling ? Absence::kBrokenLink : Absence::kMissing;
    return found;
  }
  if (r == -EACCES) {
    RaiseHostError(r, at, dos_name, path, NamePart::kFile,
                   PathFaultCause(PathFault::kUnsearchableDirectory,
                                  ShownHostPath(ParentOf(path))));
  }
  if (r < 0) RaiseHostError(r, at, dos_name, path);
  if (S_ISDIR(info.st_mode)) {
    RaiseAbout(
        dos_error::kPathFileAccessError, at, dos_name, path,
        PathFaultCause(PathFault::kDirectoryAsFile, ShownHostPath(path)));
  }
  if (!S_ISREG(info.st_mode)) {
    found.absence = Absence::kNotPlainFile;
  } else if (info.st_size == 0) {
    found.absence = Absence::kEmpty;
  }
  return found;
}

}  // namespace quillpod
