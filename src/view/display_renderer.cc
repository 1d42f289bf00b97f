#include "view/display_renderer.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quillpod {
namespace {

constexpr int kMoreRows = 24;
// The prompts' colours: white on blue stands out on any newsletter.
constexpr int kPromptForeground = 15;
constexpr int kPromptBackground = 1;

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr bool EndsLine(char c) { return c == '\r' || c == '\n'; }

struct NamedCode {
  std::string_view text;
  DisplayCode code;
};

constexpr NamedCode kNamedCodes[] = {
    {"@CLS@", DisplayCode::kClearScreen},
    {"@PAUSE@", DisplayCode::kPause},
    {"@MOREON@", DisplayCode::kMoreOn},
};

// The code at the start of text, when it starts with one.
std::optional<DisplayToken> CodeAt(std::string_view text) {
  if (text.size() >= 4 && text.starts_with("@X")) {
    const int background = HexValue(text[2]);
    const int foreground = HexValue(text[3]);
    if (background >= 0 && foreground >= 0) {
      Attribute colours;
      colours.foreground = static_cast<std::uint8_t>(foreground);
      colours.blink = background >= 8;
      colours.background = static_cast<std::uint8_t>(background & 7);
      return DisplayToken{DisplayCode::kColour, text.substr(0, 4), colours};
    }
  }
  for (const NamedCode& named : kNamedCodes) {
    if (text.starts_with(named.text)) {
      return DisplayToken{named.code, text.substr(0, named.text.size()), {}};
    }
  }
  return std::nullopt;
}

Attribute PromptColours() {
  Attribute colours;
  colours.foreground = kPromptForeground;
  colours.background = kPromptBackground;
  return colours;
}

void UseColours(ScreenModel& screen, Attribute colours) {
  screen.SetColour(FailureAddress::kNone,
                   colours.foreground + (colours.blink ? 16 : 0),
                   colours.background);
}

class Renderer {
 public:
  Renderer(ScreenModel& screen, const DisplayHooks& hooks)
      : screen_(screen), hooks_(hooks) {}

  bool Render(std::string_view file) {
    while (!file.empty()) {
      if (hooks_.break_pending && hooks_.break_pending()) return false;
      const DisplayToken token = NextDisplayToken(file);
      if (!Apply(token)) return false;
      if (hooks_.show) hooks_.show(screen_);
    }
    ReportReachedRows();
    return true;
  }

 private:
  bool Apply(const DisplayToken& token) {
    switch (token.code) {
      case DisplayCode::kText:
        // Byte by byte: a terminal wraps a line at column 80 wherever it
        // stands, never moving a whole text to the next row as Write does
        // with a text that would fit there; and a long line that wraps
        // over many rows gets its "more" pauses too.
        for (char byte : token.bytes) {
          if (!MoreIfDue()) return false;
          if (screen_.CursorColumn() == kScreenColumns) {
            // A text without line ends may run for megabytes: a break is
            // seen at every wrap, not only after it.
            if (hooks_.break_pending && hooks_.break_pending()) return false;
            AdvanceRow();
          }
          screen_.Write(std::string_view(&byte, 1));
        }
        return true;
      case DisplayCode::kLineEnd:
        if (!MoreIfDue()) return false;
        AdvanceRow();
        screen_.NewLine();
        return true;
      case DisplayCode::kColour:
        UseColours(screen_, token.colours);
        return true;
      case DisplayCode::kClearScreen:
        if (!MoreIfDue()) return false;
        ReportReachedRows();
        screen_.ClearScreen();
        rows_since_pause_ = 0;
        return true;
      case DisplayCode::kPause:
        return Prompt(kPausePrompt);
      case DisplayCode::kMoreOn:
        more_ = true;
        rows_since_pause_ = 0;
        return true;
    }
    return true;
  }

  // Called just before the cursor moves on to the next row: from row 25
  // the screen scrolls, and its top row leaves the screen for good.
  void AdvanceRow() {
    if (screen_.CursorRow() == kScreenRows) ReportRow(1);
    ++rows_since_pause_;
  }

  bool MoreIfDue() {
    if (!more_ || rows_since_pause_ < kMoreRows) return true;
    return Prompt(kMorePrompt);
  }

  // Writes the prompt at the cursor, cut to what fits before column 80 so
  // that it never wraps or scrolls, waits, then puts back the cells, the
  // cursor and the colours it covered.
  bool Prompt(std::string_view prompt) {
    rows_since_pause_ = 0;
    if (!hooks_.wait_for_enter) return true;
    const int row = screen_.CursorRow();
    const int column = screen_.CursorColumn();
    const Attribute colours = screen_.Colours();
    const auto room = static_cast<std::size_t>(kScreenColumns - column);
    prompt = prompt.substr(0, std::min(room, prompt.size()));
    std::vector<Cell> covered;
    for (std::size_t i = 0; i < prompt.size(); ++i) {
      covered.push_back(screen_.At(row, column + static_cast<int>(i)));
    }
    UseColours(screen_, PromptColours());
    screen_.Write(prompt);
    const bool go_on = hooks_.wait_for_enter(screen_);
    screen_.Locate(FailureAddress::kNone, row, column);
    for (const Cell& cell : covered) {
      UseColours(screen_, cell.colours);
      screen_.Write(
          std::string_view(reinterpret_cast<const char*>(&cell.character), 1));
    }
    screen_.Locate(FailureAddress::kNone, row, column);
    UseColours(screen_, colours);
    return go_on;
  }

  // The rows the cursor has reached: those above it, and its own once
  // something stands on it.  The cursor only ever moves forward (a prompt
  // puts it back where it was), so every row below it is untouched.
  void ReportReachedRows() {
    const int reached =
        screen_.CursorRow() - (screen_.CursorColumn() == 1 ? 1 : 0);
    for (int row = 1; row <= reached; ++row) ReportRow(row);
  }

  void ReportRow(int row) {
    if (hooks_.row) hooks_.row(screen_.Row(row));
  }

  ScreenModel& screen_;
  const DisplayHooks& hooks_;
  bool more_ = false;
  int rows_since_pause_ = 0;
};

}  // namespace

DisplayToken NextDisplayToken(std::string_view& rest) {
  DisplayToken token;
  if (EndsLine(rest.front())) {
    const std::size_t size = rest.starts_with("\r\n") ? 2 : 1;
    token = DisplayToken{DisplayCode::kLineEnd, rest.substr(0, size), {}};
  } else if (const std::optional<DisplayToken> code = CodeAt(rest)) {
    token = *code;
  } else {
    // Plain text runs to the next line end or the next "@" that may start
    // a code; an "@" that starts none is text like any other byte.
    std::size_t end = 1;
    while (end < rest.size() && !EndsLine(rest[end]) && rest[end] != '@') {
      ++end;
    }
    token = DisplayToken{DisplayCode::kText, rest.substr(0, end), {}};
  }
  rest.remove_prefix(token.bytes.size());
  return token;
}

bool RenderDisplayFile(std::string_view file, ScreenModel& screen,
                       const DisplayHooks& hooks) {
  return Renderer(screen, hooks).Render(file);
}

}  // namespace quillpod
