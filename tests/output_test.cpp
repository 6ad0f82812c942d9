// SPDX-License-Identifier: MIT
// The output loop: short writes, interruptions, full non-blocking pipes and a pipe with no reader.
#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

namespace platform = machineid::platform;

// A stream that answers each write from a script, a count of bytes to take or an error number,
// and each wait from another, an error number or 0 for ready.
struct ScriptedStream {
  struct Step {
    size_t take;
    int error;
  };
  std::vector<Step> script;
  std::vector<int> wait_script;
  size_t next = 0;
  std::string taken;
  int waits = 0;

  platform::Result<size_t> write(const char* data, size_t size) {
    const Step step = next < script.size() ? script[next++] : Step{size, 0};
    if (step.error != 0) return platform::Unexpected{platform::Error{step.error}};
    const size_t n = step.take < size ? step.take : size;
    taken.append(data, n);
    return n;
  }
  platform::Result<void> wait_writable() {
    const int error = static_cast<size_t>(waits) < wait_script.size() ? wait_script[static_cast<size_t>(waits)] : 0;
    ++waits;
    if (error != 0) return platform::Unexpected{platform::Error{error}};
    return {};
  }
};

TEST(WriteAll, FinishesWhatTheSystemTakesInPart) {
  const struct {
    const char* name;
    std::vector<ScriptedStream::Step> script;
    std::vector<int> wait_script;
    int waits;
  } cases[] = {
      {"all at once", {}, {}, 0},
      {"one byte at a time", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {}, 0},
      {"interrupted before and after a short write", {{0, EINTR}, {3, 0}, {0, EINTR}, {0, EINTR}}, {}, 0},
      {"full, then a short write, then full again", {{0, EAGAIN}, {2, 0}, {0, EAGAIN}, {0, EAGAIN}}, {}, 3},
      {"full, and the wait interrupted twice", {{0, EAGAIN}}, {EINTR, EINTR}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedStream stream{.script = c.script, .wait_script = c.wait_script};
    ASSERT_TRUE(telemetry::write_all(stream, "01234567\n").has_value());
    EXPECT_EQ(stream.taken, "01234567\n");
    EXPECT_EQ(stream.waits, c.waits);
  }
}

TEST(WriteAll, StopsAtTheFirstRealFailure) {
  const struct {
    std::vector<ScriptedStream::Step> script;
    std::vector<int> wait_script;
    int want;
  } cases[] = {
      {{{2, 0}, {0, ENOSPC}}, {}, ENOSPC},
      {{{0, EBADF}}, {}, EBADF},
      {{{2, 0}, {0, 0}}, {}, EIO},             // a write that takes nothing ends the loop instead of spinning
      {{{0, EAGAIN}}, {EINTR, EBADF}, EBADF},  // a wait that finds the descriptor gone ends it too
  };
  for (const auto& c : cases) {
    ScriptedStream stream{.script = c.script, .wait_script = c.wait_script};
    const auto result = telemetry::write_all(stream, "01234567\n");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().number, c.want);
  }
}

// A non-blocking pipe fills up long before a megabyte; the loop must wait for the reader, in order.
TEST(WriteAll, WaitsForAFullNonBlockingPipe) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
  const std::string line = std::string(1 << 20, 'x') + "end\n";
  std::string got;
  std::thread reader([&] {
    ::fcntl(ends[0], F_SETFL, 0);
    char chunk[4096];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
      got.append(chunk, static_cast<size_t>(n));
      std::this_thread::yield();
    }
  });
  const auto result = telemetry::write_all(ends[1], line);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(got, line);
}

// The platform's wait on a descriptor that is not open reports it, where poll(2) only flags it.
TEST(WaitWritable, ReportsADescriptorThatIsNotOpen) {
  const int fd = ::dup(1);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const auto waited = platform::wait_writable(fd);
  ASSERT_FALSE(waited.has_value());
  EXPECT_EQ(waited.error().number, EBADF);
}

TEST(WriteAll, ReportsAPipeWithoutReader) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // Ignored here so that the test sees the error; the command keeps SIGPIPE's default action.
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  const auto result = telemetry::write_all(ends[1], "id\n");
  std::signal(SIGPIPE, previous);
  ::close(ends[1]);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().number, EPIPE);
}

}  // namespace
