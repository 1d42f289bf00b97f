/*
 * Routes each request about display codes to the functions of the dialect concerned, and answers
 * directly where a fixed string or value is enough. Reading turns pending bytes into a verdict;
 * writing first narrows colours with NearestColours, then appends the codes for the change. An
 * empty string means that the dialect has no such code.
 */
#include "display/dialect_codes.h"

namespace quillpod {

DialectCode ReadDialectCode(CodeDialect dialect, std::string_view pending) {
  switch (dialect) {
    case CodeDialect::kWildcat:
      return ReadWildcatCode(pending);
    case CodeDialect::kTelegard:
      return ReadTelegardCode(pending);
    case CodeDialect::kPipe:
      return ReadPipeCode(pending);
    case CodeDialect::kCtrlA:
      return ReadCtrlACode(pending);
    case CodeDialect::kWwiv:
      return ReadWwivCode(pending);
    // These leave the default result, whose verdict is that no code starts here.
    case CodeDialect::kPelgar:
    case CodeDialect::kAnsi:
    case CodeDialect::kUtf8:
    case CodeDialect::kText:
      break;
  }
  return DialectCode{};
}

Attribute NearestColours(CodeDialect dialect, Attribute wanted) {
  switch (dialect) {
    case CodeDialect::kWwiv:
      return NearestWwivColours(wanted);
    // Every input gives the same default colours, so text never has a colour change to write.
    case CodeDialect::kText:
      return Attribute{};
    default:
      return wanted;
  }
}

void AppendColourCodes(CodeDialect dialect,
                       const std::optional<Attribute>& from, Attribute to,
                       std::string& out) {
  switch (dialect) {
    case CodeDialect::kPelgar:
      return AppendPelgarColours(from, to, out);
    case CodeDialect::kWildcat:
      return AppendWildcatColours(from, to, out);
    case CodeDialect::kTelegard:
      return AppendTelegardColours(from, to, out);
    case CodeDialect::kPipe:
      return AppendPipeColours(from, to, out);
    case CodeDialect::kCtrlA:
      return AppendCtrlAColours(from, to, out);
    case CodeDialect::kWwiv:
      return AppendWwivColours(from, to, out);
    // Nothing is appended for these three, whatever the change of colours.
    case CodeDialect::kAnsi:
    case CodeDialect::kUtf8:
    case CodeDialect::kText:
      return;
  }
}

std::string_view ClearScreenCode(CodeDialect dialect) {
  switch (dialect) {
    case CodeDialect::kPelgar:
    case CodeDialect::kWildcat:
      return "@CLS@";
    case CodeDialect::kPipe:
      return "|CL";
    case CodeDialect::kCtrlA:
      return "\x01L";
    default:
      return "";
  }
}

std::string_view PauseCode(CodeDialect dialect) {
  switch (dialect) {
    case CodeDialect::kPelgar:
    case CodeDialect::kWildcat:
      return "@PAUSE@";
    case CodeDialect::kPipe:
      return "|PA";
    case CodeDialect::kCtrlA:
      return "\x01P";
    default:
      return "";
  }
}

std::string_view MoreOnCode(CodeDialect dialect) {
  return dialect == CodeDialect::kPelgar ? "@MOREON@" : "";
}

std::string_view LiteralStartCode(CodeDialect dialect) {
  // The literal is split because a hexadecimal escape takes every hex digit that follows: joined,
  // it would be the single byte 1A instead of byte 1 and an A.
  return dialect == CodeDialect::kCtrlA ? "\x01"
                                          "A"
                                        : "";
}

Attribute AttributeOfDigits(unsigned char background,
                            unsigned char foreground) {
  // The background digit carries blink in its top bit: digits 9 and C give background 1, blinking,
  // with foreground 12.
  const int b = HexDigitValue(background);
  Attribute colours;
  colours.foreground = static_cast<std::uint8_t>(HexDigitValue(foreground));
  colours.background = static_cast<std::uint8_t>(b & 7);
  colours.blink = b >= 8;
  return colours;
}

void AppendAttributeDigits(Attribute colours, std::string& out) {
  // The reverse of AttributeOfDigits: background 1 with blink is written as 9. The background must
  // be 0 to 7, or adding 8 would go past one hex digit.
  out += HexDigit(colours.background + (colours.blink ? 8 : 0));
  out += HexDigit(colours.foreground);
}

}  // namespace quillpod
