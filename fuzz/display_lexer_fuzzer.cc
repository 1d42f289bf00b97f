// Any bytes as a display file, split into blocks at points the input
// chooses.  The lexer yields the same events however the file is split,
// text events never hold a control byte, places only move forward; the
// renderer keeps its cursor on the screen and draws the same with its fast
// path (in either steps) as without, and the checker finds the same with
// its fast path as without.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_lexer.h"
#include "display/display_renderer.h"
#include "display/screen_model.h"
#include "fuzz_support.h"
#include "support/events_only.h"
#include "view/display_checker.h"

namespace {

using quillpod::DisplayEvent;
using Path = quillpod::testing::FeedPath;
using quillpod::DisplayEventKind;

// The events as text, runs of text joined (a block boundary may cut one).
class Recorder : public quillpod::DisplayEventSink {
 public:
  void OnEvent(const DisplayEvent& event) override {
    QUILLPOD_FUZZ_CHECK(
        event.line > last_line_ ||
        (event.line == last_line_ && event.column >= last_column_));
    last_line_ = event.line;
    last_column_ = event.column;
    if (event.kind == DisplayEventKind::kText) {
      for (char byte : event.text) {
        QUILLPOD_FUZZ_CHECK(static_cast<unsigned char>(byte) >= 0x20);
      }
      if (!events.empty() && events.back().front() == 'T' &&
          event.line == text_line_ && event.column == text_end_) {
        events.back() += event.text;
      } else {
        events.push_back("T" + std::to_string(event.line) + ":" +
                         std::to_string(event.column) + ":" +
                         std::string(event.text));
      }
      text_line_ = event.line;
      text_end_ = event.column + static_cast<std::int64_t>(event.text.size());
      return;
    }
    std::string text = std::to_string(static_cast<int>(event.kind)) + "@" +
                       std::to_string(event.line) + ":" +
                       std::to_string(event.column) + " " +
                       std::to_string(event.byte) + " " +
                       std::to_string(static_cast<int>(event.line_end)) + " " +
                       std::to_string(static_cast<int>(event.sequence_end));
    QUILLPOD_FUZZ_CHECK((event.kind == DisplayEventKind::kCsi) <=
                        (event.csi != nullptr));
    if (event.kind == DisplayEventKind::kCsi) {
      text += " ";
      text += event.csi->final_byte;
      QUILLPOD_FUZZ_CHECK(event.csi->count <= quillpod::kMaxCsiParameters);
      for (int i = 0; i < event.csi->count; ++i) {
        QUILLPOD_FUZZ_CHECK(event.csi->parameters[i] <= quillpod::kMaxCsiValue);
        text += "," + std::to_string(event.csi->parameters[i]);
      }
    }
    events.push_back(text);
  }
  std::vector<std::string> events;

 private:
  std::int64_t last_line_ = 1;
  std::int64_t last_column_ = 1;
  std::int64_t text_line_ = 0;
  std::int64_t text_end_ = 0;
};

std::vector<std::string> Lex(std::string_view file,
                             const std::vector<std::size_t>& cuts) {
  quillpod::DisplayLexer lexer;
  Recorder recorder;
  quillpod::testing::FeedInCuts(lexer, file, cuts, recorder);
  if (!lexer.Ended()) lexer.Finish(recorder);
  return recorder.events;
}

// The renderer's rows, screen and the lexer's place at the end, through
// its fast path (TakeGroundLines) or through events alone.
struct Rendered {
  std::vector<std::string> rows;
  quillpod::ScreenModel screen;
  std::int64_t line = 0;
  std::int64_t column = 0;

  friend bool operator==(const Rendered&, const Rendered&) = default;
};

Rendered Render(std::string_view file, const std::vector<std::size_t>& cuts,
                Path path, int columns, quillpod::CellColours colours,
                quillpod::ByteSteps steps = quillpod::ByteSteps::kWidest) {
  Rendered rendered{{}, quillpod::ScreenModel(columns), 0, 0};
  quillpod::DisplayHooks hooks;
  hooks.colours = colours;
  hooks.steps = steps;
  hooks.row = [&](const quillpod::ScreenRow& row) {
    std::string cells(reinterpret_cast<const char*>(row.data()),
                      row.size() * sizeof row[0]);
    rendered.rows.push_back(cells);
  };
  quillpod::DisplayRenderer renderer(rendered.screen, hooks);
  quillpod::testing::EventsOnly events(renderer);
  quillpod::DisplayEventSink& sink =
      quillpod::testing::SinkOn(path, renderer, events);
  quillpod::DisplayLexer lexer;
  quillpod::testing::FeedInCuts(lexer, file, cuts, sink);
  rendered.line = lexer.Line();
  rendered.column = lexer.Column();
  if (!lexer.Ended()) lexer.Finish(sink);
  renderer.Finish();
  return rendered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  // Cuts from the file's own bytes, ascending.
  std::vector<std::size_t> cuts;
  std::size_t at = 0;
  for (std::size_t i = 0; i < size && i < 16; ++i) {
    at += data[i] % 7;
    cuts.push_back(at);
  }
  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < size; ++i) every_byte.push_back(i);
  const std::vector<std::string> whole = Lex(file, {});
  QUILLPOD_FUZZ_CHECK(Lex(file, cuts) == whole);
  QUILLPOD_FUZZ_CHECK(Lex(file, every_byte) == whole);

  quillpod::ScreenModel screen;
  quillpod::DisplayHooks hooks;
  int rows = 0;
  hooks.row = [&](const quillpod::ScreenRow&) { ++rows; };
  QUILLPOD_FUZZ_CHECK(quillpod::RenderDisplayFile(file, screen, hooks));
  QUILLPOD_FUZZ_CHECK(screen.CursorRow() >= 1 &&
                      screen.CursorRow() <= quillpod::kScreenRows);
  QUILLPOD_FUZZ_CHECK(screen.CursorColumn() >= 1 &&
                      screen.CursorColumn() <= quillpod::kScreenColumns);
  QUILLPOD_FUZZ_CHECK(rows <= static_cast<int>(size) * quillpod::kScreenRows +
                                  quillpod::kScreenRows);

  // The renderer draws the same through its fast path as through events,
  // on screens of the usual width and of a narrow one, colours shown or
  // not, in the widest steps and in steps of eight bytes.
  for (const int columns : {quillpod::kScreenColumns, 9}) {
    for (const auto colours :
         {quillpod::CellColours::kShown, quillpod::CellColours::kUnseen}) {
      const Rendered events = Render(file, {}, Path::kEvents, columns, colours);
      QUILLPOD_FUZZ_CHECK(Render(file, cuts, Path::kFast, columns, colours) ==
                          events);
      if (colours == quillpod::CellColours::kUnseen) {
        QUILLPOD_FUZZ_CHECK(Render(file, cuts, Path::kFast, columns, colours,
                                   quillpod::ByteSteps::kEightBytes) == events);
      }
    }
  }

  // The checker finds the same through its fast path (TakeGroundText) as
  // through events alone, at the same places, the display's end too,
  // in the same blocks (a text cut by a block's end may hold two findings
  // the other way round), in a dialect the file's first byte chooses.
  constexpr quillpod::CodeDialect kCodeDialects[] = {
      quillpod::CodeDialect::kPelgar,  quillpod::CodeDialect::kPelgar,
      quillpod::CodeDialect::kWildcat, quillpod::CodeDialect::kTelegard,
      quillpod::CodeDialect::kPipe,    quillpod::CodeDialect::kCtrlA,
      quillpod::CodeDialect::kWwiv};
  const quillpod::CodeDialect dialect =
      size == 0 ? quillpod::CodeDialect::kPelgar
                : kCodeDialects[data[0] % std::size(kCodeDialects)];
  const auto findings = [&](Path path, const std::vector<std::size_t>& at) {
    std::vector<std::string> found;
    quillpod::DisplayChecker checker([&](const quillpod::DisplayFinding& f) {
      QUILLPOD_FUZZ_CHECK(f.line >= 1 && f.column >= 1 && !f.message.empty());
      found.push_back(quillpod::FindingLine("F", f));
    });
    quillpod::testing::EventsOnly events(checker);
    quillpod::DisplayEventSink& sink =
        quillpod::testing::SinkOn(path, checker, events);
    quillpod::DisplayLexer lexer(dialect);
    quillpod::testing::FeedInCuts(lexer, file, at, sink);
    if (!lexer.Ended()) lexer.Finish(sink);
    // A record of the wrong size: a finding where the display ends.
    quillpod::SauceRecord sauce;
    sauce.file_size = 1;
    checker.AfterDisplay({}, sauce, lexer.Line(), lexer.Column());
    return found;
  };
  QUILLPOD_FUZZ_CHECK(findings(Path::kFast, {}) == findings(Path::kEvents, {}));
  QUILLPOD_FUZZ_CHECK(findings(Path::kFast, cuts) ==
                      findings(Path::kEvents, cuts));
  QUILLPOD_FUZZ_CHECK(findings(Path::kFast, every_byte) ==
                      findings(Path::kEvents, every_byte));
  return 0;
}
