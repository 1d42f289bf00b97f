// Numbered text channels: the program reaches files only through them.
// Channel 1 serves, one after the other, the existence tests, the
// configuration, the input text and the error log; channel 2 the newsletter.
//
// Output is unbuffered: every item is one write to the file and a line end
// one write of CR LF, so whatever was written before a failure stays in the
// file.  Every failure raises a RuntimeFailure with its DOS error number,
// the failure address the caller gave and the DOS name of the file involved;
// nothing returns an error code.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_name.h"
#include "dos/existence.h"
#include "program/failure_address.h"
#include "program/runtime_failure.h"

namespace quillpod {

enum class OpenMode { kInput, kOutput, kAppend };

// Where an append channel's first write lands.
enum class WritePlace {
  kFileStart,  // nothing before it: a new or empty file
  kLineStart,  // after a line end (CR or LF)
  kMidLine,    // after a last line that was cut short
};

// A file opened to write, as its open found it.  Only a file this run made,
// and only under its lock, may be taken away again.
struct WrittenFile {
  int fd = -1;
  int directory = -1;  // where `name` stands: AT_FDCWD or a descriptor
  std::string name;
  bool created = false;
  bool locked = false;
  NamePart failed_part = NamePart::kFile;  // of an open that failed
  std::string cause;  // and what it found wrong, where one is known
};

class TextChannels {
 public:
  static constexpr int kChannels = 2;

  explicit TextChannels(DriveMap drives);
  TextChannels(const TextChannels&) = delete;
  TextChannels& operator=(const TextChannels&) = delete;
  ~TextChannels();  // closes what is still open, quietly

  // The name is upper-cased and used whole; empty or holding "*" or "?",
  // or too long for the host, is error 64.  Input: a missing file is 53.
  // Output: created or truncated; a file another channel holds open, or
  // another run has locked, is error 70 and stays as it was.  Append:
  // created, or written from the first byte 26 among its last 256 bytes,
  // else from its end, found once the lock is held.  Output and append
  // write only regular files: a FIFO, a device, or a symbolic link of
  // anyone but the running user and root, as the file or anywhere on its
  // path, is error 75, and neither it nor what it names is touched.  An
  // open that fails leaves no file it created, unless another run may have
  // opened that file since (it is then the other run's).
  void Open(FailureAddress at, int channel, std::string_view name,
            OpenMode mode);

  // Where the first write of an append channel lands.
  WritePlace PlaceOfWriting(FailureAddress at, int channel);

  // True when the file holds no further byte, or the next is 26 (the end of
  // the text: nothing after the first byte 26 is ever read).
  bool AtEnd(FailureAddress at, int channel);

  // The next line without its line end.  CR, CR LF and a lone LF end a
  // line; a byte 26 or the end of the data ends the last line unconsumed.
  // A line over max_length bytes (32750 unless a UTF-8 text asks for its
  // longer form) is error 15.  The text is a view of the block the line
  // lies in, or of a copy where the line runs across blocks: either way it
  // stays valid only until the next call on that channel (AtEnd and Close
  // included).
  std::string_view ReadLine(FailureAddress at, int channel,
                            std::size_t max_length = kMaxStringLength);

  void WriteItem(FailureAddress at, int channel, std::string_view text);
  // Blanks up to column n (TAB(n)); past it, CR LF and n - 1 blanks.
  void WriteTab(FailureAddress at, int channel, int n);
  // A sign character (blank or "-"), the digits and one trailing blank.
  void WriteNumber(FailureAddress at, int channel, std::int32_t value);
  void EndLine(FailureAddress at, int channel);

  // A channel that is not open is ignored.
  void Close(FailureAddress at, int channel);
  // Closes every channel, then raises the first failure, if any.
  void CloseAll(FailureAddress at);
  // The same as a run that failed closes them: a file it made and wrote
  // nothing to is taken away first (under its lock), as if never opened.
  // The channels' destructor closes so too.
  void CloseAfterFailure(FailureAddress at);

  // The host path of the file open on the channel, as failures name it
  // (for one raised about its text above this layer); "" when none is.
  std::string ShownHostPathOf(int channel) const;

  // Whether the name is an existing, non-empty regular file, and if not,
  // why not, with the host path looked at.  Nothing is created or deleted:
  // a missing or empty file, a device, a FIFO or a socket is simply absent.
  // Bad names and paths fail as Open would; a directory is 75.
  Existence ExistenceTest(FailureAddress at, std::string_view name);

 private:
  struct Channel {
    int fd = -1;
    std::string name;       // the DOS name it was opened with, for failures
    std::string host_path;  // and the host path it stands for
    OpenMode mode = OpenMode::kInput;
    std::int64_t column = 0;
    std::vector<char> buffer;  // Input: the block being read
    std::size_t position = 0;
    std::size_t filled = 0;
    bool end_of_data = false;
    std::string line;  // Input: the line last read, where it spans blocks
    dev_t device = 0;  // the file's identity, to find it on two channels
    ino_t inode = 0;
    WrittenFile written;                        // output and append
    bool wrote = false;                         // a byte written
    WritePlace place = WritePlace::kFileStart;  // append
  };

  // What a call does with an open channel; the wrong one for its mode is
  // error 54.
  enum class ChannelUse { kReading, kWriting };

  // The open channel of that number: error 52 when it is not open, and (For)
  // error 54 when its mode does not suit the use.
  Channel& OpenChannel(FailureAddress at, int channel);
  Channel& OpenChannelFor(FailureAddress at, int channel, ChannelUse use);
  // The host path of a DOS name (upper-cased), or the failure the name is.
  std::string HostPathOf(FailureAddress at, const std::string& dos_name) const;
  // ReadLine for a line that is not all in the block, or stops at a ^Z,
  // or fails: from c's position on, as ReadLine describes.
  std::string_view ReadLineOnward(FailureAddress at, Channel& c,
                                  std::size_t max_length);
  void Write(FailureAddress at, Channel& c, std::string_view bytes);
  // Write after its first call wrote n of bytes (fewer than all, or failed).
  void WriteOnward(FailureAddress at, Channel& c, std::string_view bytes,
                   long n);
  // False at the end of the data.
  bool Fill(FailureAddress at, Channel& c);
  // True when another open channel holds the same file.
  bool OpenElsewhere(const Channel& c) const;
  // The steps of Open.  The channel to open: a valid number, not open.
  Channel& Unopened(FailureAddress at, int channel,
                    const std::string& dos_name);
  static Channel Opened(int fd, const std::string& dos_name,
                        const std::string& host_path, OpenMode mode);
  // Refuses a file DOS would not open in c's mode and notes its identity.
  void CheckOpenedFile(FailureAddress at, Channel& c);
  // Output and append: refuses a file another channel or another run
  // holds, locks it and cuts output to nothing; the file's size then, or
  // none when the run that made the file has taken it away meanwhile.
  std::optional<off_t> ClaimForWriting(FailureAddress at, Channel& c);
  // Takes away a file this run made, when no other run may have it.
  void RemoveOwnFile(Channel& c);
  // Input: the first block read; append: the position after the text.
  void PlaceAtStart(FailureAddress at, Channel& c, off_t size);
  int CloseChannel(Channel& c);  // 0 or the DOS error

  DriveMap drives_;
  std::array<Channel, kChannels> channels_;
};

}  // namespace quillpod
