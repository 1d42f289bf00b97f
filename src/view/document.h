// The whole rendered display file as one document: plain text for a pipe
// or a file, or a self-contained HTML page for the board's web site.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/plain_screen.h"
#include "display/display_renderer.h"

namespace quillpod {

// Code page 437 text as HTML text: every byte as its glyph, with "<", ">",
// "&" and both quotes as character references, so that nothing in it can
// be markup.
void AppendHtmlText(std::string_view cp437, std::string& out);

// A row as runs of spans whose classes name the colours ("f14 b0", and
// "k" for blinking), ended by "\n": all columns cells of it, so that every
// row has the same width and its blanks the colours they have on the screen.
void AppendHtmlRow(const ScreenRow& row, std::string& out, BlinkShown blink,
                   int columns = kScreenColumns);

// The page around the rows: title and meta (name, content) are code page
// 437 text.
std::string HtmlPageStart(
    std::string_view title,
    const std::vector<std::pair<std::string, std::string>>& meta,
    int columns = kScreenColumns);
std::string_view HtmlPageEnd();

enum class DocumentFormat { kPlainText, kHtml };

// The rows of a rendering made into a document and handed to write in
// pieces of bounded size, so that a huge file never needs its whole
// document in memory.
class DocumentWriter {
 public:
  // title: code page 437 text for the page's title; meta: (name, content)
  // pairs about the file (its SAUCE record), code page 437, in the page's
  // head as meta data, and at the top of plain text.  columns: the width
  // of the screen the rows come from.
  DocumentWriter(DocumentFormat format, BlinkShown blink,
                 std::string_view title,
                 const std::vector<std::pair<std::string, std::string>>& meta,
                 std::function<void(std::string_view)> write,
                 int columns = kScreenColumns);
  void Row(const ScreenRow& row);
  // Hands on what is made so far: output goes out as the input comes in.
  void Flush();
  // The end of the page, and the rest handed on.
  void End();

 private:
  DocumentFormat format_;
  BlinkShown blink_;
  int columns_;
  std::function<void(std::string_view)> write_;
  std::string piece_;
};

// Renders file and hands the document to write in pieces of bounded size.
void WriteDocument(std::string_view file, DocumentFormat format,
                   std::string_view title,
                   const std::function<void(std::string_view)>& write);

}  // namespace quillpod
