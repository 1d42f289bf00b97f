// The whole rendered display file as one document: plain text for a pipe
// or a file, or a self-contained HTML page for the board's web site.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/plain_screen.h"
#include "display/display_renderer.h"

namespace quillpod {

enum class DocumentFormat { kPlainText, kHtml };

// Of a piece of plain text that a DocumentWriter handed on: its text,
// written at the start of room (grown where it is too small, never
// shrunk: the same room serves piece after piece with nothing cleared);
// its size.
std::size_t PlainTextOfRows(std::string_view piece, std::string& room);

// The rows of a rendering made into a document and handed to write in
// pieces of bounded size, so that a huge file never needs its whole
// document in memory.  HTML goes as the page itself; plain text as its
// rows' characters, which PlainTextOfRows makes into the text (so that it
// can be done on the output's thread, beside the rendering:
// host/background_output.h).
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
  // A row as the renderer reports it: plain text reads only the cells
  // that may be other than blanks, HTML all of them.
  void Row(const ReportedRow& row);
  // A row whose every cell may be drawn on.
  void Row(const ScreenRow& row) { Row(ReportedRow{row, columns_}); }
  // Hands on what is made so far: output goes out as the input comes in.
  void Flush();
  // The end of the page, and the rest handed on.
  void End();

 private:
  // HTML: a row written straight at the page's end.
  void HtmlRow(const ScreenRow& row);
  // Room for bytes more at the end of what is made, and bytes there.
  void MakeRoom(std::size_t bytes);
  void Append(std::string_view bytes);
  // HTML: a piece handed on from a page at least a piece long.
  void WriteHtmlPiece();
  // Plain text: a text's record.
  void AppendPlainText(std::string_view text);

  DocumentFormat format_;
  BlinkShown blink_;
  int columns_;
  std::function<void(std::string_view)> write_;
  // What is made so far (the page, or plain text's records) is made_'s
  // first made_end_ bytes; its room is made once, as a string grown row by
  // row would zero it each time.
  std::string made_;
  std::size_t made_end_ = 0;
  // Each colours' "</span><span class=...>", by SpanKey, in 32 bytes: made
  // once, written on every colour change in one fixed copy.
  std::array<std::array<char, 32>, 256> span_switches_{};
  std::array<std::uint8_t, 256> span_start_sizes_{};
};

}  // namespace quillpod
