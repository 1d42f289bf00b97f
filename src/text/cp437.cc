/*
 * Converts between code page 437 bytes and Unicode through one table, kGlyphs, indexed by byte in
 * one direction and searched in the other. The screen form draws every byte from the table, while
 * the host forms pass values below 128 straight through, so control bytes survive there. Both
 * readers of UTF-8 walk their input with Utf8Step and look each valid character up with
 * Cp437ByteFor; they differ in what they do when no byte is found.
 */
#include "text/cp437.h"

#include <array>

namespace quillpod {
namespace {

// What each byte shows on a PC's text screen, 16 bytes a row.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00-0x1F: blank, then the pictures of the control bytes.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7E: ASCII; 0x7F: the house.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80-0xFF
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// The byte that stands for a character in a name: ASCII as it is, others
// as the byte 128-255 that shows them; nothing for a character the code
// page lacks.
std::optional<char> Cp437ByteFor(char32_t code_point) {
  // This takes in control characters: U+0007 gives byte 7, although kGlyphs shows that byte as •.
  if (code_point < 0x80) return static_cast<char>(code_point);
  // The search starts at 0x80, so the pictures of control bytes are not found: ☺ stands at byte 1
  // and gives nothing.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (kGlyphs[b] == code_point) return static_cast<char>(b);
  }
  return std::nullopt;
}

}  // namespace

char32_t Cp437Glyph(unsigned char byte) { return kGlyphs[byte]; }

std::string Cp437ToScreenUtf8(std::string_view cp437) {
  std::string out;
  // Every glyph in the table lies below U+10000 and takes at most three UTF-8 bytes, so this
  // reserve covers the longest result.
  out.reserve(cp437.size() * 3);
  for (char c : cp437)
    AppendUtf8(Cp437Glyph(static_cast<unsigned char>(c)), out);
  return out;
}

std::string Cp437ToHostUtf8(std::string_view cp437) {
  std::string out;
  // An estimate, not a limit: é takes two bytes but ═ takes three, and the string may then grow.
  out.reserve(cp437.size() * 2);
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      AppendUtf8(kGlyphs[byte], out);
    }
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Character character = Utf8Step(utf8, i);
    // The length is at least 1 even for an invalid piece, so the loop ends.
    i += character.length;
    out += character.valid ? Cp437ByteFor(character.code_point).value_or('?')
                           : '?';
  }
  return out;
}

std::optional<std::string> HostUtf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Character character = Utf8Step(utf8, i);
    i += character.length;
    // Returning here drops the bytes already in out: one bad piece refuses the whole name.
    if (!character.valid) return std::nullopt;
    const std::optional<char> byte = Cp437ByteFor(character.code_point);
    if (!byte) return std::nullopt;
    out += *byte;
  }
  return out;
}

}  // namespace quillpod
