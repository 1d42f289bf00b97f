/*
 * Scans a page by hand, without an HTML parser, and turns its pre block back into plain text.
 * HtmlPageFaults checks the bytes of the whole page first, then the body, then the title, and
 * returns the first fault it meets as a short message. HtmlPageText walks the same body with the
 * same tag and reference matchers but reports no fault, so a page without the expected frame gives
 * an empty string.
 */
#include "support/html_check.h"

#include <array>

namespace quillpod::testing {
namespace {

constexpr std::string_view kBodyStart = "<body>\n<pre>\n";
constexpr std::string_view kBodyEnd = "</pre>\n</body>\n</html>\n";

struct Reference {
  std::string_view name;
  char character;
};
constexpr std::array<Reference, 5> kReferences = {{
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&amp;", '&'},
    {"&quot;", '"'},
    {"&#39;", '\''},
}};

// Length of the valid UTF-8 character at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 lie beyond U+10FFFF. The
  // size test keeps the loop from reading past a character cut off at the end.
  if (lead < 0xC2 || lead > 0xF4 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The span tag at text[i], if one stands there: its length, else 0.
std::size_t SpanTagLength(std::string_view text, std::size_t i) {
  std::string_view rest = text.substr(i);
  if (rest.starts_with("</span>")) return 7;
  std::string_view open = "<span class=\"f";
  if (!rest.starts_with(open)) return 0;
  std::size_t k = open.size();
  std::size_t digits = 0;
  while (k < rest.size() && IsDigit(rest[k])) ++k, ++digits;
  if (digits < 1 || digits > 2 || !rest.substr(k).starts_with(" b")) return 0;
  k += 2;
  // The length is tested first because the text may end right after the b. Only one digit is
  // taken, so b12 fails at the closing quote.
  if (k >= rest.size() || rest[k] < '0' || rest[k] > '7') return 0;
  ++k;
  if (rest.substr(k).starts_with(" k")) k += 2;
  if (!rest.substr(k).starts_with("\">")) return 0;
  // The last 2 are the quote and the bracket. For f7 b0: 14 for the opening, 1 digit, 2 for " b",
  // 1 digit, then 2, which makes 20.
  return k + 2;
}

// The reference at text[i] ("&" there), if it is one of ours: its entry.
const Reference* ReferenceAt(std::string_view text, std::size_t i) {
  for (const Reference& reference : kReferences) {
    if (text.substr(i).starts_with(reference.name)) return &reference;
  }
  return nullptr;
}

std::string TextFaults(std::string_view text, std::string_view where,
                       bool spans) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Without spans, as in the title, every < falls through to the bare characters below.
    if (c == '<' && spans) {
      const std::size_t tag = SpanTagLength(text, i);
      if (tag == 0) return std::string(where) + ": a tag of its own";
      i += tag;
    } else if (c == '<' || c == '>' || c == '"' || c == '\'') {
      return std::string(where) + ": a bare " + std::string(1, c);
    } else if (c == '&') {
      const Reference* reference = ReferenceAt(text, i);
      if (reference == nullptr) {
        return std::string(where) + ": a stray &";
      }
      i += reference->name.size();
    } else {
      ++i;
    }
  }
  return "";
}

}  // namespace

std::string HtmlPageFaults(std::string_view page) {
  for (std::size_t i = 0; i < page.size();) {
    const auto byte = static_cast<unsigned char>(page[i]);
    // Only first bytes of characters get here; continuation bytes are 0x80 or more and could not
    // match.
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      return "control byte " + std::to_string(byte) + " at " +
             std::to_string(i);
    }
    const std::size_t length = Utf8Length(page, i);
    if (length == 0) return "invalid UTF-8 at " + std::to_string(i);
    i += length;
  }
  std::string lowered(page);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered.find("<script") != std::string::npos) return "a <script";
  const std::size_t body = page.find(kBodyStart);
  if (body == std::string_view::npos || !page.ends_with(kBodyEnd)) {
    return "no <pre> block at the end of the page";
  }
  const std::size_t start = body + kBodyStart.size();
  // The start marker ends in a line end and the end marker begins with <, so they cannot overlap
  // and the length does not wrap.
  const std::string_view pre =
      page.substr(start, page.size() - kBodyEnd.size() - start);
  if (std::string fault = TextFaults(pre, "body", true); !fault.empty()) {
    return fault;
  }
  // Tested apart, since Between gives "" for a missing title as well as for an empty one.
  if (page.find("<title>") == std::string_view::npos) return "no title";
  return TextFaults(Between(page, "<title>", "</title>"), "title", false);
}

std::string HtmlPageText(std::string_view page) {
  const std::size_t body = page.find(kBodyStart);
  if (body == std::string_view::npos || !page.ends_with(kBodyEnd)) return "";
  const std::size_t start = body + kBodyStart.size();
  const std::string_view pre =
      page.substr(start, page.size() - kBodyEnd.size() - start);
  std::string text;
  for (std::size_t i = 0; i < pre.size();) {
    if (const std::size_t tag = SpanTagLength(pre, i); tag > 0) {
      i += tag;
    } else if (const Reference* reference = ReferenceAt(pre, i)) {
      text += reference->character;
      // Skips the whole reference, so that text is resolved once: &amp;lt; becomes &lt; and not <.
      i += reference->name.size();
    } else {
      text += pre[i++];
    }
  }
  return TrimLines(text);
}

std::string TrimLines(std::string_view text) {
  std::string trimmed;
  std::size_t line_start = 0;
  for (char c : text) {
    if (c == '\n') {
      const std::size_t end = trimmed.find_last_not_of(' ');
      // On a blank line the search runs back into the line before. After "ab\n" line_start is 3
      // and the search finds 2, so the cut is at 3 and the earlier line end stays.
      trimmed.resize(end == std::string::npos || end < line_start ? line_start
                                                                  : end + 1);
      trimmed += '\n';
      line_start = trimmed.size();
    } else {
      trimmed += c;
    }
  }
  return trimmed;
}

// The result is a view into text, whose storage must outlive it.
std::string_view Between(std::string_view text, std::string_view from,
                         std::string_view to) {
  const std::size_t start = text.find(from);
  if (start == std::string_view::npos) return "";
  const std::size_t begin = start + from.size();
  const std::size_t end = text.find(to, begin);
  if (end == std::string_view::npos) return "";
  return text.substr(begin, end - begin);
}

}  // namespace quillpod::testing
