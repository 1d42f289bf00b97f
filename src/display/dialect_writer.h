// A display written in a board's code dialect (or as text alone), from the
// lexer's events of a display in any dialect.  The display is drawn on the
// model screen and written as it is drawn, row by row, as the page writer
// does: so cursor moves and erases come out as the screen they make.  Each
// row is the colour codes and characters of its cells, up to its last cell
// that is not blank, then CR LF (a full row wraps by itself).  A character
// that a reader of the dialect would take for the start of a code is kept
// apart from what follows by a code of the colours in force, which changes
// nothing, so the written file reads back as the same screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/code_dialect.h"
#include "display/conversion_loss.h"
#include "display/display_lexer.h"
#include "display/display_renderer.h"
#include "display/screen_model.h"

namespace quillpod {

// "colours 1F": the DOS attribute byte (a high background digit is blink).
std::string DescribeColours(Attribute colours);

class DialectWriter : public DisplayEventSink {
 public:
  // dialect: any but kAnsi and kUtf8 (ansi_export.h writes those).  write
  // gets the output in pieces of bounded size; loss each loss as it is met.
  DialectWriter(CodeDialect dialect,
                std::function<void(std::string_view)> write, LossSink loss);
  DialectWriter(const DialectWriter&) = delete;
  DialectWriter& operator=(const DialectWriter&) = delete;

  void OnEvent(const DisplayEvent& event) override;
  // Hands on what is made so far.
  void Flush();
  // The display has ended: the rows not yet written are written.
  void Finish();

 private:
  // A code written at a place of the rendered document (a pause).
  struct Mark {
    std::int64_t row;  // of the document, from 0
    int column;        // 1-80; at most one past the row's last cell written
    std::string_view code;
  };

  void Row(const ScreenRow& row);
  void ReportLosses(const DisplayEvent& event);
  void ClearScreen(const DisplayEvent& event);
  void MarkHere(const DisplayEvent& event, std::string_view code,
                std::string_view what);
  // The marks' codes and the colour codes written before cell column
  // (1-80) of the row being written; pen follows.
  void AppendBefore(const ScreenRow& row, int column, Attribute& pen,
                    std::string& out) const;
  void AppendMarksPast(int end, std::string& out) const;
  void AppendCharacter(unsigned char c, std::string& out) const;
  bool NeedsKeepingApart(const ScreenRow& row, int column, int end,
                         bool full) const;
  void Lose(const DisplayEvent& event, std::string what,
            std::string written_as);
  Cell BlankOfRow() const;

  CodeDialect dialect_;
  std::function<void(std::string_view)> write_;
  LossSink loss_;
  std::string piece_;
  ScreenModel screen_;
  DisplayHooks hooks_;
  DisplayRenderer renderer_;
  // The colours a reader of the output has.
  Attribute pen_;
  std::int64_t rows_written_ = 0;
  // Rows written since the last clear written, and its colours: the
  // reader's blank cells on those rows.
  std::int64_t rows_since_clear_ = kScreenRows;
  Attribute clear_colours_;
  std::vector<Mark> marks_;
  std::optional<Attribute> lost_colours_;
  // The bytes AppendCharacter writes otherwise than as themselves, or that
  // may need keeping apart from what follows.
  std::array<bool, 256> special_{};
};

}  // namespace quillpod
