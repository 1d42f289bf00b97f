// quillpod-view on ANSI art as art packs and modern tools make it: wide
// screens named by the SAUCE record or --columns, carriage returns that
// overprint, 256 and 24-bit colours, UTF-8 files, the screen at the end
// (--final) and a modem's pace (--baud).
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/process.h"
#include "support/sauce_record.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

using testing::ProcessResult;
using testing::TempDir;

ProcessResult View(const std::string& directory,
                   std::vector<std::string> args) {
  return testing::RunView(directory, std::move(args));
}

// A record for a character file (data type 1, ANSi) columns wide.
std::string WideRecord(int columns) {
  std::string record = testing::SauceRecord("Wide", "", "", "");
  record[94] = '\x01';
  record[95] = '\x01';
  // The width is stored low byte first: 132 gives 0x84 0x00. SauceRecord's result must hold at
  // least 98 bytes, since indexing does not check.
  record[96] = static_cast<char>(columns & 0xFF);
  record[97] = static_cast<char>(columns >> 8);
  return record;
}

// One file and the transcript it must give. name also becomes part of the googletest name, so it
// must be unique and hold only letters, digits and underscores.
struct WidthCase {
  const char* name;
  std::string file;
  std::vector<std::string> args;  // before the file's name
  std::string plain;              // the plain transcript
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class ViewWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ViewWidthTest, PlainTranscript) {
  TempDir dir;
  testing::WriteFile(dir / "ART.ANS", GetParam().file);
  std::vector<std::string> args = GetParam().args;
  args.push_back("ART.ANS");
  const ProcessResult view = View(dir.path(), args);
  EXPECT_EQ(view.exit_code, 0) << view.errors;
  EXPECT_EQ(view.output, GetParam().plain);
}

// Wider than 80 columns but narrower than 132 and 160, so where it wraps tells which width was
// used.
const std::string k100(100, 'x');

// Each transcript follows from the width in force. The 140 y's wrap at the record's 132 and leave
// 8; with --columns 40 over such a record, 100 x's give 40, 40 and 20. A record of width 0 leaves
// the width at 80. In the cursor case column 200 is clamped to 160, so the a lands under the z
// after 159 blanks. A carriage return keeps what is not overwritten: J replaces only H, and ab
// leaves the third dash. The last line gets a line end even when the file has none.
INSTANTIATE_TEST_SUITE_P(
    Widths, ViewWidthTest,
    ::testing::Values(
        WidthCase{"EightyWithoutARecord",
                  k100 + "\r\n",
                  {},
                  std::string(80, 'x') + "\n" + std::string(20, 'x') + "\n"},
        WidthCase{
            "FromTheRecord",
            k100 + "\r\n" + std::string(140, 'y') + "\x1a" + WideRecord(132),
            {},
            k100 + "\n" + std::string(132, 'y') + "\n" + std::string(8, 'y') +
                "\n"},
        WidthCase{"ColumnsOverTheRecord",
                  k100 + "\x1a" + WideRecord(132),
                  {"--columns", "40"},
                  std::string(40, 'x') + "\n" + std::string(40, 'x') + "\n" +
                      std::string(20, 'x') + "\n"},
        WidthCase{
            "ColumnsWithoutARecord", k100, {"--columns=160"}, k100 + "\n"},
        WidthCase{"RecordOfNoWidthIsEighty",
                  k100 + "\x1a" + WideRecord(0),
                  {},
                  std::string(80, 'x') + "\n" + std::string(20, 'x') + "\n"},
        WidthCase{
            "CursorMovesReachTheWideEdge",
            "\x1b[1;160Hz\x1b[2;200Ha\x1a" + WideRecord(160),
            {},
            std::string(159, ' ') + "z\n" + std::string(159, ' ') + "a\n"},
        WidthCase{"CarriageReturnOverprints",
                  "Hello world\rJ\r\n\x1b[1;33m---\rab\r\n",
                  {},
                  "Jello world\nab-\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// The 133 dashes are one column too wide for the record's 132, so --check reports column 133 and
// exits with 1. --columns 200 overrides the record, and the same file passes with 0.
TEST(ViewWidth, CheckAndHtmlAndExportAtTheWidthInForce) {
  TempDir dir;
  testing::WriteFile(dir / "ART.ANS",
                     std::string(133, '-') + "\r\n\x1a" + WideRecord(132));
  const ProcessResult check = View(dir.path(), {"--check", "ART.ANS"});
  const std::string read_as = "ART.ANS: read as pelgar (from its content)\n";
  EXPECT_EQ(check.output,
            read_as +
                "ART.ANS:1:133: line is wider than 132 columns: it wraps on "
                "the caller's screen\n");
  EXPECT_EQ(check.exit_code, 1);
  const ProcessResult narrow =
      View(dir.path(), {"--check", "--columns", "200", "ART.ANS"});
  EXPECT_EQ(narrow.output, read_as);
  EXPECT_EQ(narrow.exit_code, 0);

  const ProcessResult html = View(dir.path(), {"--html", "ART.ANS"});
  EXPECT_NE(html.output.find("pre{margin:0;width:132ch;"), std::string::npos);

  // The export's own record names the width it was drawn at.
  const ProcessResult art = View(dir.path(), {"--ansi", "ART.ANS"});
  ASSERT_EQ(art.exit_code, 0) << art.errors;
  ASSERT_GE(art.output.size(), 128u);
  const std::string record = art.output.substr(art.output.size() - 128);
  // The explicit length keeps the zero byte, at which the literal would otherwise end; 0x84 is
  // 132.
  EXPECT_EQ(record.substr(96, 2), std::string("\x84\x00", 2));
  // 129 is the 128-byte record and the one byte before it. The dashes come out unbroken, though
  // they are wider than the screen.
  EXPECT_EQ(art.output.substr(0, art.output.size() - 129),
            std::string(133, '-') + "\r\n");
}

// --final: the screen the file leaves, not everything it drew.
TEST(ViewFinal, ClearInTheMiddleAndCursorMoves) {
  TempDir dir;
  // The clear drops both old lines from the final screen but not from the plain transcript. @X1E
  // comes out as bright yellow on blue: 93;44 with --utf8, 1;33;44 with --ansi.
  testing::WriteFile(dir / "CLEAR.ANS", "old\r\nold\r\n\x1b[2J@X1Enew\r\nnext");
  // The letters are drawn in the order c, a, b, with a over the x, and the cursor ends at home, so
  // the expected output follows the screen's rows, not the drawing order.
  testing::WriteFile(dir / "MOVES.ANS",
                     "x\r\n\x1b[3;5Hc\x1b[1;1Ha\x1b[2;3Hb\x1b[1;1H");
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"CLEAR.ANS"}, "old\nold\nnew\nnext\n"},
      {{"--final", "CLEAR.ANS"}, "new\nnext\n"},
      {{"--final", "MOVES.ANS"}, "a\n  b\n    c\n"},
      {{"--final", "--utf8", "CLEAR.ANS"},
       "\x1b[0;93;44mnew\x1b[40m\r\n\x1b[44mnext\x1b[0m"},
      {{"--final", "--utf8", "MOVES.ANS"},
       "\x1b[0;37;40ma\r\n  b\r\n    c\x1b[0m"},
  };
  for (const auto& c : cases) {
    const ProcessResult view = View(dir.path(), c.args);
    EXPECT_EQ(view.exit_code, 0) << view.errors;
    EXPECT_EQ(view.output, c.output) << c.args.front() << " " << c.args.back();
  }
  const ProcessResult art =
      View(dir.path(), {"--final", "--ansi", "CLEAR.ANS"});
  ASSERT_EQ(art.exit_code, 0) << art.errors;
  EXPECT_EQ(art.output.substr(0, art.output.find('\x1a')),
            "\x1b[1;33;44mnew\r\nnext\x1b[0m");
  const std::string record = art.output.substr(art.output.size() - 128);
  // Bytes 98 and 99 count the lines, low byte first: new and next make 2, without the erased ones.
  EXPECT_EQ(record.substr(98, 2), std::string("\x02\x00", 2));  // lines
  const ProcessResult html =
      View(dir.path(), {"--final", "--html", "CLEAR.ANS"});
  EXPECT_EQ(html.output.find("old"), std::string::npos);
  EXPECT_NE(html.output.find("next"), std::string::npos);
}

// Box drawing in 24-bit and 256 colours, as a modern tool writes it.
const std::string kUtf8Art =
    "\x1b[38;2;85;255;255m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n"  // ╔═╗
    "\xE2\x95\x91\x1b[48;5;196m\xE2\x96\x91\x1b[49m\xE2\x95\x91 "  // ║░║
    "\xE2\x80\x9C"
    "Caf\xC3\xA9\xE2\x80\x9D \xF0\x9F\x98\x80\r\n"  // “Café” 😀
    "\x1b[38;5;250m\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D\x1b[0m\r\n";  // ╚═╝

// The same art in code page 437 and the 16 colours, as --ansi writes it.
const std::string kCp437Art =
    "\x1b[1;36m\xC9\xCD\xBB\r\n"
    "\xBA\x1b[41m\xB0\x1b[40m\xBA \"Caf\x82\" ?\r\n"
    "\x1b[0m\xC8\xCD\xBC\r\n";

// Each colour goes to one of the 16: 85,255,255 becomes 1;36, index 196 becomes 41 and index 250
// the plain grey after a reset. Curly quotes turn straight, é becomes byte 0x82, and the emoji
// becomes ?.
TEST(ViewUtf8, ArtBecomesCodePage437In16Colours) {
  TempDir dir;
  testing::WriteFile(dir / "UTF8.ANS", kUtf8Art);
  // By its content, and by --from utf8.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--ansi", "UTF8.ANS"},
        std::vector<std::string>{"--from", "utf8", "--ansi", "UTF8.ANS"}}) {
    const ProcessResult art = View(dir.path(), args);
    ASSERT_EQ(art.exit_code, 0) << art.errors;
    EXPECT_EQ(art.output.substr(0, art.output.find('\x1a')), kCp437Art)
        << args.front();
    // Column 28 counts characters, escape sequences included: 1 box glyph, 11 for ESC[48;5;196m, 1
    // shade, 5 for ESC[49m and 9 from the next box glyph to the last space make 27 before the
    // emoji.
    EXPECT_EQ(art.errors,
              "UTF8.ANS:2:28: U+1F600 has no code page 437 form, written as "
              "?\n");
  }
  const ProcessResult plain = View(dir.path(), {"UTF8.ANS"});
  EXPECT_EQ(plain.output,
            "\u2554\u2550\u2557\n\u2551\u2591\u2551 \"Caf\u00e9\" "
            "?\n\u255a\u2550\u255d\n");
}

TEST(ViewUtf8, WhenTheFileIsReadAsUtf8) {
  TempDir dir;
  // A SAUCE record says the art is code page 437: its bytes stand.
  testing::WriteFile(dir / "SAUCE.ANS",
                     "\xE2\x95\x94\r\n\x1a" + WideRecord(80));
  // 0xC9 opens a two-byte UTF-8 sequence but 0xCD cannot continue it, so the content is not valid
  // UTF-8 and is read as code page 437.
  testing::WriteFile(dir / "CP437.ANS", "\xC9\xCD\xBB\r\n");
  testing::WriteFile(dir / "UTF8.ANS", kUtf8Art);
  // Under the record, E2 95 94 are three glyphs of code page 437; --from utf8 overrules it and
  // makes them the single U+2554.
  const struct {
    std::vector<std::string> args;
    std::string plain;
  } cases[] = {
      {{"SAUCE.ANS"}, "\u0393\u00f2\u00f6\n"},
      {{"--from", "utf8", "SAUCE.ANS"}, "\u2554\n"},
      {{"CP437.ANS"}, "\u2554\u2550\u2557\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult view = View(dir.path(), c.args);
    EXPECT_EQ(view.exit_code, 0) << view.errors;
    EXPECT_EQ(view.output, c.plain) << c.args.back();
  }
  // Read in a code dialect (code page 437), the UTF-8 bytes are their
  // glyphs.
  EXPECT_EQ(View(dir.path(), {"--from=pelgar", "UTF8.ANS"}).output.substr(0, 6),
            "\u0393\u00f2\u00f6");
  // An unknown name is a wrong command line.
  const ProcessResult wrong = View(dir.path(), {"--from", "latin1", "X"});
  EXPECT_EQ(wrong.exit_code, 2);
}

TEST(ViewUtf8, StandardInputWithFromUtf8) {
  TempDir dir;
  testing::WriteFile(dir / "UTF8.ANS", kUtf8Art);
  // sh takes the first argument after the script as $0, so the binary's path needs no quoting of
  // its own. kApart keeps the messages out of the art in output.
  const ProcessResult view = testing::RunProgram(
      {dir.path(),
       {"-c", "\"$0\" --from utf8 --ansi - <UTF8.ANS", QUILLPOD_VIEW_BINARY},
       {},
       "/bin/sh",
       testing::StderrCapture::kApart});
  ASSERT_EQ(view.exit_code, 0) << view.errors;
  EXPECT_EQ(view.output.substr(0, view.output.find('\x1a')), kCp437Art);
  EXPECT_EQ(view.errors,
            "standard input:2:28: U+1F600 has no code page 437 form, written "
            "as ?\n");
}

}  // namespace
}  // namespace quillpod
