// vantrel-measure [--out FILE] COMMAND [ARGS...]: runs a command and prints
// one line about the whole process: wall seconds, user seconds, system
// seconds, peak resident memory in KiB and the exit status. The command's
// standard output goes to FILE (default /dev/null) so that printing rows
// costs what writing them costs; its standard error is passed through.
// Peak memory comes from the kernel's accounting of the child (wait4), so
// no outside timing program is needed.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::string out = "/dev/null";
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--out") == 0) {
    out = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fputs("usage: vantrel-measure [--out FILE] COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("vantrel-measure: fork");
    return 1;
  }
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
      std::perror("vantrel-measure: output");
      _exit(127);
    }
    std::vector<char*> args(argv + first, argv + argc);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::perror("vantrel-measure: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("vantrel-measure: wait");
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // ru_maxrss is in KiB on Linux.
  std::printf("%.3f %.3f %.3f %ld %d\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, code);
  return code;
}
