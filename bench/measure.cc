// Runs a command and records its wall time and peak RSS.
//
//   measure RESULT COMMAND [ARG...]
//   measure --drain RESULT COMMAND [ARG...]
//
// writes "SECONDS PEAK-RSS-KIB USER-SECONDS" to the file RESULT and exits with
// the command's status.  The peak RSS that wait4 reports includes the image the
// child was forked from, so the fork has to come from a small process like this
// one rather than from the Python interpreter that drives the bench (whose 20
// MB would be every command's floor).
//
// With --drain the command's stdout and stderr are a pipe that this
// process empties itself, 1 MiB a read, and RESULT gets a fourth number:
// the bytes read.  A reader in Python (a 64 KiB read and a bytearray append
// per chunk) costs about as much CPU as iconv's whole run on a large
// output and makes the writer wait on a full pipe, so it would time the
// reader as much as the command; this one reads about as fast as
// `cat >/dev/null`, the same for every command.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Reads fd to its end, throwing the bytes away; returns how many, or -1.
long long Drain(int fd) {
  std::vector<char> buffer(1 << 20);
  long long total = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got == 0) return total;
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    total += got;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool drain = argc > 1 && std::strcmp(argv[1], "--drain") == 0;
  if (drain) {
    ++argv;
    --argc;
  }
  if (argc < 3) {
    std::fputs("usage: measure [--drain] RESULT COMMAND [ARG...]\n", stderr);
    return 2;
  }
  int output[2] = {-1, -1};
  if (drain && pipe(output) != 0) {
    std::perror("measure: pipe");
    return 2;
  }
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("measure: fork");
    return 2;
  }
  if (pid == 0) {
    if (drain) {
      dup2(output[1], 1);
      dup2(output[1], 2);
      close(output[0]);
      close(output[1]);
    }
    execv(argv[2], argv + 2);
    std::perror("measure: exec");
    _exit(127);
  }
  long long drained = 0;
  if (drain) {
    close(output[1]);
    drained = Drain(output[0]);
    if (drained < 0) std::perror("measure: read");
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure: wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  const double user = static_cast<double>(usage.ru_utime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr ||
      std::fprintf(result, "%.9f %ld %.6f", seconds, usage.ru_maxrss, user) <
          0 ||
      (drain && std::fprintf(result, " %lld", drained) < 0) ||
      std::fputc('\n', result) == EOF || std::fclose(result) != 0) {
    std::perror("measure: result");
    return 2;
  }
  if (drained < 0) return 2;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
