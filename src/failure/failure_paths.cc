#include "failure/failure_paths.h"

#include <string>

#include "config/config_reader.h"
#include "dos/dos_error.h"
#include "failure/error_log.h"
#include "host/diagnostics.h"
#include "program/end_program.h"

namespace quillpod {
namespace {

using FA = FailureAddress;

// "NAME (HOST PATH): reason (error N at address A)": the host path where
// one was tried, the reason the cause found where one is known, the
// address left out where the failure stands at no place of its own.
std::string FailureDiagnostic(const RuntimeFailure& failure) {
  std::string line;
  if (!failure.Name.empty()) {
    line = failure.Name;
    if (!failure.HostPath.empty()) line += " (" + failure.HostPath + ")";
    line += ": ";
  }
  // Error 5 is raised for one mistake a sysop can make: a QUILLPOD.CFG
  // line that is neither a comment nor a setting.
  if (failure.Address == FA::kConfigKey) {
    line += "a line that is neither a \";\" comment nor KEY=value";
  } else if (!failure.Cause.empty()) {
    line += failure.Cause;
  } else {
    line += DosErrorReason(failure.ErrorNumber);
  }
  line += " (error " + std::to_string(failure.ErrorNumber);
  if (failure.Address != FA::kNone) {
    line +=
        " at address " + std::to_string(static_cast<unsigned>(failure.Address));
  }
  line += ')';
  return line;
}

// "NAME (HOST PATH): cannot generate BBSNEWS.BBS without WHAT: reason", as
// a run-time failure names its file.
std::string MissingFileDiagnostic(std::string_view name, std::string_view what,
                                  const Existence& found) {
  std::string line(name);
  if (!found.shown_path.empty()) line += " (" + found.shown_path + ")";
  return line + ": cannot generate BBSNEWS.BBS without " + std::string(what) +
         ": " + AbsenceReason(found.absence);
}

[[noreturn]] void ReportMissingFile(Console& console,
                                    std::string_view message) {
  console.Beep();
  console.SetColour(FA::kMissingFileColour, 31);  // blinking bright white
  console.Locate(FA::kMissingFilePlace, 5, 7);
  console.Write(message);
  console.NewLine();
  console.SetColour(FA::kMissingFileResetColour, 7);
  console.WaitSeconds(FA::kMissingFileWait, 3);
  EndProgram(kExitFailed);
}

// The message on rows 8 and 9, and the same message in the error log.
[[noreturn]] void ReportSettingFault(Console& console, TextChannels& channels,
                                     std::string_view message) {
  console.Beep();
  console.Locate(FA::kMissingKeyPlace, 8, 1);
  console.Write(message);
  console.NewLine();
  console.Write("Please correct and try again!");
  console.NewLine();
  // A value's control bytes would act on whoever reads the log on a
  // terminal: "?" in the record, for every key.
  std::string record(message);
  for (char& c : record) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  WriteErrorLogRecord(channels, LogRecordKind::kUndefinedKey, record, 0, 0);
  EndProgram(kExitFailed);
}

}  // namespace

void ReportMissingInputFile(Console& console, std::string_view input_file_name,
                            const Existence& found) {
  Diagnose(MissingFileDiagnostic(input_file_name, "the input file", found));
  ReportMissingFile(console, "Cannot generate BBSNEWS.BBS without input file!");
}

void ReportMissingConfigFile(Console& console, const Existence& found) {
  Diagnose(
      MissingFileDiagnostic(kConfigFileName, "the configuration file", found));
  ReportMissingFile(console,
                    "Cannot generate BBSNEWS.BBS without QUILLPOD.CFG file!");
}

void ReportMissingKey(Console& console, TextChannels& channels,
                      std::string_view key, std::string_view meant) {
  std::string diagnostic = std::string(kConfigFileName) + ": " +
                           std::string(key) + " is not defined";
  if (!meant.empty()) diagnostic += " (" + std::string(meant) + ")";
  Diagnose(diagnostic);
  ReportSettingFault(
      console, channels,
      std::string(key) + " is not defined in " + std::string(kConfigFileName));
}

void ReportInvalidSetting(Console& console, TextChannels& channels,
                          std::string_view message,
                          std::string_view diagnostic) {
  Diagnose(diagnostic);
  ReportSettingFault(console, channels, message);
}

void FatalErrorHandler(Console& console, TextChannels& channels,
                       const RuntimeFailure& failure) {
  Diagnose(FailureDiagnostic(failure));
  try {
    channels.CloseAfterFailure(FA::kFatalCloseAll);
    console.Beep();
    console.Locate(FA::kFatalMessagePlace, 8, 1);
    console.Write("QUILLPOD has exited with an error.");
    console.NewLine();
    console.Write("Please check your setup or contact the author for help.");
    console.NewLine();
    WriteErrorLogRecord(channels, LogRecordKind::kRuntimeFailure, "",
                        failure.ErrorNumber,
                        static_cast<std::int32_t>(failure.Address));
  } catch (const RuntimeFailure& own) {
    Diagnose("the error above was not logged: " + FailureDiagnostic(own));
    // The handler is not entered again: its own failure is all it shows.
    // The log, when it failed half-written, is closed quietly by the
    // channels' destructor as the program ends (and taken away when this
    // run made it and could not write a byte of it).
    console.SetColour(FA::kNone, 7, 0);
    console.NewLine();
    std::string report = "Error " + std::to_string(own.ErrorNumber);
    if (own.Address != FA::kNone) {
      report +=
          " at pgm-ctr: " + std::to_string(static_cast<unsigned>(own.Address));
    }
    console.Write(report);
  }
  EndProgram(kExitFailed);
}

}  // namespace quillpod
