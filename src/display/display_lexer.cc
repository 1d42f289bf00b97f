#include "display/display_lexer.h"

#include <algorithm>

#include "display/dialect_codes.h"
#include "display/display_codes.h"
#include "display/plain_text_run.h"

namespace quillpod {
namespace {

constexpr unsigned char kEscapeByte = 0x1B;
constexpr unsigned char kEndOfFileByte = 0x1A;  // ^Z
constexpr unsigned char kBell = 0x07;

// The event of a whole "@Xbf" code, whose digits are known to be
// hexadecimal.
DisplayEvent ColourEvent(std::string_view code, std::int64_t line,
                         std::int64_t column) {
  DisplayEvent event;
  event.line = line;
  event.column = column;
  event.kind = DisplayEventKind::kColour;
  event.text = code;
  event.colours = ColoursOfCode(code);
  if ((code[2] >= 'a' && code[2] <= 'f') ||
      (code[3] >= 'a' && code[3] <= 'f')) {
    event.digits = DigitCase::kLower;
  }
  return event;
}

// The bytes that may stand between ESC (or ESC [) and a sequence's end.
constexpr bool IsIntermediateByte(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}

constexpr DisplayEventKind EventKindOf(NamedCode code) {
  switch (code) {
    case NamedCode::kClearScreen:
      return DisplayEventKind::kClearScreen;
    case NamedCode::kPause:
      return DisplayEventKind::kPause;
    case NamedCode::kMoreOn:
      return DisplayEventKind::kMoreOn;
  }
  return DisplayEventKind::kUnknownCode;
}

}  // namespace

DisplayEvent DisplayLexer::EventHere() const {
  DisplayEvent event;
  event.line = line_;
  event.column = column_;
  return event;
}

DisplayEvent DisplayLexer::EventAtStart() const {
  DisplayEvent event;
  event.line = start_line_;
  event.column = start_column_;
  return event;
}

std::size_t DisplayLexer::Feed(std::string_view block, DisplayEventSink& sink) {
  const bool takes_ground_text = sink.TakesGroundText();
  std::size_t i = 0;
  while (i < block.size() && state_ != State::kEnded) {
    if (takes_ground_text && state_ == State::kGround) {
      // The sink's own fast path: no events for what it takes, which holds
      // no line end, so only the column moves on.
      const GroundTaken taken =
          sink.TakeGroundLines({block.substr(i), dialect_, code_start_});
      if (taken.line_ends == 0) {
        column_ += static_cast<std::int64_t>(taken.bytes);
      } else {
        line_ += taken.line_ends;
        column_ = 1 + static_cast<std::int64_t>(taken.bytes - taken.line_start);
      }
      i += taken.bytes;
      if (i == block.size()) break;
    }
    if (state_ == State::kGround && block[i] == kEscapeByte) {
      // Art's colours and cursor moves, sequence after sequence.
      if (const std::size_t taken = WholeCsi(block.substr(i), sink)) {
        column_ += static_cast<std::int64_t>(taken);
        i += taken;
        continue;
      }
    }
    if (state_ == State::kGround && dialect_ == CodeDialect::kPelgar &&
        block[i] == '@' &&
        StartsWithColourCode(block.substr(i, kColourCodeSize))) {
      // A whole colour code in the block, the most common code of all:
      // its event straight from the block, with no state to go through.
      sink.OnEvent(
          ColourEvent(block.substr(i, kColourCodeSize), line_, column_));
      column_ += kColourCodeSize;
      i += kColourCodeSize;
      continue;
    }
    if (state_ == State::kGround &&
        IsPlainText(static_cast<unsigned char>(block[i]), code_start_)) {
      // A run of text is one event: the common case, kept fast.
      const std::size_t end = PlainTextEnd(block, i + 1, code_start_);
      DisplayEvent event = EventHere();
      event.text = block.substr(i, end - i);
      sink.OnEvent(event);
      column_ += static_cast<std::int64_t>(end - i);
      i = end;
      continue;
    }
    Byte(static_cast<unsigned char>(block[i]), sink);
    ++column_;
    ++i;
  }
  return i;
}

void DisplayLexer::Finish(DisplayEventSink& sink) {
  switch (state_) {
    case State::kAfterCr:
      EmitLineEnd(LineEndForm::kLoneCr, sink);
      break;
    case State::kAfterLf:
      EmitLineEnd(LineEndForm::kLoneLf, sink);
      break;
    case State::kCode:
      if (dialect_ == CodeDialect::kPelgar &&
          std::string_view(pending_.data(), pending_size_)
              .starts_with(kColourCodeStart)) {
        EmitBadColourCode(sink);
      }
      FlushCodeAsText(sink);
      break;
    case State::kEscape:
      EmitLoneEscape(sink);
      break;
    case State::kEscapeIntermediate:
    case State::kCsi:
    case State::kString:
    case State::kStringEscape:
      EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kUnterminated,
                  sink);
      break;
    case State::kGround:
    case State::kEnded:
      break;
  }
}

// One byte outside the fast paths of Feed: the state it comes in says
// which step takes it.
void DisplayLexer::Byte(unsigned char byte, DisplayEventSink& sink) {
  if (byte == kEndOfFileByte) {
    EndOfDisplay(sink);
    return;
  }
  switch (state_) {
    case State::kGround:
      GroundByte(byte, sink);
      return;
    case State::kAfterCr:
    case State::kAfterLf:
      LineEndByte(byte, sink);
      return;
    case State::kCode:
      if (dialect_ == CodeDialect::kPelgar) {
        CodeByte(byte, sink);
      } else {
        DialectCodeByte(byte, sink);
      }
      return;
    case State::kEscape:
      EscapeByte(byte, sink);
      return;
    case State::kEscapeIntermediate:
      EscapeIntermediateByte(byte, sink);
      return;
    case State::kCsi:
      CsiByte(byte, sink);
      return;
    case State::kString:
      StringByte(byte, sink);
      return;
    case State::kStringEscape:
      StringEscapeByte(byte, sink);
      return;
    case State::kEnded:
      return;
  }
}

void DisplayLexer::EndOfDisplay(DisplayEventSink& sink) {
  // DOS stops the file here, inside a code or a sequence too.
  Finish(sink);
  DisplayEvent event = EventHere();
  event.kind = DisplayEventKind::kEndOfDisplay;
  sink.OnEvent(event);
  state_ = State::kEnded;
}

// The byte after a CR or an LF: the other one of the pair makes one line
// end with it; anything else leaves the first alone.
void DisplayLexer::LineEndByte(unsigned char byte, DisplayEventSink& sink) {
  const bool after_cr = state_ == State::kAfterCr;
  if (byte == (after_cr ? '\n' : '\r')) {
    EmitLineEnd(after_cr ? LineEndForm::kCrLf : LineEndForm::kLfCr, sink);
    column_ = 0;  // the next byte starts the next line
    return;
  }
  EmitLineEnd(after_cr ? LineEndForm::kLoneCr : LineEndForm::kLoneLf, sink);
  GroundByte(byte, sink);
}

// The byte after ESC says what kind of sequence it starts, if any.
void DisplayLexer::EscapeByte(unsigned char byte, DisplayEventSink& sink) {
  if (byte == '[') {
    state_ = State::kCsi;
    csi_ = CsiSequence{};
    csi_.parameters.fill(-1);
    csi_in_number_ = false;
  } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' ||
             byte == '_') {
    state_ = State::kString;
    introducer_ = static_cast<char>(byte);
  } else if (IsIntermediateByte(byte)) {
    state_ = State::kEscapeIntermediate;
    introducer_ = static_cast<char>(byte);
  } else if (byte >= 0x30 && byte <= 0x7E) {
    introducer_ = static_cast<char>(byte);
    EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kComplete, sink);
  } else {
    // No sequence starts so: the ESC stands alone.
    EmitLoneEscape(sink);
    GroundByte(byte, sink);
  }
}

void DisplayLexer::EscapeIntermediateByte(unsigned char byte,
                                          DisplayEventSink& sink) {
  if (IsIntermediateByte(byte)) return;
  if (byte >= 0x30 && byte <= 0x7E) {
    EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kComplete, sink);
    return;
  }
  EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kCut, sink);
  GroundByte(byte, sink);
}

// A byte of ESC [ ...: a digit or separator of the parameters, a marker,
// an intermediate, the final byte, or a byte that cuts the sequence short.
void DisplayLexer::CsiByte(unsigned char byte, DisplayEventSink& sink) {
  if (byte >= '0' && byte <= '9') {
    CsiDigit(byte);
  } else if (byte == ';' || byte == ':') {
    CsiSeparator();
  } else if (byte >= 0x3C && byte <= 0x3F) {
    csi_.private_marker = true;
  } else if (IsIntermediateByte(byte)) {
    csi_.intermediate = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    csi_.final_byte = static_cast<char>(byte);
    EndSequence(DisplayEventKind::kCsi, SequenceEnd::kComplete, sink);
  } else {
    introducer_ = '[';
    EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kCut, sink);
    GroundByte(byte, sink);
  }
}

std::size_t DisplayLexer::WholeCsi(std::string_view bytes,
                                   DisplayEventSink& sink) {
  if (bytes.size() < 3 || bytes[1] != '[') return 0;
  // Read as CsiByte reads each byte, in one pass: a sequence that turns
  // out not whole here goes byte by byte after all, from its ESC (which
  // starts csi_ afresh).
  csi_ = CsiSequence{};
  csi_.parameters.fill(-1);
  csi_in_number_ = false;
  std::size_t end = 2;
  for (; end < bytes.size(); ++end) {
    const auto byte = static_cast<unsigned char>(bytes[end]);
    if (byte >= '0' && byte <= '9') {
      CsiDigit(byte);
    } else if (byte == ';' || byte == ':') {
      CsiSeparator();
    } else if (byte >= 0x40 && byte <= 0x7E) {
      break;
    } else if (byte < 0x20 || byte > 0x3F) {
      return 0;
    } else if (byte >= 0x3C) {
      csi_.private_marker = true;
    } else {
      csi_.intermediate = true;
    }
  }
  if (end == bytes.size()) return 0;
  StartSequence(State::kCsi);
  csi_.final_byte = bytes[end];
  EndSequence(DisplayEventKind::kCsi, SequenceEnd::kComplete, sink);
  return end + 1;
}

// The parameter being written is parameter csi_.count - 1 once a digit of
// it was seen; bounded storage, bounded values.
inline void DisplayLexer::CsiDigit(unsigned char digit) {
  if (!csi_in_number_) {
    csi_in_number_ = true;
    if (csi_.count == 0) csi_.count = 1;
  }
  if (csi_.too_many_parameters) return;
  int& value = csi_.parameters[static_cast<std::size_t>(csi_.count - 1)];
  value = CsiValueAfter(value, digit);
}

// ";" (or ":") ends a parameter, given or left out, and starts the next.
inline void DisplayLexer::CsiSeparator() {
  if (csi_.count == 0) csi_.count = 1;
  if (csi_.count == kMaxCsiParameters) {
    csi_.too_many_parameters = true;
  } else if (!csi_.too_many_parameters) {
    ++csi_.count;
  }
  csi_in_number_ = true;
}

// OSC, DCS, SOS, PM and APC run to ST (ESC \); an OSC may end at BEL too.
void DisplayLexer::StringByte(unsigned char byte, DisplayEventSink& sink) {
  if (byte == kEscapeByte) {
    state_ = State::kStringEscape;
  } else if (byte == kBell && introducer_ == ']') {
    EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kComplete, sink);
  }
}

void DisplayLexer::StringEscapeByte(unsigned char byte,
                                    DisplayEventSink& sink) {
  if (byte == '\\') {
    EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kComplete, sink);
    return;
  }
  // An ESC that is no string terminator ends the string and starts a
  // sequence of its own.
  EndSequence(DisplayEventKind::kOtherSequence, SequenceEnd::kCut, sink);
  StartSequence(State::kEscape);
  start_column_ = column_ - 1;
  Byte(byte, sink);
}

void DisplayLexer::StartSequence(State state) {
  state_ = state;
  start_line_ = line_;
  start_column_ = column_;
  introducer_ = 0;
}

void DisplayLexer::GroundByte(unsigned char byte, DisplayEventSink& sink) {
  if (byte == code_start_ && code_start_ != 0) {
    StartSequence(State::kCode);
    pending_[0] = static_cast<char>(byte);
    pending_size_ = 1;
    return;
  }
  switch (byte) {
    case '\r':
      StartSequence(State::kAfterCr);
      return;
    case '\n':
      StartSequence(State::kAfterLf);
      return;
    case kEscapeByte:
      StartSequence(State::kEscape);
      return;
    default:
      break;
  }
  DisplayEvent event = EventHere();
  if (byte < 0x20) {
    event.kind = DisplayEventKind::kControl;
    event.byte = byte;
  } else {
    event.text = std::string_view(reinterpret_cast<const char*>(&byte), 1);
  }
  sink.OnEvent(event);
}

void DisplayLexer::CodeByte(unsigned char byte, DisplayEventSink& sink) {
  const std::string_view code(pending_.data(), pending_size_);
  const auto append = [&] {
    pending_[pending_size_++] = static_cast<char>(byte);
  };
  if (code.starts_with(kColourCodeStart) && code.size() < kColourCodeSize) {
    if (HexDigitValue(byte) >= 0) {
      append();
      if (pending_size_ < kColourCodeSize) return;
      state_ = State::kGround;
      sink.OnEvent(
          ColourEvent(std::string_view(pending_.data(), kColourCodeSize),
                      start_line_, start_column_));
      return;
    }
    EmitBadColourCode(sink);
    FlushCodeAsText(sink);
    Byte(byte, sink);
    return;
  }
  if (byte == '@' && code.size() > 1) {
    DisplayEvent event = EventAtStart();
    pending_[pending_size_] = '@';
    event.text = std::string_view(pending_.data(), pending_size_ + 1);
    for (const NamedCodeText& named : kNamedCodes) {
      if (event.text == named.text) {
        event.kind = EventKindOf(named.code);
        state_ = State::kGround;
        sink.OnEvent(event);
        return;
      }
    }
    event.kind = DisplayEventKind::kUnknownCode;
    sink.OnEvent(event);
    // Its bytes are text, and its closing "@" may open the next code.
    FlushCodeAsText(sink);
    Byte(byte, sink);
    return;
  }
  if (IsCodeNameByte(byte) && pending_size_ < kLongestCode - 1) {
    append();
    return;
  }
  FlushCodeAsText(sink);
  Byte(byte, sink);
}

void DisplayLexer::DialectCodeByte(unsigned char byte, DisplayEventSink& sink) {
  pending_[pending_size_++] = static_cast<char>(byte);
  const std::string_view code(pending_.data(), pending_size_);
  const DialectCode read = ReadDialectCode(dialect_, code);
  if (read.verdict == CodeVerdict::kMore && pending_size_ < kLongestCode) {
    return;
  }
  if (read.verdict == CodeVerdict::kCode) {
    DisplayEvent event = EventAtStart();
    event.kind = read.kind;
    event.colours = read.colours;
    event.part = read.part;
    event.text = read.kind == DisplayEventKind::kText ? read.literal : code;
    state_ = State::kGround;
    pending_size_ = 0;
    sink.OnEvent(event);
    return;
  }
  // No code starts here: the first byte is text, and the bytes after it
  // are looked at afresh, each at its own column.
  std::array<unsigned char, kLongestCode> rest{};
  const std::size_t rest_size = pending_size_ - 1;
  std::memcpy(rest.data(), pending_.data() + 1, rest_size);
  pending_size_ = 1;
  const std::int64_t first = start_column_;
  FlushCodeAsText(sink);
  for (std::size_t k = 0; k < rest_size && state_ != State::kEnded; ++k) {
    column_ = first + 1 + static_cast<std::int64_t>(k);
    Byte(rest[k], sink);
  }
}

void DisplayLexer::FlushCodeAsText(DisplayEventSink& sink) {
  // No pending byte is a line end, a control byte or an "@", so they are
  // text, each at its own column of the code's line.
  const std::int64_t line = line_;
  const std::int64_t column = column_;
  state_ = State::kGround;
  DisplayEvent event = EventAtStart();
  event.text = std::string_view(pending_.data(), pending_size_);
  pending_size_ = 0;
  sink.OnEvent(event);
  line_ = line;
  column_ = column;
}

void DisplayLexer::EmitBadColourCode(DisplayEventSink& sink) {
  DisplayEvent event = EventAtStart();
  event.kind = DisplayEventKind::kBadColourCode;
  event.text = std::string_view(pending_.data(), pending_size_);
  sink.OnEvent(event);
}

void DisplayLexer::EmitLoneEscape(DisplayEventSink& sink) {
  DisplayEvent event = EventAtStart();
  event.kind = DisplayEventKind::kControl;
  event.byte = kEscapeByte;
  state_ = State::kGround;
  sink.OnEvent(event);
}

void DisplayLexer::EmitLineEnd(LineEndForm form, DisplayEventSink& sink) {
  DisplayEvent event = EventAtStart();
  event.kind = DisplayEventKind::kLineEnd;
  event.line_end = form;
  state_ = State::kGround;
  sink.OnEvent(event);
  line_ = start_line_ + 1;
  column_ = 1;
}

void DisplayLexer::EndSequence(DisplayEventKind kind, SequenceEnd end,
                               DisplayEventSink& sink) {
  DisplayEvent event = EventAtStart();
  event.kind = kind;
  event.sequence_end = end;
  event.introducer = introducer_;
  event.csi = &csi_;
  state_ = State::kGround;
  sink.OnEvent(event);
}

}  // namespace quillpod
