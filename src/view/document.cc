#include "view/document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "display/vga_palette.h"
#include "program/program_texts.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

// A VGA colour as CSS writes it: "#AA5500".
std::string CssColour(int colour) {
  const Rgb rgb = kVgaPalette[static_cast<std::size_t>(colour)];
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string css = "#";
  for (const std::uint8_t channel : {rgb.red, rgb.green, rgb.blue}) {
    css += kHex[channel >> 4];
    css += kHex[channel & 15];
  }
  return css;
}

// Beyond this much the document is handed on.
constexpr std::size_t kPieceSize = 64 * 1024;

void AppendHtmlGlyph(unsigned char byte, std::string& out) {
  const char32_t glyph = Cp437Glyph(byte);
  switch (glyph) {
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    case U'&':
      out += "&amp;";
      break;
    case U'"':
      out += "&quot;";
      break;
    case U'\'':
      out += "&#39;";
      break;
    default:
      AppendUtf8(glyph, out);
  }
}

void AppendClasses(Attribute colours, BlinkShown blink, std::string& out) {
  out += "f";
  out += std::to_string(colours.foreground);
  out += " b";
  if (colours.blink && blink == BlinkShown::kBrightBackground) {
    out += std::to_string(colours.background + 8);
    return;
  }
  out += std::to_string(colours.background);
  if (colours.blink) out += " k";
}

std::string PaletteRules() {
  std::string rules;
  for (int colour = 0; colour < 16; ++colour) {
    rules += ".f";
    rules += std::to_string(colour);
    rules += "{color:";
    rules += CssColour(colour);
    rules += "}";
    // 8-15 only for cells shown in bright backgrounds.
    rules += ".b";
    rules += std::to_string(colour);
    rules += "{background:";
    rules += CssColour(colour);
    rules += "}";
    rules += "\n";
  }
  return rules;
}

// Code page 437 text as HTML text: every byte as its glyph, with "<", ">",
// "&" and both quotes as character references, so that nothing in it can
// be markup.
void AppendHtmlText(std::string_view cp437, std::string& out) {
  for (char byte : cp437)
    AppendHtmlGlyph(static_cast<unsigned char>(byte), out);
}

// Each byte as AppendHtmlGlyph writes it, made once: rows are written by
// the million.  Its bytes first, at most 6 of 8, and its size apart.
struct HtmlGlyphTable {
  HtmlGlyphTable() {
    for (int byte = 0; byte < 256; ++byte) {
      std::string html;
      AppendHtmlGlyph(static_cast<unsigned char>(byte), html);
      std::copy(html.begin(), html.end(), bytes[byte].begin());
      sizes[byte] = static_cast<std::uint8_t>(html.size());
    }
  }
  std::array<std::array<char, 8>, 256> bytes{};
  std::array<std::uint8_t, 256> sizes{};
};

const HtmlGlyphTable& HtmlGlyphs() {
  static const HtmlGlyphTable table;
  return table;
}

// The colours of a cell as HtmlSpanStarts keys them, or -1 beyond them.
int SpanKey(Attribute colours) {
  if (colours.foreground > 15 || colours.background > 7) return -1;
  return colours.foreground | colours.blink << 4 | colours.background << 5;
}

// A cell as one word, and the bits of its colours in that word.
std::uint32_t CellWord(const Cell& cell) {
  static_assert(sizeof(Cell) == sizeof(std::uint32_t));
  std::uint32_t word = 0;
  std::memcpy(&word, &cell, sizeof word);
  return word;
}
const std::uint32_t kColourBits = ~CellWord(Cell{0xFF, Attribute{0, false, 0}});

constexpr std::string_view kSpanEnd = "</span>";
// Room for a span's start whatever its colours ("<span class=\"f255 b255
// k\">").
constexpr std::size_t kSpanStartRoom = 32;

// A row as runs of spans whose classes name the colours ("f14 b0", and
// "k" for blinking), ended by "\n".
void AppendHtmlRow(const ScreenRow& row, std::string& out, BlinkShown blink,
                   const std::array<std::string, 256>& span_starts,
                   std::string& scratch, int columns) {
  const HtmlGlyphTable& glyphs = HtmlGlyphs();
  // All the row's cells, as the caller's screen has them: every row is as
  // wide as every other, whatever colours its blanks have.
  const auto end = static_cast<std::size_t>(columns);
  // Made in scratch, kept as large as the worst row (a span for every
  // cell, each glyph stored 8 bytes wide, the spare bytes overwritten by
  // what follows): no room is made afresh for each row.
  const std::size_t room = end * (8 + kSpanStartRoom + kSpanEnd.size()) + 1;
  if (scratch.size() < room) scratch.resize(room);
  char* at = scratch.data();
  std::string other;  // a span start for colours beyond the screen's
  std::size_t i = 0;
  while (i < end) {
    const Attribute colours = row[i].colours;
    const int key = SpanKey(colours);
    if (key < 0) {
      other = "<span class=\"";
      AppendClasses(colours, blink, other);
      other += "\">";
    }
    const std::string_view span_start =
        key < 0 ? std::string_view(other)
                : std::string_view(span_starts[static_cast<std::size_t>(key)]);
    std::memcpy(at, span_start.data(), span_start.size());
    at += span_start.size();
    // The cells while their colours stay, each compared as one word.
    const std::uint32_t colour_word = CellWord(row[i]) & kColourBits;
    for (; i < end && (CellWord(row[i]) & kColourBits) == colour_word; ++i) {
      const unsigned char byte = row[i].character;
      std::memcpy(at, glyphs.bytes[byte].data(), 8);
      at += glyphs.sizes[byte];
    }
    std::memcpy(at, kSpanEnd.data(), kSpanEnd.size());
    at += kSpanEnd.size();
  }
  *at++ = '\n';
  out.append(scratch.data(), static_cast<std::size_t>(at - scratch.data()));
}

// The page around the rows: title and meta (name, content) are code page
// 437 text.
std::string HtmlPageStart(
    std::string_view title,
    const std::vector<std::pair<std::string, std::string>>& meta, int columns) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      // Nothing but the inline style is ever loaded or run.
      "<meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<meta name=\"generator\" content=\"quillpod-view ";
  page += ProgramVersion;
  page += "\">\n";
  for (const auto& [name, content] : meta) {
    page += "<meta name=\"";
    AppendHtmlText(name, page);
    page += "\" content=\"";
    AppendHtmlText(content, page);
    page += "\">\n";
  }
  page += "<title>";
  AppendHtmlText(title, page);
  page +=
      "</title>\n"
      "<style>\n"
      "html{background:#000000}\n"
      "body{margin:0;padding:16px}\n"
      // A line as tall as the font's box-drawing glyphs, so that
      // frames join from row to row as on the board.
      "pre{margin:0;width:";
  page += std::to_string(columns);
  page +=
      "ch;color:#AAAAAA;background:#000000;"
      "font:16px/1.17 \"DejaVu Sans Mono\",\"Liberation Mono\","
      "\"Courier New\",monospace}\n";
  page += PaletteRules();
  page +=
      ".k{animation:blink 1.07s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<pre>\n";
  return page;
}

std::string_view HtmlPageEnd() {
  return "</pre>\n"
         "</body>\n"
         "</html>\n";
}

}  // namespace

DocumentWriter::DocumentWriter(
    DocumentFormat format, BlinkShown blink, std::string_view title,
    const std::vector<std::pair<std::string, std::string>>& meta,
    std::function<void(std::string_view)> write, int columns)
    : format_(format),
      blink_(blink),
      columns_(columns),
      write_(std::move(write)) {
  if (format_ == DocumentFormat::kHtml) {
    piece_ = HtmlPageStart(title, meta, columns_);
    for (int key = 0; key < 256; ++key) {
      const Attribute colours{static_cast<std::uint8_t>(key & 15),
                              (key & 16) != 0,
                              static_cast<std::uint8_t>(key >> 5)};
      std::string& span_start = span_starts_[static_cast<std::size_t>(key)];
      span_start = "<span class=\"";
      AppendClasses(colours, blink_, span_start);
      span_start += "\">";
    }
  } else {
    for (const auto& [name, content] : meta) {
      piece_ += Cp437ToScreenUtf8(name + ": " + content);
      piece_ += '\n';
    }
  }
}

void DocumentWriter::Row(const ScreenRow& row) {
  if (format_ == DocumentFormat::kHtml) {
    AppendHtmlRow(row, piece_, blink_, span_starts_, row_scratch_, columns_);
  } else {
    AppendPlainRow(row, piece_, columns_);
  }
  if (piece_.size() >= kPieceSize) Flush();
}

void DocumentWriter::Flush() {
  if (piece_.empty()) return;
  write_(piece_);
  piece_.clear();
}

void DocumentWriter::End() {
  if (format_ == DocumentFormat::kHtml) piece_ += HtmlPageEnd();
  Flush();
}

}  // namespace quillpod
