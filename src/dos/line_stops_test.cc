#include "dos/line_stops.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace quillpod {
namespace {

using Finder = const char* (*)(const char*, const char*);

struct Way {
  const char* name;
  Finder find;
};

// Both ways, whichever of them this host's ReadLine takes.
constexpr Way kWays[] = {{"vectors or words", FindLineStop},
                         {"words", FindLineStopByWords}};

// The first stop by the table, byte by byte: what the scans must find.
std::size_t FirstStop(const std::string& text, std::size_t from,
                      std::size_t to) {
  while (from < to && !kLineStops[static_cast<unsigned char>(text[from])]) {
    ++from;
  }
  return from;
}

std::size_t Found(const Way& way, const std::string& text, std::size_t from,
                  std::size_t to) {
  return static_cast<std::size_t>(
      way.find(text.data() + from, text.data() + to) - text.data());
}

TEST(LineStops, AreCrLfAndEndOfText) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(kLineStops[static_cast<std::size_t>(b)],
              b == '\r' || b == '\n' || b == 26)
        << b;
  }
}

// Every byte value at every place of two vectors' worth, after every start
// within a word and before every end: found exactly where the table says,
// and never past the end given.
TEST(FindLineStop, EveryByteAtEveryPlace) {
  constexpr std::size_t kLength = 40;
  for (const Way& way : kWays) {
    for (int b = 0; b < 256; ++b) {
      for (std::size_t place = 0; place < kLength; ++place) {
        // The text around it holds bytes next to the stops in value.
        std::string text(kLength, '\x0C');
        for (std::size_t i = 0; i < kLength; i += 3) text[i] = '\x1B';
        for (std::size_t i = 1; i < kLength; i += 5) text[i] = '\x0B';
        text[place] = static_cast<char>(b);
        for (std::size_t from = 0; from < 9; ++from) {
          for (std::size_t to = from; to <= kLength; to += 7) {
            const std::size_t expected = FirstStop(text, from, to);
            ASSERT_EQ(Found(way, text, from, to), expected)
                << way.name << ": byte " << b << " at " << place << ", from "
                << from << " to " << to;
          }
        }
      }
    }
  }
}

// The first of several stops, and a stop in the last bytes of a long run
// (the last vector overlaps those already looked at).
TEST(FindLineStop, TheFirstOfSeveralAndTheLastBytes) {
  for (const Way& way : kWays) {
    for (std::size_t length = 0; length <= 70; ++length) {
      for (std::size_t place = 0; place < length; ++place) {
        std::string text(length, 'x');
        text[place] = '\n';
        if (place + 1 < length) text[place + 1] = '\r';
        if (place + 5 < length) text[place + 5] = '\x1A';
        EXPECT_EQ(Found(way, text, 0, length), place)
            << way.name << ": " << length << " bytes, stop at " << place;
      }
      const std::string none(length, 'y');
      EXPECT_EQ(Found(way, none, 0, length), length) << way.name;
    }
  }
}

// Byte values with the high bit set and those that differ from a stop by
// one bit are no stops (a word test that borrowed or carried would take
// them for one).
TEST(FindLineStop, NearMissesAreNoStops) {
  std::string text;
  for (int b = 0; b < 256; ++b) {
    if (!kLineStops[static_cast<std::size_t>(b)]) {
      text += static_cast<char>(b);
    }
  }
  text += text;
  for (const Way& way : kWays) {
    for (std::size_t from = 0; from < 16; ++from) {
      EXPECT_EQ(Found(way, text, from, text.size()), text.size()) << way.name;
      const std::string stopped = text + '\r' + text;
      EXPECT_EQ(Found(way, stopped, from, stopped.size()), text.size())
          << way.name;
    }
  }
}

}  // namespace
}  // namespace quillpod
