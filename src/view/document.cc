#include "view/document.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "display/vga_palette.h"
#include "program/program_texts.h"
#include "text/cp437.h"

namespace quillpod {
namespace {

// A VGA colour as CSS writes it: "#AA5500".
std::string CssColour(int colour) {
  const Rgb rgb = kVgaPalette[static_cast<std::size_t>(colour)];
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string css = "#";
  for (const std::uint8_t channel : {rgb.red, rgb.green, rgb.blue}) {
    css += kHex[channel >> 4];
    css += kHex[channel & 15];
  }
  return css;
}

// Beyond this much the document is handed on: a piece and at most a row
// more, so that a piece fits a pipe's usual 64 KiB buffer while the
// reader still holds part of the one before.  A write that does not fit
// waits for the reader half-way, and the two then take turns instead of
// working at once (bench/RESULTS.md).  The HTML page goes in pieces of
// exactly this size, eight whole pages of memory: a write that ends within
// a page leaves it half full, the reader may take it before the next
// write fills it, and the next write then needs a page more (with the
// page's rows, a write cut at a row's end made the 30 MB bench file's
// --html a quarter slower).
constexpr std::size_t kPieceSize = 32 * 1024;

// Plain text's pieces: each row a record of kRowRecord, its count of cells
// (one byte: a row is at most 255 wide) and their characters; each text
// (the SAUCE fields at the top) a record of kTextRecord, its size in four
// bytes and the text.
constexpr char kRowRecord = 'R';
constexpr char kTextRecord = 'T';
// The room a row's record is written in: CellCharacters may write 15
// bytes past the row's characters.
constexpr std::size_t kRowRecordRoom = 2 + kMaxScreenColumns + 15;

void AppendHtmlGlyph(unsigned char byte, std::string& out) {
  const char32_t glyph = Cp437Glyph(byte);
  switch (glyph) {
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    case U'&':
      out += "&amp;";
      break;
    case U'"':
      out += "&quot;";
      break;
    case U'\'':
      out += "&#39;";
      break;
    default:
      AppendUtf8(glyph, out);
  }
}

void AppendClasses(Attribute colours, BlinkShown blink, std::string& out) {
  out += "f";
  out += std::to_string(colours.foreground);
  out += " b";
  if (colours.blink && blink == BlinkShown::kBrightBackground) {
    out += std::to_string(colours.background + 8);
    return;
  }
  out += std::to_string(colours.background);
  if (colours.blink) out += " k";
}

std::string PaletteRules() {
  std::string rules;
  for (int colour = 0; colour < 16; ++colour) {
    rules += ".f";
    rules += std::to_string(colour);
    rules += "{color:";
    rules += CssColour(colour);
    rules += "}";
    // 8-15 only for cells shown in bright backgrounds.
    rules += ".b";
    rules += std::to_string(colour);
    rules += "{background:";
    rules += CssColour(colour);
    rules += "}";
    rules += "\n";
  }
  return rules;
}

// Code page 437 text as HTML text: every byte as its glyph, with "<", ">",
// "&" and both quotes as character references, so that nothing in it can
// be markup.
void AppendHtmlText(std::string_view cp437, std::string& out) {
  for (char byte : cp437)
    AppendHtmlGlyph(static_cast<unsigned char>(byte), out);
}

// Each byte as AppendHtmlGlyph writes it, made once: rows are written by
// the million.  A glyph is one word: its bytes (at most 6) in memory order,
// its size in the last byte, so a cell is one load and one store.
struct HtmlGlyphTable {
  HtmlGlyphTable() {
    for (std::size_t byte = 0; byte < packed.size(); ++byte) {
      std::string html;
      AppendHtmlGlyph(static_cast<unsigned char>(byte), html);
      std::array<char, 8> bytes{};
      std::copy(html.begin(), html.end(), bytes.begin());
      bytes[7] = static_cast<char>(html.size());
      std::memcpy(&packed[byte], bytes.data(), sizeof packed[byte]);
    }
  }
  static constexpr std::size_t Size(std::uint64_t glyph) {
    return std::endian::native == std::endian::little ? glyph >> 56
                                                      : glyph & 0xFF;
  }
  std::array<std::uint64_t, 256> packed{};
};

const HtmlGlyphTable& HtmlGlyphs() {
  static const HtmlGlyphTable table;
  return table;
}

constexpr int kForegroundShift =
    CellByteShift(offsetof(Cell, colours) + offsetof(Attribute, foreground));
constexpr int kBlinkShift =
    CellByteShift(offsetof(Cell, colours) + offsetof(Attribute, blink));
constexpr int kBackgroundShift =
    CellByteShift(offsetof(Cell, colours) + offsetof(Attribute, background));

// The colours of a cell's word as the span table keys them, or -1 beyond
// them: taken from the word, as the row's cells are read.
int SpanKey(std::uint32_t cell_word) {
  const std::uint32_t foreground = cell_word >> kForegroundShift & 0xFF;
  const std::uint32_t blink = (cell_word >> kBlinkShift & 0xFF) != 0;
  const std::uint32_t background = cell_word >> kBackgroundShift & 0xFF;
  if (foreground > 15 || background > 7) return -1;
  return static_cast<int>(foreground | blink << 4 | background << 5);
}

Attribute ColoursOfSpanKey(int key) {
  return Attribute{static_cast<std::uint8_t>(key & 15), (key & 16) != 0,
                   static_cast<std::uint8_t>(key >> 5)};
}

// A cell as one word, and the bits of its colours in that word.
std::uint32_t CellWord(const Cell& cell) {
  static_assert(sizeof(Cell) == sizeof(std::uint32_t));
  std::uint32_t word = 0;
  std::memcpy(&word, &cell, sizeof word);
  return word;
}
const std::uint32_t kColourBits = ~CellWord(Cell{0xFF, Attribute{0, false, 0}});

constexpr std::string_view kSpanEnd = "</span>";
// The end of a row's last span and of the row: one word.
constexpr std::string_view kRowEnd = "</span>\n";
static_assert(kRowEnd.size() == 8);

std::string SpanStart(Attribute colours, BlinkShown blink) {
  std::string start = "<span class=\"";
  AppendClasses(colours, blink, start);
  start += "\">";
  return start;
}

// A span's end and the next one's start ("</span><span class=\"f15 b7
// k\">", 30 bytes at most) as the table keeps it: one fixed copy of 32.
constexpr std::size_t kSwitchCopy = 32;
// The room a colour change may take, whatever its colours ("</span><span
// class=\"f255 b263 k\">" beyond the table), and a cell's glyph.
constexpr std::size_t kSwitchRoom = 40;
constexpr std::size_t kGlyphRoom = 8;

// The most a row of columns cells may take: a span for every cell.
std::size_t HtmlRowRoom(int columns) {
  return static_cast<std::size_t>(std::max(columns, 0)) *
             (kSwitchRoom + kGlyphRoom) +
         kRowEnd.size();
}

// Where a span starts: a row's first span has no span before it to end.
enum class SpanPlace { kRowStart, kAfterSpan };

// As WriteSpanSwitch, for colours beyond the table's.
char* WriteOtherSpanSwitch(Attribute colours, SpanPlace place, BlinkShown blink,
                           char* at) {
  const std::string start =
      (place == SpanPlace::kRowStart ? "" : std::string(kSpanEnd)) +
      SpanStart(colours, blink);
  std::memcpy(at, start.data(), start.size());
  return at + start.size();
}

// Writes "</span>" and the span start of cell's colours at at, or the
// start alone at the row's start; returns the end.
inline char* WriteSpanSwitch(
    const Cell& cell, SpanPlace place, BlinkShown blink,
    const std::array<std::array<char, 32>, 256>& switches,
    const std::array<std::uint8_t, 256>& start_sizes, char* at) {
  const int key = SpanKey(CellWord(cell));
  if (key < 0) return WriteOtherSpanSwitch(cell.colours, place, blink, at);
  const auto index = static_cast<std::size_t>(key);
  // The switch's bytes beyond its size are overwritten by what follows.
  if (place == SpanPlace::kRowStart) {
    // The start alone: the switch's last 25 bytes hold it.
    std::memcpy(at, switches[index].data() + kSpanEnd.size(),
                kSwitchCopy - kSpanEnd.size());
    return at + start_sizes[index];
  }
  std::memcpy(at, switches[index].data(), kSwitchCopy);
  return at + kSpanEnd.size() + start_sizes[index];
}

// Where the row's last cells that are all alike begin (the blanks after a
// line's text, most of a short line's row): eight cells a test, then one
// by one.  end: at least 1.
std::size_t AlikeTailStart(const ScreenRow& row, std::size_t end) {
  const std::uint32_t last = CellWord(row[end - 1]);
  // Two alike cells as one word, whatever the byte order.
  const std::uint64_t two = last | std::uint64_t{last} << 32;
  std::size_t start = end;
  while (start >= 8) {
    std::array<std::uint64_t, 4> pairs{};
    static_assert(sizeof pairs == 8 * sizeof(Cell));
    std::memcpy(pairs.data(), &row[start - 8], sizeof pairs);
    std::uint64_t differ = 0;
    for (const std::uint64_t pair : pairs) differ |= pair ^ two;
    if (differ != 0) break;
    start -= 8;
  }
  while (start > 0 && CellWord(row[start - 1]) == last) --start;
  return start;
}

// count cells of one glyph at at; returns the end.  A glyph of one byte
// goes eight a store, into room the row has anyway.
char* WriteAlikeCells(const HtmlGlyphTable& glyphs, unsigned char byte,
                      std::size_t count, char* at) {
  const std::uint64_t glyph = glyphs.packed[byte];
  if (HtmlGlyphTable::Size(glyph) == 1) {
    unsigned char only = 0;
    std::memcpy(&only, &glyph, 1);
    const std::uint64_t eight = 0x0101010101010101 * only;
    for (std::size_t done = 0; done < count; done += 8) {
      std::memcpy(at + done, &eight, sizeof eight);
    }
    return at + count;
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(at, &glyph, sizeof glyph);
    at += HtmlGlyphTable::Size(glyph);
  }
  return at;
}

// A row's cells before its tail, as pass one of HtmlRow leaves them: their
// glyphs back to back, where each cell's glyph is, and which cells start a
// run of one colours.  Left uninitialised but for starts: made for every
// row, and only what pass one stores is read (but for the bytes after the
// glyphs that a copy of 16 takes and the page never keeps).
struct RowRuns {
  // Each cell's glyph's place in glyphs, and one more: the glyphs' end.
  std::array<std::uint16_t, kMaxScreenColumns + 1> places;
  // Bit i % 64 of word i / 64: cell i's colours are not cell i - 1's.
  std::array<std::uint64_t, (kMaxScreenColumns + 63) / 64> starts{};
  // Room for a glyph of 6 bytes each stored 8 wide, and for a copy of 16
  // from the last's place.
  std::array<char, kMaxScreenColumns * 6 + 16> glyphs;
};

// Cell i's glyph stored at place; returns the place after it.
std::size_t StoreGlyph(const ScreenRow& row, std::size_t i,
                       const HtmlGlyphTable& table, std::size_t place,
                       RowRuns& runs) {
  const std::uint64_t glyph = table.packed[row[i].character];
  runs.places[i] = static_cast<std::uint16_t>(place);
  std::memcpy(runs.glyphs.data() + place, &glyph, sizeof glyph);
  return place + HtmlGlyphTable::Size(glyph);
}

#ifdef __SSE2__
// Pass one's blocks of eight cells that lie before to: which start a run
// (cell 0 never does: the row's first span is its own), and their glyphs,
// straight where all eight are printable ASCII that HTML keeps as it is
// (all but the bytes AppendHtmlGlyph writes as references), the most
// common case, with no branch and no look-up per cell.  Returns the first
// cell after the blocks; place becomes the glyphs' end.
std::size_t ReadBlocks(const ScreenRow& row, std::size_t to,
                       const HtmlGlyphTable& table, std::size_t& place,
                       RowRuns& runs) {
  static_assert(std::endian::native == std::endian::little &&
                offsetof(Cell, character) == 0);
  const __m128i colour_bits = _mm_set1_epi32(static_cast<int>(kColourBits));
  const __m128i character_bits = _mm_set1_epi32(0xFF);
  const __m128i steps = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const auto bytes_of = [](char c) { return _mm_set1_epi8(c); };
  // Cell 0 beside itself: no start.
  __m128i before = _mm_set1_epi32(static_cast<int>(CellWord(row[0])));
  std::size_t i = 0;
  for (; i + 8 <= to; i += 8) {
    const __m128i low =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&row[i]));
    const __m128i high =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&row[i + 4]));
    // Each cell beside the one before it.
    const __m128i low_before =
        _mm_or_si128(_mm_slli_si128(low, 4), _mm_srli_si128(before, 12));
    const __m128i high_before =
        _mm_or_si128(_mm_slli_si128(high, 4), _mm_srli_si128(low, 12));
    before = high;
    const auto same = [&](__m128i cells, __m128i cells_before) {
      const __m128i differ =
          _mm_and_si128(_mm_xor_si128(cells, cells_before), colour_bits);
      return _mm_movemask_ps(
          _mm_castsi128_ps(_mm_cmpeq_epi32(differ, _mm_setzero_si128())));
    };
    const unsigned starts =
        ~static_cast<unsigned>(same(low, low_before) | same(high, high_before)
                                                           << 4) &
        0xFFU;
    runs.starts[i / 64] |= std::uint64_t{starts} << (i % 64);
    // The characters: each word's low byte, eight in the low half.
    const __m128i characters =
        _mm_packus_epi16(_mm_packs_epi32(_mm_and_si128(low, character_bits),
                                         _mm_and_si128(high, character_bits)),
                         _mm_setzero_si128());
    // Bytes from 0x80 up are negative, so not above 0x1F.
    const __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi8(characters, bytes_of(0x1F)),
                      _mm_cmplt_epi8(characters, bytes_of(0x7F)));
    const __m128i markup = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(characters, bytes_of('"')),
                     _mm_cmpeq_epi8(characters, bytes_of('&'))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(characters, bytes_of('\'')),
                                  _mm_cmpeq_epi8(characters, bytes_of('<'))),
                     _mm_cmpeq_epi8(characters, bytes_of('>'))));
    const int kept = _mm_movemask_epi8(_mm_andnot_si128(markup, printable));
    if ((kept & 0xFF) == 0xFF) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(runs.glyphs.data() + place),
                       characters);
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(&runs.places[i]),
          _mm_add_epi16(steps, _mm_set1_epi16(static_cast<short>(place))));
      place += 8;
      continue;
    }
    for (std::size_t k = i; k < i + 8; ++k) {
      place = StoreGlyph(row, k, table, place, runs);
    }
  }
  return i;
}
#endif

// Pass one: the glyphs of cells [0, to), their places and the runs'
// starts, with no branch on a cell (a run's end is where a loop that
// branched on the colours would guess wrong, some eight times a row).
void ReadRuns(const ScreenRow& row, std::size_t to, const HtmlGlyphTable& table,
              RowRuns& runs) {
  std::size_t place = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  i = ReadBlocks(row, to, table, place, runs);
#endif
  std::uint32_t previous = CellWord(row[i == 0 ? 0 : i - 1]) & kColourBits;
  for (; i < to; ++i) {
    const std::uint32_t colours = CellWord(row[i]) & kColourBits;
    runs.starts[i / 64] |= std::uint64_t{colours != previous} << (i % 64);
    previous = colours;
    place = StoreGlyph(row, i, table, place, runs);
  }
  runs.places[to] = static_cast<std::uint16_t>(place);
}

// size bytes from from at at, 16 a copy: a run's glyphs are most often
// fewer, so the loop's one test rarely guesses wrong.  Returns the end.
char* CopyGlyphs(const char* from, std::size_t size, char* at) {
  for (std::size_t done = 0; done < size; done += 16) {
    std::memcpy(at + done, from + done, 16);
  }
  return at + size;
}

}  // namespace

// A row as runs of spans whose classes name the colours ("f14 b0", and
// "k" for blinking), ended by "\n", written straight at the page's end:
// its room is there.  The cells before the row's tail of alike ones are
// read in one pass, their runs written in a second.
void DocumentWriter::HtmlRow(const ScreenRow& row) {
  const HtmlGlyphTable& glyphs = HtmlGlyphs();
  MakeRoom(HtmlRowRoom(columns_));
  char* at = made_.data() + made_end_;
  // All the row's cells, as the caller's screen has them: every row is as
  // wide as every other, whatever colours its blanks have.
  const auto end = static_cast<std::size_t>(std::max(columns_, 0));
  if (end == 0) {
    *at++ = '\n';
    made_end_ = static_cast<std::size_t>(at - made_.data());
    return;
  }
  const std::size_t tail = AlikeTailStart(row, end);
  RowRuns runs;
  ReadRuns(row, tail, glyphs, runs);
  at = WriteSpanSwitch(row[0], SpanPlace::kRowStart, blink_, span_switches_,
                       span_start_sizes_, at);
  // Each run's glyphs, then the next run's span: one step a run.
  std::size_t run = 0;
  for (std::size_t word = 0; word < runs.starts.size(); ++word) {
    for (std::uint64_t starts = runs.starts[word]; starts != 0;
         starts &= starts - 1) {
      const std::size_t next = word * 64 + std::countr_zero(starts);
      at = CopyGlyphs(runs.glyphs.data() + runs.places[run],
                      runs.places[next] - runs.places[run], at);
      at = WriteSpanSwitch(row[next], SpanPlace::kAfterSpan, blink_,
                           span_switches_, span_start_sizes_, at);
      run = next;
    }
  }
  at = CopyGlyphs(runs.glyphs.data() + runs.places[run],
                  runs.places[tail] - runs.places[run], at);
  // The tail, in the colours of the cell before it or a span of its own.
  const Cell& before = row[tail == 0 ? 0 : tail - 1];
  if ((CellWord(row[tail]) & kColourBits) != (CellWord(before) & kColourBits)) {
    at = WriteSpanSwitch(row[tail], SpanPlace::kAfterSpan, blink_,
                         span_switches_, span_start_sizes_, at);
  }
  at = WriteAlikeCells(glyphs, row[tail].character, end - tail, at);
  std::memcpy(at, kRowEnd.data(), kRowEnd.size());
  at += kRowEnd.size();
  made_end_ = static_cast<std::size_t>(at - made_.data());
}

void DocumentWriter::MakeRoom(std::size_t bytes) {
  // Made once for the whole document: a piece and the worst row.
  if (made_.size() < made_end_ + bytes) {
    const std::size_t row = format_ == DocumentFormat::kHtml
                                ? HtmlRowRoom(columns_)
                                : kRowRecordRoom;
    made_.resize(std::max(made_end_ + bytes, kPieceSize + row));
  }
}

void DocumentWriter::Append(std::string_view bytes) {
  MakeRoom(bytes.size());
  std::memcpy(made_.data() + made_end_, bytes.data(), bytes.size());
  made_end_ += bytes.size();
}

namespace {

// The page around the rows: title and meta (name, content) are code page
// 437 text.
std::string HtmlPageStart(
    std::string_view title,
    const std::vector<std::pair<std::string, std::string>>& meta, int columns) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      // Nothing but the inline style is ever loaded or run.
      "<meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<meta name=\"generator\" content=\"quillpod-view ";
  page += ProgramVersion;
  page += "\">\n";
  for (const auto& [name, content] : meta) {
    page += "<meta name=\"";
    AppendHtmlText(name, page);
    page += "\" content=\"";
    AppendHtmlText(content, page);
    page += "\">\n";
  }
  page += "<title>";
  AppendHtmlText(title, page);
  page +=
      "</title>\n"
      "<style>\n"
      "html{background:#000000}\n"
      "body{margin:0;padding:16px}\n"
      // A line as tall as the font's box-drawing glyphs, so that
      // frames join from row to row as on the board.
      "pre{margin:0;width:";
  page += std::to_string(columns);
  page +=
      "ch;color:#AAAAAA;background:#000000;"
      "font:16px/1.17 \"DejaVu Sans Mono\",\"Liberation Mono\","
      "\"Courier New\",monospace}\n";
  page += PaletteRules();
  page +=
      ".k{animation:blink 1.07s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<pre>\n";
  return page;
}

std::string_view HtmlPageEnd() {
  return "</pre>\n"
         "</body>\n"
         "</html>\n";
}

}  // namespace

DocumentWriter::DocumentWriter(
    DocumentFormat format, BlinkShown blink, std::string_view title,
    const std::vector<std::pair<std::string, std::string>>& meta,
    std::function<void(std::string_view)> write, int columns)
    : format_(format),
      blink_(blink),
      columns_(columns),
      write_(std::move(write)) {
  if (format_ == DocumentFormat::kHtml) {
    Append(HtmlPageStart(title, meta, columns_));
    for (std::size_t key = 0; key < span_switches_.size(); ++key) {
      const std::string start =
          SpanStart(ColoursOfSpanKey(static_cast<int>(key)), blink_);
      const std::string both = std::string(kSpanEnd) + start;
      std::copy(both.begin(), both.end(), span_switches_[key].begin());
      span_start_sizes_[key] = static_cast<std::uint8_t>(start.size());
    }
  } else {
    for (const auto& [name, content] : meta) {
      AppendPlainText(Cp437ToScreenUtf8(name + ": " + content) + '\n');
    }
  }
}

void DocumentWriter::Row(const ReportedRow& row) {
  if (format_ == DocumentFormat::kHtml) {
    HtmlRow(row.cells);
    if (made_end_ >= kPieceSize) WriteHtmlPiece();
    return;
  }
  // The row's characters, straight into the room (made for the worst).
  const auto count = static_cast<std::size_t>(std::min(columns_, row.drawn));
  MakeRoom(kRowRecordRoom);
  char* const at = made_.data() + made_end_;
  at[0] = kRowRecord;
  at[1] = static_cast<char>(count);
  CellCharacters(row.cells, count, at + 2);
  made_end_ += 2 + count;
  if (made_end_ >= kPieceSize) Flush();
}

void DocumentWriter::AppendPlainText(std::string_view text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  char start[1 + sizeof size] = {kTextRecord};
  std::memcpy(start + 1, &size, sizeof size);
  Append(std::string_view(start, sizeof start));
  Append(text);
}

std::size_t PlainTextOfRows(std::string_view piece, std::string& room) {
  // Room for the most a piece can make (three bytes a glyph, a line end
  // a row), the text written straight into it.
  const std::size_t most = GlyphsRoom(piece.size()) + 1;
  if (room.size() < most) room.resize(most);
  char* out = room.data();
  std::size_t at = 0;
  while (at < piece.size()) {
    if (piece[at] == kTextRecord) {
      std::uint32_t size = 0;
      std::memcpy(&size, piece.data() + at + 1, sizeof size);
      std::memcpy(out, piece.data() + at + 1 + sizeof size, size);
      out += size;
      at += 1 + sizeof size + size;
      continue;
    }
    const auto count = static_cast<unsigned char>(piece[at + 1]);
    out = WritePlainLine(piece.substr(at + 2, count), out);
    at += 2 + std::size_t{count};
  }
  return static_cast<std::size_t>(out - room.data());
}

// A piece of exactly kPieceSize bytes, the rest (less than a row) kept
// for the next; a page start of more than two pieces goes whole.
void DocumentWriter::WriteHtmlPiece() {
  const std::size_t size = made_end_ >= 2 * kPieceSize ? made_end_ : kPieceSize;
  write_(std::string_view(made_.data(), size));
  std::memmove(made_.data(), made_.data() + size, made_end_ - size);
  made_end_ -= size;
}

void DocumentWriter::Flush() {
  if (made_end_ == 0) return;
  write_(std::string_view(made_.data(), made_end_));
  made_end_ = 0;
}

void DocumentWriter::End() {
  if (format_ == DocumentFormat::kHtml) Append(HtmlPageEnd());
  Flush();
}

}  // namespace quillpod
