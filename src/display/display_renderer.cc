#include "display/display_renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "display/colour_table.h"
#include "display/display_codes.h"
#include "display/plain_text_run.h"
#include "display/vga_palette.h"
#include "display/wide_text_take.h"
#include "text/wide_steps.h"

namespace quillpod {
namespace {

// The prompts' colours: white on blue stands out on any newsletter.
constexpr int kPromptForeground = 15;
constexpr int kPromptBackground = 1;

Attribute PromptColours() {
  Attribute colours;
  colours.foreground = kPromptForeground;
  colours.background = kPromptBackground;
  return colours;
}

constexpr char kEscapeByte = 0x1B;

// Every byte value once: one byte handed on as a text is a view of it, not
// of a local (why: bench/RESULTS.md).
constexpr std::array<char, 256> kEveryByte = [] {
  std::array<char, 256> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i);
  }
  return bytes;
}();

std::string_view ByteText(unsigned char byte) {
  return std::string_view(&kEveryByte[byte], 1);
}

// A cell's word in colours, with character 0: what a character's bits are
// added to (why: bench/RESULTS.md).
constexpr std::uint32_t ColoursWord(Attribute colours) {
  return std::bit_cast<std::uint32_t>(Cell{0, colours});
}

// The cell word of each colour code's colours, by its attribute byte.
constexpr std::array<std::uint32_t, 256> kCodeColoursWords = [] {
  std::array<std::uint32_t, 256> words{};
  for (int code = 0; code < 256; ++code) {
    words[static_cast<std::size_t>(code)] =
        ColoursWord(ColoursOfCodeByte(code));
  }
  return words;
}();

// Take's progress through the block: the next byte, the cells gathered
// for the row, and the colours they are drawn in.
struct Gathering {
  std::string_view bytes;
  std::size_t at = 0;
  std::size_t cells = 0;
  int colour_code = -1;       // the last colour code's attribute byte; -1: none
  std::uint32_t colours = 0;  // ColoursWord of the colours in force
};

// What a take gathers: the texts and, with colour_codes, pelgar colour
// codes, whose colours are taken only where they are shown (as OnEvent has
// it); start is the byte that may start a code.
struct GatherRules {
  unsigned char start = 0;
  bool colour_codes = false;
  CellColours code_colours = CellColours::kShown;
  bool wide_steps = false;  // TakeTextsWide's, where the colours are unseen
};

// Where GatherWithinBlock stopped: at what ends the gathering, or short of
// the block's last bytes, where Gather goes on.
enum class GatherStop { kEnded, kNearBlockEnd };

// Gather's steps for pelgar's codes while all of a step lies in the block
// (eight bytes of text, and a code's four after at most seven of them): no
// test of the block's end, nor of the code's size, on each.  With room
// only: drawn stays below it, so a step of no text needs no test either.
// With the colours unseen, a code's colours are never looked up.
template <CellColours kCodeColours>
GatherStop GatherWithinBlock(Gathering& gathering, unsigned char start,
                             std::size_t room, Cell* cells) {
  constexpr std::size_t kStepBytes = 8 + kColourCodeSize - 1;
  const std::size_t size = gathering.bytes.size();
  if (room <= gathering.cells || size < kStepBytes) {
    return GatherStop::kNearBlockEnd;
  }
  // Pointers, not offsets: one register each for the loads and stores.
  const char* const first = gathering.bytes.data();
  const char* const last = first + (size - kStepBytes);
  const char* at = first + gathering.at;
  Cell* drawn = cells + gathering.cells;
  Cell* const limit = cells + room;
  std::uint32_t colours = gathering.colours;
  int colour_code = gathering.colour_code;
  // The code at, read and passed over; false where none stands.
  const auto read_code = [&] {
    const int code = ColourCodeByteOfFour(at);
    if (code < 0) return false;
    if constexpr (kCodeColours == CellColours::kShown) {
      colour_code = code;
      colours = kCodeColoursWords[static_cast<std::size_t>(code)];
    }
    at += kColourCodeSize;
    return true;
  };
  GatherStop stop = GatherStop::kNearBlockEnd;
  // A code first (a line's first colour, most often) is read at once, with
  // no step of no text before it.
  if (at <= last && static_cast<unsigned char>(*at) == start && !read_code()) {
    stop = GatherStop::kEnded;
  } else {
    while (at <= last) {
      const std::uint64_t word =
          LowFirstWord(reinterpret_cast<const unsigned char*>(at));
      const std::size_t text = PlainTextInWord(word, start);
      if (drawn + text >= limit) {
        stop = GatherStop::kEnded;
        break;
      }
      DrawEightCells(word, colours, drawn);
      drawn += text;
      at += text;
      if (text == 8) continue;
      if (!read_code()) {
        stop = GatherStop::kEnded;
        break;
      }
    }
  }
  gathering.at = static_cast<std::size_t>(at - first);
  gathering.cells = static_cast<std::size_t>(drawn - cells);
  gathering.colours = colours;
  gathering.colour_code = colour_code;
  return stop;
}

// The texts and (with colour_codes) pelgar colour codes from
// gathering.at on as cells, while the texts end before room cells: up to
// the first byte that is neither, or the first text that would not.  One
// step a text and the code after it, eight bytes of text a step: the
// words between two codes are a few bytes, and a step of fixed size has
// no branch to mispredict on each word's size.  Where the colours are
// unseen, steps of 64 bytes first where the machine has them.
void Gather(Gathering& gathering, const GatherRules& rules, std::size_t room,
            Cell* cells) {
  const unsigned char start = rules.start;
  const bool colour_codes = rules.colour_codes;
  const CellColours code_colours = rules.code_colours;
  if (colour_codes && code_colours == CellColours::kUnseen &&
      rules.wide_steps) {
    const WideTaken wide =
        TakeTextsWide(gathering.bytes, gathering.at, start, gathering.colours,
                      cells, gathering.cells, room);
    gathering.at = wide.at;
    gathering.cells = wide.cells;
    if (wide.ended) return;
  }
  if (colour_codes) {
    const GatherStop stop = code_colours == CellColours::kShown
                                ? GatherWithinBlock<CellColours::kShown>(
                                      gathering, start, room, cells)
                                : GatherWithinBlock<CellColours::kUnseen>(
                                      gathering, start, room, cells);
    if (stop == GatherStop::kEnded) return;
  }
  const std::string_view bytes = gathering.bytes;
  std::size_t at = gathering.at;
  std::size_t drawn = gathering.cells;
  std::uint32_t colours = gathering.colours;
  int colour_code = gathering.colour_code;
  while (at < bytes.size()) {
    const std::uint64_t word = EightBytesAt(bytes, at);
    const std::size_t text = PlainTextInWord(word, start);
    if (text != 0 && drawn + text >= room) break;
    DrawEightCells(word, colours, cells + drawn);
    drawn += text;
    at += text;
    if (text == 8) continue;
    // The text ends at a byte that is none: a colour code, or the end.
    if (at == bytes.size() || !colour_codes) break;
    // The rest of the block, as substr would give it without its check.
    const int code =
        ColourCodeByte(std::string_view(bytes.data() + at, bytes.size() - at));
    if (code < 0) break;
    if (code_colours == CellColours::kShown) {
      colour_code = code;
      colours = kCodeColoursWords[static_cast<std::size_t>(code)];
    }
    at += kColourCodeSize;
  }
  gathering.at = at;
  gathering.cells = drawn;
  gathering.colours = colours;
  gathering.colour_code = colour_code;
}

// Gather's cells drawn at the cursor: straight into its row where the row
// is blank from the cursor on, else through gathered.
void GatherIntoRow(Gathering& gathering, const GatherRules& rules,
                   std::size_t room, ScreenModel& screen, Cell* gathered) {
  gathering.cells = 0;
  // Neither a text nor a code starts there: nothing to gather (an art
  // file's sequences follow one another).
  const auto first = static_cast<unsigned char>(gathering.bytes[gathering.at]);
  if (!IsPlainText(first, rules.start) && first != rules.start) return;
  Cell* const into = screen.BlankCellsAtCursor();
  Gather(gathering, rules, room, into != nullptr ? into : gathered);
  if (into != nullptr) {
    screen.DrewCellsAtCursor(gathering.cells);
  } else if (gathering.cells > 0) {
    screen.DrawCellsWithinRow(gathered, gathering.cells);
  }
}

}  // namespace

DisplayRenderer::DisplayRenderer(ScreenModel& screen, const DisplayHooks& hooks,
                                 BlinkShown blink)
    : screen_(screen),
      hooks_(hooks),
      blink_(blink),
      graphics_(GraphicsOf(screen.Colours())),
      wide_steps_(hooks.steps == ByteSteps::kWidest && MachineHasWideSteps()) {}

void DisplayRenderer::OnEvent(const DisplayEvent& event) {
  if (stopped_ || BreakPending()) return;
  switch (event.kind) {
    case DisplayEventKind::kText:
      Text(event.text);
      break;
    case DisplayEventKind::kLineEnd: {
      if (event.line_end == LineEndForm::kLoneCr) {
        // A carriage return, as on a caller's terminal: art overprints a
        // row with it.
        screen_.MoveCursor(screen_.CursorRow(), 1);
        break;
      }
      if (!MoreIfDue()) return;
      AdvanceRow();
      // A row that scrolls in is blank as on a fresh screen (see
      // BlankScrolledInRow), made so at once.
      screen_.NewLine(Cell{});
      break;
    }
    // Colour codes colour nothing where colours are unseen (as SGR).
    case DisplayEventKind::kColour:
      if (hooks_.colours == CellColours::kUnseen) return;
      graphics_ = GraphicsOf(event.colours);
      UseGraphics();
      return;
    case DisplayEventKind::kColourPart:
      if (hooks_.colours == CellColours::kUnseen) return;
      ApplyColourPart(event.part);
      UseGraphics();
      return;
    case DisplayEventKind::kClearScreen:
      if (!MoreIfDue()) return;
      ClearScreen();
      break;
    case DisplayEventKind::kPause:
      if (!Prompt(kPausePrompt)) return;
      break;
    case DisplayEventKind::kMoreOn:
      more_ = true;
      rows_since_pause_ = 0;
      return;
    case DisplayEventKind::kControl:
      Control(event.byte);
      break;
    case DisplayEventKind::kCsi:
      Csi(*event.csi);
      break;
    case DisplayEventKind::kUnknownCode:
    case DisplayEventKind::kBadColourCode:
    case DisplayEventKind::kOtherSequence:
    case DisplayEventKind::kEndOfDisplay:
    case DisplayEventKind::kDroppedCode:
      return;
  }
  if (!stopped_ && hooks_.show) hooks_.show(screen_);
}

std::size_t DisplayRenderer::TakeGroundText(const GroundText& ground) {
  return Take(ground, LineEnds::kLeft).bytes;
}

GroundTaken DisplayRenderer::TakeGroundLines(const GroundText& ground) {
  return Take(ground, LineEnds::kTaken);
}

GroundTaken DisplayRenderer::Take(const GroundText& ground,
                                  LineEnds line_ends) {
  GroundTaken taken;
  if (stopped_ || BreakPending()) return taken;
  const std::string_view bytes = ground.bytes;
  Gathering gathering{bytes, 0, 0, -1, ColoursWord(screen_.Colours())};
  const GatherRules rules{
      .start = ground.code_start,
      .colour_codes = ground.dialect == CodeDialect::kPelgar,
      .code_colours = hooks_.colours,
      .wide_steps = wide_steps_};
  // The texts that end before the last column are gathered, then drawn at
  // once; with "more" pauses on (no room), Text sees to each.
  std::size_t room = RoomInRow();
  while (gathering.at < bytes.size()) {
    GatherIntoRow(gathering, rules, room, screen_, gathered_.data());
    if (gathering.cells > 0) {
      DrawnInRow();
      room -= gathering.cells;
    }
    const std::size_t at = gathering.at;
    if (at == bytes.size()) break;
    if (TakesLineEndAt(bytes, at, line_ends)) {
      // As the line end's event (no "more" pause is due with them off), and
      // the next take's start: a break is asked before each.
      if (BreakPending()) break;
      AdvanceRow();
      screen_.NewLine(Cell{});
      gathering.at = at + 2;
      ++taken.line_ends;
      taken.line_start = gathering.at;
      if (BreakPending()) break;
      room = RoomInRow();
      continue;
    }
    if (const std::size_t csi = TakesCsiAt(bytes, at, line_ends)) {
      // As the sequence's event, and the next take's start.
      if (BreakPending()) break;
      if (bytes[at + csi - 1] == 'C') ForwardBy(bytes.substr(at, csi));
      gathering.at = at + csi;
      if (BreakPending()) break;
      room = RoomInRow();
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (!IsPlainText(byte, ground.code_start)) break;
    // A text that reaches the last column: as its event, in the colours
    // of the codes before it.
    if (gathering.colour_code >= 0) {
      screen_.SetColours(ColoursOfCodeByte(gathering.colour_code));
    }
    const std::size_t end = PlainTextEnd(bytes, at + 1, ground.code_start);
    Text(bytes.substr(at, end - at));
    gathering.at = end;
    if (stopped_) break;
    room = RoomInRow();
  }
  if (gathering.colour_code >= 0) {
    // What UseGraphics makes of GraphicsOf(colours): colours.
    const Attribute colours = ColoursOfCodeByte(gathering.colour_code);
    screen_.SetColours(colours);
    graphics_ = GraphicsOf(colours);
  }
  taken.bytes = gathering.at;
  if (taken.bytes > 0 && !stopped_ && hooks_.show) hooks_.show(screen_);
  return taken;
}

std::size_t DisplayRenderer::TakesCsiAt(std::string_view bytes, std::size_t at,
                                        LineEnds line_ends) const {
  if (line_ends != LineEnds::kTaken || hooks_.show ||
      bytes[at] != kEscapeByte || bytes.size() - at < 3 ||
      bytes[at + 1] != '[') {
    return 0;
  }
  // Parameters alone (no marker or intermediate, which Csi ignores), up
  // to the final byte: an SGR whose colours nothing shows, or a move
  // forward.
  for (std::size_t end = at + 2; end < bytes.size(); ++end) {
    const auto byte = static_cast<unsigned char>(bytes[end]);
    if ((byte >= '0' && byte <= '9') || byte == ';' || byte == ':') continue;
    const bool taken =
        byte == 'C' || (byte == 'm' && hooks_.colours == CellColours::kUnseen);
    return taken ? end + 1 - at : 0;
  }
  return 0;
}

// ESC [ n C, whole: the cursor moves n columns on (at least one), as Csi
// has it, the parameter read as the lexer reads it.
void DisplayRenderer::ForwardBy(std::string_view csi) {
  int n = 1;
  if (csi[2] >= '0' && csi[2] <= '9') {
    n = 0;
    for (std::size_t k = 2; csi[k] >= '0' && csi[k] <= '9'; ++k) {
      n = CsiValueAfter(n, static_cast<unsigned char>(csi[k]));
    }
  }
  screen_.MoveCursor(screen_.CursorRow(),
                     screen_.CursorColumn() + std::max(1, n));
}

void DisplayRenderer::Finish() {
  if (!stopped_) ReportReachedRows();
}

void DisplayRenderer::Text(std::string_view bytes) {
  // Most texts end before the last column, with no pause due: at once.
  if (!more_ &&
      bytes.size() < static_cast<std::size_t>(screen_.Columns() -
                                              screen_.CursorColumn())) {
    DrawnInRow();
    screen_.Write(bytes);
    return;
  }
  // Byte by byte: a terminal wraps a line at its last column wherever it
  // stands, never moving a whole text to the next row as Write does with a text
  // that would fit there; and a long line that wraps over many rows gets
  // its "more" pauses too.
  while (!bytes.empty()) {
    if (!MoreIfDue()) return;
    const int column = screen_.CursorColumn();
    if (column < screen_.Columns()) {
      // The part that stays before the last column, at once: it cannot
      // wrap, so nothing else about it differs from byte by byte.
      const std::size_t fits = std::min(
          bytes.size(), static_cast<std::size_t>(screen_.Columns() - column));
      DrawnInRow();
      screen_.Write(bytes.substr(0, fits));
      bytes.remove_prefix(fits);
      continue;
    }
    // The byte in the last column, after which the line wraps; a view of
    // the byte where it stands, not a local copy (why: bench/RESULTS.md).
    const std::string_view byte = bytes.substr(0, 1);
    bytes.remove_prefix(1);
    const bool scrolls = screen_.CursorRow() == kScreenRows;
    AdvanceRow();
    // A scroll takes the row drawn on up with it: the row it brings in is
    // not drawn on, and a display that ends there does not end with it.
    lowest_drawn_row_ =
        std::max(lowest_drawn_row_, screen_.CursorRow() - (scrolls ? 1 : 0));
    screen_.Write(byte);
    if (scrolls) BlankScrolledInRow();
  }
}

void DisplayRenderer::Control(unsigned char byte) {
  switch (byte) {
    case '\t': {
      // The next tab stop, at most the last column, as on a terminal.
      const int column = screen_.CursorColumn();
      const int next = std::min(screen_.Columns(), ColumnAfterTab(column));
      screen_.MoveCursor(screen_.CursorRow(), next);
      return;
    }
    case 0x07:  // BEL rings a bell, and shows nothing.
      return;
    default:
      Text(ByteText(byte));
  }
}

void DisplayRenderer::Csi(const CsiSequence& csi) {
  // Private and extended sequences belong to other terminals.
  if (csi.private_marker || csi.intermediate) return;
  const int row = screen_.CursorRow();
  const int column = screen_.CursorColumn();
  const int n = std::max(1, csi.Parameter(0, 1));
  // Moves stop at the screen's edges.
  switch (csi.final_byte) {
    case 'A':
      screen_.MoveCursor(row - n, column);
      return;
    case 'B':
      screen_.MoveCursor(row + n, column);
      return;
    case 'C':
      screen_.MoveCursor(row, column + n);
      return;
    case 'D':
      screen_.MoveCursor(row, column - n);
      return;
    case 'H':
    case 'f':
      screen_.MoveCursor(std::max(1, csi.Parameter(0, 1)),
                         std::max(1, csi.Parameter(1, 1)));
      return;
    case 's':
      saved_row_ = row;
      saved_column_ = column;
      return;
    case 'u':
      screen_.MoveCursor(saved_row_, saved_column_);
      return;
    case 'J':
      switch (csi.Parameter(0, 0)) {
        case 0:
          Erase(row, column, screen_.Columns());
          for (int r = row + 1; r <= kScreenRows; ++r)
            Erase(r, 1, screen_.Columns());
          return;
        case 1:
          for (int r = 1; r < row; ++r) Erase(r, 1, screen_.Columns());
          Erase(row, 1, column);
          return;
        case 2:
          // As on an ANSI-BBS terminal: cleared, and the cursor home.
          ClearScreen();
          return;
        default:
          return;
      }
    case 'K':
      switch (csi.Parameter(0, 0)) {
        case 0:
          Erase(row, column, screen_.Columns());
          return;
        case 1:
          Erase(row, 1, column);
          return;
        case 2:
          Erase(row, 1, screen_.Columns());
          return;
        default:
          return;
      }
    case 'm':
      if (hooks_.colours == CellColours::kShown) SelectGraphics(csi);
      return;
    case 't':
      if (hooks_.colours == CellColours::kShown) EditorColour(csi);
      return;
    default:
      return;
  }
}

// The colour an extended colour parameter at csi's parameter i (38 or 48)
// names, and the parameters it takes after i: "5;N" from the xterm
// palette, "2;R;G;B" as 24-bit colour.  colour is -1 when it names none.
struct ExtendedColour {
  int colour = -1;
  int parameters = 0;
  // 5;0 to 5;7 are the ANSI colours of 30-37 and 40-47: bold stays.
  bool ansi = false;
};

ExtendedColour ExtendedColourAt(const CsiSequence& csi, int i,
                                VgaColours among) {
  const int form = csi.Parameter(i + 1, -1);
  if (form == 5) {
    const int n = csi.Parameter(i + 2, 0);
    return {n <= 255 ? VgaColourOfXterm(n, among) : -1, 2, n < 8};
  }
  if (form == 2) {
    const auto channel = [&](int at) {
      return static_cast<std::uint8_t>(std::min(255, csi.Parameter(at, 0)));
    };
    return {NearestVgaColour(
                Rgb{channel(i + 2), channel(i + 3), channel(i + 4)}, among),
            4};
  }
  return {-1, form < 0 ? 0 : 1};
}

void DisplayRenderer::SetForeground(int colour) {
  graphics_.foreground = colour & 7;
  graphics_.bold = colour >= 8;
}

void DisplayRenderer::SetBackground(int colour) {
  graphics_.background = colour & 7;
  // Under iCE colours a bright background is the blink bit.
  if (blink_ == BlinkShown::kBrightBackground) graphics_.blink = colour >= 8;
}

VgaColours DisplayRenderer::Backgrounds() const {
  return blink_ == BlinkShown::kBrightBackground ? VgaColours::kAll16
                                                 : VgaColours::kDark8;
}

// ESC[0;R;G;Bt sets the background, ESC[1;R;G;Bt the foreground, to the
// nearest VGA colour: an art editor's own 24-bit colour.
void DisplayRenderer::EditorColour(const CsiSequence& csi) {
  const int which = csi.Parameter(0, -1);
  if (csi.count != 4 || (which != 0 && which != 1)) return;
  const auto channel = [&](int at) {
    return static_cast<std::uint8_t>(std::min(255, csi.Parameter(at, 0)));
  };
  const Rgb rgb{channel(1), channel(2), channel(3)};
  if (which == 1) {
    SetForeground(NearestVgaColour(rgb, VgaColours::kAll16));
  } else {
    SetBackground(NearestVgaColour(rgb, Backgrounds()));
  }
  UseGraphics();
}

void DisplayRenderer::SelectGraphics(const CsiSequence& csi) {
  const int count = std::max(1, csi.count);
  for (int i = 0; i < count; ++i) {
    const int value = csi.Parameter(i, 0);
    if (value == 38 || value == 48) {
      const ExtendedColour extended = ExtendedColourAt(
          csi, i, value == 38 ? VgaColours::kAll16 : Backgrounds());
      if (extended.ansi && value == 38) {
        graphics_.foreground = extended.colour;
      } else if (extended.colour >= 0 && value == 38) {
        SetForeground(extended.colour);
      } else if (extended.colour >= 0) {
        SetBackground(extended.colour);
      }
      i += extended.parameters;
    } else if (value == 0) {
      graphics_ = Graphics{};
    } else if (value == 1) {
      graphics_.bold = true;
    } else if (value == 5) {
      graphics_.blink = true;
    } else if (value == 7) {
      graphics_.reverse = true;
    } else if (value == 22) {
      graphics_.bold = false;
    } else if (value == 25) {
      graphics_.blink = false;
    } else if (value == 27) {
      graphics_.reverse = false;
    } else if (value >= 30 && value <= 37) {
      graphics_.foreground = DosColourOfAnsi(value - 30);
    } else if (value == 39) {
      graphics_.foreground = 7;
    } else if (value >= 40 && value <= 47) {
      graphics_.background = DosColourOfAnsi(value - 40);
    } else if (value == 49) {
      graphics_.background = 0;
    }
    // 23, 24 and 26 (italic, underline, proportional off) change nothing
    // on a colour text screen; nor does anything else.
  }
  UseGraphics();
}

void DisplayRenderer::ApplyColourPart(const ColourPart& part) {
  if (part.reset) graphics_ = Graphics{};
  if (part.foreground >= 0) {
    graphics_.foreground = part.foreground & 7;
    graphics_.bold = part.foreground >= 8;
  }
  if (part.hue >= 0) graphics_.foreground = part.hue;
  if (part.bright) graphics_.bold = true;
  if (part.background >= 0) graphics_.background = part.background;
  if (part.blink >= 0) graphics_.blink = part.blink == 1;
}

void DisplayRenderer::UseGraphics() {
  int foreground = graphics_.foreground;
  int background = graphics_.background;
  if (graphics_.reverse) std::swap(foreground, background);
  // Bold is the bright foreground, blink the high background bit.
  screen_.SetColours(Attribute{
      static_cast<std::uint8_t>(foreground + (graphics_.bold ? 8 : 0)),
      graphics_.blink, static_cast<std::uint8_t>(background)});
}

void DisplayRenderer::Erase(int row, int first_column, int last_column) {
  lowest_drawn_row_ = std::max(lowest_drawn_row_, row);
  screen_.Erase(row, first_column, last_column);
}

// The row a scroll brings in is blank as on a fresh screen, whatever the
// colours: the cells after the end of a line look the same on every row.
void DisplayRenderer::BlankScrolledInRow() {
  const Attribute colours = screen_.Colours();
  screen_.SetColours(Attribute{});
  screen_.Erase(kScreenRows, 1, screen_.Columns());
  screen_.SetColours(colours);
}

void DisplayRenderer::ClearScreen() {
  ReportReachedRows();
  screen_.ClearScreen();
  lowest_drawn_row_ = 0;
  rows_since_pause_ = 0;
}

// Called just before the cursor moves on to the next row: from row 25 the
// screen scrolls, and its top row leaves the screen for good.
void DisplayRenderer::AdvanceRow() {
  if (screen_.CursorRow() == kScreenRows) {
    ReportRow(1);
    // What was drawn moves up with the scroll.
    lowest_drawn_row_ = std::max(0, lowest_drawn_row_ - 1);
  }
  ++rows_since_pause_;
}

bool DisplayRenderer::MorePrompt() { return Prompt(kMorePrompt); }

// Writes the prompt at the cursor, cut to what fits before the last column so
// that it never wraps or scrolls, waits, then puts back the cells, the
// cursor and the colours it covered.
bool DisplayRenderer::Prompt(std::string_view prompt) {
  rows_since_pause_ = 0;
  if (!hooks_.wait_for_enter) return true;
  const int row = screen_.CursorRow();
  const int column = screen_.CursorColumn();
  const Attribute colours = screen_.Colours();
  const auto room = static_cast<std::size_t>(screen_.Columns() - column);
  prompt = prompt.substr(0, std::min(room, prompt.size()));
  std::vector<Cell> covered;
  for (std::size_t i = 0; i < prompt.size(); ++i) {
    covered.push_back(screen_.At(row, column + static_cast<int>(i)));
  }
  screen_.SetColours(PromptColours());
  screen_.Write(prompt);
  const bool go_on = hooks_.wait_for_enter(screen_);
  screen_.MoveCursor(row, column);
  for (const Cell& cell : covered) {
    screen_.SetColours(cell.colours);
    screen_.Write(
        std::string_view(reinterpret_cast<const char*>(&cell.character), 1));
  }
  screen_.MoveCursor(row, column);
  screen_.SetColours(colours);
  if (!go_on) stopped_ = true;
  return go_on;
}

// The rows the rendering has reached: every row down to the lowest one
// drawn on, and those above the cursor.  Rows below both are untouched.
int DisplayRenderer::ReachedRows() const {
  return std::max(lowest_drawn_row_,
                  screen_.CursorRow() - (screen_.CursorColumn() == 1 ? 1 : 0));
}

void DisplayRenderer::ReportReachedRows() {
  const int reached = ReachedRows();
  for (int row = 1; row <= reached; ++row) ReportRow(row);
}

void DisplayRenderer::ReportRow(int row) {
  if (hooks_.row) {
    hooks_.row(ReportedRow{screen_.Row(row), screen_.DrawnCellCount(row)});
  }
}

bool RenderDisplayFile(std::string_view file, ScreenModel& screen,
                       const DisplayHooks& hooks) {
  DisplayLexer lexer;
  DisplayRenderer renderer(screen, hooks);
  lexer.Feed(file, renderer);
  if (!lexer.Ended()) lexer.Finish(renderer);
  renderer.Finish();
  return !renderer.Stopped();
}

}  // namespace quillpod
