#!/usr/bin/env python3
"""Writes src/text/cp437_fallbacks.cc from src/text/cp437_fallbacks.txt.

Usage: tools/gen_cp437_fallbacks.py [OUTPUT]   (default: stdout)

The C++ file holds two sorted tables for the UTF-8 converter:
  - every character a UTF-8 text may hold that has a code page 437 form,
    with the bytes it becomes: the code page's own characters 128-255, the
    lines of cp437_fallbacks.txt, and what the Unicode character database
    gives for Latin letters, ligatures, full-width forms, spaces and
    invisible format characters;
  - letter + combining accent (U+0300-U+036F) pairs whose precomposed
    character is in the first table;
  - the first table's forms of one to three bytes for U+0080-U+FFFF again,
    packed for the converter's fast path: a word per character (the form's
    bytes, the first in the low byte, and its length in the high byte) in
    pages of 64 characters, and which page each 64 code points use (page 0:
    none has a packed form).
The output depends only on the text file and on Python's Unicode version
(written into the file), so a check can compare it with the committed one.
"""

import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "src", "text", "cp437_fallbacks.txt")

# Bytes a converted character never becomes: below 32 a caller's terminal
# acts on them (bell, backspace, tab, line ends, shift out/in, flow control,
# escape) or they end the text (26); 127 is delete.
FORBIDDEN = set(range(32)) | {127}

# Where the database's decompositions are worth deriving from.
DERIVED_RANGES = [
    (0x00A0, 0x024F),  # Latin-1 supplement, Latin extended A and B
    (0x02B0, 0x02FF),  # spacing modifier letters
    (0x1E00, 0x1EFF),  # Latin extended additional
    (0x2000, 0x206F),  # general punctuation
    (0x2070, 0x209F),  # superscripts and subscripts
    (0x2100, 0x214F),  # letterlike symbols
    (0xFB00, 0xFB06),  # Latin ligatures
    (0xFEFF, 0xFEFF),  # zero width no-break space
    (0xFF01, 0xFF5E),  # full-width ASCII
]
MARKS = range(0x0300, 0x0370)
MAX_REPLACEMENT = 4
PAGE = 64  # code points per page of packed forms


def direct_forms():
    """Code point -> byte for the code page's characters 128-255."""
    return {ord(bytes([b]).decode("cp437")): b for b in range(0x80, 0x100)}


def read_table(direct):
    """Code point -> (replacement text, comment) from the text file."""
    entries = {}
    line_re = re.compile(r'^U\+([0-9A-F]{4,6})\s+"((?:[^"\\]|\\.)*)"\s*(.*)$')
    with open(TABLE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            m = line_re.match(line)
            if not m:
                sys.exit(f"{TABLE}:{number}: not code point, replacement, "
                         "comment")
            cp = int(m[1], 16)
            text = re.sub(r"\\(.)", r"\1", m[2])
            if cp in entries:
                sys.exit(f"{TABLE}:{number}: U+{cp:04X} given twice")
            if cp in direct or cp < 0x80:
                sys.exit(f"{TABLE}:{number}: U+{cp:04X} has a code page 437 "
                         "form of its own")
            entries[cp] = (text, m[3])
    return entries


def encode(text, direct):
    """The code page 437 bytes of text, or None when one has no form."""
    out = bytearray()
    for ch in text:
        cp = ord(ch)
        if 0x20 <= cp < 0x7F:
            out.append(cp)
        elif cp in direct and direct[cp] not in FORBIDDEN:
            out.append(direct[cp])
        else:
            return None
    return bytes(out)


def derive(cp, direct):
    """What the database gives for a character, in code page 437 bytes."""
    ch = chr(cp)
    category = unicodedata.category(ch)
    if category == "Zs":
        return b" "
    if category == "Cf":
        return b""
    nfd = unicodedata.normalize("NFD", ch)
    if len(nfd) > 1 and unicodedata.category(nfd[0]).startswith("L"):
        # The most of the accents code page 437 has: ǘ -> ü, then ő -> o.
        base, marks = nfd[0], nfd[1:]
        for keep in range(len(marks) - 1, -1, -1):
            composed = unicodedata.normalize("NFC", base + marks[:keep])
            found = encode(composed, direct)
            if len(composed) == 1 and found is not None:
                return found
    nfkd = unicodedata.normalize("NFKD", ch)
    if nfkd != ch:
        kept = "".join(c for c in nfkd if unicodedata.combining(c) == 0)
        if kept.strip():
            return encode(kept, direct)
    return None


def build():
    direct = direct_forms()
    manual = read_table(direct)
    forms = {}
    for cp, b in direct.items():
        forms[cp] = bytes([b])
    for cp, (text, _) in manual.items():
        found = encode(text, direct)
        if found is None:
            sys.exit(f"U+{cp:04X}: its replacement {text!r} is not printable "
                     "code page 437")
        if "?" in text:
            # What becomes "?" is reported: leave the character out instead.
            sys.exit(f"U+{cp:04X}: a replacement holds no ?")
        forms[cp] = found
    for first, last in DERIVED_RANGES:
        for cp in range(first, last + 1):
            if cp in forms or unicodedata.category(chr(cp)) == "Cn":
                continue
            found = derive(cp, direct)
            if found is not None:
                forms[cp] = found
    for cp, text in forms.items():
        assert len(text) <= MAX_REPLACEMENT, f"U+{cp:04X}: {text!r}"
        assert not FORBIDDEN & set(text), f"U+{cp:04X}: {text!r}"

    bases = [chr(c) for c in range(0x41, 0x5B)] + [
        chr(c) for c in range(0x61, 0x7B)]
    bases += sorted((chr(c) for c in forms
                     if unicodedata.category(chr(c)).startswith("L")),
                    key=ord)
    compositions = {}
    for base in bases:
        for mark in MARKS:
            composed = unicodedata.normalize("NFC", base + chr(mark))
            if len(composed) == 1 and ord(composed) in forms:
                compositions[(ord(base), mark)] = ord(composed)
    return forms, compositions, manual


def c_string(data):
    out = '"'
    for b in data:
        if b in (0x22, 0x5C):
            out += "\\" + chr(b)
        elif 0x20 <= b < 0x7F:
            out += chr(b)
        else:
            out += f"\\{b:03o}"
    return out + '"'


def packed(form):
    """A form's word for the fast path; 0 for none (no form, an empty one,
    one of four bytes)."""
    if not 1 <= len(form) <= 3:
        return 0
    return int.from_bytes(form.ljust(3, b"\0"), "little") | len(form) << 24


def packed_pages(forms):
    """(page of each 64 code points below U+10000, the pages' words)."""
    for mark in MARKS:
        # The fast path leaves accents to the letter before them by finding
        # no packed form for them.
        assert mark not in forms, f"U+{mark:04X} has a form"
    # Nor does it check for surrogates (U+D800-U+DFFF), which are invalid.
    assert not any(0xD800 <= cp <= 0xDFFF for cp in forms)
    pages = [[0] * PAGE]
    page_of = [0] * (0x10000 // PAGE)
    for first in range(0x80, 0x10000, PAGE):
        words = [packed(forms.get(cp, b"")) for cp in range(first, first + PAGE)]
        if any(words):
            page_of[first // PAGE] = len(pages)
            pages.append(words)
    assert len(pages) < 256
    return page_of, pages


def render_packed(forms):
    page_of, pages = packed_pages(forms)
    lines = [
        "namespace packed_forms {",
        "",
        f"const std::uint8_t kPageOf[{len(page_of)}] = {{",
    ]
    for i in range(0, len(page_of), 16):
        lines.append("    " + " ".join(f"{p}," for p in page_of[i:i + 16]))
    lines += ["};", "", f"const std::uint32_t kPages[{len(pages)}][{PAGE}] = {{"]
    for number, words in enumerate(pages):
        first = page_of.index(number) * PAGE if number else 0
        note = f"U+{first:04X}" if number else "no packed form"
        lines.append(f"    {{  // {number}: {note}")
        for i in range(0, PAGE, 6):
            lines.append("        " + " ".join(f"0x{w:08X}," for w in
                                              words[i:i + 6]))
        lines.append("    },")
    lines += ["};", "", "}  // namespace packed_forms", ""]
    return lines


def render():
    forms, compositions, manual = build()
    lines = [
        "// Generated by tools/gen_cp437_fallbacks.py from "
        "src/text/cp437_fallbacks.txt",
        f"// (Unicode {unicodedata.unidata_version}); do not edit: "
        "change the text file and run it.",
        "// clang-format off",
        '#include "text/cp437_fallbacks.h"',
        "",
        "#include <algorithm>",
        "#include <array>",
        "",
        "namespace quillpod {",
        "namespace {",
        "",
        "struct Form {",
        "  char32_t code_point;",
        "  std::string_view bytes;",
        "};",
        "",
        "struct Composition {",
        "  char32_t base;",
        "  char32_t mark;",
        "  char32_t composed;",
        "};",
        "",
        f"constexpr std::array<Form, {len(forms)}> kForms = {{{{",
    ]
    for cp in sorted(forms):
        note = "  // " + manual[cp][1] if cp in manual else ""
        lines.append(f"    {{0x{cp:04X}, {c_string(forms[cp])}}},{note}")
    lines += [
        "}};",
        "",
        f"constexpr std::array<Composition, {len(compositions)}> "
        "kCompositions = {{",
    ]
    for (base, mark), composed in sorted(compositions.items()):
        lines.append(f"    {{0x{base:04X}, 0x{mark:04X}, 0x{composed:04X}}},")
    lines += [
        "}};",
        "",
        "}  // namespace",
        "",
    ]
    lines += render_packed(forms)
    lines += [
        "std::optional<std::string_view> Cp437Form(char32_t code_point) {",
        "  const auto* found = std::lower_bound(",
        "      kForms.begin(), kForms.end(), code_point,",
        "      [](const Form& f, char32_t cp) { return f.code_point < cp; });",
        "  if (found == kForms.end() || found->code_point != code_point) "
        "return {};",
        "  return found->bytes;",
        "}",
        "",
        "char32_t ComposedLetter(char32_t base, char32_t mark) {",
        "  const auto* found = std::lower_bound(",
        "      kCompositions.begin(), kCompositions.end(), Composition{base, "
        "mark, 0},",
        "      [](const Composition& a, const Composition& b) {",
        "        return a.base != b.base ? a.base < b.base : a.mark < b.mark;",
        "      });",
        "  if (found == kCompositions.end() || found->base != base ||",
        "      found->mark != mark) {",
        "    return 0;",
        "  }",
        "  return found->composed;",
        "}",
        "",
        "}  // namespace quillpod",
        "// clang-format on",
        "",
    ]
    return "\n".join(lines)


def main():
    text = render()
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
