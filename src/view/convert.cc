/*
 * Converts a display between code dialects and reports what could not be carried over. Text runs
 * from the source through the lexer into the writer, whose loss callback feeds the LossReport.
 */
#include "view/convert.h"

#include "display/dialect_detect.h"
#include "text/cp437.h"

namespace quillpod {

std::string LossLine(std::string_view name, CodeDialect to,
                     const ConversionLoss& loss) {
  return std::string(name) + ":" + std::to_string(loss.line) + ":" +
         std::to_string(loss.column) + ": " + Cp437ToScreenUtf8(loss.what) +
         " cannot be written in " + std::string(DialectName(to)) +
         "; written as " + Cp437ToScreenUtf8(loss.written_as) + "\n";
}

void LossReport::Add(const ConversionLoss& loss) {
  // Counts even a loss it does not show, since Finish works from the total.
  if (++count_ <= kLossesShown) write_(LossLine(name_, to_, loss));
}

StreamResult ConvertDisplay(DisplaySource& source, const Conversion& conversion,
                            const std::function<void(std::string_view)>& write,
                            LossReport& losses,
                            const std::function<bool()>& stop) {
  // The report shows the first losses; the writer counts the rest.
  DialectWriter writer(
      conversion.to, write,
      [&](const ConversionLoss& loss) { losses.Add(loss); }, kLossesShown);
  DisplayLexer lexer(conversion.from);
  const StreamResult stream =
      StreamDisplay(source, lexer, writer, AfterDisplay::kStop, stop,
                    [&] { writer.Flush(); });
  // A stream that ended any other way is only flushed, but its losses are still reported below. If
  // write throws, both steps are skipped.
  if (stream.end == StreamEnd::kFinished) {
    writer.Finish();
  } else {
    writer.Flush();
  }
  // Must come before Finish: with 13 losses, Add saw 10 and this adds 3, giving "3 more losses not
  // shown".
  losses.AddCounted(writer.LossesCounted());
  losses.Finish();
  return stream;
}

CodeDialect ChooseDialect(DisplaySource& source,
                          const std::optional<CodeDialect>& given) {
  // A given dialect wins with nothing read, so source.head stays as it was.
  if (given) return *given;
  ReadDisplayHead(source, kDetectionBytes);
  return DetectDialect(source.head);
}

void LossReport::Finish() {
  if (count_ <= kLossesShown) return;
  write_(name_ + ": " + std::to_string(count_ - kLossesShown) +
         " more losses not shown\n");
}

}  // namespace quillpod
