#include "display/dialect_detect.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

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

namespace {

// A dialect's codes all begin with its start byte: where the head holds
// none, its lexer would count none (an art file's head holds none of
// any), and is not run.
bool MayHoldCodes(std::string_view head, CodeDialect dialect) {
  return head.find(static_cast<char>(CodeStartByte(dialect))) !=
         std::string_view::npos;
}

// Whether dialect's lexer finds an escape sequence in head: fed a part at
// a time, it stops at the first (an art file's first bytes).
bool HoldsSequences(std::string_view head, CodeDialect dialect) {
  constexpr std::size_t kPart = 4096;
  DisplayLexer lexer(dialect);
  CodeCounter counter;
  for (std::size_t at = 0; at < head.size() && !lexer.Ended(); at += kPart) {
    lexer.Feed(head.substr(at, kPart), counter);
    if (counter.sequences > 0) return true;
  }
  return false;
}

}  // namespace

CodeDialect DetectDialect(std::string_view head) {
  CodeDialect best = CodeDialect::kPelgar;
  long most = 0;
  // Each dialect's own reader counts its codes: the first in the list wins
  // a tie.
  for (const CodeDialect dialect : kCodeDialects) {
    if (!MayHoldCodes(head, dialect)) continue;
    DisplayLexer lexer(dialect);
    CodeCounter counter;
    lexer.Feed(head, counter);
    if (counter.codes > most) {
      most = counter.codes;
      best = dialect;
    }
  }
  if (most > 0) return best;
  // No codes: sequences alone, as the last dialect's reader finds them.
  return HoldsSequences(head, std::end(kCodeDialects)[-1]) ? CodeDialect::kAnsi
                                                           : best;
}

}  // namespace quillpod
