/*
 * Gives the process one temporary working directory, made on the first request and kept in a
 * shared pointer until an exit handler deletes it, and writes files into the current directory.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace quillpod::fuzz {
namespace {

std::string* g_scratch = nullptr;

void RemoveScratch() {
  if (g_scratch == nullptr) return;
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  // Directories the target made unreadable must be opened again first.
  for (auto it =
           std::filesystem::recursive_directory_iterator(*g_scratch, ignored);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    // Setting permissions follows a link, so it would change the target instead.
    if (!it->is_symlink()) {
      // The iterator opens a directory only when it advances, so the access added here lets the
      // next step enter it.
      std::filesystem::permissions(it->path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(*g_scratch, ignored);
}

}  // namespace

const std::string& EnterScratchDirectory() {
  if (g_scratch != nullptr) return *g_scratch;
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/quillpod-fuzz-XXXXXX";
  // The X's are overwritten in place, so the path is copied only afterwards.
  QUILLPOD_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  g_scratch = new std::string(pattern);
  QUILLPOD_FUZZ_CHECK(::chdir(g_scratch->c_str()) == 0);
  std::atexit(RemoveScratch);
  return *g_scratch;
}

void WriteScratchFile(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  QUILLPOD_FUZZ_CHECK(fd >= 0);
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked; the loop sends the rest.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    QUILLPOD_FUZZ_CHECK(n > 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  QUILLPOD_FUZZ_CHECK(::close(fd) == 0);
}

}  // namespace quillpod::fuzz
