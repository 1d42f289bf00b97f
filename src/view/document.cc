#include "view/document.h"

#include <array>

#include "io/cp437.h"
#include "program/program_texts.h"

namespace quillpod {
namespace {

// The 16 colours of a DOS colour screen.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
    "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
    "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// Beyond this much the document is handed on.
constexpr std::size_t kPieceSize = 64 * 1024;

bool IsBlank(const Cell& cell) { return Cp437Glyph(cell.character) == U' '; }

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

void AppendClasses(Attribute colours, std::string& out) {
  out += "f";
  out += std::to_string(colours.foreground);
  out += " b";
  out += std::to_string(colours.background);
  if (colours.blink) out += " k";
}

std::string PaletteRules() {
  std::string rules;
  for (int colour = 0; colour < 16; ++colour) {
    rules += ".f";
    rules += std::to_string(colour);
    rules += "{color:";
    rules += kPalette[colour];
    rules += "}";
    if (colour < 8) {
      rules += ".b";
      rules += std::to_string(colour);
      rules += "{background:";
      rules += kPalette[colour];
      rules += "}";
    }
    rules += "\n";
  }
  return rules;
}

}  // namespace

void AppendHtmlText(std::string_view cp437, std::string& out) {
  for (char byte : cp437)
    AppendHtmlGlyph(static_cast<unsigned char>(byte), out);
}

void AppendHtmlRow(const ScreenRow& row, std::string& out) {
  std::size_t end = row.size();
  while (end > 0 && IsBlank(row[end - 1]) &&
         row[end - 1].colours.background == 0) {
    --end;
  }
  std::size_t i = 0;
  while (i < end) {
    const Attribute colours = row[i].colours;
    out += "<span class=\"";
    AppendClasses(colours, out);
    out += "\">";
    for (; i < end && row[i].colours == colours; ++i) {
      AppendHtmlGlyph(row[i].character, out);
    }
    out += "</span>";
  }
  out += '\n';
}

std::string HtmlPageStart(std::string_view title) {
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
  page += "\">\n<title>";
  AppendHtmlText(title, page);
  page +=
      "</title>\n"
      "<style>\n"
      "html{background:#000000}\n"
      "body{margin:0;padding:16px}\n"
      // A line as tall as the font's box-drawing glyphs, so that
      // frames join from row to row as on the board.
      "pre{margin:0;width:80ch;color:#AAAAAA;background:#000000;"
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

void WriteDocument(std::string_view file, DocumentFormat format,
                   std::string_view title,
                   const std::function<void(std::string_view)>& write) {
  const bool html = format == DocumentFormat::kHtml;
  std::string piece;
  if (html) piece = HtmlPageStart(title);
  DisplayHooks hooks;
  hooks.row = [&](const ScreenRow& row) {
    if (html) {
      AppendHtmlRow(row, piece);
    } else {
      AppendPlainRow(row, piece);
    }
    if (piece.size() >= kPieceSize) {
      write(piece);
      piece.clear();
    }
  };
  ScreenModel screen;
  RenderDisplayFile(file, screen, hooks);
  if (html) piece += HtmlPageEnd();
  if (!piece.empty()) write(piece);
}

}  // namespace quillpod
