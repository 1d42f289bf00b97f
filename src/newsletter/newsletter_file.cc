/*
 * Writes the fixed lines before and after the sysop's text as a plain sequence of items, tabs and
 * line ends on one channel, which it neither opens nor closes. The order of the calls is the order
 * of the text, and each line needs its EndLine before the next one starts. Each write passes its
 * own FailureAddress, so a new step needs a value of its own to stay distinct.
 */
#include "newsletter/newsletter_file.h"

#include <string>

#include "host/clock.h"
#include "program/program_texts.h"

namespace quillpod {
namespace {

using FA = FailureAddress;
constexpr int kOut = kNewsletterChannel;

// "@X0F" (bright white) and 79 double horizontal lines of code page 437.
const std::string& Rule() {
  // Built on the first call and shared by all four rules. It is 83 bytes long but shows as 79
  // columns, since the colour code takes none.
  static const std::string rule = "@X0F" + std::string(79, '\xCD');
  return rule;
}

}  // namespace

void WriteNewsletterHeader(TextChannels& channels,
                           const BoardSettings& settings) {
  channels.WriteItem(FA::kHeaderDisplayCodes, kOut, "@CLS@@MOREON@");
  channels.EndLine(FA::kHeaderDisplayCodesEnd, kOut);
  channels.WriteItem(FA::kHeaderFirstRule, kOut, Rule());
  channels.EndLine(FA::kHeaderFirstRuleEnd, kOut);

  // The date always starts in column 39 and the sysop's name always ends in
  // column 82; a long board name pushes the date onto a line of its own.
  channels.WriteItem(FA::kBoardLineColourCode, kOut, " @X0E");
  channels.WriteItem(FA::kBoardLineBoardId, kOut, settings.BoardId);
  channels.WriteItem(FA::kBoardLineNewsletter, kOut, " Newsletter");
  channels.WriteTab(FA::kBoardLineDateTab, kOut, 39);
  channels.WriteItem(FA::kBoardLineDate, kOut, CurrentDate(FA::kBoardLineDate));
  // The tab is the name's first column: 12 characters start at 83 - 12 = 71 and end at 82.
  channels.WriteTab(FA::kBoardLineSysopTab, kOut,
                    83 - static_cast<int>(settings.SysopName.size()));
  channels.WriteItem(FA::kBoardLineSysopName, kOut, settings.SysopName);
  channels.EndLine(FA::kBoardLineEnd, kOut);

  channels.WriteItem(FA::kHeaderSecondRule, kOut, Rule());
  channels.EndLine(FA::kHeaderSecondRuleEnd, kOut);
}

void WriteNewsletterTrailer(TextChannels& channels) {
  channels.WriteItem(FA::kTrailerFirstRule, kOut, Rule());
  channels.EndLine(FA::kTrailerFirstRuleEnd, kOut);

  // The tabs 16 and 11 are constants, so these lines keep their starting columns when the title,
  // version or rights text changes length.
  channels.WriteTab(FA::kTitleLineTab, kOut, 16);
  channels.WriteItem(
      FA::kTitleLineText, kOut,
      "@X0A" + std::string(ProgramTitle) + " v" + std::string(ProgramVersion));
  channels.EndLine(FA::kTitleLineEnd, kOut);

  channels.WriteTab(FA::kRightsLineTab, kOut, 11);
  channels.WriteItem(FA::kRightsLineText, kOut,
                     "@X0E" + std::string(RightsLine));
  channels.EndLine(FA::kRightsLineEnd, kOut);

  channels.WriteItem(FA::kTrailerSecondRule, kOut, Rule());
  channels.EndLine(FA::kTrailerSecondRuleEnd, kOut);
  channels.WriteItem(FA::kTrailerPause, kOut, "@PAUSE@");
  channels.EndLine(FA::kTrailerPauseEnd, kOut);
}

}  // namespace quillpod
