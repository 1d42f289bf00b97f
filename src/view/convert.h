// The report of what a conversion (--to, --ansi, --utf8) could not write as
// it was: one line per loss and place on standard error, the first ten,
// then a count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "display/code_dialect.h"
#include "display/dialect_writer.h"
#include "view/display_source.h"

namespace quillpod {

inline constexpr int kLossesShown = 10;

// "FILE:LINE:COL: WHAT cannot be written in NAME; written as FORM\n";
// name as the user gave it.
std::string LossLine(std::string_view name, CodeDialect to,
                     const ConversionLoss& loss);

class LossReport {
 public:
  // write gets each line whole.
  LossReport(std::string name, CodeDialect to,
             std::function<void(std::string_view)> write)
      : name_(std::move(name)), to_(to), write_(std::move(write)) {}
  void Add(const ConversionLoss& loss);
  // count more losses, met after the first kLossesShown (not shown).
  void AddCounted(std::uint64_t count) { count_ += count; }
  // The count of those not shown, if any.
  void Finish();
  std::uint64_t Count() const { return count_; }

 private:
  std::string name_;
  CodeDialect to_;
  std::function<void(std::string_view)> write_;
  std::uint64_t count_ = 0;
};

struct Conversion {
  CodeDialect from = CodeDialect::kPelgar;
  CodeDialect to = CodeDialect::kPelgar;  // a code dialect or text
};

// Reads source in conversion.from and writes it in conversion.to through
// write (which may throw to end it), the losses into losses, which it
// finishes.  stop is asked after each block.  Whatever write throws goes
// on up.
StreamResult ConvertDisplay(DisplaySource& source, const Conversion& conversion,
                            const std::function<void(std::string_view)>& write,
                            LossReport& losses,
                            const std::function<bool()>& stop);

// The dialect to read source in: the given one, or the one its first
// bytes show (read ahead into source.head).
CodeDialect ChooseDialect(DisplaySource& source,
                          const std::optional<CodeDialect>& given);

}  // namespace quillpod
