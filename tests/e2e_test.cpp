// SPDX-License-Identifier: MIT
// End to end: the real executable, run in fixture trees, its output compared byte for byte.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "error_rule.h"
#include "lookup_cases.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using sandbox::emulator;
using sandbox::setting;
using sandbox::under_the_emulator;

constexpr const char* kPrimary = "var/lib/dbus/machine-id";
constexpr const char* kFallback = "etc/machine-id";

// What one run left behind.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;         // the wait status
  std::string trace;       // what strace logged, when it ran
  size_t filled = 0;       // the bytes of 'f' that a full pipe held before the command started
  bool timed_out = false;  // it had not ended after 30 seconds, and was killed
};

// A build for coverage writes its counts into the build folder as the user that runs it; run as
// another user it cannot, and its run time says so on standard error ("profiling:FILE:Cannot
// open"), which is none of the command's: those lines are left out.
std::string without_notes_of_coverage(const std::string& err) {
  std::string kept;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("profiling:") && line.ends_with(":Cannot open")) continue;
    kept += line;
    if (!lines.eof()) kept += '\n';
  }
  return kept;
}

// How the command's standard output is set up.
enum class Stdout {
  pipe,
  full_pipe,  // non-blocking, and already full when the command starts
  pipe_without_reader,
  dev_full,
  file_that_may_not_grow,  // a regular file, under a file size limit of 0
  closed,
};

// How the command's standard error is set up.
enum class Stderr {
  pipe,
  pipe_without_reader,
  closed,
  full_pipe,               // non-blocking, and already full when the command starts, and never read
  file_that_may_not_grow,  // a regular file, under a file size limit of 0
};

struct RunOptions {
  Stdout stdout_kind = Stdout::pipe;
  Stderr stderr_kind = Stderr::pipe;
  std::vector<std::string> args;
  std::optional<uid_t> user;                // run as this user, without privilege
  std::optional<rlim_t> address_space;      // the limit on its address space, in bytes
  std::vector<std::string> strace_options;  // run it under strace with these
  bool emulator_trace = false;              // have the emulator log the command's system calls
  std::optional<rlim_t> stack;              // the limit on its stack, in bytes
  std::vector<long> refused_calls;          // system calls that a filter refuses (EPERM)
  std::string memory_cgroup;                // a memory cgroup's folder to run it in
};

// Fails with `error` every open of a file as the command opens a machine-ID file: with no
// controlling terminal to take from it (O_NOCTTY), which no dynamic loader or run time of a
// sanitizer asks for. Every other call is let through.
bool fail_machine_id_opens(int error) {
  // The low 32 bits of the flags, the third argument: at the start of its 64 on a little-endian
  // machine, after the first 32 on a big-endian one.
  const __u32 flags =
      offsetof(seccomp_data, args) + 2 * sizeof(__u64) + (std::endian::native == std::endian::big ? sizeof(__u32) : 0);
  return sandbox::filter_calls({
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flags),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_NOCTTY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  });
}

std::string contents_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when the executable under test was built with ThreadSanitizer, whose run time makes system
// calls and a thread of its own.
bool thread_sanitized(const fs::path& exe) { return contents_of(exe).find("__tsan_init") != std::string::npos; }

// True when the executable under test was built with AddressSanitizer or ThreadSanitizer.
bool sanitized(const fs::path& exe) {
  return thread_sanitized(exe) || contents_of(exe).find("__asan_init") != std::string::npos;
}

// A stack dump: the build ID of the executable, when it has one, and the addresses of the calls.
struct Dump {
  std::string build_id;
  std::vector<std::string> frames;
};

// Reads a dump: a line "build-id HEX" or none, then "#N 0xADDRESS" one a line with N counting
// from 0; nothing when `text` is not such a dump.
std::optional<Dump> dump_of(std::string_view text) {
  Dump dump;
  auto& frames = dump.frames;
  const auto all_of = [](std::string_view s, const char* set) {
    return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
  };
  if (text.starts_with("build-id ")) {
    const size_t end = text.find('\n');
    dump.build_id = text.substr(9, end - 9);
    if (end == std::string_view::npos || !all_of(dump.build_id, "0123456789abcdef")) return std::nullopt;
    text.remove_prefix(end + 1);
  }
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    const std::string number = "#" + std::to_string(frames.size()) + " 0x";
    if (!line.starts_with(number) || !all_of(line.substr(number.size()), "0123456789abcdef")) return std::nullopt;
    frames.emplace_back(line.substr(number.size() - 2));
    text.remove_prefix(end + 1);
  }
  if (frames.empty()) return std::nullopt;
  return dump;
}

// The names of the system calls in a log of strace, in order.
std::vector<std::string> calls_in(const std::string& trace) {
  std::vector<std::string> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("+++") || line.starts_with("---")) continue;  // exits and signals, not calls
    calls.push_back(line.substr(0, line.find('(')));
  }
  return calls;
}

size_t count_of(const std::vector<std::string>& calls, std::initializer_list<const char*> names) {
  size_t n = 0;
  for (const std::string& call : calls) {
    for (const char* name : names) n += call == name ? 1 : 0;
  }
  return n;
}

// Appends what is readable on `fd` to `into`; false at end of file.
bool drain(int fd, std::string& into) {
  char chunk[65536];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) into.append(chunk, static_cast<size_t>(n));
  return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

// Fills the non-blocking pipe `fd` until it takes no more; returns what it holds.
std::string fill(int fd) {
  std::string filler;
  const std::string chunk(4096, 'f');
  for (ssize_t n; (n = ::write(fd, chunk.data(), chunk.size())) > 0;) filler.append(chunk, 0, static_cast<size_t>(n));
  return filler;
}

// Returns once the command that strace runs as `pid`, logging to `log`, is waiting in poll(2), whose
// start strace logs as the call begins; or once the run has ended without waiting.
void wait_until_waiting(const fs::path& log, pid_t pid) {
  for (;;) {
    const std::string trace = contents_of(log);
    if (trace.find("poll(") != std::string::npos) return;
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A tree of its own for each test, holding a copy of the executable beside the machine-ID files; the
// borrowed folders let strace, an emulator and a build that loads shared libraries (the
// sanitizers') run inside it too. The command itself needs none of them.
class EndToEnd : public sandbox::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    if (IsSkipped()) return;
    exe_ = setting("TELEMETRY_EXE");
    ASSERT_FALSE(exe_.empty()) << "TELEMETRY_EXE names the executable under test";
    fs::copy_file(exe_, root_ / "telemetry");
  }

  Outcome run(const RunOptions& options = {}) {
    int out[2];
    int err[2];
    const bool full = options.stdout_kind == Stdout::full_pipe;
    const bool err_full = options.stderr_kind == Stderr::full_pipe;
    EXPECT_EQ(::pipe2(out, O_CLOEXEC | (full ? O_NONBLOCK : 0)), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC | (err_full ? O_NONBLOCK : 0)), 0);
    Outcome o;
    if (full) o.filled = fill(out[1]).size();
    if (err_full) fill(err[1]);
    if (options.stdout_kind == Stdout::pipe_without_reader) ::close(out[0]);
    if (options.stderr_kind == Stderr::pipe_without_reader) ::close(err[0]);
    int out_file = -1;  // where standard output goes when it is no pipe: /dev/full, or a file
    if (options.stdout_kind == Stdout::dev_full) out_file = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (options.stdout_kind == Stdout::file_that_may_not_grow) {
      out_file = ::open((root_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    int err_file = -1;
    if (options.stderr_kind == Stderr::file_that_may_not_grow) {
      err_file = ::open((root_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    const bool may_not_grow =
        options.stdout_kind == Stdout::file_that_may_not_grow || options.stderr_kind == Stderr::file_that_may_not_grow;

    std::vector<std::string> words;
    // Each run has a log of its own: runs in one tree may overlap.
    static std::atomic<int> runs{0};
    const std::string log = "/strace-" + std::to_string(++runs) + ".log";
    if (!options.strace_options.empty()) {
      words = {"/usr/bin/strace", "-qq", "-o", log};
      words.insert(words.end(), options.strace_options.begin(), options.strace_options.end());
    }
    if (!emulator().empty()) words.push_back(emulator());
    if (options.emulator_trace) words.insert(words.end(), {"-d", "strace", "-D", log});
    words.emplace_back("/telemetry");
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The command reads no environment. Under strace a sanitized build must not look for leaks,
    // which its leak checker cannot do while it is traced.
    std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0";
    char* envp[] = {options.strace_options.empty() ? nullptr : no_leak_check.data(), nullptr};
    const sandbox::Entry entry(root_.string(), binds_, options.user);

    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only calls that are safe after fork() from here on.
      ::signal(SIGPIPE, SIG_DFL);
      switch (options.stdout_kind) {
        case Stdout::closed:
          ::close(1);
          break;
        case Stdout::dev_full:
        case Stdout::file_that_may_not_grow:
          ::dup2(out_file, 1);
          break;
        default:
          ::dup2(out[1], 1);
          break;
      }
      if (options.stderr_kind == Stderr::closed) {
        ::close(2);
      } else {
        ::dup2(options.stderr_kind == Stderr::file_that_may_not_grow ? err_file : err[1], 2);
      }
      if (!options.memory_cgroup.empty()) {
        const std::string self = std::to_string(::getpid());
        const int procs = ::open((options.memory_cgroup + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
        if (procs < 0 || ::write(procs, self.data(), self.size()) != static_cast<ssize_t>(self.size())) ::_exit(126);
        ::close(procs);
      }
      if (!entry.enter()) ::_exit(125);
      if (may_not_grow) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(126);
      }
      if (options.address_space) {
        const rlimit limit{*options.address_space, *options.address_space};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      }
      if (options.stack) {
        const rlimit limit{*options.stack, *options.stack};
        if (::setrlimit(RLIMIT_STACK, &limit) != 0) ::_exit(126);
      }
      if (!options.refused_calls.empty() && !sandbox::refuse_calls(options.refused_calls, EPERM)) ::_exit(124);
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (out_file >= 0) ::close(out_file);
    if (err_file >= 0) ::close(err_file);
    if (full) wait_until_waiting(root_ / log.substr(1), pid);

    std::vector<pollfd> open;
    if (options.stderr_kind == Stderr::pipe_without_reader) {
    } else if (err_full) {
      // Never read, and closed only once the command has ended, which it must do all the same.
    } else {
      open.push_back({err[0], POLLIN, 0});
    }
    if (options.stdout_kind != Stdout::pipe_without_reader) open.push_back({out[0], POLLIN, 0});
    // A run that does not end within the limit is killed, and its status is that of the kill.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!open.empty()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(open.data(), open.size(), static_cast<int>(left.count())) == 0) {
        ::kill(pid, SIGKILL);
        o.timed_out = true;
        for (const pollfd& p : open) ::close(p.fd);
        break;
      }
      for (size_t i = open.size(); i-- > 0;) {
        if (open[i].revents == 0) continue;
        if (!drain(open[i].fd, open[i].fd == err[0] ? o.err : o.out)) {
          ::close(open[i].fd);
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
    }
    ::waitpid(pid, &o.status, 0);
    if (err_full) ::close(err[0]);
    EXPECT_NE(o.status, 125 << 8) << "the run could not enter its tree";
    EXPECT_NE(o.status, 124 << 8) << "the kernel refused the filter of system calls";
    if (!options.strace_options.empty() || options.emulator_trace) {
      o.trace = contents_of(root_ / log.substr(1));
      fs::remove(root_ / log.substr(1));
    }
    o.err = without_notes_of_coverage(o.err);
    return o;
  }

  std::string exe_;
};

constexpr int kExited0 = 0;
constexpr int kExited2 = 2 << 8;

// What the lookup finds is printed as the identifier and a line feed: each contents of the trim's
// table in the first file, and each pair of files of the lookup's table that gives an identifier.
TEST_F(EndToEnd, PrintsTheTrimmedIdentifier) {
  const auto prints = [&](const std::string& id) {
    const Outcome o = run();
    EXPECT_EQ(o.out, id + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, kExited0);
  };
  for (const auto& c : testing_cases::kTrimmed) {
    SCOPED_TRACE(testing::PrintToString(c.contents));
    put(kPrimary, std::string(c.contents));
    prints(std::string(c.id));
  }
  for (const auto& c : testing_cases::kLookups) {
    if (!c.failure.empty()) continue;
    SCOPED_TRACE(c.name);
    place(kPrimary, c.dbus);
    place(kFallback, c.etc);
    prints(std::string(c.id));
  }
}

// Identifiers about every edge of the read's rooms (the 256 bytes held in place, a page, the first
// mapping of 64 KiB and its doublings), the file's size or the identifier's on the edge, with white
// space to trim at both ends and lines inside: each is printed whole, on every machine.
TEST_F(EndToEnd, PrintsIdentifiersOfEverySizeWhole) {
  const std::string before = " \t\n";
  const std::string after = "\r\n \xC2\xA0";  // a no-break space last
  const size_t around = before.size() + after.size();
  std::vector<size_t> file_sizes = {(size_t{3} << 20) + 5};
  for (const size_t edge : {size_t{256}, size_t{4096}, size_t{64} << 10, size_t{128} << 10, size_t{2} << 20}) {
    for (const size_t size : {edge - 1, edge, edge + 1}) file_sizes.insert(file_sizes.end(), {size, size + around});
  }
  for (const size_t file_size : file_sizes) {
    const size_t size = file_size - around;
    SCOPED_TRACE("a file of " + std::to_string(file_size) + " bytes, an identifier of " + std::to_string(size));
    // Lines of 250 letters, the last byte a letter too.
    std::string id(size, 'z');
    for (size_t i = 0; i + 1 < size; ++i) id[i] = i % 251 == 250 ? '\n' : static_cast<char>('a' + i % 251 % 26);
    put(kPrimary, before + id + after);
    const Outcome o = run();
    EXPECT_EQ(o.out.size(), size + 1);
    EXPECT_TRUE(o.out == id + "\n") << "not the identifier and a line feed";
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, kExited0);
  }
}

// A file under /proc reports no size, but has contents all the same.
TEST_F(EndToEnd, ReadsAFileThatReportsNoSize) {
  const std::string boot_id = contents_of("/proc/sys/kernel/random/boot_id");
  ASSERT_FALSE(boot_id.empty());
  link(kPrimary, "/proc/sys/kernel/random/boot_id");
  const Outcome o = run();
  EXPECT_EQ(o.out, boot_id);  // its line feed trimmed, and one written
  EXPECT_EQ(o.status, kExited0);
}

// A first file that the user may not read (a folder there is a case of the lookup's table).
TEST_F(EndToEnd, FallsBackWhenTheFirstFileCannotBeRead) {
  put(kFallback, "second\n");
  put(kPrimary, "first\n", fs::perms::none);
  const Outcome unreadable = run({.user = 65534});
  EXPECT_EQ(unreadable.out, "second\n");
  EXPECT_EQ(unreadable.err, "");
  EXPECT_EQ(unreadable.status, kExited0);
}

// Each pair of files of the lookup's table that gives no identifier: the first two lines are the
// failure's, then the call stack, one frame a line.
TEST_F(EndToEnd, PanicsWhenNeitherFileCanBeRead) {
  for (const auto& c : testing_cases::kLookups) {
    if (c.failure.empty()) continue;
    SCOPED_TRACE(c.name);
    place(kPrimary, c.dbus);
    place(kFallback, c.etc);
    const Outcome o = run();
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, kExited2);
    const std::string want = "panic: " + std::string(c.failure) + "\n\n";
    ASSERT_EQ(o.err.substr(0, want.size()), want);
    const std::string dump = o.err.substr(want.size());
    EXPECT_TRUE(dump_of(dump)) << dump;
  }
}

// The first frames of a real panic, looked up in the executable's symbols, are the panic and then
// main, which called it. With TELEMETRY_DEBUG_ROOT, the executable is a stripped one, and the
// symbols are in the debug file that the dump's build ID names under that root, as a package of
// debug information installs it.
TEST_F(EndToEnd, TheStackDumpResolvesToThePanicAndMain) {
  const std::string debug_root = setting("TELEMETRY_DEBUG_ROOT");
  if (debug_root.empty() && contents_of(exe_).find(".debug_info") == std::string::npos)
    GTEST_SKIP() << "the executable carries no symbols to resolve its dump with";
  std::string addr2line = setting("TELEMETRY_ADDR2LINE");
  if (addr2line.empty()) addr2line = "addr2line";
  const Outcome o = run();
  ASSERT_EQ(o.status, kExited2);
  const auto dump = dump_of(o.err.substr(o.err.find("\n\n") + 2));
  ASSERT_TRUE(dump) << o.err;
  ASSERT_GE(dump->frames.size(), 2U) << o.err;
  std::string symbols = exe_;
  if (!debug_root.empty()) {
    ASSERT_GT(dump->build_id.size(), 2U) << "the dump names no build ID: " << o.err;
    symbols = debug_root + "/usr/lib/debug/.build-id/" + dump->build_id.substr(0, 2) + "/" + dump->build_id.substr(2) +
              ".debug";
    ASSERT_TRUE(fs::exists(symbols)) << symbols;
  }
  const std::string command = addr2line + " -f -C -e '" + symbols + "' " + dump->frames[0] + " " + dump->frames[1];
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string resolved;
  for (char line[4096]; std::fgets(line, sizeof line, p) != nullptr;) resolved += line;
  ASSERT_EQ(::pclose(p), 0) << command;
  // Two lines a frame: the function, then its file and line.
  std::istringstream lines(resolved);
  std::string first;
  std::string where;
  std::string second;
  std::getline(lines, first);
  std::getline(lines, where);
  std::getline(lines, second);
  EXPECT_TRUE(first.starts_with("telemetry::panic(")) << resolved;
  EXPECT_EQ(second, "main") << resolved;
}

TEST_F(EndToEnd, IgnoresArguments) {
  put(kPrimary, "id\n");
  const Outcome o = run({.args = {"--help", "-x", "", "/etc/passwd"}});
  EXPECT_EQ(o.out, "id\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, kExited0);
}

// Standard output that takes nothing, as the README's table has it: a pipe without a reader ends
// the run by SIGPIPE's default action, and a file past its size limit by SIGXFSZ's (which a shell's
// `ulimit -f 0` shows as the status 153); a write that fails otherwise is not reported.
TEST_F(EndToEnd, EndsAsTheWriteDecidesWhenStandardOutputTakesNothing) {
  struct Case {
    const char* name;
    Stdout kind;
    int signal;  // the run's end, or 0 for the status 0
  };
  const Case cases[] = {
      {"a pipe without a reader", Stdout::pipe_without_reader, SIGPIPE},
      {"a file that may not grow", Stdout::file_that_may_not_grow, SIGXFSZ},
      {"/dev/full", Stdout::dev_full, 0},
      {"closed", Stdout::closed, 0},
  };
  put(kPrimary, "id\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run({.stdout_kind = c.kind});
    if (c.signal == 0) {
      EXPECT_EQ(o.status, kExited0);
    } else {
      EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == c.signal) << o.status;
    }
    EXPECT_EQ(o.err, "");
    if (c.kind == Stdout::file_that_may_not_grow) {
      EXPECT_EQ(contents_of(root_ / "stdout"), "");
    }
  }
}

// Files larger than the address space may grow to, with a size or without an end: the first is
// skipped, the second reported. The file with a size is larger than 4 GiB, which a 32-bit
// machine's size_t cannot count, and which it opens only with large-file support.
TEST_F(EndToEnd, FallsBackWhenMemoryRunsOut) {
  if (sanitized(root_ / "telemetry"))
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no limit can apply";
  if (!emulator().empty())
    GTEST_SKIP() << under_the_emulator() << "which reserves the address space of the machine it emulates";
  constexpr rlim_t kLimit = rlim_t{32} << 20;
  const auto too_large = [&](const char* where, bool endless) {
    if (endless) return link(where, "/dev/zero");
    put(where, "");
    fs::resize_file(root_ / where, (std::uintmax_t{4} << 30) + kLimit * 2);  // sparse
  };
  for (const bool endless : {false, true}) {
    SCOPED_TRACE(endless ? "an endless source that reports no size" : "a file larger than the limit");
    too_large(kPrimary, endless);
    put(kFallback, "second-id\n");
    const Outcome fallback = run({.address_space = kLimit});
    EXPECT_EQ(fallback.out, "second-id\n");
    EXPECT_EQ(fallback.err, "");
    EXPECT_EQ(fallback.status, kExited0);

    too_large(kFallback, endless);
    const Outcome neither = run({.address_space = kLimit});
    EXPECT_EQ(neither.out, "");
    EXPECT_EQ(neither.err.substr(0, neither.err.find('\n')),
              "panic: machineid: read /etc/machine-id: cannot allocate memory");
    EXPECT_EQ(neither.status, kExited2);
  }
}

// A memory cgroup of its own under the test's, with a limit: where the kernel has the memory
// controller mounted for cgroup v2 or v1 and lets the test make one; empty `path`, and `why`, where not.
struct MemoryCgroup {
  std::string path;
  std::string why;

  explicit MemoryCgroup(size_t limit) {
    // The test's own cgroups: "ID:CONTROLLERS:PATH" a line, "0::PATH" for v2.
    std::ifstream own("/proc/self/cgroup");
    std::string v1_path;
    std::string v2_path;
    for (std::string line; std::getline(own, line);) {
      const size_t first = line.find(':');
      const size_t second = line.find(':', first + 1);
      const std::string controllers = line.substr(first + 1, second - first - 1);
      const std::string where = line.substr(second + 1);
      if (controllers.empty()) v2_path = where;
      if (("," + controllers + ",").find(",memory,") != std::string::npos) v1_path = where;
    }
    // Where each hierarchy is mounted, from the mount table: "... MOUNT_POINT ... - TYPE SOURCE OPTIONS".
    std::ifstream mounts("/proc/self/mountinfo");
    std::string v1_mount;
    std::string v2_mount;
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::vector<std::string> field;
      for (std::string f; fields >> f;) field.push_back(f);
      const auto dash = std::find(field.begin(), field.end(), "-");
      if (field.size() < 5 || dash == field.end() || dash + 3 >= field.end()) continue;
      if (dash[1] == "cgroup2") v2_mount = field[4];
      if (dash[1] == "cgroup" && ("," + dash[3] + ",").find(",memory,") != std::string::npos) v1_mount = field[4];
    }
    const std::string name = "/telemetry-e2e-" + std::to_string(::getpid());
    if (!v2_mount.empty() &&
        contents_of(v2_mount + v2_path + "/cgroup.controllers").find("memory") != std::string::npos &&
        ::mkdir((v2_mount + v2_path + name).c_str(), 0755) == 0) {
      path = v2_mount + v2_path + name;
      if (!put(path + "/memory.max", std::to_string(limit))) return;
      put(path + "/memory.swap.max", "0");
    } else if (!v1_mount.empty() && ::mkdir((v1_mount + v1_path + name).c_str(), 0755) == 0) {
      path = v1_mount + v1_path + name;
      if (!put(path + "/memory.limit_in_bytes", std::to_string(limit))) return;
      put(path + "/memory.memsw.limit_in_bytes", std::to_string(limit));
    } else {
      why = "no memory cgroup can be made here (" + std::string(std::strerror(errno)) + ")";
    }
  }
  MemoryCgroup(const MemoryCgroup&) = delete;
  MemoryCgroup& operator=(const MemoryCgroup&) = delete;
  ~MemoryCgroup() {
    if (!path.empty()) ::rmdir(path.c_str());
  }

 private:
  bool put(const std::string& file, const std::string& value) {
    std::ofstream out(file);
    out << value;
    out.flush();
    if (out) return true;
    why = "the memory cgroup takes no limit in " + file;
    ::rmdir(path.c_str());
    path.clear();
    return false;
  }
};

// The panic's status is 2 whatever standard error is: a pipe whose reader has gone, which would
// raise SIGPIPE; closed; or full and never read, which loses the diagnostic but not the status.
// Where a filter of system calls refuses the mask that holds SIGPIPE back, the pipe without a
// reader ends the panic by the signal, as the manual page says.
TEST_F(EndToEnd, PanicsWithStatus2WhateverStandardErrorIs) {
  const struct {
    const char* name;
    Stderr kind;
    std::vector<long> refused;
    bool by_sigpipe;
  } cases[] = {
      {"a pipe without a reader", Stderr::pipe_without_reader, {}, false},
      {"closed", Stderr::closed, {}, false},
      {"a full pipe, never read", Stderr::full_pipe, {}, false},
      {"a file that may not grow (ulimit -f 0)", Stderr::file_that_may_not_grow, {}, false},
      {"a pipe without a reader, the mask refused", Stderr::pipe_without_reader, {SYS_rt_sigprocmask}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.refused.empty() && !emulator().empty()) {
      std::cout << "skipped: " << c.name << ": " << under_the_emulator()
                << "whose own calls a filter of system calls would refuse too\n";
      continue;
    }
    if ((!c.refused.empty() || c.kind == Stderr::file_that_may_not_grow) && thread_sanitized(root_ / "telemetry")) {
      std::cout << "skipped: " << c.name << ": ThreadSanitizer's run time, which takes the signals of the process and "
                << "makes calls of its own that a filter would refuse too\n";
      continue;
    }
    const Outcome o = run({.stderr_kind = c.kind, .refused_calls = c.refused});
    EXPECT_FALSE(o.timed_out);
    if (c.by_sigpipe) {
      EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGPIPE) << o.status;
    } else {
      EXPECT_EQ(o.status, kExited2);
    }
    EXPECT_EQ(o.out, "");
  }
}

// A filter of system calls that refuses exit_group does not keep the command from ending: the exit
// of its one thread ends it with its status; where that is refused too, a fault ends it. The
// program on the C library returns from main after a run, for the exit handlers that coverage and
// the sanitizers need, and the C library's _exit then decides: glibc 2.36 tries the thread's exit,
// 2.41 faults at once. Either way it ends.
TEST_F(EndToEnd, EndsWhenExitGroupIsRefused) {
  if (!emulator().empty())
    GTEST_SKIP() << under_the_emulator() << "whose own exit a filter of system calls would refuse too";
  if (sanitized(root_ / "telemetry")) GTEST_SKIP() << "AddressSanitizer's own exit would be refused too";
  const bool own_entry = setting("TELEMETRY_OWN_ENTRY") == "1";
  const int by_a_signal = -1;
  const int by_the_c_library = -2;  // its status, or a fault
  const struct {
    const char* name;
    bool identifier;
    std::vector<long> refused;
    int status;
  } cases[] = {
      {"a run, exit_group refused", true, {SYS_exit_group}, own_entry ? kExited0 : by_the_c_library},
      {"the panic, exit_group refused", false, {SYS_exit_group}, kExited2},
      {"a run, both exits refused", true, {SYS_exit_group, SYS_exit}, by_a_signal},
      {"the panic, both exits refused", false, {SYS_exit_group, SYS_exit}, by_a_signal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / kPrimary);
    if (c.identifier) put(kPrimary, "id\n");
    const Outcome o = run({.refused_calls = c.refused});
    EXPECT_FALSE(o.timed_out) << "it went on after the exit was refused";
    if (c.status == by_a_signal) {
      EXPECT_TRUE(WIFSIGNALED(o.status)) << o.status;
    } else if (c.status == by_the_c_library) {
      EXPECT_TRUE(o.status == kExited0 || WIFSIGNALED(o.status)) << o.status;
    } else {
      EXPECT_EQ(o.status, c.status);
    }
    EXPECT_EQ(o.out, c.identifier ? "id\n" : "");
  }
}

// The panic needs no more stack than a successful run: at the smallest limit of the stack at which
// a run with an empty environment always succeeds, the panic always runs to its end too. (The
// kernel places the stack a random way down its first pages, so that near the smallest limit a
// run fails now and then: each limit is run many times, and the one found is confirmed with many
// more runs before the panic is tried there.)
TEST_F(EndToEnd, PanicsWithinTheStackThatARunNeeds) {
  if (sanitized(root_ / "telemetry")) GTEST_SKIP() << "AddressSanitizer's run time needs far more stack of its own";
  if (!emulator().empty()) GTEST_SKIP() << under_the_emulator() << "which gives the program a stack of its own making";
  constexpr int kRuns = 32;
  constexpr int kConfirmingRuns = 4 * kRuns;
  const auto always = [&](rlim_t limit, bool identifier, int runs) {
    fs::remove(root_ / kPrimary);
    if (identifier) put(kPrimary, "id\n");
    for (int i = 0; i < runs; ++i) {
      const Outcome o = run({.stack = limit});
      if (o.status != (identifier ? kExited0 : kExited2) || o.out != (identifier ? "id\n" : "")) return false;
      if (!identifier && !o.err.starts_with("panic: machineid: open /etc/machine-id: ")) return false;
    }
    return true;
  };
  std::optional<rlim_t> smallest;
  for (rlim_t kib = 8; kib <= 64 && !smallest; kib += 4) {
    if (always(kib << 10, true, kRuns) && always(kib << 10, true, kConfirmingRuns)) smallest = kib << 10;
  }
  ASSERT_TRUE(smallest) << "no limit up to 64 KiB lets a run always succeed";
  EXPECT_TRUE(always(*smallest, false, kConfirmingRuns))
      << "the panic fails at " << (*smallest >> 10) << " KiB, where a successful run always works";
  std::cout << "the smallest stack at which a run always succeeds: " << (*smallest >> 10) << " KiB\n";
}

// An endless source at the first path, in a memory cgroup smaller than the address space allows:
// the kernel may end the command (SIGKILL) when the cgroup is full, before any allocation fails;
// where an allocation fails first, the read's failure falls back to the second file. It neither
// hangs nor ends another way.
TEST_F(EndToEnd, InAMemoryCgroupAnEndlessSourceEndsTheRunOrFallsBack) {
  if (!emulator().empty()) GTEST_SKIP() << under_the_emulator() << "whose own memory would count against the cgroup";
  const MemoryCgroup cgroup(size_t{64} << 20);
  if (cgroup.path.empty()) GTEST_SKIP() << cgroup.why;
  link(kPrimary, "/dev/zero");
  put(kFallback, "second-id\n");
  const Outcome o = run({.memory_cgroup = cgroup.path});
  EXPECT_FALSE(o.timed_out);
  const bool killed = WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGKILL;
  const bool fell_back = o.status == kExited0 && o.out == "second-id\n";
  EXPECT_TRUE(killed || fell_back) << "status " << o.status << ", printed " << testing::PrintToString(o.out);
  std::cout << (killed ? "the kernel ended the command when its cgroup was full\n"
                       : "an allocation failed first, and the command fell back to the second file\n");
}

// strace options for `injections` that touch only the calls on the two machine-ID files: only those
// count towards `when=`, and a sanitizer's own file reads are left alone.
std::vector<std::string> on_the_files(const std::vector<std::string>& injections) {
  std::vector<std::string> options = {"-P", "/var/lib/dbus/machine-id", "-P", "/etc/machine-id"};
  for (const std::string& i : injections) {
    options.emplace_back("-e");
    options.push_back("inject=" + i);
  }
  return options;
}

// The command under strace, which shows the calls it makes and makes chosen ones fail as the
// kernel could.
class Traced : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace, to see and fail the system calls";
    if (!emulator().empty())
      GTEST_SKIP() << under_the_emulator() << "whose system calls strace would see, not the command's";
    if (thread_sanitized(root_ / "telemetry"))
      GTEST_SKIP() << "ThreadSanitizer's run time makes system calls of its own, which strace would see and fail too";
    put(kPrimary, "first-id\n");
    put(kFallback, "second-id\n");
  }
};

// Runs /telemetry with no argument and no environment, both of its opens failed with `error`;
// returns what it wrote, to standard output and to standard error, and its wait status. Only system
// calls, as it runs in a tree that a fork entered.
Outcome failing_its_opens(int error) {
  Outcome o;
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return o;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    char program[] = "/telemetry";
    char* argv[] = {program, nullptr};
    // A sanitized build must not look for leaks, which it cannot do once its own opens fail.
    char no_leak_check[] = "ASAN_OPTIONS=detect_leaks=0";
    char* envp[] = {no_leak_check, nullptr};
    if (fail_machine_id_opens(error)) ::execve(argv[0], argv, envp);
    ::_exit(124);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The command writes less than a pipe holds, so that it can end before either is read.
  ::waitpid(pid, &o.status, 0);
  drain(out[0], o.out);
  while (drain(err[0], o.err)) {
  }
  ::close(out[0]);
  ::close(err[0]);
  return o;
}

// Every error number an open can be failed with, on both files, comes out as its fixed text. An
// interruption (4) is repeated instead, so it has no text to show. A filter of system calls fails
// the command's opens, all from one child in the tree.
TEST_F(EndToEnd, DescribesEveryErrorNumberOfTheSecondOpen) {
  if (!emulator().empty())
    GTEST_SKIP() << under_the_emulator()
                 << "which gives the programs it runs, this test's among them, no filter of system calls";
  put(kPrimary, "first-id\n");
  put(kFallback, "second-id\n");
  const auto wrong = in_tree([] {
    std::vector<std::string> found;
    for (int n = 1; n <= 4095; ++n) {
      if (n == 4) continue;
      const Outcome o = failing_its_opens(n);
      const std::string want =
          "panic: machineid: open /etc/machine-id: " + testing_support::expected_description(n) + "\n\n";
      if (o.err.substr(0, want.size()) != want || o.status != kExited2 || !o.out.empty()) {
        found.push_back(std::to_string(n) + ": " + o.err.substr(0, o.err.find('\n')) + " (status " +
                        std::to_string(o.status) + ")");
      }
    }
    return found;
  });
  for (const std::string& line : wrong) ADD_FAILURE() << line;
}

// Without the C library, a run makes the calls its work needs and no other: it reads the file to
// its end and closes it, and asks for no size that the file's first read made needless.
TEST_F(Traced, MakesOnlyTheSystemCallsItsWorkNeeds) {
  if (setting("TELEMETRY_OWN_ENTRY") != "1")
    GTEST_SKIP() << "built on the C library, whose start-up makes calls of its own";
  const Outcome o = run({.strace_options = {"-e", "trace=all"}});
  EXPECT_EQ(o.out, "first-id\n");
  const std::vector<std::string> want = {"execve", "openat", "read", "read", "close", "write", "exit_group"};
  EXPECT_EQ(calls_in(o.trace), want) << o.trace;
}

// A program for another machine, under the emulator, which logs the calls that the program makes
// rather than its own: the same calls as on x86-64. The emulator makes the start (the execve), so
// that its log begins with the command's first call.
class Emulated : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    if (emulator().empty()) GTEST_SKIP() << "the command runs on this machine, without an emulator";
    put(kPrimary, "first-id\n");
  }

  // The names of the calls in the emulator's log, "PID NAME(ARGUMENTS) = RESULT" a line.
  static std::vector<std::string> calls_of(const std::string& log) {
    std::vector<std::string> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      const size_t name = line.find(' ') + 1;
      calls.push_back(line.substr(name, line.find('(') - name));
    }
    return calls;
  }
};

TEST_F(Emulated, MakesOnlyTheSystemCallsItsWorkNeeds) {
  if (setting("TELEMETRY_OWN_ENTRY") != "1")
    GTEST_SKIP() << "built on the C library, whose start-up makes calls of its own";
  const Outcome o = run({.emulator_trace = true});
  EXPECT_EQ(o.out, "first-id\n");
  const std::vector<std::string> want = {"openat", "read", "read", "close", "write", "exit_group"};
  EXPECT_EQ(calls_of(o.trace), want) << o.trace;
}

// The writes to standard output; a build for coverage also writes its counts, to files of its own.
TEST_F(Traced, WritesTheLineInOneCall) {
  const Outcome o = run({.strace_options = {"-e", "trace=write"}});
  EXPECT_EQ(o.out, "first-id\n");
  std::vector<std::string> to_stdout;
  std::istringstream lines(o.trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("write(1, "))
      to_stdout.push_back(line.substr(0, line.find(')') + 1) + line.substr(line.rfind(" = ")));
  }
  EXPECT_EQ(to_stdout, std::vector<std::string>{"write(1, \"first-id\\n\", 9) = 9"}) << o.trace;
}

// A non-blocking standard output that is full when the command starts: its write would block, so it
// waits until the reader has made room, also when the wait is interrupted, and then delivers the
// line whole, after what the pipe held.
TEST_F(Traced, WaitsForAFullNonBlockingStdout) {
  const struct {
    const char* name;
    std::vector<std::string> injections;
    size_t waits;
  } cases[] = {
      {"a wait", {}, 1},
      {"a wait interrupted", {"-e", "inject=poll,ppoll:error=EINTR:when=1"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = {"-e", "trace=write,poll,ppoll"};
    options.insert(options.end(), c.injections.begin(), c.injections.end());
    const Outcome o = run({.stdout_kind = Stdout::full_pipe, .strace_options = options});
    ASSERT_GT(o.filled, 0U);
    EXPECT_TRUE(o.out == std::string(o.filled, 'f') + "first-id\n") << "not the pipe's bytes, then the line";
    EXPECT_EQ(o.status, kExited0);
    const auto calls = calls_in(o.trace);
    EXPECT_EQ(count_of(calls, {"poll", "ppoll"}), c.waits) << o.trace;
    EXPECT_NE(o.trace.find("= -1 EAGAIN"), std::string::npos) << o.trace;
  }
}

TEST_F(Traced, RepeatsInterruptionsAndFallsBackOnFailures) {
  const struct {
    const char* name;
    std::vector<std::string> injections;
    std::string want;
  } cases[] = {
      {"open interrupted once", {"openat:error=EINTR:when=1"}, "first-id\n"},
      {"open interrupted three times", {"openat:error=EINTR:when=1..3"}, "first-id\n"},
      {"read interrupted once", {"read:error=EINTR:when=1"}, "first-id\n"},
      {"read interrupted three times", {"read:error=EINTR:when=1..3"}, "first-id\n"},
      {"open of the first file denied", {"openat:error=EACCES:when=1"}, "second-id\n"},
      {"input/output error reading the first file", {"read:error=EIO:when=1"}, "second-id\n"},
      {"first file fails after its first bytes", {"read:error=EIO:when=2"}, "second-id\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run({.strace_options = on_the_files(c.injections)});
    EXPECT_EQ(o.out, c.want);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, kExited0);
  }
}

TEST_F(Traced, ReportsAnOutOfMemoryReadOfTheSecondFile) {
  const Outcome o = run({.strace_options = on_the_files({"openat:error=ENOENT:when=1", "read:error=ENOMEM:when=1"})});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "panic: machineid: read /etc/machine-id: cannot allocate memory");
  EXPECT_EQ(o.status, kExited2);
}

// A write that is interrupted, would block, or takes only part of the line: the rest follows once,
// in order. strace's injected short write takes nothing, so what arrives is what followed.
TEST_F(Traced, FinishesTheLineAfterAFailedOrShortWrite) {
  const struct {
    const char* injection;
    std::string want;
  } cases[] = {
      {"write:error=EINTR:when=1", "first-id\n"},  {"write:error=EINTR:when=1..3", "first-id\n"},
      {"write:error=EAGAIN:when=1", "first-id\n"}, {"write:retval=3:when=1", "st-id\n"},
      {"write:retval=1:when=1..2", "rst-id\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.injection);
    const Outcome o = run({.strace_options = {"-e", "trace=write", "-e", std::string("inject=") + c.injection}});
    EXPECT_EQ(o.out, c.want);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, kExited0);
  }
}

// The panic's text with each frame's address left out: a frame outside the executable (the C
// library's, where the command is linked with it dynamically, as under the sanitizers) lies
// elsewhere in each run.
std::string without_addresses(const std::string& text) {
  return std::regex_replace(text, std::regex("(#[0-9]+) 0x[0-9a-f]+"), "$1");
}

// The panic's text likewise: an interrupted write is repeated, and a short one continued, so that
// standard error gets the whole text, after what the injected short write took (nothing).
TEST_F(Traced, FinishesThePanicsTextAfterAnInterruptedOrShortWrite) {
  fs::remove(root_ / kPrimary);
  fs::remove(root_ / kFallback);
  const Outcome whole = run({.strace_options = {"-e", "trace=write"}});
  ASSERT_EQ(whole.status, kExited2);
  ASSERT_TRUE(whole.err.starts_with("panic: ")) << whole.err;
  const struct {
    const char* injection;
    size_t lost;
  } cases[] = {{"write:error=EINTR:when=1", 0}, {"write:error=EINTR:when=1..3", 0}, {"write:retval=7:when=1", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.injection);
    const Outcome o = run({.strace_options = {"-e", "trace=write", "-e", std::string("inject=") + c.injection}});
    EXPECT_EQ(without_addresses(o.err), without_addresses(whole.err.substr(c.lost)));
    EXPECT_EQ(o.status, kExited2);
  }
}

}  // namespace
