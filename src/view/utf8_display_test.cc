#include "view/utf8_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillpod {
namespace {

// The bytes the lexer sees, as they came: text, codes and line ends.
class BytesSink : public DisplayEventSink {
 public:
  void OnEvent(const DisplayEvent& event) override {
    switch (event.kind) {
      case DisplayEventKind::kText:
      case DisplayEventKind::kColour:
        bytes += event.text;
        break;
      case DisplayEventKind::kLineEnd:
        bytes += '|';
        break;
      case DisplayEventKind::kCsi:
        bytes += "<CSI " + std::string(1, event.csi->final_byte) + ">";
        break;
      case DisplayEventKind::kEndOfDisplay:
        bytes += "<END>";
        break;
      default:
        break;
    }
  }
  std::string bytes;
};

struct Read {
  std::string bytes;
  std::vector<std::string> report;
  std::size_t used = 0;  // of the last block fed
};

// file in two blocks split at cut.
Read ReadUtf8(std::string_view file, std::size_t cut) {
  Read read;
  ConversionReport report("ART.ANS", [&](std::string_view line) {
    read.report.emplace_back(line);
  });
  Utf8Display utf8(report);
  DisplayLexer lexer;
  BytesSink sink;
  read.used = utf8.Feed(file.substr(0, cut), lexer, sink);
  if (!lexer.Ended()) read.used = utf8.Feed(file.substr(cut), lexer, sink);
  utf8.Finish(lexer, sink);
  if (!lexer.Ended()) lexer.Finish(sink);
  read.bytes = sink.bytes;
  return read;
}

// Box drawing, shades, quotes and a character without a form, cut at
// every byte: the blocks' ends change nothing.
TEST(Utf8Display, ConvertedAsTheNewsletterTextWhereverTheBlocksEnd) {
  const std::string file =
      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n"          // ╔═╗
      "\x1b[1m\xE2\x95\x91\xE2\x96\x91\xE2\x95\x91 @X1E"  // ║░║
      "\xE2\x80\x9C"
      "Cafe\xCC\x81\xE2\x80\x9D \xF0\x9F\x98\x80\n"  // “Café” 😀
      "\xC3\xA9\xFF!";
  const std::string expected =
      "\xC9\xCD\xBB|<CSI m>\xBA\xB0\xBA @X1E\"Caf\x82\" ?|\x82?!";
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    const Read read = ReadUtf8(file, cut);
    EXPECT_EQ(read.bytes, expected) << "cut at " << cut;
    EXPECT_EQ(read.report,
              (std::vector<std::string>{
                  "ART.ANS:2:21: U+1F600 has no code page 437 form, written "
                  "as ?",
                  "ART.ANS:3:2: invalid UTF-8 (byte 0xFF), written as ?"}))
        << "cut at " << cut;
  }
}

// The display ends at its ^Z, counted in the file's own bytes.
TEST(Utf8Display, EndsAtTheEndOfFileByte) {
  const std::string file = "\xE2\x96\x88\xE2\x96\x88\x1a\xE2\x96\x88more";
  const Read whole = ReadUtf8(file, file.size());
  EXPECT_EQ(whole.bytes, "\xDB\xDB<END>");
  EXPECT_EQ(whole.used, 7u);
  const Read cut = ReadUtf8(file, 4);
  EXPECT_EQ(cut.bytes, "\xDB\xDB<END>");
  EXPECT_EQ(cut.used, 3u);  // of the second block
}

TEST(Utf8Display, LooksLikeUtf8) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"plain ASCII\r\n\x1b[1m", false},
      {"box \xE2\x95\x94\xE2\x95\x90", true},
      {"cut at the end \xE2\x95", true},
      {"code page 437 \xC9\xCD\xBB", false},
      {"overlong \xC0\xAF", false},
      {"surrogate \xED\xA0\x80", false},
      {"beyond U+10FFFF \xF4\x90\x80\x80", false},
      {"emoji \xF0\x9F\x98\x80", true},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LooksLikeUtf8(c.bytes), c.utf8) << c.bytes;
  }
}

}  // namespace
}  // namespace quillpod
