// A fresh directory for a test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>

namespace quillpod::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Makes the test's current directory `dir` until destroyed.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir);
  ~CurrentDirectory();

 private:
  std::string previous_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
void MakeDirectory(const std::string& path);
bool Exists(const std::string& path);

}  // namespace quillpod::testing
