// Any bytes, split anywhere, read in any dialect and converted into any
// other: the conversion, read back in its own dialect, draws the same rows
// as the file did, or the conversion reported a loss; and the writer's take
// of runs of text and colour codes writes what their events would, and
// what it writes and the losses it places when only the first few are
// placed and the rest counted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/code_dialect.h"
#include "display/dialect_writer.h"
#include "display/display_lexer.h"
#include "display/display_renderer.h"
#include "display/screen_model.h"
#include "fuzz_support.h"
#include "support/events_only.h"

namespace {

using quillpod::CodeDialect;

constexpr CodeDialect kRead[] = {
    CodeDialect::kPelgar, CodeDialect::kWildcat, CodeDialect::kTelegard,
    CodeDialect::kPipe,   CodeDialect::kCtrlA,   CodeDialect::kWwiv,
    CodeDialect::kAnsi,   CodeDialect::kText,
};
constexpr CodeDialect kWritten[] = {
    CodeDialect::kPelgar, CodeDialect::kWildcat, CodeDialect::kTelegard,
    CodeDialect::kPipe,   CodeDialect::kCtrlA,   CodeDialect::kWwiv,
    CodeDialect::kText,
};

void Feed(std::string_view file, std::size_t cut, quillpod::DisplayLexer& lexer,
          quillpod::DisplayEventSink& sink) {
  lexer.Feed(file.substr(0, cut), sink);
  if (!lexer.Ended()) lexer.Feed(file.substr(cut), sink);
  if (!lexer.Ended()) lexer.Finish(sink);
}

using Path = quillpod::testing::FeedPath;

struct Written {
  std::string file;
  std::vector<std::string> losses;
  std::uint64_t counted = 0;
};

Written Write(
    std::string_view file, std::size_t cut, CodeDialect from, CodeDialect to,
    Path path,
    std::uint64_t placed = quillpod::DialectWriter::kEveryLossPlaced) {
  Written written;
  quillpod::DialectWriter writer(
      to, [&](std::string_view piece) { written.file += piece; },
      [&](const quillpod::ConversionLoss& loss) {
        written.losses.push_back(std::to_string(loss.line) + ":" +
                                 std::to_string(loss.column) + loss.what + "/" +
                                 loss.written_as);
      },
      placed);
  quillpod::DisplayLexer lexer(from);
  quillpod::testing::EventsOnly events(writer);
  Feed(file, cut, lexer, quillpod::testing::SinkOn(path, writer, events));
  writer.Finish();
  written.counted = writer.LossesCounted();
  return written;
}

std::vector<quillpod::ScreenRow> Rows(std::string_view file, std::size_t cut,
                                      CodeDialect dialect) {
  std::vector<quillpod::ScreenRow> rows;
  quillpod::ScreenModel screen;
  quillpod::DisplayHooks hooks;
  hooks.row = [&](const quillpod::ScreenRow& row) { rows.push_back(row); };
  quillpod::DisplayLexer lexer(dialect);
  quillpod::DisplayRenderer renderer(screen, hooks);
  Feed(file, cut, lexer, renderer);
  renderer.Finish();
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const CodeDialect from = kRead[data[0] % std::size(kRead)];
  const CodeDialect to = kWritten[data[1] % std::size(kWritten)];
  const std::string_view file(reinterpret_cast<const char*>(data + 2),
                              size - 2);
  const std::size_t cut = file.empty() ? 0 : data[0] * 131u % file.size();
  const Written written = Write(file, cut, from, to, Path::kFast);
  const Written events =
      Write(file, file.size() - cut, from, to, Path::kEvents);
  QUILLPOD_FUZZ_CHECK(written.file == events.file);
  QUILLPOD_FUZZ_CHECK(written.losses == events.losses);
  // The first few placed, the rest counted, by the take.
  const std::size_t placed = data[1] % 4;
  const Written counting = Write(file, cut, from, to, Path::kFast, placed);
  QUILLPOD_FUZZ_CHECK(counting.file == events.file);
  const std::size_t shown = std::min(placed, events.losses.size());
  QUILLPOD_FUZZ_CHECK(std::equal(counting.losses.begin(), counting.losses.end(),
                                 events.losses.begin(),
                                 events.losses.begin() + shown) &&
                      counting.losses.size() == shown);
  QUILLPOD_FUZZ_CHECK(counting.counted == events.losses.size() - shown);
  if (written.losses.empty()) {
    QUILLPOD_FUZZ_CHECK(Rows(written.file, written.file.size() / 2, to) ==
                        Rows(file, cut, from));
  }
  return 0;
}
