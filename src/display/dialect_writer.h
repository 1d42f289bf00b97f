// A display written in a board's code dialect (or as text alone), from the
// lexer's events of a display in any dialect.  The display is drawn on the
// model screen and written as it is drawn, row by row, as the page writer
// does: so cursor moves and erases come out as the screen they make.  Each
// row is the colour codes and characters of its cells, up to its last cell
// that is not blank, then CR LF (a full row wraps by itself).  A character
// that a reader of the dialect would take for the start of a code is kept
// apart from what follows by a code of the colours in force, which changes
// nothing, so the written file reads back as the same screen.
//
// Drawing every cell and reading it back costs more than the whole of a
// plain conversion may (bench/RESULTS.md), so while the display only draws
// text down the screen (no cursor move, erase, lone CR or other escape
// sequence), the writer writes each row straight from the events, as the
// screen would give it, and keeps only the rows still on the screen
// unwritten, with the drawing that made them.  At the first event that
// needs the screen, those rows are drawn on it again and everything goes
// on as above.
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
  // While the writing is direct: runs of text and pelgar's colour codes,
  // written as their events would be, without an event each.
  std::size_t TakeGroundText(const GroundText& ground) override;
  bool TakesGroundText() const override { return direct_; }
  // Hands on what is made so far.
  void Flush();
  // The display has ended: the rows not yet written are written.
  void Finish();

 private:
  // What drew the rows still on the screen while it was not drawn on,
  // since it was last cleared or since the top row scrolled in.
  struct Step {
    enum class Kind : std::uint8_t { kDraw, kTab, kLineEnd, kClear };
    Kind kind = Kind::kDraw;
    std::uint8_t colours = 0x07;  // kDraw, kClear: packed (see Pack)
    std::uint32_t offset = 0;     // kDraw: its characters in drawn_
    std::uint32_t length = 0;
  };
  // A row of the output still on the screen: where it starts in piece_,
  // and the reader's colours there.
  struct HeldRow {
    std::size_t start = 0;
    std::uint8_t pen = 0x07;
  };
  // A code start byte written on the row being written, which may need
  // keeping apart from what follows once the row is known.
  struct KeepApart {
    std::size_t at = 0;  // in piece_
    unsigned char character = 0;
    std::uint8_t pen = 0x07;
  };
  struct RowMark {
    std::size_t at = 0;  // in piece_
    std::string_view code;
  };

  // A code written at a place of the rendered document (a pause).
  struct Mark {
    std::int64_t row;  // of the document, from 0
    int column;        // 1-80; at most one past the row's last cell written
    std::string_view code;
  };

  void ScreenEvent(const DisplayEvent& event);
  // False: the event needs the screen.
  bool DirectEvent(const DisplayEvent& event);
  void DirectText(std::string_view text);
  void DirectRun(std::string_view run);
  bool NoColourLoss();
  // The renderer gets the colours of the last full colour code.
  void CatchUpRenderer();
  // count cells of the row being written, all in colours.
  void DirectCells(const char* characters, std::size_t count,
                   std::uint8_t colours);
  void AppendCodes(std::uint8_t from, std::uint8_t to);
  void DirectTab();
  void DirectLineEnd();
  void DirectClear(const DisplayEvent& event);
  bool DirectMark(const DisplayEvent& event, std::string_view code,
                  std::string_view what);
  void StartDirectRow();
  // The row being written is complete: its trailing blanks go, its line
  // end and the codes kept apart come in.
  void EndDirectRow();
  void KeepApartOnRow(bool full);
  // The cursor goes on to the next row.
  void NextDirectRow();
  void WriteTopRow();
  // The rows still on the screen are written (a clear, the end).
  void WriteHeldRows();
  void Log(Step step);
  void TrimLog();
  // The rows on the screen are drawn on it from the log, and the writer
  // goes on from the screen.
  void UseScreen();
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

  // Writing straight from the events (see above).
  bool direct_ = true;
  bool replaying_ = false;
  // The colours in force, and whether the renderer has yet to get them.
  // The direct writing's colours are packed in a byte (see Pack).
  std::uint8_t colours_ = 0x07;
  bool renderer_behind_ = false;
  // NearestColours gives every colour as it is.
  bool exact_colours_ = false;
  int checked_colours_ = -1;
  int cursor_row_ = 1;
  int column_ = 1;
  // piece_ up to here is written for good.
  std::size_t committed_ = 0;
  std::array<HeldRow, kScreenRows> held_{};
  // The row being written: its cells' blank and background, the colours
  // of its last cell, where its last cell that is not blank ends in
  // piece_ and the reader's colours there.
  std::uint8_t blank_colours_ = 0x07;
  std::uint8_t background_colours_ = 0x07;
  int before_ = -1;
  int last_drawn_column_ = 0;
  std::size_t drawn_end_ = 0;
  // The reader's colours, as pen_ is for Row.
  std::uint8_t direct_pen_ = 0x07;
  std::uint8_t drawn_pen_ = 0x07;
  // The codes between two colours, by the two.
  struct CachedCodes {
    std::uint32_t key = 0xFFFFFFFF;  // from << 8 | to
    std::uint8_t size = 0;
    std::array<char, 29> codes{};
  };
  std::array<CachedCodes, 256> codes_{};
  bool CacheCodes(std::uint32_t key, CachedCodes& cached);
  std::vector<KeepApart> keep_apart_;
  std::vector<RowMark> row_marks_;
  // The colours the screen was last cleared in, and the document row its
  // first row was.
  Attribute cleared_in_;
  std::int64_t cleared_at_row_ = -kScreenRows;
  std::vector<Step> steps_;
  std::string drawn_;
  // Where each row since the log's start begins in steps_.
  std::vector<std::size_t> log_rows_;
};

}  // namespace quillpod
