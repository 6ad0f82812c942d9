// SPDX-License-Identifier: MIT
// End to end: the real executable, run in fixture trees, its output compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "error_rule.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kPrimary = "var/lib/dbus/machine-id";
constexpr const char* kFallback = "etc/machine-id";

// What one run left behind.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;    // the wait status
  std::string trace;  // what strace logged, when it ran
  size_t filled = 0;  // the bytes of 'f' that a full pipe held before the command started
};

// How the command's standard output is set up.
enum class Stdout {
  pipe,
  full_pipe,  // non-blocking, and already full when the command starts
  pipe_without_reader,
  dev_full,
  file_that_may_not_grow,  // a regular file, under a file size limit of 0
  closed,
};

struct RunOptions {
  Stdout stdout_kind = Stdout::pipe;
  std::vector<std::string> args;
  std::optional<uid_t> user;                // run as this user, without privilege
  std::optional<rlim_t> address_space;      // the limit on its address space, in bytes
  std::vector<std::string> strace_options;  // run it under strace with these
  bool emulator_trace = false;              // have the emulator log the command's system calls
};

// The system's folders that a tree borrows, so that strace, an emulator and a build that loads
// shared libraries (the sanitizers') run inside it too, and so that a machine-ID path may lead to
// /dev or /proc. The command itself needs none of them.
const std::vector<std::string> kBorrowed = {"usr", "bin", "lib", "lib64", "proc", "dev"};

std::string contents_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when the executable under test was built with AddressSanitizer.
bool sanitized(const fs::path& exe) { return contents_of(exe).find("__asan_init") != std::string::npos; }

// An environment variable, or "" when it is not set.
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The emulator that runs the executable under test, when it is built for another machine.
std::string emulator() { return setting("TELEMETRY_EMULATOR"); }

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

// A root of its own for each run, holding a copy of the executable and the machine-ID files.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (sandbox::support().way == sandbox::Way::none) GTEST_SKIP() << sandbox::support().reason;
    exe_ = setting("TELEMETRY_EXE");
    ASSERT_FALSE(exe_.empty()) << "TELEMETRY_EXE names the executable under test";
    std::string pattern = (fs::temp_directory_path() / "telemetry-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(root_ / "etc");
    fs::create_directories(root_ / "var/lib/dbus");
    fs::copy_file(exe_, root_ / "telemetry");
    binds_ = sandbox::borrow(root_, sandbox::with_counts(kBorrowed));
  }
  void TearDown() override {
    if (!root_.empty() && !sandbox::remove_tree(root_, binds_)) ADD_FAILURE() << root_ << " is left in place";
  }

  void put(const char* where, const std::string& contents,
           fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read) {
    fs::remove(root_ / where);
    std::ofstream(root_ / where, std::ios::binary) << contents;
    fs::permissions(root_ / where, mode);
  }

  // Makes `where` a symbolic link to `target`, a path inside the tree.
  void link(const char* where, const char* target) {
    fs::remove(root_ / where);
    fs::create_symlink(target, root_ / where);
  }

  Outcome run(const RunOptions& options = {}) {
    int out[2];
    int err[2];
    const bool full = options.stdout_kind == Stdout::full_pipe;
    EXPECT_EQ(::pipe2(out, O_CLOEXEC | (full ? O_NONBLOCK : 0)), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    Outcome o;
    if (full) o.filled = fill(out[1]).size();
    if (options.stdout_kind == Stdout::pipe_without_reader) ::close(out[0]);
    int dev_full = -1;  // where standard output goes when it is no pipe
    if (options.stdout_kind == Stdout::dev_full) dev_full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (options.stdout_kind == Stdout::file_that_may_not_grow) {
      dev_full = ::open((root_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }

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
          ::dup2(dev_full, 1);
          break;
        default:
          ::dup2(out[1], 1);
          break;
      }
      ::dup2(err[1], 2);
      if (!entry.enter()) ::_exit(125);
      if (options.stdout_kind == Stdout::file_that_may_not_grow) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(126);
      }
      if (options.address_space) {
        const rlimit limit{*options.address_space, *options.address_space};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      }
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (dev_full >= 0) ::close(dev_full);
    if (full) wait_until_waiting(root_ / log.substr(1), pid);

    std::vector<pollfd> open = {{err[0], POLLIN, 0}};
    if (options.stdout_kind != Stdout::pipe_without_reader) open.push_back({out[0], POLLIN, 0});
    while (!open.empty()) {
      ::poll(open.data(), open.size(), -1);
      for (size_t i = open.size(); i-- > 0;) {
        if (open[i].revents == 0) continue;
        if (!drain(open[i].fd, open[i].fd == err[0] ? o.err : o.out)) {
          ::close(open[i].fd);
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
    }
    ::waitpid(pid, &o.status, 0);
    EXPECT_NE(o.status, 125 << 8) << "the run could not enter its tree";
    if (!options.strace_options.empty() || options.emulator_trace) {
      o.trace = contents_of(root_ / log.substr(1));
      fs::remove(root_ / log.substr(1));
    }
    return o;
  }

  std::string exe_;
  fs::path root_;
  std::vector<std::string> binds_;
};

constexpr int kExited0 = 0;
constexpr int kExited2 = 2 << 8;

TEST_F(EndToEnd, PrintsTheTrimmedIdentifier) {
  const std::string id = "3d1219c7c4c5404aaa1f6d2a48adfda4";
  const struct {
    const char* name;
    std::optional<std::string> primary;  // nullopt: absent
    std::optional<std::string> fallback;
    std::string want;
  } cases[] = {
      {"both readable: the first wins", id + "\n", "0123456789abcdef0123456789abcdef\n", id + "\n"},
      {"first absent", std::nullopt, id + "\n", id + "\n"},
      {"first empty: the second is not read", "", id + "\n", "\n"},
      {"first only white space", "\n \t\r\n", id + "\n", "\n"},
      {"carriage return and leading blanks", "  " + id + "\r\n", std::nullopt, id + "\n"},
      {"no-break and ideographic spaces", "\xC2\xA0" + id + "\xE3\x80\x80", std::nullopt, id + "\n"},
      {"two lines keep the line feed between them", "\none\ntwo\n\n", std::nullopt, "one\ntwo\n"},
      {"an invalid last byte stops the trim", "id \xFF\n", std::nullopt, "id \xFF\n"},
      {"NUL bytes are not white space", "\0id\0x\0"s, std::nullopt, "\0id\0x\0\n"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / kPrimary);
    fs::remove(root_ / kFallback);
    if (c.primary) put(kPrimary, *c.primary);
    if (c.fallback) put(kFallback, *c.fallback);
    const Outcome o = run();
    EXPECT_EQ(o.out, c.want);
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

TEST_F(EndToEnd, FallsBackWhenTheFirstFileCannotBeRead) {
  put(kFallback, "second\n");
  put(kPrimary, "first\n", fs::perms::none);
  const Outcome unreadable = run({.user = 65534});
  EXPECT_EQ(unreadable.out, "second\n");
  EXPECT_EQ(unreadable.status, kExited0);

  fs::remove(root_ / kPrimary);
  fs::create_directory(root_ / kPrimary);
  const Outcome directory = run();
  EXPECT_EQ(directory.out, "second\n");
  EXPECT_EQ(directory.err, "");
  EXPECT_EQ(directory.status, kExited0);
}

// The first two lines are fixed; the call stack follows, one frame a line.
TEST_F(EndToEnd, PanicsWhenNeitherFileCanBeRead) {
  const struct {
    const char* name;
    bool fallback_is_directory;
    std::string want;
  } cases[] = {
      {"neither present", false, "panic: machineid: open /etc/machine-id: no such file or directory\n\n"},
      {"second a directory", true, "panic: machineid: read /etc/machine-id: is a directory\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fallback_is_directory) fs::create_directory(root_ / kFallback);
    const Outcome o = run();
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, kExited2);
    ASSERT_EQ(o.err.substr(0, c.want.size()), c.want);
    const std::string dump = o.err.substr(c.want.size());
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

TEST_F(EndToEnd, DiesOfSigpipeWhenTheReaderIsGone) {
  put(kPrimary, "id\n");
  const Outcome o = run({.stdout_kind = Stdout::pipe_without_reader});
  ASSERT_TRUE(WIFSIGNALED(o.status)) << o.status;
  EXPECT_EQ(WTERMSIG(o.status), SIGPIPE);
  EXPECT_EQ(o.err, "");
}

// A write beyond the file size limit raises SIGXFSZ, whose default action ends the process, as a
// shell's `ulimit -f 0` shows with the status 153.
TEST_F(EndToEnd, DiesOfSigxfszWhenStandardOutputMayNotGrow) {
  put(kPrimary, "id\n");
  const Outcome o = run({.stdout_kind = Stdout::file_that_may_not_grow});
  ASSERT_TRUE(WIFSIGNALED(o.status)) << o.status;
  EXPECT_EQ(WTERMSIG(o.status), SIGXFSZ);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(contents_of(root_ / "stdout"), "");
}

TEST_F(EndToEnd, AFailedWriteIsNotReported) {
  put(kPrimary, "id\n");
  for (const Stdout kind : {Stdout::dev_full, Stdout::closed}) {
    const Outcome o = run({.stdout_kind = kind});
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, kExited0);
  }
}

// Files larger than the address space may grow to, with a size or without an end: the first is
// skipped, the second reported. The file with a size is larger than 4 GiB, which a 32-bit
// machine's size_t cannot count, and which it opens only with large-file support.
TEST_F(EndToEnd, FallsBackWhenMemoryRunsOut) {
  if (sanitized(root_ / "telemetry"))
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no limit can apply";
  if (!emulator().empty()) GTEST_SKIP() << "the emulator reserves the address space of the machine it emulates";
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

// The command under strace, which shows the calls it makes and makes chosen ones fail as the
// kernel could.
class Traced : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace, to see and fail the system calls";
    if (!emulator().empty()) GTEST_SKIP() << "strace would see the emulator's system calls, not the command's";
    put(kPrimary, "first-id\n");
    put(kFallback, "second-id\n");
  }

  // strace options for `injections` that touch only the calls on the two machine-ID files: only
  // those count towards `when=`, and a sanitizer's own file reads are left alone.
  static std::vector<std::string> on_the_files(const std::vector<std::string>& injections) {
    std::vector<std::string> options = {"-P", "/var/lib/dbus/machine-id", "-P", "/etc/machine-id"};
    for (const std::string& i : injections) {
      options.emplace_back("-e");
      options.push_back("inject=" + i);
    }
    return options;
  }
};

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

// Every error number an open can be failed with, on both files, comes out as its fixed text. An
// interruption (4) is repeated instead, so it has no text to show.
TEST_F(Traced, DescribesEveryErrorNumberOfTheSecondOpen) {
  constexpr int kLast = 4095;
  constexpr int kWorkers = 8;
  std::vector<std::string> wrong[kWorkers];
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int n = 1 + w; n <= kLast; n += kWorkers) {
        if (n == 4) continue;
        const Outcome o = run({.strace_options = on_the_files({"openat:error=" + std::to_string(n)})});
        const std::string want =
            "panic: machineid: open /etc/machine-id: " + testing_support::expected_description(n) + "\n\n";
        if (o.err.substr(0, want.size()) != want || o.status != kExited2 || !o.out.empty()) {
          wrong[w].push_back(std::to_string(n) + ": " + o.err.substr(0, o.err.find('\n')));
        }
      }
    });
  }
  for (auto& t : workers) t.join();
  for (const auto& list : wrong) {
    for (const std::string& line : list) ADD_FAILURE() << line;
  }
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

}  // namespace
