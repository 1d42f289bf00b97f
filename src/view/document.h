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

// How plain text's rows are handed on: as their text, or as their cells'
// characters, which PlainTextOfRows makes into the same text (on the
// output's thread, beside the rendering: host/background_output.h).
enum class PlainRows { kAsText, kAsCharacters };

// Of a piece that a DocumentWriter with PlainRows::kAsCharacters handed on: the
// text that PlainRows::kAsText would have handed on, written at the start
// of room (grown where it is too small, never shrunk: the same room serves
// piece after piece with nothing cleared); its size.
std::size_t PlainTextOfRows(std::string_view piece, std::string& room);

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
                 int columns = kScreenColumns,
                 PlainRows rows = PlainRows::kAsText);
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
  // Room for bytes more at the page's end, and html there.
  void MakeHtmlRoom(std::size_t bytes);
  void AppendHtml(std::string_view html);
  // HTML: a piece handed on from a page at least a piece long.
  void WriteHtmlPiece();

  // Plain text: a text as PlainRows has it.
  void AppendPlainText(std::string_view text);
  // PlainRows::kAsCharacters: room for bytes more at the records' end.
  char* RecordsRoom(std::size_t bytes);

  DocumentFormat format_;
  BlinkShown blink_;
  PlainRows rows_;
  int columns_;
  std::function<void(std::string_view)> write_;
  // Plain text: what is made so far.
  std::string piece_;
  // PlainRows::kAsCharacters: the records made so far are records_'s
  // first records_end_ bytes; its room is made once.
  std::string records_;
  std::size_t records_end_ = 0;
  // HTML: the page made so far is html_'s first html_end_ bytes; its room
  // is made once, as a string grown row by row would zero it each time.
  std::string html_;
  std::size_t html_end_ = 0;
  // Each colours' "</span><span class=...>", by SpanKey, in 32 bytes: made
  // once, written on every colour change in one fixed copy.
  std::array<std::array<char, 32>, 256> span_switches_{};
  std::array<std::uint8_t, 256> span_start_sizes_{};
};

}  // namespace quillpod
