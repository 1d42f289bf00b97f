#include "display/dialect_detect.h"

#include <gtest/gtest.h>

#include <string>

#include "support/events_only.h"

namespace quillpod {
namespace {

using CountPath = testing::FeedPath;

// The counts of dialect's codes and sequences in head, fed in blocks.
std::pair<long, long> Counted(CodeDialect dialect, std::string_view head,
                              CountPath path, std::size_t block) {
  CodeCounter counter;
  testing::EventsOnly events(counter);
  DisplayEventSink& sink = testing::SinkOn(path, counter, events);
  DisplayLexer lexer(dialect);
  for (std::size_t at = 0; at < head.size() && !lexer.Ended(); at += block) {
    lexer.Feed(head.substr(at, block), sink);
  }
  return {counter.codes, counter.sequences};
}

// The counter's take (the text, line ends and controls between the codes,
// and pelgar's colour codes) must count what the events do: each thing at
// every offset of an eight-byte word and of a block, after a CR, an LF or
// a control byte, and before and after a ^Z.
TEST(DialectDetect, TheTakeCountsAsTheEventsDo) {
  const std::string things[] = {"@X1F",
                                "@x1f",
                                "@X1",
                                "@X",
                                "@CLS@",
                                "@1F@",
                                "`1F",
                                "|15",
                                "|CL",
                                "\x01H",
                                "\x03"
                                "4",
                                "\x1b[1;31m",
                                "\x1b[5C",
                                "\x1b",
                                "\r",
                                "\n",
                                "\r\n",
                                "\t",
                                "\x01",
                                "\x03",
                                "\x1a",
                                "@",
                                "|"};
  for (const std::string& thing : things) {
    std::string head;
    for (std::size_t offset = 0; offset < 18; ++offset) {
      head += std::string(offset, 'a') + thing + "@X0Eword\r" + thing +
              "|07\n" + thing + "`0B\x07" + thing + "\x1b[m" + thing +
              "@X1F\r\n";
    }
    for (const CodeDialect dialect :
         {CodeDialect::kPelgar, CodeDialect::kWildcat, CodeDialect::kTelegard,
          CodeDialect::kPipe, CodeDialect::kCtrlA, CodeDialect::kWwiv}) {
      for (const std::size_t block : {1, 3, 7, 8, 9, 16, 17, 4096}) {
        EXPECT_EQ(Counted(dialect, head, CountPath::kFast, block),
                  Counted(dialect, head, CountPath::kEvents, block))
            << "dialect " << static_cast<int>(dialect) << " blocks of " << block
            << ": " << ::testing::PrintToString(thing);
      }
    }
  }
}

TEST(DialectDetect, TheDialectWithTheMostCodes) {
  const struct {
    std::string head;
    CodeDialect chosen;
  } cases[] = {
      {"@X1FHi @X0Ethere@CLS@\r\n", CodeDialect::kPelgar},
      {"@1F@Hi @0E@there\r\n", CodeDialect::kWildcat},
      {"`1FHi `0Ethere\r\n", CodeDialect::kTelegard},
      {"|15Hi |17there|CL\r\n", CodeDialect::kPipe},
      {"\x01H\x01RHi \x01Nthere\r\n", CodeDialect::kCtrlA},
      {"\x03"
       "1Hi \x03"
       "4there\r\n",
       CodeDialect::kWwiv},
      // Two of each: the first in the list.
      {"@X1F|15`1F@X0E|07`0B", CodeDialect::kPelgar},
      {"|15 @X1F |07 |04", CodeDialect::kPipe},
      {"\x1b[1;31mHi\r\n", CodeDialect::kAnsi},
      {"Hi, no codes at all\r\n", CodeDialect::kPelgar},
      // Nothing after the ^Z counts.
      {"|15\x1a@X1F@X0E", CodeDialect::kPipe},
      // Start bytes that start no code, beside sequences.
      {"@ me, or `this` | that\x03\x1b[1;31mHi\r\n", CodeDialect::kAnsi},
      {"\x01\x03\x1b[1;31m", CodeDialect::kAnsi},
      // A sequence far into the head, cut by its end, after a ^Z.
      {std::string(9000, 'a') + "\x1b[1;31m", CodeDialect::kAnsi},
      {std::string(4094, 'a') + "\x1b[1;31m", CodeDialect::kAnsi},
      {std::string(9000, 'a') + "\x1b[1;31", CodeDialect::kPelgar},
      {"Hi\x1a\x1b[1;31m", CodeDialect::kPelgar},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectDialect(c.head), c.chosen)
        << ::testing::PrintToString(c.head);
  }
}

}  // namespace
}  // namespace quillpod
