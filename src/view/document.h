// The whole rendered display file as one document: plain text for a pipe
// or a file, or a self-contained HTML page for the board's web site.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/plain_screen.h"
#include "view/display_renderer.h"

namespace quillpod {

// Code page 437 text as HTML text: every byte as its glyph, with "<", ">",
// "&" and both quotes as character references, so that nothing in it can
// be markup.
void AppendHtmlText(std::string_view cp437, std::string& out);

// A row as runs of spans whose classes name the colours ("f14 b0", and
// "k" for blinking), ended by "\n".  Trailing blanks on black are left
// out: the page is black there anyway.
void AppendHtmlRow(const ScreenRow& row, std::string& out);

// The page around the rows: title is code page 437 text.
std::string HtmlPageStart(std::string_view title);
std::string_view HtmlPageEnd();

enum class DocumentFormat { kPlainText, kHtml };

// Renders file and hands the document to write in pieces of bounded size,
// so that a huge file never needs its whole document in memory.
void WriteDocument(std::string_view file, DocumentFormat format,
                   std::string_view title,
                   const std::function<void(std::string_view)>& write);

}  // namespace quillpod
