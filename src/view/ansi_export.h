// A display file written out as an ANSI stream that any ANSI art reader or
// terminal shows as the viewer does: the characters of the file, each
// colour change as the shortest SGR sequence from the colours the reader
// already has, "@CLS@" as an erase of the screen and cursor home, the
// pause codes dropped (and reported as losses), CR LF line ends (a lone CR
// stays a carriage return).  Two forms:
//   kCp437Art      code page 437 bytes, bright foreground as bold (1),
//                  a high background as blink (5), for .ANS files; a
//                  reader shows blink as bright backgrounds when the SAUCE
//                  record's iCE flag says so
//   kUtf8Terminal  UTF-8 glyphs, control bytes as their pictures, colours
//                  set explicitly (90-97 bright, 100-107 bright
//                  backgrounds under iCE), for cat on a modern terminal
// The file's own ANSI sequences come out in a plain form the viewer and
// art readers agree on; every other sequence is dropped.  Nothing of the
// file reaches the output as a control byte a terminal acts on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "display/conversion_loss.h"
#include "display/display_lexer.h"
#include "display/display_renderer.h"
#include "display/screen_model.h"

namespace quillpod {

enum class AnsiForm { kCp437Art, kUtf8Terminal };

// What kCp437Art writes for a control byte the viewer shows as its picture
// but a terminal would act on (ENQ, BS, VT, FF, SO, SI, CAN, ESC): a
// printable look-alike or "?".  NUL becomes a blank, as it is shown; bytes
// no terminal acts on stay as they are.
char ArtByteFor(unsigned char control);

class AnsiExporter : public DisplayEventSink {
 public:
  // write gets the stream in pieces of bounded size; columns is the width
  // of the screen the display is drawn on; loss what the stream cannot hold
  // as the viewer shows it (a pause; in kCp437Art a control byte's
  // picture), as it is met.
  AnsiExporter(AnsiForm form, BlinkShown blink,
               std::function<void(std::string_view)> write,
               int columns = kScreenColumns, LossSink loss = {});
  AnsiExporter(const AnsiExporter&) = delete;
  AnsiExporter& operator=(const AnsiExporter&) = delete;

  void OnEvent(const DisplayEvent& event) override;
  // Runs of text and pelgar's "@Xbf" codes, written as their events would
  // be.
  std::size_t TakeGroundText(const GroundText& ground) override;
  // As TakeGroundText, and the CR LF pairs between its takes.
  GroundTaken TakeGroundLines(const GroundText& ground) override;
  bool TakesGroundText() const override { return true; }
  // Hands on what is made so far.
  void Flush();
  // The display has ended: colours reset if any were set, the rest handed
  // on.
  void Finish();
  // The display is broken off: a terminal's colours are reset, and what
  // is made handed on.
  void Abandon();
  // Bytes of the stream so far, handed on or not.
  std::uint64_t Bytes() const { return bytes_ + made_; }
  // The rows of the rendered display (as its plain text has them); whole
  // after Finish.
  std::uint64_t Lines() const { return lines_; }

 private:
  void ReportLoss(const DisplayEvent& event) const;
  // Whether a text may hold an "@", which a code could start from.
  enum class AtSigns { kMaybe, kNone };
  // A text in colours (the screen's, before the renderer draws it).
  void Text(std::string_view bytes, Attribute colours, AtSigns at_signs);
  void Glyph(unsigned char byte);
  void Control(unsigned char byte);
  void Csi(const DisplayEvent& event);
  void LineEnd(LineEndForm form);
  // What a kLineEnd event does.
  void LineEndEvent(const DisplayEvent& event);
  // What a kCsi event that sets the graphics does.
  void GraphicsEvent(const DisplayEvent& event);
  void Sequence(std::string_view body);
  void BlackBeforeLineEnd();
  // A text reached the last column: the line ends there, as a terminal
  // wraps it, and the next text starts at column 1 of the next row.
  void WrapAfterLastColumn();
  void Separate();
  // The colours wanted for what is written next: a colour change if the
  // reader's are other.
  void Sync(Attribute wanted) {
    if (pen_ != wanted) ChangeColours(wanted);
  }
  void ChangeColours(Attribute wanted);
  // Colours as one number, for the kept sequences' keys.
  static constexpr std::uint64_t ColourBits(const Attribute& colours) {
    return std::uint64_t{colours.foreground} |
           std::uint64_t{colours.blink} << 8 |
           std::uint64_t{colours.background} << 16;
  }
  static constexpr Attribute ColoursOfBits(std::uint64_t bits) {
    return Attribute{static_cast<std::uint8_t>(bits & 0xFF),
                     (bits >> 8 & 1) != 0,
                     static_cast<std::uint8_t>(bits >> 16 & 0xFF)};
  }
  // The colours a line end's new row is filled with in kUtf8Terminal:
  // those of bits on black (ColourBits).
  static constexpr std::uint64_t OnBlack(std::uint64_t bits, BlinkShown blink) {
    constexpr std::uint64_t kBlinkBit = std::uint64_t{1} << 8;
    const std::uint64_t black = bits & ~(std::uint64_t{0xFF} << 16);
    return blink == BlinkShown::kBrightBackground ? black & ~kBlinkBit : black;
  }
  static constexpr std::uint64_t PenKey(const Attribute& pen) {
    return PenKeyOfBits(ColourBits(pen));
  }
  static constexpr std::uint64_t PenKeyOfBits(std::uint64_t bits) {
    return std::uint64_t{1} << 38 | bits;
  }
  void SetPen(Attribute colours) {
    pen_ = colours;
    pen_key_ = PenKey(colours);
  }
  static constexpr std::size_t kNothing = ~std::size_t{0};
  // What of a take the renderer has not drawn, on row: where its last
  // text's last byte is, and on which column, and where its last code is
  // (kNothing when there is none).
  struct Undrawn {
    int row = 1;
    std::size_t last = kNothing;
    int last_column = 1;
    std::size_t code_at = kNothing;
  };
  // Whether a take may take the CR LF pairs it meets (TakeGroundLines).
  enum class LineEnds { kLeft, kTaken };
  // Where a take stands: the colours and column its codes and texts
  // give, what of it the renderer has not drawn, and the line ends taken.
  struct TakePlace {
    Attribute colours;
    int column = 1;
    Undrawn undrawn;
    LineEnds line_ends = LineEnds::kLeft;
    // The CR LF pairs taken, and where the line after the last starts.
    std::int64_t lines_taken = 0;
    std::size_t line_start = 0;
  };
  // TakeGroundText, and with LineEnds::kTaken the CR LF pairs its common
  // case meets, counted.
  GroundTaken TakeGround(const GroundText& ground, LineEnds line_ends);
  std::size_t TakeWithinRow(std::string_view bytes, std::size_t i,
                            TakePlace& place);
  // TakeWithinRow in the form of the stream.
  template <AnsiForm kForm>
  std::size_t TakeWithinRowIn(std::string_view bytes, std::size_t i,
                              TakePlace& place);
  // The colours of each colour code's attribute byte, as ColourBits.
  static const std::array<std::uint64_t, 256> kColourBitsOfCode;
  // The colours of the last text a take wrote (ColourBits), and their
  // PenKeyOfBits (or pen_key_ before it wrote one).
  struct TakenPen {
    std::uint64_t colours = 0;
    std::uint64_t key = 0;
  };
  template <AnsiForm kForm>
  char* TakeLineEnd(TakenPen& pen, char* out);
  void LineEndsTaken(std::size_t start, TakePlace& place);

  // The events the renderer is handed for what a take leaves undrawn,
  // made once.
  DisplayEvent text_event_;
  DisplayEvent colour_event_;
  // A line end the renderer is owed (see OweLineEnd), and whether the
  // lowest row it has drawn on is the bottom row, where its cursor is.
  DisplayEvent line_end_event_;
  bool line_end_owed_ = false;
  bool lowest_is_bottom_row_ = false;
  // colour_event_ is owed (see DrawTaken).
  bool colours_owed_ = false;
  void OweLineEnd();
  // The renderer gets what it is owed, before anything else: all of it,
  // or the line end alone.
  enum class Owed { kAll, kLineEnd };
  void PayOwed(Owed what);
  // Brings the renderer up to what is undrawn (TakeGroundText says how).
  void DrawTaken(const GroundText& ground, Undrawn& undrawn);

  AnsiForm form_;
  BlinkShown blink_;
  std::function<void(std::string_view)> write_;
  LossSink loss_;
  // The stream made and not handed on yet: the first made_ bytes of
  // buffer_, which is kept larger, so that a text's glyphs or a kept
  // sequence are stored in place after one look at the room left.
  std::string buffer_;
  std::size_t made_ = 0;
  // Room for most more bytes, where the next one goes.
  char* Room(std::size_t most) {
    if (buffer_.size() - made_ < most) Grow(most);
    return buffer_.data() + made_;
  }
  void Grow(std::size_t most);
  // The stream made ends at end, within the room.
  void MadeTo(const char* end) {
    made_ = static_cast<std::size_t>(end - buffer_.data());
  }
  void Put(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    made_ += bytes.size();
  }
  std::uint64_t bytes_ = 0;
  std::uint64_t lines_ = 0;
  // The display as the viewer renders it: its colours and cursor say what
  // each event does.
  ScreenModel screen_;
  DisplayHooks hooks_;
  DisplayRenderer renderer_;
  // The reader's colours, when known.
  std::optional<Attribute> pen_;
  // ColourBits(*pen_), and bit 38 set, when there is a pen_; else 0.
  std::uint64_t pen_key_ = 0;
  // Text bytes written since the last "@" of the text written last, when
  // nothing but text followed it; a code the file did not have must never
  // form across something dropped.
  std::optional<int> since_at_;
  bool dropped_since_text_ = false;
  // The colour changes made so far, by the colours before and after.
  struct KeptSequence {
    static constexpr std::uint8_t kTooLong = 0xFF;  // none is so long
    std::uint64_t key = 0;                          // 0: none kept
    std::uint8_t size = 0;
    std::array<char, 22> bytes{};  // "ESC [", its parameters, "m"
  };
  static constexpr std::size_t kKeptProbes = 4;
  // 1,024 kept: a file of many colours (ANSI art) comes back to some.
  static constexpr int kKeptBits = 10;
  static constexpr std::size_t kKeptMask = (std::size_t{1} << kKeptBits) - 1;
  std::array<KeptSequence, kKeptMask + 1> kept_sequences_{};
  // The sequence from pen_ to wanted, kept (empty when they are the same).
  const KeptSequence& KeptChange(Attribute wanted) {
    const std::uint64_t key = ChangeKey(pen_key_, wanted);
    const KeptSequence& kept = kept_sequences_[KeptIndex(key)];
    return kept.key == key ? kept : KeptElsewhere(key, KeptIndex(key), wanted);
  }
  // The key of the change from the pen of pen_key to wanted.
  static constexpr std::uint64_t ChangeKey(std::uint64_t pen_key,
                                           const Attribute& wanted) {
    return ChangeKeyOfBits(pen_key, ColourBits(wanted));
  }
  static constexpr std::uint64_t ChangeKeyOfBits(std::uint64_t pen_key,
                                                 std::uint64_t wanted_bits) {
    return std::uint64_t{1} << 63 | pen_key << 24 | wanted_bits;
  }
  static constexpr std::size_t KeptIndex(std::uint64_t key) {
    return (key * 0x9E3779B97F4A7C15) >> (64 - kKeptBits);
  }
  // The change of key where it is kept, or nullptr.
  const KeptSequence* FindKept(std::uint64_t key) const {
    const std::size_t first = KeptIndex(key);
    for (std::size_t probe = 0; probe < kKeptProbes; ++probe) {
      const KeptSequence& kept = kept_sequences_[(first + probe) & kKeptMask];
      if (kept.key == key) return &kept;
    }
    return nullptr;
  }
  // The change from the pen of pen_key (pen its colours as ColourBits) to
  // wanted (ColourBits), kept; nullptr when it is too long to keep.
  const KeptSequence* KeptFrom(std::uint64_t pen_key, std::uint64_t pen,
                               std::uint64_t wanted) {
    const KeptSequence* kept = FindKept(ChangeKeyOfBits(pen_key, wanted));
    if (kept != nullptr) return kept;  // never too long (see Keep)
    // Made from the pen.
    if (pen_key != pen_key_) SetPen(ColoursOfBits(pen));
    kept = &KeptChange(ColoursOfBits(wanted));
    return kept->size == KeptSequence::kTooLong ? nullptr : kept;
  }
  const KeptSequence& KeptElsewhere(std::uint64_t key, std::size_t first,
                                    Attribute wanted);
  const KeptSequence& Keep(KeptSequence& kept, std::uint64_t key,
                           Attribute wanted);
  // Its bytes, in one store of all that are kept.
  void StoreKept(const KeptSequence& kept) {
    std::memcpy(Room(kept.bytes.size()), kept.bytes.data(), kept.bytes.size());
    made_ += kept.size;
  }
  // The whole sequence from pen_ to wanted.
  std::string ChangeSequence(Attribute wanted) const;
  // Where the next character of a text goes, before the renderer has
  // drawn the text; 0: where the screen's cursor is.
  int column_ = 0;
};

}  // namespace quillpod
