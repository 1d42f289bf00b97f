// The blocks of BBSNEWS.BBS around the sysop's text: the header with the
// board's name, the date and the sysop's name, and the trailer with the
// program's title, version and rights line.  The "@..." display codes are
// plain text here; the board software acts on them when it shows the file.
#pragma once

#include "config/board_settings.h"
#include "dos/text_channel.h"

namespace quillpod {

inline constexpr int kNewsletterChannel = 2;

// Four lines: the display codes, a rule, the board line, a rule.  The date
// is read from the clock as the board line is written.
void WriteNewsletterHeader(TextChannels& channels,
                           const BoardSettings& settings);

// Five lines: a rule, the title line, the rights line, a rule, the pause.
void WriteNewsletterTrailer(TextChannels& channels);

}  // namespace quillpod
