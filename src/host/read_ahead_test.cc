// Reading ahead: every block in order and whole up to the end or the
// limit, a failed read after the blocks before it, and the end said again
// on every later call.
#include "host/read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "support/fault_plan.h"
#include "support/temp_dir.h"

namespace quillpod {
namespace {

// size bytes that tell their places apart.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 131 % 251);
  }
  return bytes;
}

struct Read {
  std::string bytes;
  int error = 0;
  std::size_t blocks = 0;
};

// All that `ahead` hands out, then one more call after the end.
Read ReadAll(host::ReadAhead& ahead, std::size_t block) {
  Read read;
  for (;;) {
    const host::ReadAhead::Block next = ahead.Next();
    if (next.error != 0 || next.bytes.empty()) {
      read.error = next.error;
      const host::ReadAhead::Block again = ahead.Next();
      EXPECT_EQ(again.error, next.error);
      EXPECT_TRUE(again.bytes.empty());
      return read;
    }
    EXPECT_LE(next.bytes.size(), block);
    read.bytes += next.bytes;
    ++read.blocks;
  }
}

TEST(ReadAhead, EveryBlockInOrderUpToTheEndOrTheLimit) {
  testing::TempDir dir;
  const std::string path = dir / "FILE.BBS";
  for (const std::size_t block : {1, 7, 4096}) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1,
          3 * block + 5, 40 * block}) {
      const std::string bytes = Bytes(size);
      testing::WriteFile(path, bytes);
      for (const std::uint64_t limit :
           {std::uint64_t{UINT64_MAX}, std::uint64_t{size / 2},
            std::uint64_t{size}, std::uint64_t{0}}) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        Read read;
        {
          host::ReadAhead ahead(fd, block, limit);
          read = ReadAll(ahead, block);
        }
        ::close(fd);
        const std::size_t expected =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, limit));
        EXPECT_EQ(read.error, 0);
        EXPECT_TRUE(read.bytes == bytes.substr(0, expected))
            << "block " << block << ", size " << size << ", limit " << limit;
      }
    }
  }
}

// The file is read on from where it stands: what the program read first
// is not read again.
TEST(ReadAhead, StartsWhereTheFileStands) {
  testing::TempDir dir;
  const std::string path = dir / "FILE.BBS";
  const std::string bytes = Bytes(10000);
  testing::WriteFile(path, bytes);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char first[1000];
  ASSERT_EQ(::read(fd, first, sizeof first), 1000);
  {
    host::ReadAhead ahead(fd, 512, UINT64_MAX);
    EXPECT_TRUE(ReadAll(ahead, 512).bytes == bytes.substr(1000));
  }
  ::close(fd);
}

// A read that fails: the blocks before it come whole, then its errno.
TEST(ReadAhead, AFailedReadComesAfterTheBlocksBeforeIt) {
  testing::TempDir dir;
  const std::string path = dir / "FILE.BBS";
  const std::string bytes = Bytes(10 * 100);
  testing::WriteFile(path, bytes);
  for (const std::uint64_t failing : {1, 2, 5, 10, 11}) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Read read;
    {
      const testing::FaultPlan plan({{failing, EIO}});
      host::ReadAhead ahead(fd, 100, UINT64_MAX);
      read = ReadAll(ahead, 100);
    }
    ::close(fd);
    // Ten reads of a block, then one at the end: the eleventh fails at
    // the end.
    EXPECT_EQ(read.error, EIO) << failing;
    EXPECT_TRUE(read.bytes == bytes.substr(0, (failing - 1) * 100)) << failing;
  }
}

// Given up part way (the display ended before the file): the reading ends
// with the object, whatever was read ahead.
TEST(ReadAhead, EndsPartWay) {
  testing::TempDir dir;
  const std::string path = dir / "FILE.BBS";
  testing::WriteFile(path, Bytes(100000));
  for (int taken = 0; taken < 4; ++taken) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
      host::ReadAhead ahead(fd, 1000, UINT64_MAX);
      for (int k = 0; k < taken; ++k) {
        EXPECT_EQ(ahead.Next().bytes.size(), 1000u);
      }
    }
    ::close(fd);
  }
}

}  // namespace
}  // namespace quillpod
