#include "view/utf8_display.h"

#include <algorithm>

#include "program/failure_address.h"

namespace quillpod {
namespace {

constexpr bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Where the character before end starts (at most 4 bytes back).
std::size_t CharacterStart(std::string_view bytes, std::size_t end) {
  std::size_t start = end;
  for (int back = 0; back < 4 && start > 0; ++back) {
    --start;
    if (!IsContinuation(static_cast<unsigned char>(bytes[start]))) break;
  }
  return start;
}

// Where the bytes kept for the next block start: the last character, which
// may be cut or take a combining accent from the next block, and the
// letter before accents already there.  Never a control byte (a line end
// or the ^Z go on at once).
std::size_t KeptFrom(std::string_view bytes) {
  std::size_t start = bytes.size();
  for (int kept = 0; kept < 4 && start > 0; ++kept) {
    const std::size_t first = CharacterStart(bytes, start);
    const auto lead = static_cast<unsigned char>(bytes[first]);
    if (lead < 0x20 || lead == 0x7F) break;
    start = first;
    // U+0300-U+036F, the combining accents, start with 0xCC or 0xCD.
    if (lead != 0xCC && lead != 0xCD) break;
  }
  return start;
}

// The converted form of a character is at most 4 bytes: pieces this long
// stay well within the converter's limit on a line.
constexpr std::size_t kMostPerPiece = 4096;

}  // namespace

Utf8Display::Utf8Display(ConversionReport& report) : lines_(report) {}

std::size_t Utf8Display::Feed(std::string_view block, DisplayLexer& lexer,
                              DisplayEventSink& sink) {
  std::string_view bytes = block;
  if (!pending_.empty()) {
    joined_.assign(pending_);
    joined_.append(block);
    pending_.clear();
    bytes = joined_;
  }
  const std::size_t kept = KeptFrom(bytes);
  const std::string_view now = bytes.substr(0, kept);
  std::size_t at = 0;
  while (at < now.size() && !lexer.Ended()) {
    // Up to and including a line end, or a piece cut before a character.
    std::size_t end = now.find('\n', at);
    end = end == std::string_view::npos ? now.size() : end + 1;
    if (end - at > kMostPerPiece) {
      end = at + kMostPerPiece;
      while (end > at + 1 &&
             IsContinuation(static_cast<unsigned char>(now[end]))) {
        --end;
      }
    }
    FeedPiece(now.substr(at, end - at), lexer, sink);
    at = end;
  }
  if (lexer.Ended()) {
    // The ^Z is the first in the block: the kept bytes hold none, and no
    // converted form is a control byte.
    return block.find('\x1a') + 1;
  }
  pending_.assign(bytes.substr(kept));
  return block.size();
}

void Utf8Display::FeedPiece(std::string_view piece, DisplayLexer& lexer,
                            DisplayEventSink& sink) {
  const bool line_end = piece.ends_with('\n');
  if (line_end) piece.remove_suffix(1);
  const std::string_view converted =
      lines_.Convert(piece, TextPlace{line_, column_}, FailureAddress::kNone);
  lexer.Feed(converted, sink);
  if (line_end && !lexer.Ended()) {
    lexer.Feed("\n", sink);
    ++line_;
    column_ = 1;
    return;
  }
  column_ += std::count_if(piece.begin(), piece.end(), [](char c) {
    return !IsContinuation(static_cast<unsigned char>(c));
  });
}

void Utf8Display::Finish(DisplayLexer& lexer, DisplayEventSink& sink) {
  if (pending_.empty() || lexer.Ended()) return;
  FeedPiece(pending_, lexer, sink);
  pending_.clear();
}

bool LooksLikeUtf8(std::string_view start) {
  bool beyond_ascii = false;
  std::size_t i = 0;
  while (i < start.size()) {
    const auto byte = static_cast<unsigned char>(start[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    beyond_ascii = true;
    // The length of the sequence and the range of its second byte, as
    // UTF-8 allows them (no overlong forms, no surrogates, nothing past
    // U+10FFFF).
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      if (byte == 0xE0) low = 0xA0;
      if (byte == 0xED) high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      if (byte == 0xF0) low = 0x90;
      if (byte == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (int k = 1; k < length; ++k) {
      if (i + static_cast<std::size_t>(k) >= start.size()) return beyond_ascii;
      const auto next = static_cast<unsigned char>(start[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
        return false;
      }
    }
    i += static_cast<std::size_t>(length);
  }
  return beyond_ascii;
}

}  // namespace quillpod
