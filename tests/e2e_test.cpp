// End to end: the real executable, run in fixture trees, its output compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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
};

// How the command's standard output is set up.
enum class Stdout { pipe, non_blocking_pipe, pipe_without_reader, dev_full, closed };

struct RunOptions {
  Stdout stdout_kind = Stdout::pipe;
  std::vector<std::string> args;
  std::optional<uid_t> user;                // run as this user instead of root
  std::optional<rlim_t> address_space;      // the limit on its address space, in bytes
  std::vector<std::string> strace_options;  // run it under strace with these, to inject faults
};

// The system's folders that a tree borrows, so that strace, and a build that loads shared
// libraries (the sanitizers'), run inside it too. The command itself needs none of them.
constexpr const char* kBorrowed[] = {"usr", "bin", "lib", "lib64", "proc"};

// True when the executable under test was built with AddressSanitizer.
bool sanitized(const fs::path& exe) {
  std::ifstream in(exe, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.find("__asan_init") != std::string::npos;
}

// True when `text` is one or more lines "#N 0xADDRESS", as the stack dump prints them.
bool is_stack_dump(std::string_view text) {
  if (text.empty()) return false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view line = text.substr(0, end);
    const size_t blank = line.find(' ');
    const auto all_of = [](std::string_view s, const char* set) {
      return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
    };
    if (blank == std::string_view::npos || line[0] != '#' || !all_of(line.substr(1, blank - 1), "0123456789") ||
        line.substr(blank + 1, 2) != "0x" || !all_of(line.substr(blank + 3), "0123456789abcdef"))
      return false;
    text.remove_prefix(end + 1);
  }
  return true;
}

// The emulator that runs the executable under test, when it is built for another machine.
const char* emulator() {
  const char* set = std::getenv("TELEMETRY_EMULATOR");
  return set != nullptr && *set != '\0' ? set : nullptr;
}

// Appends what is readable on `fd` to `into`; false at end of file.
bool drain(int fd, std::string& into) {
  char chunk[65536];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) into.append(chunk, static_cast<size_t>(n));
  return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

// A root of its own for each run, holding a copy of the executable and the machine-ID files.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the command in a tree of its own with chroot(2)";
    const char* exe = std::getenv("TELEMETRY_EXE");
    ASSERT_NE(exe, nullptr) << "TELEMETRY_EXE names the executable under test";
    std::string pattern = (fs::temp_directory_path() / "telemetry-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(root_ / "etc");
    fs::create_directories(root_ / "var/lib/dbus");
    fs::copy_file(exe, root_ / "telemetry");
    for (const char* name : kBorrowed) {
      const fs::path host = fs::path("/") / name;
      if (fs::is_symlink(host)) {
        fs::create_symlink(fs::read_symlink(host), root_ / name);
      } else if (fs::is_directory(host)) {
        fs::create_directory(root_ / name);
        binds_.push_back(name);
      }
    }
  }
  void TearDown() override {
    if (root_.empty()) return;
    // The binds lived in the run's own mount namespace and ended with it; a folder that is not
    // empty now would be the system's, so nothing is removed then.
    for (const std::string& name : binds_) {
      std::error_code still_mounted;
      if (!fs::remove(root_ / name, still_mounted)) {
        ADD_FAILURE() << (root_ / name) << " is not empty: the tree is left in place";
        return;
      }
    }
    fs::remove_all(root_);
  }

  void put(const char* where, const std::string& contents,
           fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read) {
    std::ofstream(root_ / where, std::ios::binary) << contents;
    fs::permissions(root_ / where, mode);
  }

  Outcome run(const RunOptions& options = {}) {
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC | (options.stdout_kind == Stdout::non_blocking_pipe ? O_NONBLOCK : 0)), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    if (options.stdout_kind == Stdout::pipe_without_reader) ::close(out[0]);
    const int full = options.stdout_kind == Stdout::dev_full ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;

    std::vector<std::string> words;
    // Each run has a log of its own: runs in one tree may overlap.
    static std::atomic<int> runs{0};
    const std::string log = "/strace-" + std::to_string(++runs) + ".log";
    if (!options.strace_options.empty()) {
      words = {"/usr/bin/strace", "-qq", "-o", log};
      words.insert(words.end(), options.strace_options.begin(), options.strace_options.end());
    }
    if (emulator() != nullptr) words.emplace_back(emulator());
    words.emplace_back("/telemetry");
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<std::pair<std::string, std::string>> binds;  // host folder, its place in the tree
    for (const std::string& name : binds_) binds.emplace_back("/" + name, (root_ / name).string());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The command reads no environment. Under strace a sanitized build must not look for leaks,
    // which its leak checker cannot do while it is traced.
    std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0";
    char* envp[] = {options.strace_options.empty() ? nullptr : no_leak_check.data(), nullptr};

    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only calls that are safe after fork() from here on.
      ::signal(SIGPIPE, SIG_DFL);
      switch (options.stdout_kind) {
        case Stdout::closed:
          ::close(1);
          break;
        case Stdout::dev_full:
          ::dup2(full, 1);
          break;
        default:
          ::dup2(out[1], 1);
          break;
      }
      ::dup2(err[1], 2);
      // The binds must never reach the system's own mount table: no namespace, no run.
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(125);
      for (const auto& [host, place] : binds) {
        if (::mount(host.c_str(), place.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) ::_exit(125);
      }
      if (::chroot(root_.c_str()) != 0 || ::chdir("/") != 0) ::_exit(126);
      if (options.user && (::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) ::_exit(126);
      if (options.address_space) {
        const rlimit limit{*options.address_space, *options.address_space};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      }
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (full >= 0) ::close(full);
    if (options.stdout_kind == Stdout::non_blocking_pipe) ::usleep(100000);  // let the pipe fill up first

    Outcome o;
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
    if (!options.strace_options.empty()) {
      std::ifstream in(root_ / log.substr(1), std::ios::binary);
      o.trace.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      fs::remove(root_ / log.substr(1));
    }
    return o;
  }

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
    EXPECT_TRUE(is_stack_dump(dump)) << dump;
  }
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

TEST_F(EndToEnd, WaitsForANonBlockingStdoutThatFillsUp) {
  std::string big(1 << 20, '0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = "0123456789abcdef"[i * 7 % 16];
  put(kPrimary, big + "\n");
  const Outcome o = run({.stdout_kind = Stdout::non_blocking_pipe});
  EXPECT_EQ(o.out.size(), big.size() + 1);
  EXPECT_TRUE(o.out == big + "\n") << "the output is not the identifier in order";
  EXPECT_EQ(o.status, kExited0);
}

TEST_F(EndToEnd, AFailedWriteIsNotReported) {
  put(kPrimary, "id\n");
  for (const Stdout kind : {Stdout::dev_full, Stdout::closed}) {
    const Outcome o = run({.stdout_kind = kind});
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, kExited0);
  }
}

}  // namespace

namespace {

// The command under strace, which makes chosen system calls fail as the kernel could.
class FaultInjection : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace, to inject faults";
    if (emulator() != nullptr) GTEST_SKIP() << "strace would see the emulator's system calls, not the command's";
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

TEST_F(FaultInjection, RepeatsInterruptionsAndFallsBackOnFailures) {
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

TEST_F(FaultInjection, ReportsAnOutOfMemoryReadOfTheSecondFile) {
  const Outcome o = run({.strace_options = on_the_files({"openat:error=ENOENT:when=1", "read:error=ENOMEM:when=1"})});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "panic: machineid: read /etc/machine-id: cannot allocate memory");
  EXPECT_EQ(o.status, kExited2);
}

// Every error number an open can be failed with, on both files, comes out as its fixed text. An
// interruption (4) is repeated instead, so it has no text to show.
TEST_F(FaultInjection, DescribesEveryErrorNumberOfTheSecondOpen) {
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
TEST_F(FaultInjection, FinishesTheLineAfterAFailedOrShortWrite) {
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

// Without the C library, a run makes the calls its work needs and no other.
TEST_F(FaultInjection, MakesOnlyTheSystemCallsItsWorkNeeds) {
  const char* own_entry = std::getenv("TELEMETRY_OWN_ENTRY");
  if (own_entry == nullptr || std::string_view(own_entry) != "1")
    GTEST_SKIP() << "built on the C library, whose start-up makes calls of its own";
  const Outcome o = run({.strace_options = {"-e", "trace=all"}});
  EXPECT_EQ(o.out, "first-id\n");
  const std::vector<std::string> want = {"execve", "openat", "fstat", "read", "read", "close", "write", "exit_group"};
  EXPECT_EQ(calls_in(o.trace), want) << o.trace;
}

// Files larger than the address space may grow to: the first is skipped, the second reported.
TEST_F(EndToEnd, FallsBackWhenMemoryRunsOut) {
  if (sanitized(root_ / "telemetry"))
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no limit can apply";
  if (emulator() != nullptr) GTEST_SKIP() << "the emulator reserves the address space of the machine it emulates";
  constexpr rlim_t kLimit = rlim_t{32} << 20;
  const auto sparse = [&](const char* where) {
    put(where, "");
    fs::resize_file(root_ / where, kLimit * 2);
  };
  sparse(kPrimary);
  put(kFallback, "second-id\n");
  const Outcome fallback = run({.address_space = kLimit});
  EXPECT_EQ(fallback.out, "second-id\n");
  EXPECT_EQ(fallback.err, "");
  EXPECT_EQ(fallback.status, kExited0);

  sparse(kFallback);
  const Outcome neither = run({.address_space = kLimit});
  EXPECT_EQ(neither.out, "");
  EXPECT_EQ(neither.err.substr(0, neither.err.find('\n')),
            "panic: machineid: read /etc/machine-id: cannot allocate memory");
  EXPECT_EQ(neither.status, kExited2);
}

}  // namespace
