// The program's own texts.  The title screen, the closing box, the
// newsletter trailer and the error log heading all show them; they live
// here alone so that they can never disagree.
#pragma once

#include <string_view>

namespace quillpod {

inline constexpr std::string_view ProgramTitle =
    "Quillpod - The Pelgar Newsletter Generator";
inline constexpr std::string_view ProgramVersion = "1.00";
// One line of at most 58 characters: it stands from column 11 both in the
// closing box and in the newsletter trailer, and must end before column 80.
inline constexpr std::string_view RightsLine =
    "Copyright (C) 2026 The Quillpod Authors. Freely shareable.";

static_assert(ProgramTitle.size() == 42);
static_assert(RightsLine.size() <= 58);

}  // namespace quillpod
