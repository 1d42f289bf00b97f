#include "dos/dos_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dos/dos_error.h"
#include "host/host_file.h"
#include "host/process.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "text/upper_case.h"

namespace quillpod {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> SplitComponents(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string Join(const std::string& directory, const std::string& entry) {
  if (directory.empty()) return entry;
  if (directory.back() == '/') return directory + entry;
  return directory + "/" + entry;
}

struct Lookup {
  std::string host_name;  // the entry to use
  bool exists = false;
  struct stat info {};  // when it exists
  int error = 0;        // errno of a lookup that could not be made
};

// Finds the entry of `directory` that the DOS component names.
Lookup FindEntry(const std::string& directory, std::string_view component) {
  Lookup found{Cp437ToHostUtf8(component)};
  const int exact =
      host::StatPath(Join(directory, found.host_name), &found.info);
  if (exact == 0) {
    found.exists = true;
    return found;
  }
  if (exact != -ENOENT || component == "." || component == "..") {
    found.error = -exact;
    return found;
  }
  std::vector<std::string> names;
  if (host::ListDirectory(directory.empty() ? "." : directory, &names) != 0) {
    return found;  // not searchable: the name as given is all there is
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::optional<std::string> dos = HostUtf8ToCp437(name);
    if (dos && UpperCase(*dos) == component) {
      found.host_name = name;
      const int checked =
          host::StatPath(Join(directory, found.host_name), &found.info);
      found.exists = checked == 0;
      found.error = -checked;
      return found;
    }
  }
  return found;
}

}  // namespace

DriveMap DriveMap::FromEnvironment() {
  DriveMap drives;
  std::string variable = "QUILLPOD_DRIVE_?";
  for (int letter = 0; letter < 26; ++letter) {
    variable.back() = static_cast<char>('A' + letter);
    const char* value = host::EnvironmentValue(variable);
    if (value != nullptr && *value != '\0') drives.directories[letter] = value;
  }
  return drives;
}

namespace {

// The rest of the name, as given, after the directory reached: the path
// that was tried.
std::string TriedPath(std::string directory,
                      const std::vector<std::string_view>& parts,
                      std::size_t from) {
  for (std::size_t i = from; i < parts.size(); ++i) {
    directory = Join(directory, Cp437ToHostUtf8(parts[i]));
  }
  return directory;
}

HostPath UnmappedDrive(char letter) {
  const std::string drive = std::string(1, letter) + ":";
  return {"", dos_error::kDeviceUnavailable,
          "drive " + drive + " is not mapped: set QUILLPOD_DRIVE_" +
              std::string(1, letter) + " to the directory that stands for " +
              drive};
}

// A directory on the way that cannot be used: 76 naming the first one that
// is missing or not a directory, 75 naming the one that may not be
// searched, any other failure by its number alone.
HostPath FailedDirectory(const Lookup& entry, const std::string& directory,
                         const std::string& path, std::string tried) {
  HostPath failed{std::move(tried), dos_error::kPathNotFound};
  switch (entry.error) {
    case 0:
    case ENOENT:
    case ENOTDIR:
      failed.cause = PathFaultCause(entry.exists || entry.error == ENOTDIR
                                        ? PathFault::kNotDirectory
                                        : PathFault::kMissingDirectory,
                                    ShownHostPath(path));
      break;
    case EACCES:
    case EPERM:
      failed.dos_error = dos_error::kPathFileAccessError;
      failed.cause = PathFaultCause(PathFault::kUnsearchableDirectory,
                                    ShownHostPath(directory));
      break;
    case ELOOP:
      failed.cause = PathFaultCause(PathFault::kLinkLoop, ShownHostPath(path));
      break;
    default:
      failed.dos_error = DosErrorFromErrno(entry.error, NamePart::kDirectory);
  }
  return failed;
}

}  // namespace

HostPath MapDosName(std::string_view dos_name, const DriveMap& drives) {
  std::string directory;  // "" is the current directory
  const char letter = dos_name.empty() ? '\0' : UpperCase(dos_name[0]);
  if (dos_name.size() >= 2 && dos_name[1] == ':' && letter >= 'A' &&
      letter <= 'Z') {
    const std::optional<std::string>& mapped = drives.directories[letter - 'A'];
    if (!mapped) return UnmappedDrive(letter);
    directory = *mapped;
    dos_name.remove_prefix(2);
    // The drive's own directory is the first that may be missing.
    struct stat drive {};
    if (const int r = host::StatPath(directory, &drive);
        r != 0 || !S_ISDIR(drive.st_mode)) {
      Lookup entry{"", r == 0, drive, -r};
      // Where it stands: the directory that may not be searched, for 75.
      const std::size_t slash =
          directory.size() < 2 ? std::string::npos
                               : directory.rfind('/', directory.size() - 2);
      const std::string parent =
          slash == std::string::npos ? "" : directory.substr(0, slash + 1);
      return FailedDirectory(
          entry, parent, directory,
          TriedPath(directory, SplitComponents(dos_name), 0));
    }
  } else if (!dos_name.empty() && IsSeparator(dos_name[0])) {
    directory = "/";
  }

  const std::vector<std::string_view> parts = SplitComponents(dos_name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const Lookup entry = FindEntry(directory, parts[i]);
    const std::string path = Join(directory, entry.host_name);
    // The file itself need not exist; opening it tells what is wrong.
    if (last) return {path, 0};
    if (entry.error != 0 || !entry.exists || !S_ISDIR(entry.info.st_mode)) {
      return FailedDirectory(entry, directory, path,
                             TriedPath(path, parts, i + 1));
    }
    directory = path;
  }
  // A name of separators only, or a bare drive: the directory itself.
  return {directory.empty() ? "." : directory, 0};
}

std::string ShownHostPath(std::string_view path) {
  std::string shown(path);
  if (shown.empty() || shown.front() != '/') {
    const std::string current = host::CurrentDirectory();
    if (!current.empty()) {
      shown = shown.empty() || shown == "." ? current : Join(current, shown);
    }
  }
  return Utf8ToCp437(shown);
}

}  // namespace quillpod
