#include "display/dialect_detect.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "display/display_codes.h"
#include "display/display_lexer.h"
#include "display/plain_text_run.h"

namespace quillpod {
namespace {

constexpr unsigned char kEscapeByte = 0x1B;
constexpr unsigned char kEndOfFileByte = 0x1A;  // ^Z

// Where the next byte that may start a code or a sequence, or end the
// display, stands at or after from: the only bytes whose events count.
std::size_t NextCounted(std::string_view bytes, std::size_t from,
                        unsigned char start) {
  std::size_t at = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; bytes.size() - at >= 8; at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, sizeof word);
      const std::uint64_t found =
          (BytesEqualTo(word, start) | BytesEqualTo(word, kEscapeByte) |
           BytesEqualTo(word, kEndOfFileByte)) &
          kHighBits;
      if (found != 0) return at + std::countr_zero(found) / 8;
    }
  }
  for (; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == start || byte == kEscapeByte || byte == kEndOfFileByte) break;
  }
  return at;
}

constexpr CodeDialect kCodeDialects[] = {
    CodeDialect::kPelgar, CodeDialect::kWildcat, CodeDialect::kTelegard,
    CodeDialect::kPipe,   CodeDialect::kCtrlA,   CodeDialect::kWwiv,
};

}  // namespace

void CodeCounter::OnEvent(const DisplayEvent& event) {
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

// Line ends and control bytes are taken too: what follows a CR, an LF or
// a control byte is read as it would be after them.
std::size_t CodeCounter::TakeGroundText(const GroundText& ground) {
  const std::string_view bytes = ground.bytes;
  std::size_t at = 0;
  for (;;) {
    at = NextCounted(bytes, at, ground.code_start);
    if (ground.dialect != CodeDialect::kPelgar || at == bytes.size() ||
        !StartsWithColourCode(bytes.substr(at, kColourCodeSize))) {
      return at;
    }
    ++codes;
    at += kColourCodeSize;
  }
}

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
