// Checks of the HTML page quillpod-view writes, independent of how it is
// written: what a browser would take from it.
#pragma once

#include <string>
#include <string_view>

namespace quillpod::testing {

// What is wrong with a page, or "" when nothing: the page must be valid
// UTF-8 without control bytes other than line ends; its body must hold
// nothing but "<pre>", spans of the form <span class="fN bN"> (" k" may
// follow) with their closing tags, and text in which "<", ">" and quotes
// never stand bare and "&" only starts &lt; &gt; &amp; &quot; or &#39;; its
// title must be plain text; no "<script" may stand anywhere.
std::string HtmlPageFaults(std::string_view page);

// The text of the page's <pre> block as UTF-8, tags removed and character
// references resolved, each row's trailing blanks trimmed.
std::string HtmlPageText(std::string_view page);

// Each line's trailing blanks trimmed, to compare with HtmlPageText.
std::string TrimLines(std::string_view text);

// The text between the first `from` and the next `to` after it, or "".
std::string_view Between(std::string_view text, std::string_view from,
                         std::string_view to);

}  // namespace quillpod::testing
