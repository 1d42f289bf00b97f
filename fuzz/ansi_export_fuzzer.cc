// Any bytes as a display file, exported.  The --ansi stream, read back as
// a display file, renders the same document (every row, with its colours,
// and the cursor), but for the control bytes it writes as look-alikes; it
// is the same however the file is split into blocks; and neither stream
// holds a control byte a terminal acts on, or an ESC that starts anything
// but the exporter's own plain sequences; and it is the same with the
// exporter's fast path and without.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_lexer.h"
#include "display/display_renderer.h"
#include "display/screen_model.h"
#include "fuzz_support.h"
#include "support/events_only.h"
#include "view/ansi_export.h"

namespace {

using quillpod::AnsiExporter;
using quillpod::AnsiForm;
using quillpod::BlinkShown;

using Path = quillpod::testing::FeedPath;

// The stream, and after it the rows the exporter counts (its SAUCE
// record's lines), as "\n<rows>": the fast path must count them alike.
std::string Export(std::string_view file, std::size_t cut, AnsiForm form,
                   Path path = Path::kFast) {
  std::string stream;
  AnsiExporter exporter(form, BlinkShown::kBlinking,
                        [&](std::string_view piece) { stream += piece; });
  quillpod::testing::EventsOnly events(exporter);
  quillpod::DisplayEventSink& sink =
      quillpod::testing::SinkOn(path, exporter, events);
  quillpod::DisplayLexer lexer;
  lexer.Feed(file.substr(0, cut), sink);
  if (!lexer.Ended()) lexer.Feed(file.substr(cut), sink);
  if (!lexer.Ended()) lexer.Finish(sink);
  exporter.Finish();
  return stream + "\n" + std::to_string(exporter.Lines());
}

// The stream alone, from what Export gives.
std::string_view StreamOf(const std::string& exported) {
  return std::string_view(exported).substr(0, exported.rfind('\n'));
}

struct Rendering {
  std::vector<quillpod::ScreenRow> rows;
  int row = 0;
  int column = 0;
};

Rendering Render(std::string_view file) {
  Rendering rendering;
  quillpod::ScreenModel screen;
  quillpod::DisplayHooks hooks;
  hooks.row = [&](const quillpod::ScreenRow& row) {
    rendering.rows.push_back(row);
  };
  quillpod::RenderDisplayFile(file, screen, hooks);
  rendering.row = screen.CursorRow();
  rendering.column = screen.CursorColumn();
  return rendering;
}

// Every ESC starts "ESC [", digits and semicolons, and one of the finals
// the exporter writes; LF only after CR, and a CR not before LF is the
// file's own lone CR, a carriage return.
void CheckSequences(std::string_view stream, std::string_view raw_controls) {
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const auto byte = static_cast<unsigned char>(stream[i]);
    if (byte == 0x1B) {
      QUILLPOD_FUZZ_CHECK(i + 1 < stream.size() && stream[i + 1] == '[');
      std::size_t end = i + 2;
      while (
          end < stream.size() &&
          ((stream[end] >= '0' && stream[end] <= '9') || stream[end] == ';')) {
        ++end;
      }
      QUILLPOD_FUZZ_CHECK(end < stream.size() &&
                          std::string_view("mHJKABCDsu").find(stream[end]) !=
                              std::string_view::npos);
      i = end;
    } else if (byte == '\r') {
      if (i + 1 < stream.size() && stream[i + 1] == '\n') ++i;
    } else if (byte < 0x20) {
      QUILLPOD_FUZZ_CHECK(raw_controls.find(static_cast<char>(byte)) !=
                          std::string_view::npos);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  const std::string art =
      Export(file, std::min(cut, file.size()), AnsiForm::kCp437Art);
  QUILLPOD_FUZZ_CHECK(art == Export(file, file.size(), AnsiForm::kCp437Art));
  // Bytes no terminal acts on, which art readers draw as glyphs; and TAB.
  CheckSequences(StreamOf(art),
                 std::string_view("\x01\x02\x03\x04\x06\x09\x10\x11\x12\x13"
                                  "\x14\x15\x16\x17\x19\x1c\x1d\x1e\x1f"));
  const std::string utf8 = Export(file, file.size(), AnsiForm::kUtf8Terminal);
  CheckSequences(StreamOf(utf8), "\t");
  // The fast path writes what the events alone write.
  QUILLPOD_FUZZ_CHECK(
      art == Export(file, file.size(), AnsiForm::kCp437Art, Path::kEvents));
  QUILLPOD_FUZZ_CHECK(utf8 == Export(file, std::min(cut, file.size()),
                                     AnsiForm::kUtf8Terminal, Path::kEvents));

  Rendering expected = Render(file);
  for (quillpod::ScreenRow& row : expected.rows) {
    for (quillpod::Cell& cell : row) {
      if (cell.character < 0x20) {
        cell.character =
            static_cast<unsigned char>(quillpod::ArtByteFor(cell.character));
      }
    }
  }
  const Rendering back = Render(StreamOf(art));
  QUILLPOD_FUZZ_CHECK(back.rows == expected.rows);
  QUILLPOD_FUZZ_CHECK(back.row == expected.row);
  QUILLPOD_FUZZ_CHECK(back.column == expected.column);
  return 0;
}
