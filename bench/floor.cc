// The least a newsletter run can cost on this host: the same BBSNEWS.BBS
// bytes as quillpod, made with the writes its output contract demands (one
// write per item, one 2-byte write per line end) and nothing else: no
// screen, no line counter, no DOS names, no configuration file.
//
//   floor TEXT OUT BOARD-NAME SYSOP-NAME
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr char kEndOfText = 26;

int out_fd = -1;
long column = 0;

void Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_fd, bytes.data(), bytes.size());
    if (n <= 0) {
      std::perror("floor: write");
      std::exit(1);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Item(std::string_view text) {
  Write(text);
  column += static_cast<long>(text.size());
}

void EndLine() {
  Write("\r\n");
  column = 0;
}

// Blanks up to column n (1-based); past it, a new line first.
void Tab(long n) {
  if (column > n - 1) EndLine();
  if (column < n - 1) Item(std::string(n - 1 - column, ' '));
}

const std::string kRule = "@X0F" + std::string(79, '\xCD');

std::string Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1,
                local.tm_mday, local.tm_year + 1900);
  return text;
}

constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops[kEndOfText] = true;
  return stops;
}
constexpr std::array<bool, 256> kStops = MakeStops();

void BodyLine(std::string_view text) {
  Item("@X0B");
  if (!text.empty()) Item(text);
  EndLine();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: floor TEXT OUT BOARD-NAME SYSOP-NAME\n", stderr);
    return 2;
  }
  const int in_fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  out_fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in_fd < 0 || out_fd < 0) {
    std::perror("floor: open");
    return 1;
  }
  const std::string_view board = argv[3];
  const std::string_view sysop = argv[4];

  Item("@CLS@@MOREON@");
  EndLine();
  Item(kRule);
  EndLine();
  Item(" @X0E");
  Item(board);
  Item(" Newsletter");
  Tab(39);
  Item(Today());
  Tab(83 - static_cast<long>(sysop.size()));
  Item(sysop);
  EndLine();
  Item(kRule);
  EndLine();

  // A line that straddles two blocks is gathered here so that it still
  // goes out in one write; every other line is written from the block.
  static char block[kBlock];
  std::string carry;
  bool pending_cr = false;  // a CR ended the last block: skip one LF
  bool ended = false;
  while (!ended) {
    const ssize_t n = ::read(in_fd, block, kBlock);
    if (n < 0) {
      std::perror("floor: read");
      return 1;
    }
    if (n == 0) break;
    const char* p = block;
    const char* const end = block + n;
    if (pending_cr && *p == '\n') ++p;
    pending_cr = false;
    while (p < end) {
      const char* stop = p;
      while (stop < end && !kStops[static_cast<unsigned char>(*stop)]) ++stop;
      if (stop == end) {
        carry.append(p, stop);
        break;
      }
      if (*stop == kEndOfText) {
        carry.append(p, stop);
        ended = true;
        break;
      }
      if (carry.empty()) {
        BodyLine(std::string_view(p, static_cast<std::size_t>(stop - p)));
      } else {
        carry.append(p, stop);
        BodyLine(carry);
        carry.clear();
      }
      p = stop + 1;
      if (*stop == '\r') {
        if (p == end) {
          pending_cr = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
    }
  }
  if (!carry.empty()) BodyLine(carry);

  Item(kRule);
  EndLine();
  Tab(16);
  Item("@X0AQuillpod - The Pelgar Newsletter Generator v1.00");
  EndLine();
  Tab(11);
  Item("@X0ECopyright (C) 2026 The Quillpod Authors. Freely shareable.");
  EndLine();
  Item(kRule);
  EndLine();
  Item("@PAUSE@");
  EndLine();
  return ::close(out_fd) == 0 ? 0 : 1;
}
