/*
 * Appends one record to the error log in a single pass over one channel: open, look at where
 * writing would start, add what must come before the record, write it, close. Channel calls carry
 * a FailureAddress, so a failure can be traced to its step. Nothing is caught here: a failure
 * part-way leaves the function at once and skips the steps after it.
 */
#include "failure/error_log.h"

#include <string>

#include "host/clock.h"
#include "program/program_texts.h"

namespace quillpod {
namespace {

using FA = FailureAddress;
constexpr int kLog = 1;

void WriteHeading(TextChannels& channels) {
  // Parentheses are needed: braces would make a string of two characters instead of 79 dashes.
  const std::string rule(79, '-');
  channels.WriteItem(
      FA::kLogHeadingTitle, kLog,
      std::string(ProgramTitle) + " v" + std::string(ProgramVersion));
  channels.EndLine(FA::kLogHeadingTitleEnd, kLog);
  channels.WriteItem(FA::kLogHeadingFirstRule, kLog, rule);
  channels.EndLine(FA::kLogHeadingFirstRuleEnd, kLog);
  channels.WriteItem(FA::kLogHeadingDate, kLog, "Date");
  channels.WriteTab(FA::kLogHeadingTimeTab, kLog, 15);
  channels.WriteItem(FA::kLogHeadingTime, kLog, "Time");
  channels.WriteTab(FA::kLogHeadingDescriptionTab, kLog, 25);
  channels.WriteItem(FA::kLogHeadingDescription, kLog, "Error Description");
  channels.EndLine(FA::kLogHeadingColumnsEnd, kLog);
  channels.WriteItem(FA::kLogHeadingSecondRule, kLog, rule);
  channels.EndLine(FA::kLogHeadingSecondRuleEnd, kLog);
}

}  // namespace

void WriteErrorLogRecord(TextChannels& channels, LogRecordKind kind,
                         std::string_view message, int error_number,
                         std::int32_t failure_address) {
  // Never opened to be cut: another run may have made the log since the
  // existence test.  What the log holds is known once it is locked.
  const bool known =
      !channels.ExistenceTest(FA::kLogExistenceTest, kErrorLogName).Absent();
  // Both cases append; the existence test only chooses the address that a failed open carries.
  channels.Open(known ? FA::kLogOpenAppend : FA::kLogOpenNew, kLog,
                kErrorLogName, OpenMode::kAppend);
  // Decides on the heading from the opened log, not from `known`, so an existing but empty log
  // gets one too.
  switch (channels.PlaceOfWriting(FA::kLogRecordDate, kLog)) {
    case WritePlace::kFileStart:
      WriteHeading(channels);
      break;
    case WritePlace::kLineStart:
      break;
    case WritePlace::kMidLine:
      // A record cut short (a full disk) stays; this one starts on a line
      // of its own.
      channels.EndLine(FA::kLogCutLineEnd, kLog);
      break;
  }

  channels.WriteItem(FA::kLogRecordDate, kLog, CurrentDate(FA::kLogRecordDate));
  channels.WriteTab(FA::kLogRecordTimeTab, kLog, 13);
  channels.WriteItem(FA::kLogRecordTime, kLog, CurrentTime(FA::kLogRecordTime));
  channels.WriteTab(FA::kLogRecordDescriptionTab, kLog, 25);
  // An undefined key leaves both numbers unused (ReportSettingFault passes 0, 0); a run-time
  // failure leaves `message` unused.
  if (kind == LogRecordKind::kUndefinedKey) {
    channels.WriteItem(FA::kLogRecordMessage, kLog, message);
  } else {
    channels.WriteItem(FA::kLogRecordError, kLog, "Error");
    channels.WriteNumber(FA::kLogRecordErrorNumber, kLog, error_number);
    channels.WriteItem(FA::kLogRecordAtAddress, kLog, "at address");
    channels.WriteNumber(FA::kLogRecordFailureAddress, kLog, failure_address);
  }
  channels.EndLine(FA::kLogRecordEnd, kLog);
  // Reached only when every write above succeeded; otherwise closing is left to CloseAfterFailure
  // or the channels' destructor.
  channels.Close(FA::kLogClose, kLog);
}

}  // namespace quillpod
