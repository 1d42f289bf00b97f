// Any name through the DOS name mapping, in a fixed tree of directories,
// files, case variants, a symlink loop and names that are not code page
// 437.  The answer is either an error number the mapping documents, or a
// host path that names the same DOS name part for part: each host part,
// read back as code page 437 and upper-cased, is the DOS part.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_name.h"
#include "fuzz_support.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "text/upper_case.h"

namespace {

using quillpod::fuzz::WriteScratchFile;

struct Tree {
  quillpod::DriveMap drives;
  std::string drive_c;  // the tree itself
  std::string drive_d;  // BOARD, given with a trailing "/"
};

const Tree& MakeTree() {
  static const Tree* tree = [] {
    auto* t = new Tree;
    const std::string& root = quillpod::fuzz::EnterScratchDirectory();
    for (const char* dir :
         {"BOARD", "BOARD/DISPLAY", "board2", "board2/Display", "MIXED",
          "mixed", "Mixed", "twice", "Twice", "LOCKED"}) {
      QUILLPOD_FUZZ_CHECK(::mkdir(dir, 0755) == 0);
    }
    for (const char* file : {"NEWS.TXT", "board2/news.txt", "M\xC3\x84RZ.TXT",
                             "\xFF.TXT", "BOARD/DISPLAY/BBSNEWS.BBS"}) {
      WriteScratchFile(file, "x");
    }
    QUILLPOD_FUZZ_CHECK(::symlink("LOOP", "LOOP") == 0);
    QUILLPOD_FUZZ_CHECK(::symlink("NOWHERE", "DANGLING") == 0);
    QUILLPOD_FUZZ_CHECK(::symlink("BOARD", "LINK") == 0);
    QUILLPOD_FUZZ_CHECK(::chmod("LOCKED", 0) == 0);
    t->drive_c = root;
    t->drive_d = root + "/BOARD/";
    t->drives.directories['C' - 'A'] = t->drive_c;
    t->drives.directories['D' - 'A'] = t->drive_d;
    return t;
  }();
  return *tree;
}

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }
bool IsHostSeparator(char c) { return c == '/'; }

// The parts of a name between its separators, empty ones left out.  A
// state machine fed one character at a time, unlike the mapping's split:
// a fault in either shows as parts that do not match.
std::vector<std::string> Parts(std::string_view name,
                               bool (*is_separator)(char)) {
  enum class State { kBetweenParts, kInPart };
  State state = State::kBetweenParts;
  std::vector<std::string> parts;
  for (const char c : name) {
    switch (state) {
      case State::kBetweenParts:
        if (!is_separator(c)) {
          parts.emplace_back(1, c);
          state = State::kInPart;
        }
        break;
      case State::kInPart:
        if (is_separator(c)) {
          state = State::kBetweenParts;
        } else {
          parts.back() += c;
        }
        break;
    }
  }
  return parts;
}

// A directory and an entry, put together by the standard library rather
// than as the mapping does it.
std::string Join(const std::string& directory, const std::string& entry) {
  return (std::filesystem::path(directory) / entry).string();
}

std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           directory.empty() ? "." : directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Tree& tree = MakeTree();
  // As the text channels hand names over: upper-cased code page 437.
  const std::string name = quillpod::UpperCase(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const quillpod::HostPath mapped = quillpod::MapDosName(name, tree.drives);

  if (mapped.dos_error != 0) {
    using namespace quillpod::dos_error;
    // The path as far as it was tried, for the message; an unmapped drive
    // always names the variable to set.
    QUILLPOD_FUZZ_CHECK(mapped.dos_error != kDeviceUnavailable ||
                        !mapped.cause.empty());
    // 64: a part too long for the host.
    QUILLPOD_FUZZ_CHECK(mapped.dos_error == kBadFileName ||
                        mapped.dos_error == kDeviceUnavailable ||
                        mapped.dos_error == kPathFileAccessError ||
                        mapped.dos_error == kPathNotFound);
    return 0;
  }
  QUILLPOD_FUZZ_CHECK(!mapped.path.empty());

  // Where the name starts: a drive, the root or the current directory.
  std::string_view dos = name;
  std::string_view host = mapped.path;
  if (dos.size() >= 2 && dos[1] == ':' && dos[0] >= 'A' && dos[0] <= 'Z') {
    QUILLPOD_FUZZ_CHECK(dos[0] == 'C' || dos[0] == 'D');
    const std::string& base = dos[0] == 'C' ? tree.drive_c : tree.drive_d;
    QUILLPOD_FUZZ_CHECK(host.substr(0, base.size()) == base);
    host.remove_prefix(base.size());
    dos.remove_prefix(2);
  } else if (!dos.empty() && IsDosSeparator(dos[0])) {
    QUILLPOD_FUZZ_CHECK(host[0] == '/');
    host.remove_prefix(1);
  } else {
    QUILLPOD_FUZZ_CHECK(host[0] != '/');
  }

  const std::vector<std::string> dos_parts = Parts(dos, IsDosSeparator);
  const std::vector<std::string> host_parts = Parts(host, IsHostSeparator);
  if (dos_parts.empty()) {
    // The start directory itself; "." for the current one.
    QUILLPOD_FUZZ_CHECK(host_parts.empty() ||
                        (host_parts.size() == 1 && host_parts[0] == "."));
    return 0;
  }
  QUILLPOD_FUZZ_CHECK(host_parts.size() == dos_parts.size());
  std::string directory(
      mapped.path.substr(0, mapped.path.size() - host.size()));
  for (std::size_t i = 0; i < dos_parts.size(); ++i) {
    const std::optional<std::string> back =
        quillpod::HostUtf8ToCp437(host_parts[i]);
    QUILLPOD_FUZZ_CHECK(back.has_value());
    QUILLPOD_FUZZ_CHECK(quillpod::UpperCase(*back) == dos_parts[i]);
    const std::string exact = quillpod::Cp437ToHostUtf8(dos_parts[i]);
    if (host_parts[i] != exact) {
      // Another spelling only when the exact one is not there, and then
      // the one that sorts first.
      struct stat info {};
      QUILLPOD_FUZZ_CHECK(::stat(Join(directory, exact).c_str(), &info) != 0 &&
                          errno == ENOENT);
      for (const std::string& entry : Listing(directory)) {
        const std::optional<std::string> spelled =
            quillpod::HostUtf8ToCp437(entry);
        QUILLPOD_FUZZ_CHECK(entry >= host_parts[i] || !spelled ||
                            quillpod::UpperCase(*spelled) != dos_parts[i]);
      }
    }
    directory = Join(directory, std::string(host_parts[i]));
  }
  return 0;
}
