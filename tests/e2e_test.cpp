// End to end: the real executable, run in fixture trees, its output compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kPrimary = "var/lib/dbus/machine-id";
constexpr const char* kFallback = "etc/machine-id";

// What one run left behind.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the wait status
};

// How the command's standard output is set up.
enum class Stdout { pipe, non_blocking_pipe, pipe_without_reader, dev_full, closed };

struct RunOptions {
  Stdout stdout_kind = Stdout::pipe;
  std::vector<std::string> args;
  std::optional<uid_t> user;  // run as this user instead of root
};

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
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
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

    std::vector<std::string> words = {"/telemetry"};
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};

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
      if (::chroot(root_.c_str()) != 0 || ::chdir("/") != 0) ::_exit(126);
      if (options.user && (::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) ::_exit(126);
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
    return o;
  }

  fs::path root_;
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
    EXPECT_TRUE(std::regex_match(dump, std::regex("(#[0-9]+ 0x[0-9a-f]+\n)+"))) << dump;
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
