#include "config/config_reader.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "program/runtime_failure.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
  BoardSettings settings;
  int error = 0;
};

Outcome ReadConfigText(const std::string& text) {
  TempDir dir;
  CurrentDirectory cwd(dir.path());
  WriteFile(dir / "QUILLPOD.CFG", text);
  TextChannels channels{DriveMap{}};
  Outcome outcome;
  try {
    outcome.settings = ConfigReader(channels);
    // Channel 1 is free again for the next user.
    channels.Open(FailureAddress::kOpenInputText, 1, "QUILLPOD.CFG",
                  OpenMode::kInput);
  } catch (const RuntimeFailure& failure) {
    outcome.error = failure.ErrorNumber;
  }
  return outcome;
}

TEST(ConfigReaderTest, Settings) {
  struct Case {
    const char* name;
    std::string text;
    BoardSettings expected;
  };
  const std::string id30(30, 'i');
  const std::vector<Case> cases = {
      {"the three keys",
       "; newsletter settings\r\nPELGAR=C:\\BOARD\r\nBBSID=The Night "
       "Owl\r\nSYSOP=Jane Doe\r\n",
       {"C:\\BOARD", "The Night Owl", "Jane Doe"}},
      {"LF line ends", "PELGAR=B\nBBSID=I\nSYSOP=S\n", {"B", "I", "S"}},
      {"only comments and empty lines", ";a\r\n\r\n;b", {}},
      {"keys are upper-cased, values are not",
       "sysop=Jane Doe",
       {"", "", "Jane Doe"}},
      {"blanks around a key make another key",
       " SYSOP=x\r\nSYSOP =y\r\nBBSID= spaced \r\n",
       {"", " spaced ", ""}},
      {"a value may hold =", "BBSID=A=B", {"", "A=B", ""}},
      {"an empty key is ignored", "=value\r\nOTHER=1", {}},
      {"the last occurrence wins, even when empty",
       "PELGAR=C:\\BBS\r\nPELGAR=",
       {}},
      {"BBSID and SYSOP keep their first 30 characters",
       "BBSID=" + id30 + "X\r\nSYSOP=" + id30 + "YZ\r\nPELGAR=" + id30 + "P",
       {id30 + "P", id30, id30}},
      {"nothing after the first byte 26", "BBSID=a\x1ASYSOP=b", {"", "a", ""}},
  };
  for (const Case& c : cases) {
    const Outcome got = ReadConfigText(c.text);
    EXPECT_EQ(got.error, 0) << c.name;
    EXPECT_EQ(got.settings.BoardDirectory, c.expected.BoardDirectory) << c.name;
    EXPECT_EQ(got.settings.BoardId, c.expected.BoardId) << c.name;
    EXPECT_EQ(got.settings.SysopName, c.expected.SysopName) << c.name;
  }
}

TEST(ConfigReaderTest, WrapIsKeptAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> wrap;
  };
  const std::vector<Case> cases = {
      {"absent", "PELGAR=B\r\n", std::nullopt},
      {"a width", "WRAP=79\r\n", "79"},
      {"lower-case key", "wrap=40", "40"},
      {"blanks and text stay for the run to judge", "WRAP= 79 x", " 79 x"},
      {"empty is given, not absent", "WRAP=", ""},
      {"the last occurrence wins", "WRAP=20\r\nWRAP=81\r\n", "81"},
      {"a blank before the key makes another key", " WRAP=79", std::nullopt},
  };
  for (const Case& c : cases) {
    const Outcome got = ReadConfigText(c.text);
    EXPECT_EQ(got.error, 0) << c.name;
    EXPECT_EQ(got.settings.WrapWidth, c.wrap) << c.name;
  }
}

TEST(ConfigReaderTest, ALineWithoutEqualsIsError5) {
  for (const std::string text : {"PELGAR=x\r\nnonsense\r\n", " ", "a\r\n"}) {
    EXPECT_EQ(ReadConfigText(text).error, 5) << text;
  }
}

TEST(ConfigReaderTest, AnOverlongLineIsError15) {
  EXPECT_EQ(ReadConfigText("BBSID=" + std::string(32750, 'x')).error, 15);
}

}  // namespace
}  // namespace quillpod
