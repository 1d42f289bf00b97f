// A sink that hands every event on to another and takes no ground text
// itself, so that the lexer sends every byte as its event: the event by
// event path that a sink's fast path (TakeGroundText) must match.
#pragma once

#include "display/display_lexer.h"

namespace quillpod::testing {

class EventsOnly : public DisplayEventSink {
 public:
  explicit EventsOnly(DisplayEventSink& to) : to_(to) {}
  void OnEvent(const DisplayEvent& event) override { to_.OnEvent(event); }

 private:
  DisplayEventSink& to_;
};

}  // namespace quillpod::testing
