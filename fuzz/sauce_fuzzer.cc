// Any bytes as the end of a file.  FindSauce never reads outside them, a
// record it finds fits in them with fields no longer than theirs; the tail
// window keeps exactly the last bytes whatever the pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/sauce.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<quillpod::SauceRecord> record =
      quillpod::FindSauce(bytes);
  if (record) {
    QUILLPOD_FUZZ_CHECK(record->size <= size);
    QUILLPOD_FUZZ_CHECK(record->size >= quillpod::kSauceRecordSize);
    QUILLPOD_FUZZ_CHECK(record->title.size() <= 35);
    QUILLPOD_FUZZ_CHECK(record->author.size() <= 20);
    QUILLPOD_FUZZ_CHECK(record->group.size() <= 20);
    QUILLPOD_FUZZ_CHECK(record->date.size() <= 8);
    QUILLPOD_FUZZ_CHECK(record->comments.size() <=
                        quillpod::kSauceMaxCommentLines);
    quillpod::SauceSummary(*record);
  }
  // The same bytes in pieces of a size the input chooses, many times over
  // so that the window fills.
  quillpod::SauceTail tail;
  std::string all;
  const std::size_t piece = size == 0 ? 1 : data[0] % 97 + 1;
  for (int round = 0; round < 40; ++round) {
    for (std::size_t at = 0; at < size; at += piece) {
      tail.Add(bytes.substr(at, piece));
    }
    all += bytes;
  }
  const std::size_t kept = std::min(all.size(), quillpod::kSauceMaxSize);
  QUILLPOD_FUZZ_CHECK(tail.Bytes() ==
                      std::string_view(all).substr(all.size() - kept));
  return 0;
}
