// UTF-8 texts as code page 437: the bytes each kind of input gives, the
// report of what has no form, the line limit after conversion, and the
// table's promises for every code point.
#include "text/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "text/cp437_fallbacks.h"

namespace quillpod {
namespace {

// The lines a report gives, each ended as stderr would end it.
class ReportLines {
 public:
  ReportLine Sink() {
    return [this](std::string_view line) {
      text_ += line;
      text_ += '\n';
    };
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

constexpr ByteSteps kBothSteps[] = {ByteSteps::kWidest, ByteSteps::kEightBytes};

std::string Convert(const std::string& utf8,
                    ByteSteps steps = ByteSteps::kWidest) {
  ConversionReport report("T", [](std::string_view) {});
  Utf8Lines lines(report, steps);
  return std::string(lines.Convert(utf8, {}, FailureAddress::kBodyReadLine));
}

TEST(Utf8Lines, BytesOfEachKindOfInput) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
  };
  const std::vector<Case> cases = {
      // What code page 437 has.
      {"ASCII and a tab pass unchanged", "a\tb ~", "a\tb ~"},
      {"every byte below 128 passes, controls too", "\x01\x1B[\x7F",
       "\x01\x1B[\x7F"},
      {"accented letters", "Caf\xC3\xA9 J\xC3\xB6rg \xC3\x84",
       "Caf\x82 J\x94rg \x8E"},
      {"box drawing and blocks", "\xE2\x95\x94\xE2\x95\x90\xE2\x96\x88",
       "\xC9\xCD\xDB"},
      {"Greek and maths of the code page", "\xCE\xB1\xE2\x88\x9E\xC2\xB1",
       "\xE0\xEC\xF1"},
      {"non-breaking space",
       "a\xC2\xA0"
       "b",
       "a\xFF"
       "b"},
      // The nearest forms of the table.
      {"double quotes",
       "\xE2\x80\x9C"
       "a\xE2\x80\x9D \xE2\x80\x9E",
       "\"a\" \""},
      {"single quotes",
       "\xE2\x80\x98"
       "a\xE2\x80\x99 \xE2\x80\x9A",
       "'a' '"},
      {"dashes", "\xE2\x80\x93 \xE2\x80\x94", "- -"},
      {"ellipsis", "\xE2\x80\xA6", "..."},
      {"euro and trade mark", "\xE2\x82\xAC \xE2\x84\xA2", "EUR TM"},
      {"oe ligature", "\xC5\x93 \xC5\x92", "oe OE"},
      {"double acute becomes diaeresis", "\xC5\x91 \xC5\x90", "\x94 \x99"},
      {"l with stroke", "\xC5\x82 \xC5\x81", "l L"},
      {"accented letters without a form lose the accent",
       "\xC4\x8D \xC5\xA0 \xE1\xBA\xA1", "c S a"},
      {"the accent the code page has stays", "\xC7\x98", "\x81"},
      {"typographic spaces are blanks",
       "a\xE2\x80\x83"
       "b\xE2\x80\xAF"
       "c",
       "a b c"},
      {"invisible characters vanish",
       "a\xC2\xAD"
       "b\xE2\x80\x8B"
       "c\xEF\xBB\xBF"
       "d",
       "abcd"},
      {"ligatures and full-width letters", "\xEF\xAC\x81 \xEF\xBC\xA1", "fi A"},
      // Characters whose own byte a terminal acts on.
      {"bullet becomes the bullet operator", "\xE2\x80\xA2", "\xF9"},
      {"arrows that are escape and end of text", "\xE2\x86\x92\xE2\x86\x90",
       "-><-"},
      {"white circle (the tab) becomes o", "\xE2\x97\x8B", "o"},
      {"pictures without a look-alike are ?",
       "\xE2\x97\x98\xE2\x97\x99\xE2\x99\x80\xE2\x99\xAA", "????"},
      // Combining accents.
      {"e and acute", "e\xCC\x81", "\x82"},
      {"A and ring", "A\xCC\x8A", "\x8F"},
      {"c and cedilla",
       "c\xCC\xA7"
       "a",
       "\x87"
       "a"},
      {"every accent of the code page's letters",
       "a\xCC\x80 a\xCC\x81 a\xCC\x82 n\xCC\x83 a\xCC\x88 y\xCC\x88",
       "\x85 \xA0 \x83 \xA4 \x84 \x98"},
      {"composed letter without a form falls back", "o\xCC\x8B s\xCC\x8C",
       "\x94 s"},
      {"two accents: the one the code page has stays", "u\xCC\x88\xCC\x81",
       "\x81"},
      {"an accent that cannot join is dropped", "q\xCC\x81 x", "q x"},
      {"an accent after a non-letter is dropped", "1\xCC\x81 \xCC\x81", "1 "},
      {"an accent after a precomposed letter", "\xC3\xA9\xCC\x81", "\x82"},
      // What has no form.
      {"four-byte character",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", "??"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "?"},
      // Invalid sequences: one ? for each maximal part that could have begun
      // a character, then the next byte afresh.
      {"stray continuation bytes",
       "a\x80\xBF"
       "b",
       "a??b"},
      {"lead byte followed by ASCII",
       "\xC3"
       "A",
       "?A"},
      {"overlong two-byte form", "\xC0\x80\xC1\xBF", "????"},
      {"overlong three-byte form", "\xE0\x80\xAF", "???"},
      {"overlong four-byte form", "\xF0\x80\x80\xAF", "????"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"bytes that never start UTF-8", "\xF5\xFE\xFF", "???"},
      {"sequence cut by the end of the line", "ok\xE2\x82", "ok?"},
      {"four-byte sequence cut short", "\xF0\x9F\x98", "?"},
      {"cut sequence then a new one", "\xE2\x82\xC3\xA9", "?\x82"},
      {"cut after a letter keeps the letter", "e\xCC", "e?"},
  };
  for (const ByteSteps steps : kBothSteps) {
    for (const Case& c : cases) {
      EXPECT_EQ(Convert(c.utf8, steps), c.cp437) << c.name;
    }
  }
}

// A head of about `bytes` bytes before the piece under test, exactly that
// many: ASCII, or letters and quotes of two and three bytes (so that a
// step's sequences stand at every place before it), padded with "x".
struct Head {
  std::string utf8;
  std::string cp437;
  std::int64_t characters = 0;
};

enum class HeadKind { kAscii, kMixed };

Head MakeHead(HeadKind kind, std::size_t bytes) {
  struct Character {
    const char* utf8;
    const char* cp437;
  };
  constexpr Character kAscii[] = {{"1", "1"}, {"a", "a"}, {" ", " "}};
  constexpr Character kMixed[] = {
      {"\xC3\xA9", "\x82"}, {"a", "a"}, {"\xE2\x80\x9C", "\""}};
  Head head;
  for (std::size_t k = 0;; ++k) {
    const Character& c =
        kind == HeadKind::kAscii ? kAscii[k % 3] : kMixed[k % 3];
    if (head.utf8.size() + std::strlen(c.utf8) > bytes) break;
    head.utf8 += c.utf8;
    head.cp437 += c.cp437;
    ++head.characters;
  }
  while (head.utf8.size() < bytes) {
    head.utf8 += 'x';
    head.cp437 += 'x';
    ++head.characters;
  }
  return head;
}

// The fast paths read eight bytes at a time (the ASCII check of a whole
// line, the copy of ASCII runs after a sequence) and up to four for a
// sequence, or sixty-four at a time, and hand a line over to the decoder
// where they stop: every piece is tried at every place of a word and of
// the first steps, after ASCII and after letters and quotes of two and
// three bytes, at the line's end and just before it, and its report must
// name the column the piece starts at.
TEST(Utf8Lines, EveryPlaceInAWordAndAStepAndAtTheLineEnd) {
  struct Piece {
    const char* name;
    std::string utf8;
    std::string cp437;
    bool reported;
  };
  const std::vector<Piece> pieces = {
      {"two-byte letter", "\xC3\xA9", "\x82", false},
      {"two-byte letter beyond Latin-1", "\xC5\x93", "oe", false},
      {"two-byte letter of one byte beyond Latin-1", "\xC4\x8D", "c", false},
      {"three-byte quote", "\xE2\x80\x9C", "\"", false},
      {"three-byte box drawing", "\xE2\x95\x90", "\xCD", false},
      {"three-byte form of three bytes", "\xE2\x80\xA6", "...", false},
      {"letter and accent", "e\xCC\x81", "\x82", false},
      {"precomposed letter and accent", "\xC3\xA9\xCC\x81", "\x82", false},
      {"quote and accent", "\xE2\x80\x9D\xCC\x81", "\"", false},
      {"four-byte form", "\xE2\x80\xB0", std::string(*Cp437Form(0x2030)),
       false},
      {"invisible character", "\xC2\xAD", "", false},
      {"no form", "\xE4\xB8\xAD", "?", true},
      {"four-byte sequence", "\xF0\x9F\x98\x80", "?", true},
      {"cut sequence", "\xE2\x80", "?", true},
      {"cut sequence before a cut one", "\xE2\x80\xE2\x80", "??", true},
      {"stray continuation byte", "\x80", "?", true},
      {"overlong two bytes", "\xC1\xBF", "??", true},
      {"overlong three bytes", "\xE0\x80\xAF", "???", true},
      {"overlong three-byte letter", "\xE0\x83\xA9", "???", true},
      {"overlong three-byte quote", "\xE0\x81\x9C", "???", true},
      {"surrogate", "\xED\xA0\x80", "???", true},
  };
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at <= 17; ++at) places.push_back(at);
  for (std::size_t at = 56; at <= 72; ++at) places.push_back(at);
  for (std::size_t at = 124; at <= 130; ++at) places.push_back(at);
  for (const ByteSteps steps : kBothSteps) {
    for (const HeadKind kind : {HeadKind::kAscii, HeadKind::kMixed}) {
      for (const std::size_t before : places) {
        const Head head = MakeHead(kind, before);
        for (const Piece& piece : pieces) {
          for (const int after : {0, 1, 2, 3, 4, 7, 8, 9, 63, 64, 65}) {
            const std::string tail =
                MakeHead(HeadKind::kAscii, static_cast<std::size_t>(after))
                    .utf8;
            ReportLines diagnostics;
            ConversionReport report("T", diagnostics.Sink());
            Utf8Lines lines(report, steps);
            const std::string got(lines.Convert(head.utf8 + piece.utf8 + tail,
                                                {1, 1},
                                                FailureAddress::kBodyReadLine));
            const std::string where =
                std::string(piece.name) + " after " + std::to_string(before) +
                (kind == HeadKind::kMixed ? " bytes of letters and quotes"
                                          : " bytes of ASCII") +
                ", before " + std::to_string(after) +
                (steps == ByteSteps::kWidest ? ", widest steps" : "");
            EXPECT_EQ(got, head.cp437 + piece.cp437 + tail) << where;
            const std::string column =
                "T:1:" + std::to_string(head.characters + 1) + ": ";
            EXPECT_EQ(diagnostics.Text().starts_with(column), piece.reported)
                << where << ": " << diagnostics.Text();
          }
        }
      }
    }
  }
}

// Every character of U+0080 to U+FFFF comes out the same in steps of
// sixty-four as in the eight-byte steps, wherever it stands in a step: the
// wide steps' own tables of one-byte forms hold what the packed forms hold.
TEST(Utf8Lines, EveryCharacterTheSameInEitherSteps) {
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    std::string character;
    AppendUtf8(cp, character);
    for (const std::size_t before : {0, 1, 61, 62, 63}) {
      const std::string line = std::string(before, 'a') + character + "b";
      ASSERT_EQ(Convert(line, ByteSteps::kWidest),
                Convert(line, ByteSteps::kEightBytes))
          << "U+" << std::hex << static_cast<unsigned>(cp) << std::dec
          << " after " << before;
    }
  }
}

// The composition table is searched for the letter and the accent both: a
// letter that takes other accents must not take the one found next to
// where its own would stand.
TEST(Utf8Lines, AnAccentJoinsOnlyAsItself) {
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  const std::vector<Case> cases = {
      // U+0329 (vertical line below) and U+036F join none of them.
      {"a\xCC\xA9", "a"},    {"e\xCC\xA9", "e"},    {"i\xCC\xA9", "i"},
      {"o\xCC\xA9", "o"},    {"u\xCC\xA9", "u"},    {"a\xCD\xAF", "a"},
      {"a\xCC\x80", "\x85"}, {"a\xCC\x81", "\xA0"}, {"u\xCC\x80", "\x97"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.utf8), c.cp437) << c.utf8;
  }
}

TEST(Utf8Lines, ReportsWhatHasNoFormWithLineAndColumn) {
  ReportLines diagnostics;
  ConversionReport report("news.txt", diagnostics.Sink());
  Utf8Lines lines(report);
  // Columns count characters: "é" is one, an accent one more.
  lines.Convert(
      "\xC3\xA9"
      "e\xCC\x81 \xF0\x9F\x98\x80",
      {12, 1}, FailureAddress::kBodyReadLine);
  lines.Convert("ab\xC3", {3, 1}, FailureAddress::kBodyReadLine);
  lines.Convert(
      "\t\xE2\x82"
      "x\x80",
      {4, 7}, FailureAddress::kBodyReadLine);
  report.Finish();
  EXPECT_EQ(diagnostics.Text(),
            "news.txt:12:5: U+1F600 has no code page 437 form, "
            "written as ?\n"
            "news.txt:3:3: invalid UTF-8 (byte 0xC3), written as ?\n"
            "news.txt:4:8: invalid UTF-8 (byte 0xE2), written as ?\n"
            "news.txt:4:10: invalid UTF-8 (byte 0x80), written as ?\n");
}

TEST(Utf8Lines, ReportsTenThenCountsTheRest) {
  struct Case {
    int problems;
    std::string last_line;  // "" for none
  };
  const std::vector<Case> cases = {
      {10, ""},
      {11, "T: 1 more character written as ?\n"},
      {35, "T: 25 more characters written as ?\n"},
  };
  for (const Case& c : cases) {
    ReportLines diagnostics;
    ConversionReport report("T", diagnostics.Sink());
    Utf8Lines lines(report);
    for (int i = 0; i < c.problems; ++i) {
      lines.Convert("\xE4\xB8\xAD", {i + 1, 1}, FailureAddress::kBodyReadLine);
    }
    report.Finish();
    const std::string text = diagnostics.Text();
    int shown = 0;
    for (std::size_t at = 0;
         (at = text.find("has no code page", at)) != std::string::npos; ++at) {
      ++shown;
    }
    EXPECT_EQ(shown, 10) << c.problems;
    EXPECT_TRUE(text.starts_with(
        "T:1:1: U+4E2D has no code page 437 form, written as ?\n"));
    const std::string tail = text.substr(text.rfind("T:10:1:"));
    EXPECT_EQ(tail.substr(tail.find('\n') + 1), c.last_line) << c.problems;
  }
}

int ErrorOf(const std::string& utf8) {
  try {
    Convert(utf8);
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.Address, FailureAddress::kBodyReadLine);
    return failure.ErrorNumber;
  }
  return 0;
}

TEST(Utf8Lines, TheLineLimitCountsConvertedBytes) {
  const std::string e_acute = "\xC3\xA9";
  std::string longest;
  for (int i = 0; i < 32750; ++i) longest += e_acute;  // 65,500 bytes
  EXPECT_EQ(ErrorOf(longest), 0);
  EXPECT_EQ(Convert(longest), std::string(32750, '\x82'));
  EXPECT_EQ(ErrorOf(longest + "x"), 15);
  EXPECT_EQ(ErrorOf(std::string(32750, 'a')), 0);
  EXPECT_EQ(ErrorOf(std::string(32751, 'a')), 15);
  // "…" is three bytes either way; "‰" grows from three to four.
  std::string dots, per_mille;
  for (int i = 0; i < 10917; ++i) dots += "\xE2\x80\xA6";
  for (int i = 0; i < 8188; ++i) per_mille += "\xE2\x80\xB0";
  EXPECT_EQ(ErrorOf(dots), 15);
  EXPECT_EQ(ErrorOf(per_mille), 15);
  EXPECT_EQ(ErrorOf(per_mille.substr(3)), 0);
}

TEST(TextDecoder, ByteOrderMarkAndCharset) {
  struct Case {
    const char* name;
    TextCharset charset;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"code page 437 passes unchanged",
       TextCharset::kCp437,
       {"Caf\xC3\xA9", "\x82\xCD"},
       {"Caf\xC3\xA9", "\x82\xCD"}},
      {"a mark makes the text UTF-8",
       TextCharset::kCp437,
       {"\xEF\xBB\xBF"
        "Caf\xC3\xA9",
        "\xE2\x80\x94"},
       {"Caf\x82", "-"}},
      {"the mark alone", TextCharset::kCp437, {"\xEF\xBB\xBF"}, {""}},
      {"UTF-8 with a mark",
       TextCharset::kUtf8,
       {"\xEF\xBB\xBF"
        "a",
        "\xEF\xBB\xBF"
        "b"},
       {"a", "b"}},
      {"a mark on a later line is not the byte-order mark",
       TextCharset::kCp437,
       {"a", "\xEF\xBB\xBF"},
       {"a", "\xEF\xBB\xBF"}},
  };
  for (const Case& c : cases) {
    TextDecoder decoder(c.charset, "T", [](std::string_view) {});
    std::vector<std::string> got;
    for (const std::string& line : c.lines) {
      got.emplace_back(decoder.Decode(line, FailureAddress::kBodyReadLine));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(TextDecoder, ReadLimits) {
  TextDecoder cp437(TextCharset::kCp437, "T", [](std::string_view) {});
  // The first line may start with the mark: read at UTF-8's length.
  EXPECT_EQ(cp437.ReadLimit(), TextDecoder::kMaxUtf8LineBytes);
  EXPECT_THROW(
      cp437.Decode(std::string(32751, 'x'), FailureAddress::kBodyReadLine),
      RuntimeFailure);
  EXPECT_EQ(cp437.ReadLimit(), kMaxStringLength);
  TextDecoder marked(TextCharset::kCp437, "T", [](std::string_view) {});
  marked.Decode("\xEF\xBB\xBF" + std::string(32750, 'x'),
                FailureAddress::kBodyReadLine);
  EXPECT_EQ(marked.ReadLimit(), TextDecoder::kMaxUtf8LineBytes);
}

TEST(Cp437Form, EveryFormIsPrintableAndShort) {
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    const auto form = Cp437Form(cp);
    if (!form) continue;
    // At most twice its UTF-8 length: a line of 16375 bytes always fits.
    std::string utf8;
    AppendUtf8(cp, utf8);
    EXPECT_LE(form->size(), std::min<std::size_t>(4, 2 * utf8.size()))
        << static_cast<unsigned>(cp);
    for (char c : *form) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F)
          << "U+" << std::hex << static_cast<unsigned>(cp) << " gives byte "
          << static_cast<int>(byte);
    }
  }
}

// The fast path's packed forms are Cp437Form's of one to three bytes, and
// none for what it must leave to the decoder.
TEST(Cp437Form, PackedFormsAreTheShortForms) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const std::uint32_t packed = PackedCp437Form(cp);
    const auto form = cp >= 0x80 ? Cp437Form(cp) : std::nullopt;
    const bool accent = cp >= 0x0300 && cp <= 0x036F;
    const bool short_form = form && !form->empty() && form->size() <= 3;
    ASSERT_EQ(packed != 0, short_form && !accent && cp <= 0xFFFF)
        << "U+" << std::hex << static_cast<unsigned>(cp);
    if (packed == 0) continue;
    std::string bytes;
    for (std::uint32_t k = 0; k < (packed >> 24); ++k) {
      bytes += static_cast<char>(packed >> (8 * k));
    }
    EXPECT_EQ(bytes, *form) << "U+" << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Cp437Form, EveryGlyphOfTheCodePageIsItsOwnByte) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const auto form = Cp437Form(Cp437Glyph(static_cast<unsigned char>(byte)));
    ASSERT_TRUE(form) << byte;
    EXPECT_EQ(*form, std::string(1, static_cast<char>(byte))) << byte;
  }
}

}  // namespace
}  // namespace quillpod
