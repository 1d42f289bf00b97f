// A display file taken apart into what a caller's terminal acts on: text,
// "@" display codes, line ends, control bytes and ANSI escape sequences,
// up to the ^Z that ends the display.  The file comes in blocks split
// anywhere; the lexer keeps only a few bytes of an unfinished code and the
// bounded parameters of an unfinished sequence, so memory stays flat
// however long the file and however hostile its bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "display/code_dialect.h"
#include "display/display_codes.h"
#include "display/screen_model.h"

namespace quillpod {

enum class DisplayEventKind {
  kText,           // bytes drawn as their glyphs; never a line end or control
  kColour,         // "@Xbf"
  kClearScreen,    // "@CLS@"
  kPause,          // "@PAUSE@"
  kMoreOn,         // "@MOREON@"
  kUnknownCode,    // "@NAME@" no board knows; its bytes follow as kText
  kBadColourCode,  // "@X" without two hex digits; its bytes follow as kText
  kLineEnd,
  kControl,        // one control byte (TAB, BEL, BS, lone ESC, ...)
  kCsi,            // ESC [ ... final byte
  kOtherSequence,  // any other escape sequence or string: dropped
  kEndOfDisplay,   // ^Z; nothing after it is display text
  kColourPart,     // "|05", Ctrl-A "H": part of the colours changes
  kDroppedCode,    // a code of the dialect that changes nothing here
};

// What a kColourPart code changes; -1 (or false): that part stays.
struct ColourPart {
  std::int8_t foreground = -1;  // 0-15: the whole foreground
  std::int8_t hue = -1;         // 0-7: the foreground, intensity kept
  std::int8_t background = -1;  // 0-7
  std::int8_t blink = -1;       // 0 or 1
  bool bright = false;          // high intensity on (foreground + 8)
  bool reset = false;           // light grey on black first
};

enum class LineEndForm { kCrLf, kLfCr, kLoneCr, kLoneLf };

enum class DigitCase { kUpper, kLower };

enum class SequenceEnd {
  kComplete,
  kCut,           // a byte that cannot stand in it ended it; that byte follows
  kUnterminated,  // the display ended inside it
};

inline constexpr int kMaxCsiParameters = 16;
// Larger values mean nothing on an 80x25 screen; they stay at this.
inline constexpr int kMaxCsiValue = 9999;
// A parameter's value (left out: 0) with one more decimal digit, held.
constexpr int CsiValueAfter(int value, unsigned char digit) {
  return std::min(kMaxCsiValue, std::max(value, 0) * 10 + (digit - '0'));
}

struct CsiSequence {
  std::array<int, kMaxCsiParameters> parameters{};  // -1: left out
  int count = 0;  // parameters given, at most kMaxCsiParameters
  bool too_many_parameters = false;
  bool private_marker = false;  // "<", "=", ">" or "?" before the numbers
  bool intermediate = false;    // bytes 0x20-0x2F before the final byte
  char final_byte = 0;

  // Parameter i, or fallback when it was left out or not given.
  int Parameter(int i, int fallback) const {
    return i < count && parameters[i] >= 0 ? parameters[i] : fallback;
  }
};

struct DisplayEvent {
  DisplayEventKind kind = DisplayEventKind::kText;
  // Where the event starts in the file: lines and byte columns from 1.
  std::int64_t line = 1;
  std::int64_t column = 1;
  std::string_view text;   // kText: the bytes; codes: their own bytes
  unsigned char byte = 0;  // kControl
  Attribute colours;       // kColour
  ColourPart part;         // kColourPart
  DigitCase digits = DigitCase::kUpper;  // kColour
  LineEndForm line_end = LineEndForm::kCrLf;
  SequenceEnd sequence_end = SequenceEnd::kComplete;  // sequences
  char introducer = 0;  // kOtherSequence: the byte after ESC, 0 if none
  const CsiSequence* csi = nullptr;  // kCsi and kOtherSequence
};

// The colours of a colour code's attribute byte (ColourCodeByte): the
// background's digit high (its bit 3 the blink), the foreground's low.
constexpr Attribute ColoursOfCodeByte(int code) {
  return Attribute{static_cast<std::uint8_t>(code & 15), code >= 0x80,
                   static_cast<std::uint8_t>(code >> 4 & 7)};
}

// The colours of a whole "@Xbf" code (StartsWithColourCode holds).
inline Attribute ColoursOfCode(std::string_view code) {
  return ColoursOfCodeByte(HexDigitValue(static_cast<unsigned char>(code[2]))
                               << 4 |
                           HexDigitValue(static_cast<unsigned char>(code[3])));
}

// The rest of a block, from a byte read in the ground state (no code,
// line end or sequence pending).
struct GroundText {
  std::string_view bytes;
  CodeDialect dialect = CodeDialect::kPelgar;
  unsigned char code_start = '@';  // CodeStartByte(dialect)
};

// What a sink took of the ground text by TakeGroundLines.
struct GroundTaken {
  std::size_t bytes = 0;
  std::int64_t line_ends = 0;  // the CR LF pairs among them
  // Where the line after the last of them starts, from the first byte.
  std::size_t line_start = 0;
};

class DisplayEventSink {
 public:
  virtual ~DisplayEventSink() = default;
  virtual void OnEvent(const DisplayEvent& event) = 0;
  // A sink may take the plain text (IsPlainText) and, in pelgar's dialect,
  // the whole "@Xbf" codes at the start of ground.bytes at once, as if each
  // run and code had come as its event (the runs cut anywhere): it returns
  // how many bytes it took, and the lexer goes on after them.  It never
  // takes a byte after the first one that is neither, with one exception:
  // a sink that keeps its own places (the checker, the dialect counter) may
  // take line ends and other control bytes too, and the lexer's line and
  // column then leave them out (such a sink puts them back itself).  By
  // default: none, and every byte comes as events.
  virtual std::size_t TakeGroundText(const GroundText& ground) {
    static_cast<void>(ground);
    return 0;
  }
  // As TakeGroundText, but the sink may also take whole CR LF pairs between
  // them, as if each had come as its kLineEnd event (kCrLf), and whole CSI
  // sequences, as if each had come as its kCsi event: a newsletter's lines
  // and art's colours drawn one after another with no event at all.  By
  // default: TakeGroundText's, with no line end.
  virtual GroundTaken TakeGroundLines(const GroundText& ground) {
    return GroundTaken{TakeGroundText(ground), 0, 0};
  }
  // Whether TakeGroundText may take anything: asked once a block.
  virtual bool TakesGroundText() const { return false; }
};

class DisplayLexer {
 public:
  // The codes of dialect are read; ANSI sequences, line ends and control
  // bytes are read in every dialect alike.
  explicit DisplayLexer(CodeDialect dialect = CodeDialect::kPelgar)
      : dialect_(dialect), code_start_(CodeStartByte(dialect)) {}
  // Takes the next block.  Returns how many of its bytes belong to the
  // display: all of them, or up to and including the ^Z that ends it.
  // Once ended, further blocks are not looked at (0 is returned).
  std::size_t Feed(std::string_view block, DisplayEventSink& sink);
  // The file has ended: whatever is unfinished is reported.
  void Finish(DisplayEventSink& sink);
  bool Ended() const { return state_ == State::kEnded; }
  // Where the next byte would stand.
  std::int64_t Line() const { return line_; }
  std::int64_t Column() const { return column_; }

 private:
  enum class State {
    kGround,
    kAfterCr,
    kAfterLf,
    kCode,  // pending_ holds an "@" and what may follow it
    kEscape,
    kEscapeIntermediate,
    kCsi,
    kString,        // OSC, DCS, SOS, PM, APC: up to ST
    kStringEscape,  // ESC inside a string: "\" ends it
    kEnded,
  };

  // One step of the state machine: the byte, taken in state_.
  void Byte(unsigned char byte, DisplayEventSink& sink);
  // The steps, one for each state (the two line end states share one).
  // CodeByte for every dialect but pelgar's, by its recognizer.
  void DialectCodeByte(unsigned char byte, DisplayEventSink& sink);
  void GroundByte(unsigned char byte, DisplayEventSink& sink);
  void LineEndByte(unsigned char byte, DisplayEventSink& sink);
  void CodeByte(unsigned char byte, DisplayEventSink& sink);
  void EscapeByte(unsigned char byte, DisplayEventSink& sink);
  void EscapeIntermediateByte(unsigned char byte, DisplayEventSink& sink);
  void CsiByte(unsigned char byte, DisplayEventSink& sink);
  void CsiDigit(unsigned char digit);
  void CsiSeparator();
  // ESC [ ... and its final byte whole at the start of bytes, read in the
  // ground state in one loop: how many bytes it took, or 0 when the
  // sequence is not whole there (then the bytes go one by one).
  std::size_t WholeCsi(std::string_view bytes, DisplayEventSink& sink);
  void StringByte(unsigned char byte, DisplayEventSink& sink);
  void StringEscapeByte(unsigned char byte, DisplayEventSink& sink);
  // ^Z, in any state: what is unfinished is reported, and the display ends.
  void EndOfDisplay(DisplayEventSink& sink);
  void EmitLineEnd(LineEndForm form, DisplayEventSink& sink);
  // The pending "@X" lacks its two hex digits (its bytes follow as text).
  void EmitBadColourCode(DisplayEventSink& sink);
  void EmitLoneEscape(DisplayEventSink& sink);
  // The pending "@" is no code: it is text, and what followed it is
  // looked at afresh.
  void FlushCodeAsText(DisplayEventSink& sink);
  void EndSequence(DisplayEventKind kind, SequenceEnd end,
                   DisplayEventSink& sink);
  void StartSequence(State state);
  // An event where the next byte stands, or where the pending code, line
  // end or sequence started.
  DisplayEvent EventHere() const;
  DisplayEvent EventAtStart() const;

  CodeDialect dialect_;
  unsigned char code_start_;  // 0: no byte starts a code
  State state_ = State::kGround;
  // Where the next byte stands, and where the pending code, line end or
  // sequence started.  Lines and columns apart, for speed (bench/RESULTS.md).
  std::int64_t line_ = 1;
  std::int64_t start_line_ = 1;
  std::int64_t column_ = 1;
  std::int64_t start_column_ = 1;
  // An unfinished "@" code, at most kLongestCode bytes with its closing
  // "@".
  std::array<char, kLongestCode> pending_{};
  std::size_t pending_size_ = 0;
  CsiSequence csi_;
  bool csi_in_number_ = false;
  char introducer_ = 0;
};

}  // namespace quillpod
