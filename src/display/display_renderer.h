// A board display file (BBSNEWS.BBS and its kind) rendered on the model
// screen as a caller's colour ANSI-BBS terminal shows it, 80 columns wide
// or as wide as the screen is made:
//   @Xbf      b and f hexadecimal digits: background b (8-F also blinking),
//             foreground f, in DOS colour numbers
//   @CLS@     clears the screen
//   @PAUSE@   waits for Enter (interactive terminal only)
//   @MOREON@  a "more" pause after every 24 rows (interactive terminal only)
// or the codes of another board's dialect (code_dialect.h), as the lexer
// gives them;
//   CR LF, LF CR and LF each end a line; a CR alone returns the cursor to
//   column 1 of its row (art overprints with it); TAB moves to the next
//   multiple of 8 columns; BEL shows nothing; ^Z ends the display
//   ESC [ ... m (SGR 0 1 5 7 22-27 30-37 39 40-47 49, 38;5;N and 48;5;N
//   from the xterm palette, 38;2;R;G;B and 48;2;R;G;B), ESC [ 0|1;R;G;B t
//   (background, foreground), A B C D H f s u J K: colours, cursor moves
//   and erasing within the screen; 256 and 24-bit colours become the
//   nearest VGA colour (vga_palette.h); every other escape sequence or
//   string is dropped
// Every other byte, and any "@" text that is not a code, is drawn as its
// code page 437 glyph.  A line wraps after the screen's last column.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "display/display_lexer.h"
#include "display/screen_model.h"
#include "display/vga_palette.h"
#include "text/wide_steps.h"

namespace quillpod {

// Whether what the rendering hands on shows the cells' colours.  Plain
// text does not: its renderer need not work out the colours that codes
// and SGR sequences give (nothing else on the screen depends on them).
enum class CellColours { kShown, kUnseen };

// A row as the row hook gets it: its cells, and how many of them from its
// start may be other than blanks (the rest are spaces in some colours), so
// that plain text need not look at the blank end of every short line.  It
// stands for its cells wherever a row is wanted.
struct ReportedRow {
  const ScreenRow& cells;
  int drawn;

  operator const ScreenRow&() const { return cells; }  // NOLINT: as a row
};

// Every hook may be left empty.
struct DisplayHooks {
  // Each row of the document exactly once, top to bottom, when the
  // rendering has left it: as it scrolls off the top, when the screen is
  // cleared, and at the end of the file.  Together they are the whole
  // rendered document, however much of it scrolled by.
  std::function<void(const ReportedRow& row)> row;
  // After each change of the screen.
  std::function<void(const ScreenModel& screen)> show;
  // Only for an interactive terminal: the screen, with a prompt on it, is
  // to be shown and Enter waited for.  False ends the rendering.  When
  // empty, @PAUSE@ and @MOREON@ do nothing.
  std::function<bool(const ScreenModel& screen)> wait_for_enter;
  // Asked before each event; true ends the rendering (a break).
  std::function<bool()> break_pending;
  // kUnseen only where no hook (nor the caller afterwards) looks at a
  // cell's colours or the screen's.
  CellColours colours = CellColours::kShown;
  // The take of runs of text sixty-four bytes a step where the machine can
  // and the colours are unseen (wide_text_take.h), or always eight.
  ByteSteps steps = ByteSteps::kWidest;
};

// Draws the lexer's events onto screen, which should be fresh.
class DisplayRenderer : public DisplayEventSink {
 public:
  // blink: how the screen will show blinking cells; with bright
  // backgrounds, 24-bit and 256-colour backgrounds may take colours 8-15.
  DisplayRenderer(ScreenModel& screen, const DisplayHooks& hooks,
                  BlinkShown blink = BlinkShown::kBlinking);
  void OnEvent(const DisplayEvent& event) override;
  // Runs of text and colour codes drawn straight from the block: what
  // most of a newsletter is, without an event for each.
  std::size_t TakeGroundText(const GroundText& ground) override;
  // As TakeGroundText, and the CR LF line ends between them too while
  // nothing is shown or paused at each: a document's lines, one after
  // another.
  GroundTaken TakeGroundLines(const GroundText& ground) override;
  bool TakesGroundText() const override { return true; }
  // The display has ended: the rows not yet reported are reported.
  void Finish();
  // A hook ended the rendering; later events change nothing.
  bool Stopped() const { return stopped_; }
  // How many rows from the top the rendering has reached since the screen
  // was last cleared: the rows a caller's screen holds at this point.
  int ReachedRows() const;

 private:
  struct Graphics {
    int foreground = 7;  // 0-7
    int background = 0;  // 0-7
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };
  // The graphics that draw in colours, reverse off.
  static Graphics GraphicsOf(const Attribute& colours) {
    Graphics graphics;
    graphics.foreground = colours.foreground & 7;
    graphics.bold = colours.foreground >= 8;
    graphics.blink = colours.blink;
    graphics.background = colours.background;
    return graphics;
  }

  enum class LineEnds { kLeft, kTaken };
  GroundTaken Take(const GroundText& ground, LineEnds line_ends);
  // A CR LF at ground.bytes[at] that Take may take as its line end.
  bool TakesLineEndAt(std::string_view bytes, std::size_t at,
                      LineEnds line_ends) const {
    return line_ends == LineEnds::kTaken && bytes[at] == '\r' &&
           at + 1 < bytes.size() && bytes[at + 1] == '\n' && !more_ &&
           !hooks_.show;
  }
  // A break asked for: the rendering stops.
  bool BreakPending() {
    if (hooks_.break_pending && hooks_.break_pending()) stopped_ = true;
    return stopped_;
  }
  // The size of a CSI sequence at bytes[at], whole, that Take may act on as
  // its event would (a move forward, an SGR whose colours are unseen) while
  // nothing is shown at each; 0 for any other.
  std::size_t TakesCsiAt(std::string_view bytes, std::size_t at,
                         LineEnds line_ends) const;
  void ForwardBy(std::string_view csi);
  void Text(std::string_view bytes);
  void Control(unsigned char byte);
  void Csi(const CsiSequence& csi);
  void SelectGraphics(const CsiSequence& csi);
  void EditorColour(const CsiSequence& csi);
  // A DOS colour 0-15 as the foreground, bright as bold.
  void SetForeground(int colour);
  // A DOS colour as the background: 0-7, or 8-15 under iCE colours.
  void SetBackground(int colour);
  VgaColours Backgrounds() const;
  void Erase(int row, int first_column, int last_column);
  void ClearScreen();
  void BlankScrolledInRow();
  void ApplyColourPart(const ColourPart& part);
  void UseGraphics();
  void AdvanceRow();
  // Inline: asked before every run of text, and a "more" pause is rare.
  bool MoreIfDue() {
    return !more_ || rows_since_pause_ < kMoreRows || MorePrompt();
  }
  bool MorePrompt();
  // The cells before the last column from the cursor on, where a text
  // is drawn at once: none while "more" pauses are on.
  std::size_t RoomInRow() const {
    return more_ ? 0
                 : static_cast<std::size_t>(screen_.Columns() -
                                            screen_.CursorColumn());
  }
  // Something was drawn on the cursor's row.
  void DrawnInRow() {
    lowest_drawn_row_ = std::max(lowest_drawn_row_, screen_.CursorRow());
  }
  static constexpr int kMoreRows = 24;
  bool Prompt(std::string_view prompt);
  void ReportReachedRows();
  void ReportRow(int row);

  ScreenModel& screen_;
  const DisplayHooks& hooks_;
  BlinkShown blink_;
  Graphics graphics_;
  // Take's steps of 64 bytes (hooks_.steps, where the machine has them).
  bool wide_steps_ = false;
  bool more_ = false;
  bool stopped_ = false;
  int rows_since_pause_ = 0;
  // The lowest row anything was drawn on since the last clear.
  int lowest_drawn_row_ = 0;
  int saved_row_ = 1;
  int saved_column_ = 1;
  // Where Take gathers the cells of a row's texts before drawing them at
  // once: a row's cells and those that a gathering step may write past
  // its end.
  std::array<Cell, kMaxScreenColumns + kCellsPastDrawn> gathered_{};
};

// Renders a whole file held in memory onto screen.  Returns false when a
// hook ended the rendering early; the rows not yet reported are then never
// reported.
bool RenderDisplayFile(std::string_view file, ScreenModel& screen,
                       const DisplayHooks& hooks);

// The prompts written over the screen while waiting for Enter, and
// removed again afterwards.
inline constexpr std::string_view kPausePrompt = "Press Enter to continue";
inline constexpr std::string_view kMorePrompt = "-- More -- Press Enter";

}  // namespace quillpod
