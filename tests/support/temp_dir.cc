/*
 * Makes and clears away scratch directories for tests, switches the current directory, and reads
 * and writes whole files. A directory that cannot be made or a file that cannot be opened for
 * writing throws, while reading a missing file just gives an empty string. A CurrentDirectory that
 * points into a TempDir should be declared after it, so that the old directory is restored before
 * the tree goes.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillpod::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/quillpod-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; pattern then
  // holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything writable again so read-only fixtures go too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    // permissions() follows links, so links are skipped to leave their targets, perhaps outside
    // the tree, unchanged.
    if (!it->is_symlink()) {
      std::filesystem::permissions(it->path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

CurrentDirectory::CurrentDirectory(const std::string& dir) {
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void MakeDirectory(const std::string& path) {
  std::filesystem::create_directories(path);
}

bool Exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace quillpod::testing
