// Runs a command and records its wall time and peak RSS.
//
//   measure RESULT COMMAND [ARG...]
//
// writes "SECONDS PEAK-RSS-KIB USER-SECONDS" to the file RESULT and exits with the
// command's status.  The peak RSS that wait4 reports includes the image
// the child was forked from, so the fork has to come from a small process
// like this one rather than from the Python interpreter that drives the
// bench (whose 20 MB would be every command's floor).
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: measure RESULT COMMAND [ARG...]\n", stderr);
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
    execv(argv[2], argv + 2);
    std::perror("measure: exec");
    _exit(127);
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
      std::fprintf(result, "%.9f %ld %.6f\n", seconds, usage.ru_maxrss,
                   user) < 0 ||
      std::fclose(result) != 0) {
    std::perror("measure: result");
    return 2;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
