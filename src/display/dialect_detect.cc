#include "display/dialect_detect.h"

#include "display/display_lexer.h"

namespace quillpod {
namespace {

class CodeCounter : public DisplayEventSink {
 public:
  void OnEvent(const DisplayEvent& event) override {
    switch (event.kind) {
      case DisplayEventKind::kColour:
      case DisplayEventKind::kColourPart:
      case DisplayEventKind::kClearScreen:
      case DisplayEventKind::kPause:
      case DisplayEventKind::kMoreOn:
      case DisplayEventKind::kDroppedCode:
        ++codes;
        break;
      case DisplayEventKind::kCsi:
        ++sequences;
        break;
      default:
        break;
    }
  }
  long codes = 0;
  long sequences = 0;
};

constexpr CodeDialect kCodeDialects[] = {
    CodeDialect::kPelgar, CodeDialect::kWildcat, CodeDialect::kTelegard,
    CodeDialect::kPipe,   CodeDialect::kCtrlA,   CodeDialect::kWwiv,
};

}  // namespace

CodeDialect DetectDialect(std::string_view head) {
  CodeDialect best = CodeDialect::kPelgar;
  long most = 0;
  long sequences = 0;
  // Each dialect's own reader counts its codes: the first in the list wins
  // a tie.
  for (const CodeDialect dialect : kCodeDialects) {
    DisplayLexer lexer(dialect);
    CodeCounter counter;
    lexer.Feed(head, counter);
    if (counter.codes > most) {
      most = counter.codes;
      best = dialect;
    }
    sequences = counter.sequences;
  }
  if (most == 0 && sequences > 0) return CodeDialect::kAnsi;
  return best;
}

}  // namespace quillpod
