// SPDX-License-Identifier: MIT
// Times whole-process runs of several commands, interleaved so that the machine's drift hits each alike.
//
//   spawn time ROUNDS RUNS -- CMD [ARG...] [-- CMD [ARG...]]...
//     prints, per command, the median over ROUNDS of the mean wall time of one run in microseconds,
//     and its peak resident memory in KiB.
//   spawn pipe -- CMD [ARG...]
//     runs CMD with its standard output piped here and thrown away; prints the seconds it took, the
//     bytes it wrote and its peak resident memory in KiB.
//
// The peak is read from /proc at the command's exit, in a run of its own under ptrace: the kernel's
// own account (wait4's ru_maxrss) also counts the memory of the process that spawned it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

// Runs `argv` to its end with standard output on `out_fd`; returns the seconds it took.
double run(char* const* argv, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) die(argv[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) die("waitpid");
  const std::chrono::duration<double> took = Clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return took.count();
}

long high_water_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Runs `argv` to its end with standard output on `out_fd`; returns its peak resident memory in KiB.
long peak_rss_kib(char* const* argv, int out_fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // stopped after the exec
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  long kib = -1;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int pass = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      kib = high_water_kib(pid);
      pass = 0;
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
  }
  return kib;
}

std::vector<std::vector<char*>> commands(int argc, char** argv, int from) {
  std::vector<std::vector<char*>> list;
  for (int i = from; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      list.emplace_back();
    } else if (!list.empty()) {
      list.back().push_back(argv[i]);
    }
  }
  for (auto& c : list) c.push_back(nullptr);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "time") == 0) {
    const int rounds = std::atoi(argv[2]);
    const int runs = std::atoi(argv[3]);
    const auto list = commands(argc, argv, 4);
    const int null = open("/dev/null", O_WRONLY);
    std::vector<std::vector<double>> means(list.size());
    for (int r = 0; r < rounds; ++r) {
      std::vector<double> total(list.size());
      for (int i = 0; i < runs; ++i) {
        for (size_t c = 0; c < list.size(); ++c) total[c] += run(list[c].data(), null);
      }
      for (size_t c = 0; c < list.size(); ++c) means[c].push_back(total[c] / runs * 1e6);
    }
    for (size_t c = 0; c < list.size(); ++c) {
      auto& m = means[c];
      std::sort(m.begin(), m.end());
      std::printf("%.1f %ld\n", m[m.size() / 2], peak_rss_kib(list[c].data(), null));
    }
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "pipe") == 0) {
    const auto list = commands(argc, argv, 2);
    char* const* command = list[0].data();
    double seconds = 0;
    long bytes = 0;
    long kib = 0;
    for (const bool measure_memory : {false, true}) {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) die("pipe2");
      bytes = 0;
      std::thread reader([&] {
        static char chunk[1 << 17];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) bytes += n;
      });
      if (measure_memory) {
        kib = peak_rss_kib(command, ends[1]);
      } else {
        seconds = run(command, ends[1]);
      }
      close(ends[1]);
      reader.join();
      close(ends[0]);
    }
    std::printf("%.4f %ld %ld\n", seconds, bytes, kib);
    return 0;
  }
  std::fprintf(stderr, "usage: spawn time ROUNDS RUNS -- CMD... | spawn pipe -- CMD...\n");
  return 2;
}
