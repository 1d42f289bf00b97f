// The whole rendered display file as one document: plain text for a pipe
// or a file, or a self-contained HTML page for the board's web site.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/plain_screen.h"
#include "display/display_renderer.h"

namespace quillpod {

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
  // Each colours' span start, by SpanKey: made once, written on every row.
  std::array<std::string, 256> span_starts_;
  // Where a row is made before it joins piece_.
  std::string row_scratch_;
};

}  // namespace quillpod
