/*
 * Reads the command line of quillpod-view into a ViewCommand, and supplies the help text, the
 * version line and the conversions of names and SAUCE fields. ParseViewCommand goes through the
 * arguments once: TakeFlag sets flags directly, and ValueOption says where a value is to be
 * stored. Dialects, numbers and clashes are looked at only after the last argument, in
 * CheckCombination, so a clash is found whichever option came first. Faults go to Fail, and a
 * command that has one comes back with the action kUsageError.
 */
#include "view/view_command.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "program/program_texts.h"
#include "program/runtime_failure.h"
#include "text/cp437.h"
#include "text/printable.h"
#include "text/utf8_text.h"

namespace quillpod {
namespace {

// The values of the options that are checked once the whole command is
// known, as given.
struct OptionTexts {
  // No value means the option was not given. "--baud=" gives an empty string instead, which
  // SetNumber later turns down.
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> columns;
  std::optional<std::string> baud;
};

// The field an option with a value sets, as "--title" or "--title=...";
// nullptr for any other argument.
std::optional<std::string>* ValueOption(std::string_view arg,
                                        ViewCommand& command,
                                        OptionTexts& texts) {
  // Without a "=", find gives npos and the whole argument is the name. The pointer returned leads
  // into command or texts, so both must outlive its use; an option given twice overwrites its
  // first value.
  const std::string_view name = arg.substr(0, arg.find('='));
  if (name == "--title") return &command.title;
  if (name == "--author") return &command.author;
  if (name == "--group") return &command.group;
  if (name == "--from") return &texts.from;
  if (name == "--to") return &texts.to;
  if (name == "--columns") return &texts.columns;
  if (name == "--baud") return &texts.baud;
  return nullptr;
}

// The first fault found is the one the message names.
void Fail(ViewCommand& command, std::string error) {
  // An empty error means that there is none, so failing with an empty string changes nothing.
  // TakeNumbers relies on this when it passes on SetNumber's result unchecked.
  if (command.error.empty()) command.error = std::move(error);
}

// An option that takes no value, as "--html"; false for any other argument.
bool TakeFlag(std::string_view arg, ViewCommand& command) {
  // Flags match as a whole: "--html=x" is neither a flag nor a value option and ends up as an
  // unknown option.
  if (arg == "--html") {
    command.html = true;
  } else if (arg == "--check") {
    command.action = ViewCommand::Action::kCheck;
  } else if (arg == "--ice") {
    command.ice = true;
  } else if (arg == "--sauce") {
    command.sauce = true;
  } else if (arg == "--strict") {
    command.strict = true;
  } else if (arg == "--final") {
    command.final_screen = true;
  } else if (arg == "--ansi" || arg == "--utf8") {
    const auto form = arg == "--ansi" ? ViewCommand::Export::kAnsi
                                      : ViewCommand::Export::kUtf8;
    // The same flag twice is no clash; only the other form is.
    if (command.export_as != ViewCommand::Export::kNone &&
        command.export_as != form) {
      Fail(command, "--ansi and --utf8 cannot be used together");
    }
    command.export_as = form;
  } else {
    return false;
  }
  return true;
}

// --from and --to as dialects; what is wrong with them to fail.
void TakeDialects(const OptionTexts& texts, ViewCommand& command) {
  const std::optional<std::string>& from = texts.from;
  const std::optional<std::string>& to = texts.to;
  if (from) {
    // An unknown name leaves command.from empty, which would otherwise read as --from not given;
    // hence the error.
    command.from = DialectNamed(*from);
    if (!command.from) {
      Fail(command, "unknown dialect \"" + *from + "\" for --from");
    }
  }
  if (!to) return;
  const std::optional<CodeDialect> target = DialectNamed(*to);
  if (!target) {
    Fail(command, "unknown dialect \"" + *to + "\" for --to");
    return;
  }
  // The targets ansi and utf8 become export_as, just as --ansi and --utf8 do, and leave command.to
  // empty. command.to is set for the other dialects only, so later checks can tell the two kinds
  // of output apart.
  const auto form = *target == CodeDialect::kAnsi ? ViewCommand::Export::kAnsi
                    : *target == CodeDialect::kUtf8
                        ? ViewCommand::Export::kUtf8
                        : ViewCommand::Export::kNone;
  if (form == ViewCommand::Export::kNone) {
    if (command.export_as != ViewCommand::Export::kNone) {
      Fail(command, "--to " + *to + " cannot be used with --ansi or --utf8");
    }
    command.to = target;
  } else if (command.export_as != ViewCommand::Export::kNone &&
             command.export_as != form) {
    // "--utf8 --to ansi" comes here, while "--ansi --to ansi" asks for the same thing twice and
    // passes.
    Fail(command, "--ansi and --utf8 cannot be used together");
  } else {
    command.export_as = form;
  }
}

// value as a number from least to most, or an error message.
std::string SetNumber(std::string_view option, std::string_view value,
                      int least, int most, std::optional<int>& number) {
  int n = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), n);
  // The whole value must be the number: "80x" stops at the "x", before the end, and "+80", " 80"
  // and an empty value do not parse at all. A number too large for int comes back as an error, not
  // as a wrapped value. Both least and most are allowed.
  if (error != std::errc() || end != value.data() + value.size() || n < least ||
      n > most) {
    return std::string(option) + " takes a whole number from " +
           std::to_string(least) + " to " + std::to_string(most) + ", not \"" +
           std::string(value) + "\"";
  }
  // Set only on success, so a bad value leaves number as it was; the empty string returned then
  // stands for no error.
  number = n;
  return "";
}

// --columns and --baud as numbers.
void TakeNumbers(const OptionTexts& texts, ViewCommand& command) {
  if (texts.columns) {
    Fail(command, SetNumber("--columns", *texts.columns, 1, kMaxScreenColumns,
                            command.columns));
  }
  if (texts.baud) {
    Fail(command,
         SetNumber("--baud", *texts.baud, kMinBaud, kMaxBaud, command.baud));
  }
}

// The options that cannot go together, and the one FILE.
void CheckCombination(ViewCommand& command, const OptionTexts& texts,
                      int files) {
  // The order of the checks decides which message the user sees, as only the first is kept.
  if (files == 0) Fail(command, "no FILE given");
  // Must come before the checks below, which read the command.to and export_as it sets.
  TakeDialects(texts, command);
  TakeNumbers(texts, command);
  // command.to is only ever set from texts.to, so the text is there to be named.
  if (command.to && (command.html || command.sauce || command.ice)) {
    Fail(command, "--to " + *texts.to + " takes no --html, --sauce or --ice");
  }
  if (command.strict && !texts.to &&
      command.export_as == ViewCommand::Export::kNone) {
    Fail(command, "--strict goes with --to, --ansi or --utf8 only");
  }
  const bool exporting = command.export_as != ViewCommand::Export::kNone;
  const bool sauce_fields = command.title || command.author || command.group;
  // --from and --columns are missing from this list because they may go with --check. "--to ansi"
  // is caught as well, through exporting.
  if (command.action == ViewCommand::Action::kCheck &&
      (command.html || command.ice || command.sauce || exporting ||
       sauce_fields || command.to || command.strict || command.baud ||
       command.final_screen)) {
    Fail(command, "--check takes no other option");
  }
  if (command.baud && (exporting || command.html || command.to)) {
    Fail(command, "--baud paces the terminal only");
  }
  // This is "--utf8" even when nothing is exported, so it may be used only where exporting holds.
  const char* form =
      command.export_as == ViewCommand::Export::kAnsi ? "--ansi" : "--utf8";
  if (exporting && command.html) {
    Fail(command, std::string("--html cannot be used with ") + form);
  }
  if (exporting && command.sauce) {
    Fail(command, std::string("--sauce cannot be used with ") + form);
  }
  // Fails without any export too, as kNone is not kAnsi; "--to ansi" has become kAnsi by now and
  // passes.
  if (sauce_fields && command.export_as != ViewCommand::Export::kAnsi) {
    Fail(command, "--title, --author and --group go with --ansi only");
  }
  // Comes last: "--html --utf8 a b" is told about the two options, not about the two files.
  if (files > 1) Fail(command, "one FILE only, not " + std::to_string(files));
}

// Starts from a fresh command, so that neither options nor errors read before --help or --version
// come along.
ViewCommand OnlyAction(ViewCommand::Action action) {
  ViewCommand command;
  command.action = action;
  return command;
}

}  // namespace

ViewCommand ParseViewCommand(std::span<const std::string_view> args) {
  ViewCommand command;
  int files = 0;
  bool options_end = false;
  // The option whose value the next argument is.
  std::optional<std::string>* value_for = nullptr;
  std::string_view value_option;
  OptionTexts texts;
  for (std::string_view arg : args) {
    // A value is taken before the argument is looked at in any other way: "--title --help" sets
    // the title "--help", and "--columns -5" reaches the range check instead of being an unknown
    // option.
    if (value_for != nullptr) {
      *value_for = std::string(arg);
      value_for = nullptr;
      continue;
    }
    if (!options_end) {
      if (arg == "--help" || arg == "-h") {
        // Returns at once, whatever came before: "--bogus --help" shows the help and reports no
        // error.
        return OnlyAction(ViewCommand::Action::kHelp);
      }
      if (arg == "--version" || arg == "-V") {
        return OnlyAction(ViewCommand::Action::kVersion);
      }
      if (arg == "--") {
        // From here on each argument is a FILE, even "--help" or a name that starts with "-".
        options_end = true;
        continue;
      }
      if (TakeFlag(arg, command)) continue;
      if (std::optional<std::string>* field =
              ValueOption(arg, command, texts)) {
        // Split at the first "=", so "--title=a=b" gives the title "a=b" and "--title=" an empty
        // one, which still counts as given.
        const std::size_t equals = arg.find('=');
        if (equals != std::string_view::npos) {
          *field = std::string(arg.substr(equals + 1));
        } else {
          // Points at the field to fill on the next round of the loop; the option's name is kept
          // for the message in case no argument follows.
          value_for = field;
          value_option = arg;
        }
        continue;
      }
      // "-" alone is standard input.
      if (arg.size() > 1 && arg.front() == '-') {
        // The loop goes on after a fault, so a --help further along still wins.
        Fail(command, "unknown option " + std::string(arg));
        continue;
      }
    }
    // Only the first FILE is kept; the others are just counted, for the message.
    if (++files == 1) command.file = arg;
  }
  // Checked before the combination, so that "--title" alone is told of the missing value and not
  // of the missing FILE.
  if (value_for != nullptr) {
    Fail(command, std::string(value_option) + " needs a value");
  }
  CheckCombination(command, texts, files);
  // Done last, so that an error overrides an action such as kCheck set by a flag.
  if (!command.error.empty()) command.action = ViewCommand::Action::kUsageError;
  return command;
}

int ScreenColumnsFor(const ViewCommand& command,
                     const std::optional<SauceRecord>& sauce) {
  // The option goes before the record. SetNumber has already checked its range, but the record's
  // width comes from the file: 0 or a width over the limit falls through to the default.
  if (command.columns) return *command.columns;
  if (sauce && sauce->columns >= 1 && sauce->columns <= kMaxScreenColumns) {
    return sauce->columns;
  }
  return kScreenColumns;
}

namespace {

// The dialects' names as the help lists them: "pelgar, wildcat, ...".
std::string DialectList() {
  std::string list;
  for (const CodeDialect dialect : AllDialects()) {
    if (!list.empty()) list += ", ";
    list += DialectName(dialect);
  }
  return list;
}

// Ranges and field lengths are written out in this text, so a change to a constant such as
// kMaxScreenColumns or kMinBaud does not reach it by itself. Only the list of dialects is put in
// when the text is built.
std::string Usage() {
  return "Usage: quillpod-view [--html] [--ice] [--sauce] FILE\n"
         "       quillpod-view --ansi [--ice] [--title T] [--author A] "
         "[--group G] FILE\n"
         "       quillpod-view --utf8 [--ice] FILE\n"
         "       quillpod-view --check FILE\n"
         "       quillpod-view --to NAME [--strict] FILE\n"
         "Every form takes --from NAME and --columns N too; the first three\n"
         "--final, the first --baud N.\n"
         "\n"
         "Shows a board display file such as BBSNEWS.BBS, or ANSI art, as a\n"
         "caller's colour terminal shows it.  Display codes:\n"
         "  @Xbf      colours: background b (8-F also blinking), foreground "
         "f,\n"
         "            hexadecimal DOS colour numbers (@X0E yellow on black)\n"
         "  @CLS@     clears the screen\n"
         "  @PAUSE@   waits for Enter\n"
         "  @MOREON@  pauses after every 24 lines\n"
         "Pauses happen only when both standard input and standard output\n"
         "are a terminal.  Any other \"@\" text is shown as it stands; lines\n"
         "wrap after the last column and control bytes show as their\n"
         "pictures; a CR alone returns to column 1 of the same row.\n"
         "When standard output is not a terminal, the whole rendered text is\n"
         "printed plainly, without escape sequences; NO_COLOR set and not\n"
         "empty takes the terminal's colours away.\n"
         "\n"
         "FILE \"-\" is standard input.  Byte 26 (^Z) ends the display; a\n"
         "SAUCE record after it is never shown.  ANSI colour, cursor and\n"
         "erase sequences act as on an ANSI-BBS terminal; 256-colour and\n"
         "24-bit colours show as the nearest of the 16; all other escape\n"
         "sequences are dropped.  The screen is as wide as the SAUCE record\n"
         "says (1-255 columns), 80 without one.\n"
         "\n"
         "  --html     write one self-contained HTML page of the file to\n"
         "             standard output instead\n"
         "  --ice      show blinking backgrounds (8-F) as bright colours\n"
         "  --sauce    start the plain text with the file's SAUCE record\n"
         "  --ansi     write the file as ANSI art to standard output (not a\n"
         "             terminal): code page 437, ANSI colours, ^Z and a SAUCE\n"
         "             record; with --ice, bright backgrounds (iCE flag)\n"
         "  --title T, --author A, --group G\n"
         "             the record's fields (35, 20, 20 characters); without\n"
         "             them the file's own record's, or blanks\n"
         "  --utf8     write the file as an ANSI stream in UTF-8 for a modern\n"
         "             terminal, without a SAUCE record\n"
         "  --check    print \"FILE: read as NAME\", the dialect read, then\n"
         "             FILE:LINE:COLUMN: message for each fault found in\n"
         "             the file; exit 1 when there is any, 0 when none\n"
         "  --from NAME\n"
         "             read the file in board dialect NAME (utf8: UTF-8\n"
         "             text, converted to code page 437); without it, the\n"
         "             dialect whose codes the file holds (pelgar when it\n"
         "             holds none), and UTF-8 when a file without a SAUCE\n"
         "             record is UTF-8\n"
         "  --to NAME  write the file converted into dialect NAME to\n"
         "             standard output; what NAME cannot hold is written\n"
         "             in its nearest form and reported on standard error\n"
         "             as FILE:LINE:COL: ... cannot be written in NAME\n"
         "             (--to ansi is --ansi, --to utf8 is --utf8)\n"
         "  --strict   with --to, --ansi or --utf8: exit 1 when anything\n"
         "             could not be written as it was\n"
         "  --columns N  a screen N columns wide (1-255), over the record's\n"
         "  --final    only the screen as it stands at the end of the file\n"
         "  --baud N   on a terminal, N/10 bytes a second, as over a modem\n"
         "  --help     show this text (also -h)\n"
         "  --version  show the version (also -V)\n"
         "\n"
         "Dialects (man quillpod-view has each one's codes):\n"
         "  " +
         DialectList() +
         "\n"
         "\n"
         "Exit status: 0 when the file was shown, 1 when it could not be\n"
         "read or the output not written, or --strict met a loss; 2 for a\n"
         "wrong command line (nothing done); 130 when broken off (Ctrl+C,\n"
         "SIGTERM, SIGHUP).  With --check: 0 no finding, 1 findings, 2 a\n"
         "wrong command line or an unreadable file.\n";
}

}  // namespace

std::string_view ViewUsage() {
  // Built on the first call and kept until the program ends, which keeps the returned view valid.
  static const std::string usage = Usage();
  return usage;
}

std::string ViewVersion() {
  return "quillpod-view " + std::string(ProgramVersion) + "\n";
}

std::string ShownName(std::string_view host_name) {
  // Goes through code page 437 and back, so a character that the code page lacks does not come out
  // as it was.
  return Cp437ToScreenUtf8(Utf8ToCp437(host_name));
}

std::optional<std::string> SauceFieldFromUtf8(std::string_view utf8) {
  // Far more than a field holds, cut before a character; the converter's
  // own limit is never met.
  constexpr std::size_t kEnough = 1024;
  if (utf8.size() > kEnough) {
    // utf8[cut] is the first byte left out. If it continues a character, the cut moves back to
    // where that character starts: for three bytes at 1023 to 1025 it goes from 1024 to 1023, and
    // the character is dropped whole. The size check above makes the index valid.
    std::size_t cut = kEnough;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    utf8 = utf8.substr(0, cut);
  }
  // Its warnings are dropped: the caller names the option instead.
  ConversionReport report("", [](std::string_view) {});
  Utf8Lines lines(report);
  std::string field;
  try {
    field =
        std::string(lines.Convert(utf8, TextPlace{}, FailureAddress::kNone));
  } catch (const RuntimeFailure&) {
    // A failed conversion is answered like any other text that cannot be used: with no value.
    return std::nullopt;
  }
  // A problem means that some character was not converted as it stood, so the whole field is
  // refused instead of being written changed. An empty text has none and gives an empty field,
  // which differs from no value.
  if (report.Problems() > 0) return std::nullopt;
  // Control bytes convert without a problem being reported, so they need a check of their own.
  if (std::ranges::any_of(field, IsControlByte)) return std::nullopt;
  return field;
}

}  // namespace quillpod
