// A sink that hands every event on to another and takes no ground text
// itself, so that the lexer sends every byte as its event: the event by
// event path that a sink's fast path (TakeGroundText) must match.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "display/display_lexer.h"

namespace quillpod::testing {

class EventsOnly : public DisplayEventSink {
 public:
  explicit EventsOnly(DisplayEventSink& to) : to_(to) {}
  void OnEvent(const DisplayEvent& event) override { to_.OnEvent(event); }

 private:
  DisplayEventSink& to_;
};

// Which way a test feeds a sink: straight, so that its fast path may take
// the ground text, or event by event (through EventsOnly).
enum class FeedPath { kFast, kEvents };

// What to feed on path: sink itself, or events, which hands each event on
// to it.
inline DisplayEventSink& SinkOn(FeedPath path, DisplayEventSink& sink,
                                EventsOnly& events) {
  return path == FeedPath::kFast ? sink : events;
}

// Feeds file to lexer in the blocks that cuts (offsets, rising) make, and
// the rest after the last; a cut behind the one before or past the end is
// passed over.  The lexer is not finished, so its place can be read first.
inline void FeedInCuts(DisplayLexer& lexer, std::string_view file,
                       const std::vector<std::size_t>& cuts,
                       DisplayEventSink& sink) {
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    if (cut < at || cut > file.size()) continue;
    lexer.Feed(file.substr(at, cut - at), sink);
    at = cut;
  }
  lexer.Feed(file.substr(at), sink);
}

}  // namespace quillpod::testing
