// A board display file (BBSNEWS.BBS and its kind) rendered on the model
// screen as a caller's 80-column colour terminal shows it.  The display
// codes:
//   @Xbf      b and f hexadecimal digits: background b (8-F also blinking),
//             foreground f, in DOS colour numbers
//   @CLS@     clears the screen
//   @PAUSE@   waits for Enter (interactive terminal only)
//   @MOREON@  a "more" pause after every 24 rows (interactive terminal only)
// CR LF, CR and LF end a line.  Every other byte, and any "@" text that is
// not one of these codes, is drawn as its code page 437 glyph.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "console/screen_model.h"

namespace quillpod {

enum class DisplayCode {
  kText,  // bytes drawn as they stand
  kColour,
  kClearScreen,
  kPause,
  kMoreOn,
  kLineEnd,
};

struct DisplayToken {
  DisplayCode code = DisplayCode::kText;
  std::string_view bytes;  // the token's own bytes in the file
  Attribute colours;       // kColour only
};

// The token at the start of rest (not empty), taken off it.
DisplayToken NextDisplayToken(std::string_view& rest);

// Every hook may be left empty.
struct DisplayHooks {
  // Each row of the document exactly once, top to bottom, when nothing can
  // change it any more: as it scrolls off the top, when the screen is
  // cleared, and at the end of the file.  Together they are the whole
  // rendered document, however much of it scrolled by.
  std::function<void(const ScreenRow& row)> row;
  // After each change of the screen.
  std::function<void(const ScreenModel& screen)> show;
  // Only for an interactive terminal: the screen, with a prompt on it, is
  // to be shown and Enter waited for.  False ends the rendering.  When
  // empty, @PAUSE@ and @MOREON@ do nothing.
  std::function<bool(const ScreenModel& screen)> wait_for_enter;
  // Asked before each token; true ends the rendering (a break).
  std::function<bool()> break_pending;
};

// Renders file onto screen, which should be fresh.  Returns false when a
// hook ended the rendering early; the rows not yet reported are then never
// reported.
bool RenderDisplayFile(std::string_view file, ScreenModel& screen,
                       const DisplayHooks& hooks);

// The prompts written over the screen while waiting for Enter, and
// removed again afterwards.
inline constexpr std::string_view kPausePrompt = "Press Enter to continue";
inline constexpr std::string_view kMorePrompt = "-- More -- Press Enter";

}  // namespace quillpod
