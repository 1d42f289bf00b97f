#include "view/display_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/fault_plan.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

struct FileRead {
  std::string bytes;
  std::optional<int> error;
};

// Collects the text the lexer sees: all bytes of a file without line ends,
// codes or control bytes.
class TextSink : public DisplayEventSink {
 public:
  void OnEvent(const DisplayEvent& event) override {
    if (event.kind == DisplayEventKind::kText) text += event.text;
  }
  std::string text;
};

// The display text of a file through OpenDisplaySource and StreamDisplay,
// or the errno; nothing of the text is kept after a failure.
FileRead ReadWholeFile(const std::string& path) {
  FileRead read;
  OpenedSource opened = OpenDisplaySource(path);
  if (opened.error) {
    read.error = opened.error;
    return read;
  }
  DisplayLexer lexer;
  TextSink sink;
  const StreamResult stream = StreamDisplay(
      opened.source, lexer, sink, AfterDisplay::kStop, [] { return false; },
      [] {});
  CloseDisplaySource(opened.source);
  if (stream.end == StreamEnd::kReadError) {
    read.error = stream.error;
  } else {
    read.bytes = sink.text;
  }
  return read;
}

TEST(ViewReadFile, WholeFileOrTheErrno) {
  testing::TempDir dir;
  const std::string file = dir / "BBSNEWS.BBS";
  // Text bytes only, so that the lexer hands every one on as text.
  std::string bytes(200'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(0x41 + i * 7 % 0xBE);
    if (bytes[i] == '@') bytes[i] = 'A';
  }
  testing::WriteFile(file, bytes);
  const FileRead read = ReadWholeFile(file);
  EXPECT_FALSE(read.error);
  EXPECT_EQ(read.bytes, bytes);

  EXPECT_EQ(ReadWholeFile(dir / "MISSING.BBS").error, ENOENT);
  EXPECT_EQ(ReadWholeFile(dir.path()).error, EISDIR);
  EXPECT_EQ(ReadWholeFile(file + "/x").error, ENOTDIR);
  EXPECT_EQ(ReadWholeFile(dir / "MISSING.BBS").bytes, "");
  testing::WriteFile(dir / "EMPTY.BBS", "");
  EXPECT_EQ(ReadWholeFile(dir / "EMPTY.BBS").bytes, "");
  EXPECT_FALSE(ReadWholeFile(dir / "EMPTY.BBS").error);
}

// A file that is only a comment block and its record: no display text,
// and the record read whole, comments and all.
TEST(ViewReadFile, OnlyACommentBlockAndARecord) {
  testing::TempDir dir;
  const std::string file = dir / "EMPTY.ANS";
  for (const int lines : {1, 255}) {
    NewSauce sauce;
    sauce.title = "Only a record";
    for (int i = 0; i < lines; ++i) {
      sauce.comments.push_back("comment " + std::to_string(i));
    }
    const std::string bytes = SauceBytes(sauce);
    testing::WriteFile(file, bytes);
    OpenedSource opened = OpenDisplaySource(file);
    ASSERT_FALSE(opened.error);
    ASSERT_TRUE(opened.source.sauce) << lines;
    EXPECT_TRUE(opened.source.sauce->problems.empty()) << lines;
    EXPECT_EQ(opened.source.sauce->title, "Only a record");
    EXPECT_EQ(opened.source.sauce->comments.size(),
              static_cast<std::size_t>(lines));
    EXPECT_EQ(opened.source.sauce->size, bytes.size());
    EXPECT_EQ(opened.source.display_limit, 0u);
    CloseDisplaySource(opened.source);
    EXPECT_EQ(ReadWholeFile(file).bytes, "") << lines;
  }
}

// Failures root never meets on a real file: an open refused, a read that
// fails half-way (nothing of the file is kept then).
TEST(ViewReadFile, HostFailures) {
  testing::TempDir dir;
  const std::string file = dir / "BBSNEWS.BBS";
  testing::WriteFile(file, std::string(100'000, 'x'));
  const struct {
    std::uint64_t call;
    int error;
  } cases[] = {{1, EACCES}, {2, EIO}, {3, EIO}};
  for (const auto& c : cases) {
    FileRead read;
    {
      const testing::FaultPlan plan({{c.call, c.error}});
      read = ReadWholeFile(file);
    }
    EXPECT_EQ(read.error, c.error) << "call " << c.call;
    EXPECT_EQ(read.bytes, "") << "call " << c.call;
  }
}

TEST(ViewReadFile, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  testing::TempDir dir;
  const std::string file = dir / "SECRET.BBS";
  testing::WriteFile(file, "x");
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  EXPECT_EQ(ReadWholeFile(file).error, EACCES);
}

}  // namespace
}  // namespace quillpod
