#include "display/plain_text_run.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quillpod {
namespace {

// Bytes that end a run in some dialect, and bytes that never do (among
// them the ones an eight-byte word's arithmetic could take for them:
// 0x20 itself, 0x7F, and "@" and the controls with the high bit set).
constexpr unsigned char kStarts[] = {'@', '|', '`', 0x01, 0x03, 0};
constexpr unsigned char kEnders[] = {0x00, 0x01, 0x07, 0x0A,
                                     0x0D, 0x1A, 0x1B, 0x1F};
constexpr unsigned char kNeverEnders[] = {0x20, 0x21, 0x3F, 0x41, 0x7F, 0x80,
                                          0x9A, 0x9F, 0xA0, 0xC0, 0xE0, 0xFF};

std::string Filler(std::size_t size, unsigned char byte) {
  return std::string(size, static_cast<char>(byte));
}

TEST(PlainTextRunTest, EndsAtEachEnderAtEveryOffsetOfAWord) {
  for (const unsigned char start : kStarts) {
    for (unsigned char ender : kEnders) {
      for (std::size_t from = 0; from < 9; ++from) {
        for (std::size_t offset = from; offset < from + 18; ++offset) {
          std::string block =
              Filler(offset, 'a') + static_cast<char>(ender) + Filler(20, 'b');
          EXPECT_EQ(PlainTextEnd(block, from, start), offset)
              << "start " << int{start} << " ender " << int{ender} << " from "
              << from << " offset " << offset;
        }
      }
    }
  }
}

// A word's plain text is counted up to its first byte that is not, every
// byte value at every place of the word, and another such byte after it.
TEST(PlainTextRunTest, WordCountsUpToItsFirstByteThatIsNotText) {
  for (const unsigned char start : kStarts) {
    for (int byte = 0; byte < 256; ++byte) {
      for (std::size_t at = 0; at < 8; ++at) {
        for (const unsigned char after :
             std::array<unsigned char, 4>{'b', start, '\r', 0xC0}) {
          std::array<unsigned char, 8> bytes;
          bytes.fill('a');
          bytes[at] = static_cast<unsigned char>(byte);
          if (at + 1 < 8) bytes[7] = after;
          std::size_t expected = 0;
          while (expected < 8 && IsPlainText(bytes[expected], start)) {
            ++expected;
          }
          EXPECT_EQ(PlainTextInWord(LowFirstWord(bytes.data()), start),
                    expected)
              << "start " << int{start} << " byte " << byte << " at " << at
              << " then " << int{after};
        }
      }
    }
  }
}

TEST(PlainTextRunTest, EndsAtTheDialectsCodeStartOnly) {
  for (const unsigned char start : kStarts) {
    for (const unsigned char other : kStarts) {
      for (std::size_t offset = 0; offset < 18; ++offset) {
        const std::string block =
            Filler(offset, 'x') + static_cast<char>(other) + Filler(17, 'y');
        const bool ends = other == start || other < 0x20;
        EXPECT_EQ(PlainTextEnd(block, 0, start), ends ? offset : block.size())
            << int{start} << " " << int{other} << " " << offset;
      }
    }
  }
}

TEST(PlainTextRunTest, GoesOverBytesThatOnlyLookLikeEnders) {
  for (const unsigned char start : kStarts) {
    std::string block;
    for (int round = 0; round < 3; ++round) {
      for (unsigned char byte : kNeverEnders) {
        if (byte != start) block += static_cast<char>(byte);
      }
    }
    EXPECT_EQ(PlainTextEnd(block, 0, start), block.size()) << int{start};
  }
}

// With a second byte to stop at (the take of the dialect writer): the run
// ends at the first of an ender, the start byte and the other byte, at
// every offset of a word, with bytes that only look like them between.
TEST(PlainTextRunTest, EndsAtTheOtherByteTooAtEveryOffset) {
  for (const unsigned char start : kStarts) {
    for (const unsigned char other : kStarts) {
      std::string filler;
      for (unsigned char byte : kNeverEnders) {
        if (byte != start && byte != other) filler += static_cast<char>(byte);
      }
      filler += filler + filler;
      ASSERT_GE(filler.size(), 26u);
      for (std::size_t from = 0; from < 9; ++from) {
        for (std::size_t offset = from; offset < from + 18; ++offset) {
          for (const unsigned char stop : {other, start, std::uint8_t{0x0D}}) {
            const std::string block = filler.substr(0, offset) +
                                      static_cast<char>(stop) + filler +
                                      static_cast<char>(other);
            const std::size_t end = PlainTextEnd(block, from, start, other);
            EXPECT_EQ(end, offset) << int{start} << " " << int{other} << " "
                                   << int{stop} << " " << from << " " << offset;
          }
        }
      }
      const std::string plain = filler + filler;
      EXPECT_EQ(PlainTextEnd(plain, 0, start, other), plain.size());
    }
  }
}

TEST(PlainTextRunTest, BlockEndsAtEveryOffset) {
  // The block may end anywhere: in a word, at its edge, or right at from.
  for (std::size_t size = 0; size < 34; ++size) {
    const std::string block = Filler(size, 'q');
    for (std::size_t from = 0; from <= size; ++from) {
      EXPECT_EQ(PlainTextEnd(block, from, '@'), size) << size << " " << from;
    }
    if (size > 0) {
      // An ender in the last byte of the block.
      std::string ended = block;
      ended.back() = '\r';
      EXPECT_EQ(PlainTextEnd(ended, 0, '@'), size - 1) << size;
    }
  }
}

}  // namespace
}  // namespace quillpod
