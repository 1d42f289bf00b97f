// A small VT terminal for tests of what the console sends a terminal, and
// the checks and screens those tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/screen_model.h"
#include "text/cp437.h"

namespace quillpod {

// The SGR codes a DOS colour must be drawn with; DOS counts blue as 1 and
// red as 4, ANSI the other way round.
constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                    90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// A small VT terminal that takes only what the painter may send.  Anything
// else (a raw control byte, an unknown sequence, a character written after
// the last column, which real terminals place differently) is a fault the
// test reports.
class VirtualTerminal {
 public:
  static constexpr int kDefault = -1;  // the terminal's own colour
  struct Cell {
    char32_t glyph = U'?';  // never drawn
    int foreground = kDefault;
    int background = kDefault;
    bool blink = false;
  };

  VirtualTerminal(int rows = kScreenRows, int columns = kScreenColumns)
      : rows_(rows), columns_(columns), cells_(rows * columns) {}

  void Feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = Sequence(bytes, i + 1);
      } else if (byte == '\a') {
        ++bells;
        ++i;
      } else {
        Print(DecodeUtf8(bytes, i));
      }
    }
  }

  const Cell& At(int row, int column) const {
    return cells_[(row - 1) * columns_ + (column - 1)];
  }
  int row() const { return row_ + 1; }
  int column() const { return column_ + 1; }

  std::vector<std::string> faults;
  std::set<std::string> sgr_seen;  // the parameter lists of SGR sequences
  int bells = 0;
  bool cursor_visible = true;

 private:
  char32_t DecodeUtf8(std::string_view bytes, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    if (lead >= 0x80 && lead < 0xC2) faults.push_back("bad UTF-8 lead");
    ++i;
    for (; extra > 0; --extra, ++i) {
      if (i >= bytes.size() || (bytes[i] & 0xC0) != 0x80) {
        faults.push_back("truncated UTF-8");
        return U'?';
      }
      cp = (cp << 6) | (bytes[i] & 0x3F);
    }
    return cp;
  }

  void Print(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      faults.push_back("raw control " + std::to_string(cp));
      return;
    }
    if (pending_wrap_) {
      faults.push_back("character after the last column");
      pending_wrap_ = false;
      column_ = 0;
      if (row_ < rows_ - 1) ++row_;
    }
    cells_[row_ * columns_ + column_] = {cp, foreground_, background_, blink_};
    if (column_ == columns_ - 1) {
      pending_wrap_ = true;
    } else {
      ++column_;
    }
  }

  std::size_t Sequence(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size() || bytes[i] != '[') {
      faults.push_back("ESC not followed by [");
      return i;
    }
    ++i;
    std::string params;
    while (i < bytes.size() && (bytes[i] == ';' || bytes[i] == '?' ||
                                (bytes[i] >= '0' && bytes[i] <= '9'))) {
      params += bytes[i++];
    }
    if (i >= bytes.size()) {
      faults.push_back("unfinished sequence");
      return i;
    }
    const char final_byte = bytes[i++];
    std::vector<int> numbers;
    std::string number;
    for (char c : params + ";") {
      if (c == ';') {
        numbers.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else if (c != '?') {
        number += c;
      }
    }
    if (params == "?25" && final_byte == 'h') {
      cursor_visible = true;
    } else if (params == "?25" && final_byte == 'l') {
      cursor_visible = false;
    } else if (final_byte == 'H') {
      const int row = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
      const int column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
      row_ = std::min(row, rows_) - 1;
      column_ = std::min(column, columns_) - 1;
      pending_wrap_ = false;
    } else if (final_byte == 'J' && (params.empty() || params == "0")) {
      for (int k = row_ * columns_ + column_; k < rows_ * columns_; ++k) {
        cells_[k] = {U' ', kDefault, background_, false};
      }
    } else if (final_byte == 'm') {
      sgr_seen.insert(params);
      for (int n : numbers) Sgr(n);
    } else {
      faults.push_back("unexpected sequence " + params + final_byte);
    }
    return i;
  }

  void Sgr(int n) {
    if (n == 0) {
      foreground_ = background_ = kDefault;
      blink_ = false;
    } else if (n == 5) {
      blink_ = true;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      foreground_ = n;
    } else if (n >= 40 && n <= 47) {
      background_ = n;
    } else {
      faults.push_back("unexpected SGR " + std::to_string(n));
    }
  }

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  int foreground_ = kDefault;
  int background_ = kDefault;
  bool blink_ = false;
};

// Random screen changes from a fixed seed, so that every run draws the same
// screens.
class ScreenScribbler {
 public:
  void Scribble(ScreenModel& screen, int changes) {
    for (int k = 0; k < changes; ++k) {
      screen.SetColour(FailureAddress::kNone, Next(32), Next(16));
      screen.Locate(FailureAddress::kNone, 1 + Next(kScreenRows),
                    1 + Next(kScreenColumns));
      std::string text(Next(12), ' ');
      for (char& c : text) c = static_cast<char>(Next(256));
      screen.Write(text);
    }
  }

 private:
  int Next(int bound) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<int>((state_ >> 33) % static_cast<unsigned>(bound));
  }
  std::uint64_t state_ = 20240601;
};

// A screen that shows every byte and every colour.
inline ScreenModel EveryByteScreen() {
  ScreenModel screen;
  screen.ClearScreen();
  for (int byte = 0; byte < 256; ++byte) {
    screen.SetColour(FailureAddress::kNone, byte % 32, byte / 32);
    screen.Write(std::string(1, static_cast<char>(byte)));
  }
  return screen;
}

// The screen's top-left rows x columns as the terminal shows them, with
// the cursor within them, and nothing written past a last column or
// scrolled.
inline void ExpectTerminalShows(const VirtualTerminal& terminal,
                                const ScreenModel& screen, bool colour,
                                int rows = kScreenRows,
                                int columns = kScreenColumns) {
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      const VirtualTerminal::Cell& shown = terminal.At(row, column);
      SCOPED_TRACE(testing::Message()
                   << "row " << row << ", column " << column);
      ASSERT_EQ(shown.glyph, Cp437Glyph(cell.character));
      if (colour) {
        ASSERT_EQ(shown.foreground, kForegroundSgr[cell.colours.foreground]);
        ASSERT_EQ(shown.background, kBackgroundSgr[cell.colours.background]);
        ASSERT_EQ(shown.blink, cell.colours.blink);
      } else {
        ASSERT_EQ(shown.foreground, VirtualTerminal::kDefault);
        ASSERT_EQ(shown.background, VirtualTerminal::kDefault);
        ASSERT_FALSE(shown.blink);
      }
    }
  }
  EXPECT_EQ(terminal.row(), std::min(screen.CursorRow(), rows));
  EXPECT_EQ(terminal.column(), std::min(screen.CursorColumn(), columns));
}

// --- Terminals of another size than 80 x 25 --------------------------------

struct TerminalSizeCase {
  int rows;
  int columns;
};

// The part of the screen a terminal of that size can hold.
inline void ExpectTopLeftShown(const VirtualTerminal& terminal,
                               const ScreenModel& screen,
                               TerminalSizeCase size) {
  ExpectTerminalShows(terminal, screen, true, std::min(size.rows, kScreenRows),
                      std::min(size.columns, kScreenColumns));
}

}  // namespace quillpod
