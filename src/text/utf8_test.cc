// The one UTF-8 decoder: what each maximal invalid piece is, wherever it
// stands, that every code point survives AppendUtf8 and the step, and that
// the conversions for names and for the text read the same bytes alike.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp437.h"
#include "text/utf8_text.h"

namespace quillpod {
namespace {

// The pieces a text decodes into: "U+XXXX" for a character, "?N" for an
// invalid piece of N bytes.
std::string Pieces(std::string_view text) {
  std::string pieces;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = Utf8Step(text, i);
    char piece[16];
    if (character.valid) {
      std::snprintf(piece, sizeof piece, "U+%04X",
                    static_cast<unsigned>(character.code_point));
    } else {
      std::snprintf(piece, sizeof piece, "?%zu", character.length);
    }
    if (!pieces.empty()) pieces += ' ';
    pieces += piece;
    i += character.length;
  }
  return pieces;
}

struct Case {
  const char* name;
  std::string utf8;
  std::string pieces;
  std::string cp437 = {};  // as a name and as the text: one "?" a piece
};

const std::vector<Case> kInvalidPieces = {
    {"3-byte form cut by ASCII", "M\xE2\x80x", "U+004D ?2 U+0078", "M?x"},
    {"4-byte form cut by ASCII", "\xF0\x9F\x98x", "?3 U+0078", "?x"},
    {"2-byte form cut at the start", "\xC3x", "?1 U+0078", "?x"},
    {"2-byte form cut at the end", "x\xC3", "U+0078 ?1", "x?"},
    {"3-byte form cut at the end", "x\xE2\x82", "U+0078 ?2", "x?"},
    {"4-byte form cut at the end", "x\xF0\x9F\x98", "U+0078 ?3", "x?"},
    {"4-byte form cut by a new lead", "\xF0\x9F\xC3\xA9", "?2 U+00E9", "?\x82"},
    {"3-byte form cut by a lone lead", "\xE2\xE2\x94\x80", "?1 U+2500",
     "?\xC4"},
    {"two cut forms in a row", "\xE2\x80\xF0\x9F\x98", "?2 ?3", "??"},
    {"overlong 2-byte forms", "\xC0\x80\xC1\xBF", "?1 ?1 ?1 ?1", "????"},
    {"overlong 3-byte form", "\xE0\x80\xAF", "?1 ?1 ?1", "???"},
    {"overlong 4-byte form", "\xF0\x8F\xBF\xBF", "?1 ?1 ?1 ?1", "????"},
    {"surrogates", "a\xED\xA0\x80\xED\xBF\xBF", "U+0061 ?1 ?1 ?1 ?1 ?1 ?1",
     "a??????"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "?1 ?1 ?1 ?1", "????"},
    {"F5 to FF are never leads", "\xF5\x80\xFF", "?1 ?1 ?1", "???"},
    {"stray continuation at the start", "\x80x", "?1 U+0078", "?x"},
    {"stray continuations in the middle", "\xC3\xA9\x80\xBF\xC3\xA9",
     "U+00E9 ?1 ?1 U+00E9", "\x82??\x82"},
    {"stray continuation at the end", "x\xBF", "U+0078 ?1", "x?"},
    {"a fifth continuation byte", "\xC3\xA9\x80", "U+00E9 ?1", "\x82?"},
};

TEST(Utf8Step, EachMaximalInvalidPieceIsOne) {
  for (const Case& c : kInvalidPieces) {
    EXPECT_EQ(Pieces(c.utf8), c.pieces) << c.name;
  }
}

TEST(Utf8Step, TheEdgesOfEachForm) {
  const std::vector<Case> cases = {
      {"ASCII, NUL and DEL", std::string("\x00\x7F", 2), "U+0000 U+007F"},
      {"2-byte form", "\xC2\x80\xDF\xBF", "U+0080 U+07FF"},
      {"3-byte form", "\xE0\xA0\x80\xEF\xBF\xBF", "U+0800 U+FFFF"},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", "U+D7FF U+E000"},
      {"4-byte form", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "U+10000 U+10FFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.utf8), c.pieces) << c.name;
}

TEST(Utf8Step, EveryCodePointSurvivesAppendAndStep) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    AppendUtf8(cp, utf8);
    const Utf8Character character = Utf8Step(utf8, 0);
    ASSERT_TRUE(character.valid) << static_cast<unsigned>(cp);
    ASSERT_EQ(character.code_point, cp);
    ASSERT_EQ(character.length, utf8.size()) << static_cast<unsigned>(cp);
  }
}

// Names (PELGAR, file names, the command line) and the text (BBSID, SYSOP,
// NEWS.TXT) write each invalid piece as one "?"; a host file name holding
// one is no DOS name at all.
TEST(Utf8Step, NamesAndTheTextReadInvalidPiecesAlike) {
  ConversionReport report("T", [](std::string_view) {});
  Utf8Lines lines(report);
  for (const Case& c : kInvalidPieces) {
    EXPECT_EQ(lines.Convert(c.utf8, {}, FailureAddress::kBodyReadLine), c.cp437)
        << c.name;
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.name;
    EXPECT_EQ(HostUtf8ToCp437(c.utf8), std::nullopt) << c.name;
  }
}

// The fast paths' decoder: every two- and three-byte form decoded (a
// surrogate too, which no form is looked up for), followed by anything;
// nothing for what it leaves to the careful decoder.
TEST(ShortUtf8Sequence, DecodesEveryTwoAndThreeByteForm) {
  const auto word = [](std::string_view bytes) {
    std::uint32_t packed = 0;
    for (std::size_t k = 0; k < bytes.size() && k < 4; ++k) {
      packed |= std::uint32_t{static_cast<unsigned char>(bytes[k])} << (8 * k);
    }
    return packed;
  };
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    std::string bytes;
    AppendUtf8(cp, bytes);
    const ShortUtf8 got = ShortUtf8Sequence(word(bytes + "z"));
    EXPECT_EQ(got.code_point, cp) << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(got.length, bytes.size())
        << std::hex << static_cast<unsigned>(cp);
  }
  for (const char* none :
       {"\xE0\x80\xAF", "\xE0\x9F\xBF", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x80",
        "\xC3z", "\xE2\x80z", "\x80\x80", "\xFF\x80", "z\xC3\xA9"}) {
    EXPECT_EQ(ShortUtf8Sequence(word(none)).length, 0u) << none;
  }
}

// The run is counted by words of eight, then by the word that ends the
// text: a byte above ASCII at every place, before and after `from`, in
// texts of every length around those words, is where the run stops.
TEST(AsciiRun, StopsAtTheFirstByteAboveAsciiFromAnyStart) {
  for (std::size_t size = 0; size <= 27; ++size) {
    for (std::size_t from = 0; from <= size; ++from) {
      EXPECT_EQ(AsciiRun(std::string(size, 'a'), from), size - from)
          << size << " bytes from " << from;
      for (std::size_t high = 0; high < size; ++high) {
        std::string text(size, 'a');
        text[high] = '\x80';
        const std::size_t stop = high >= from ? high : size;
        EXPECT_EQ(AsciiRun(text, from), stop - from)
            << size << " bytes from " << from << ", 0x80 at " << high;
      }
    }
  }
}

}  // namespace
}  // namespace quillpod
