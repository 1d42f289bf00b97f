/*
 * Runs ConfigReader over real config files written to a temporary directory and compares the
 * settings, fault texts and diagnostics that come back. Each text passes through one helper, which
 * turns a raised RuntimeFailure into an error number, so a test compares plain values in either
 * case. The larger tests are tables of named inputs walked by a loop. The last test also reads the
 * diagnostics held in the process, which outlive a single call.
 */
#include "config/config_reader.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/diagnostics.h"
#include "program/runtime_failure.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;
using testing::WriteFile;

// An error of 0 means nothing was raised. When ConfigReader itself fails, the assignment never
// happens and settings keeps its defaults, so check error before trusting them.
struct Outcome {
  BoardSettings settings;
  int error = 0;
};

// ConfigReader opens a bare file name, so the temporary directory has to be current before the
// call. cwd is declared after dir and is therefore destroyed first.
Outcome ReadConfigText(const std::string& text) {
  TempDir dir;
  CurrentDirectory cwd(dir.path());
  WriteFile(dir / "QUILLPOD.CFG", text);
  TextChannels channels{DriveMap{}};
  Outcome outcome;
  // The second Open stands inside the try as well: a RuntimeFailure from it ends up in error and
  // breaks the cases that expect 0.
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
  // Exactly at the limit, so a single extra character shows the cut in BBSID and SYSOP, while
  // PELGAR keeps all 31.
  const std::string id30(30, 'i');
  const std::string bom = "\xEF\xBB\xBF";
  const std::string o_umlaut = "\xC3\xB6";  // ö in UTF-8
  // 58 bytes of UTF-8 but 29 characters in code page 437. Followed by "ab", a cut after conversion
  // keeps the "a"; a cut to 30 bytes before it would leave only 15 umlauts.
  std::string umlauts29;
  for (int i = 0; i < 29; ++i) umlauts29 += o_umlaut;
  // Members left out of an expected value take their defaults. The literal before "Al" is split
  // because A is a hex digit and would be read as part of the \x9C escape.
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
      {"a byte-order mark before the first key is skipped",
       bom + "PELGAR=B\r\nSYSOP=J" + o_umlaut + "rg",
       {"B", "", "J" + o_umlaut + "rg", TextCharset::kCp437}},
      {"UTF-8 converts BBSID and SYSOP",
       "BBSID=Caf\xC3\xA9\r\nSYSOP=J" + o_umlaut + "rg\r\ncharset=utf-8",
       {"", "Caf\x82", "J\x94rg", TextCharset::kUtf8}},
      {"UTF8 and any case, the mark too",
       bom + "CHARSET=Utf8\r\nSYSOP=\xE2\x80\x9C"
             "Al\xE2\x80\x9D",
       {"", "", "\"Al\"", TextCharset::kUtf8}},
      {"PELGAR converted as a name: no fallbacks",
       "CHARSET=UTF-8\r\nPELGAR=M\xC3\xA4rz\\\xE2\x80\x94",
       {"M\x84rz\\?", "", "", TextCharset::kUtf8}},
      {"cut to 30 after conversion",
       "CHARSET=UTF-8\r\nSYSOP=" + umlauts29 + "ab",
       {"", "", std::string(29, '\x94') + "a", TextCharset::kUtf8}},
      {"CP437 keeps the bytes",
       "CHARSET=cp437\r\nSYSOP=J" + o_umlaut + "rg",
       {"", "", "J" + o_umlaut + "rg", TextCharset::kCp437}},
      {"the last CHARSET wins",
       "CHARSET=UTF-8\r\nCHARSET=CP437\r\nBBSID=" + o_umlaut,
       {"", o_umlaut, "", TextCharset::kCp437}},
      {"a mark on a later line stays in the key",
       "A=1\r\n" + bom + "SYSOP=x",
       {"", "", "", TextCharset::kCp437}},
  };
  for (const Case& c : cases) {
    const Outcome got = ReadConfigText(c.text);
    EXPECT_EQ(got.error, 0) << c.name;
    EXPECT_EQ(got.settings.BoardDirectory, c.expected.BoardDirectory) << c.name;
    EXPECT_EQ(got.settings.BoardId, c.expected.BoardId) << c.name;
    EXPECT_EQ(got.settings.SysopName, c.expected.SysopName) << c.name;
    EXPECT_EQ(got.settings.Charset, c.expected.Charset) << c.name;
    // An empty fault shows that every CHARSET spelling in the table was accepted.
    EXPECT_EQ(got.settings.CharsetFault, "") << c.name;
  }
}

TEST(ConfigReaderTest, WrapIsKeptAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    // nullopt stands for a key that was not given, and differs from the empty string that "WRAP="
    // yields.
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
  // A lone blank is neither empty nor a ";" line, so it reaches the search for "=" and fails like
  // any other text.
  for (const std::string text : {"PELGAR=x\r\nnonsense\r\n", " ", "a\r\n"}) {
    EXPECT_EQ(ReadConfigText(text).error, 5) << text;
  }
}

TEST(ConfigReaderTest, AnOverlongLineIsError15) {
  // The line is 32756 bytes with its key. ConfigReader does not measure lines itself; the error
  // comes up from the channel it reads through.
  EXPECT_EQ(ReadConfigText("BBSID=" + std::string(32750, 'x')).error, 15);
}

TEST(ConfigReaderTest, AnUnknownCharsetIsAFaultToReport) {
  struct Case {
    std::string value;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"LATIN1",
       "CHARSET=LATIN1 is not known in QUILLPOD.CFG (CP437 or UTF-8)"},
      {"", "CHARSET= is not known in QUILLPOD.CFG (CP437 or UTF-8)"},
      {"UTF-8 ",
       "CHARSET=UTF-8  is not known in QUILLPOD.CFG (CP437 or UTF-8)"},
      {"\x1B[2Jx",
       "CHARSET=?[2Jx is not known in QUILLPOD.CFG (CP437 or UTF-8)"},
      {std::string(40, 'w'),
       "CHARSET=" + std::string(20, 'w') +
           "... is not known in QUILLPOD.CFG (CP437 or UTF-8)"},
  };
  for (const Case& c : cases) {
    // The SYSOP line after the bad value shows that reading goes on: the fault is kept as text and
    // raises nothing.
    const Outcome got = ReadConfigText("CHARSET=" + c.value + "\r\nSYSOP=x");
    EXPECT_EQ(got.error, 0) << c.value;
    EXPECT_EQ(got.settings.CharsetFault, c.fault) << c.value;
    // The longest case has 8 + 23 + 46 = 77 characters, within one screen row.
    EXPECT_LE(got.settings.CharsetFault.size(), 80u);
  }
  // A later known value wins over an unknown one.
  EXPECT_EQ(ReadConfigText("CHARSET=X\r\nCHARSET=UTF8").settings.CharsetFault,
            "");
}

TEST(ConfigReaderTest, UnconvertibleNamesAreReportedWithTheirPlace) {
  // Diagnostics accumulate, so only what is added after this point is compared.
  const std::size_t before = HeldDiagnostics().size();
  const Outcome got = ReadConfigText(
      "CHARSET=UTF-8\r\nBBSID=x\r\nsysop=Al \xF0\x9F\x98\x80\xC3\r\n");
  EXPECT_EQ(got.settings.SysopName, "Al ??");
  // "sysop=" puts the value at column 7, so the emoji stands at 10. The stray byte is at 11, not
  // 14, because columns count characters rather than bytes.
  EXPECT_EQ(HeldDiagnostics().substr(before),
            "quillpod: QUILLPOD.CFG:3:10: U+1F600 has no code page 437 form, "
            "written as ?\n"
            "quillpod: QUILLPOD.CFG:3:11: invalid UTF-8 (byte 0xC3), written "
            "as ?\n");
}

}  // namespace
}  // namespace quillpod
