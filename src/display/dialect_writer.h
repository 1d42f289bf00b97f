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

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
  static constexpr std::uint64_t kEveryLossPlaced = UINT64_MAX;

  // dialect: any but kAnsi and kUtf8 (ansi_export.h writes those).  write
  // gets the output in pieces of bounded size; loss each of the first
  // placed_losses losses as it is met, with its place.  Those after are
  // only counted (LossesCounted): a report that shows the first few and
  // counts the rest needs no more, and the take can then go on over text
  // in colours the dialect lacks instead of leaving it to its events.
  DialectWriter(CodeDialect dialect,
                std::function<void(std::string_view)> write, LossSink loss,
                std::uint64_t placed_losses = kEveryLossPlaced);
  DialectWriter(const DialectWriter&) = delete;
  DialectWriter& operator=(const DialectWriter&) = delete;

  void OnEvent(const DisplayEvent& event) override;
  // While the writing is direct: runs of text and pelgar's colour codes,
  // written as their events would be, without an event each.
  std::size_t TakeGroundText(const GroundText& ground) override;
  bool TakesGroundText() const override { return direct_; }
  // The losses met after those placed.
  std::uint64_t LossesCounted() const { return counted_; }
  // Hands on what is made so far.
  void Flush();
  // The display has ended: the rows not yet written are written.
  void Finish();

 private:
  // Bytes written, with room past their end that may be written before
  // they are counted in: the take copies a word or a code a fixed 32 or 16
  // bytes at a time, inline, where a call of memmove for each (of a size
  // that changes every time) costs more than the copy.
  class Buffer {
   public:
    std::size_t size() const { return size_; }
    const char* data() const { return bytes_.data(); }
    std::string_view view() const { return {data(), size_}; }
    // At least count bytes of room past the end.
    char* Room(std::size_t count) {
      if (bytes_.size() < size_ + count) Grow(count);
      return bytes_.data() + size_;
    }
    // count bytes written into the room now count.
    void Added(std::size_t count) { size_ += count; }
    void append(const char* bytes, std::size_t count) {
      if (count == 0) return;
      std::memcpy(Room(count), bytes, count);
      size_ += count;
    }
    Buffer& operator+=(std::string_view bytes) {
      append(bytes.data(), bytes.size());
      return *this;
    }
    Buffer& operator+=(char byte) {
      *Room(1) = byte;
      ++size_;
      return *this;
    }
    // Only ever shorter.
    void CutTo(std::size_t size) { size_ = std::min(size, size_); }
    void clear() { size_ = 0; }
    void insert(std::size_t at, std::string_view bytes);
    void EraseFront(std::size_t count);

   private:
    void Grow(std::size_t count);
    std::vector<char> bytes_;
    std::size_t size_ = 0;
  };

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
  bool NoPlacedColourLoss();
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
  template <typename Out>
  void AppendCharacter(unsigned char c, Out& out) const;
  bool NeedsKeepingApart(const ScreenRow& row, int column, int end,
                         bool full) const;
  void Lose(const DisplayEvent& event, std::string_view what,
            std::string_view written_as);
  // True: the loss is one past those placed, and is counted.
  bool Counted();
  void Place(const ConversionLoss& loss);
  Cell BlankOfRow() const;

  CodeDialect dialect_;
  std::function<void(std::string_view)> write_;
  LossSink loss_;
  std::uint64_t placed_left_;
  std::uint64_t counted_ = 0;
  Buffer piece_;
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
  // The colours of the last colour loss (packed, see Pack), -1 none.
  int lost_colours_ = -1;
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
  // NearestColours of each colour, packed.
  std::array<std::uint8_t, 256> nearest_{};
  // NearestColours gives every colour as it is.
  bool exact_colours_ = false;
  int checked_colours_ = -1;
  int cursor_row_ = 1;
  int column_ = 1;
  // piece_ up to here is written for good.
  std::size_t committed_ = 0;
  // By screen row, from held_top_ on (the top row scrolls off by moving
  // it on, not the others up).
  std::array<HeldRow, kScreenRows> held_{};
  int held_top_ = 0;
  HeldRow& Held(int row) {
    return held_[static_cast<std::size_t>((held_top_ + row - 1) % kScreenRows)];
  }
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
  // codes is copied whole, size of it counts.
  struct CachedCodes {
    std::array<char, 16> codes{};
    std::uint32_t key = 0xFFFFFFFF;  // from << 8 | to
    std::uint8_t size = 0;
  };
  // Enough room that the few pairs of colours a display uses seldom share
  // a slot (each miss makes the codes again); only the slots used are ever
  // read.
  std::vector<CachedCodes> codes_ = std::vector<CachedCodes>(4096);
  static std::size_t CodesSlot(std::uint32_t key) {
    return key * 0x9E3779B1u >> 20;
  }
  bool CacheCodes(std::uint32_t key, CachedCodes& cached);
  std::vector<KeepApart> keep_apart_;
  // The row Row writes, before it goes into piece_.
  std::string row_;
  std::vector<RowMark> row_marks_;
  // The colours the screen was last cleared in, and the document row its
  // first row was.
  Attribute cleared_in_;
  std::int64_t cleared_at_row_ = -kScreenRows;
  std::vector<Step> steps_;
  Buffer drawn_;
  // Where each row since the log's start begins in steps_.
  std::vector<std::size_t> log_rows_;
};

}  // namespace quillpod
