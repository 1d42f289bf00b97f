#include "host/diagnostics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace quillpod {
namespace {

// What WriteDiagnostics writes, with this process's stderr sent to a file
// for the call.
std::string WrittenToStderr(std::string_view lead) {
  char name[] = "/tmp/quillpod-diagnostics.XXXXXX";
  const int file = ::mkstemp(name);
  ::unlink(name);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  WriteDiagnostics(lead);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string written;
  char buffer[512];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(file, buffer, sizeof buffer, at);
    if (n <= 0) break;
    written.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  ::close(file);
  return written;
}

TEST(Diagnostics, LinesAreNamedAndShowEveryByteAsItsGlyph) {
  WrittenToStderr("");  // whatever runs in this process held before
  Diagnose("NEWS\x1b[2J\x07.TXT: path not found");
  DiagnoseHint("Try 'quillpod --help'.");
  EXPECT_EQ(HeldDiagnostics(),
            "quillpod: NEWS\u2190[2J\u2022.TXT: path not found\n"
            "Try 'quillpod --help'.\n");
  EXPECT_EQ(WrittenToStderr("\r\n"),
            "\r\nquillpod: NEWS\u2190[2J\u2022.TXT: path not found\n"
            "Try 'quillpod --help'.\n");
  // Written once: the lines are forgotten, and with none held not even the
  // lead is written.
  EXPECT_EQ(HeldDiagnostics(), "");
  EXPECT_EQ(WrittenToStderr("\r\n"), "");
}

// Lines never written (a fuzzer's thousands of runs) hold a bounded
// amount: past it one note says that more were left out.
TEST(Diagnostics, WhatIsHeldIsBounded) {
  for (int i = 0; i < 100'000; ++i) Diagnose("line " + std::to_string(i));
  const std::string held = HeldDiagnostics();
  EXPECT_LE(held.size(), 70'000u);
  EXPECT_TRUE(held.starts_with("quillpod: line 0\n")) << held.substr(0, 40);
  EXPECT_TRUE(held.ends_with("\nquillpod: further messages left out\n"));
  const std::string written = WrittenToStderr("");
  EXPECT_EQ(written, held);
  Diagnose("after");
  EXPECT_EQ(HeldDiagnostics(), "quillpod: after\n");
  WrittenToStderr("");
}

}  // namespace
}  // namespace quillpod
