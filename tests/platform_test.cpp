// SPDX-License-Identifier: MIT
// The platform layer, tested by itself on the machine it is built for (under its emulator, or
// natively): each system call that the command makes, for real, with its results and its errors
// as the rest of the code reads them. A program of the own entry itself, or with TELEMETRY_HOSTED
// one on the C library, of its platform layer; tests/platform.sh runs it in a folder that holds
// `files/SIZE`, files of the pattern of pattern_at(), and with a slow reader of a pipe as
// descriptor 3. It prints a line for each check, "ok: WHAT" or "WRONG: WHAT", and ends with status
// 1 when one went wrong.
#if defined(TELEMETRY_HOSTED)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#else
#include <asm/unistd.h>
#include <linux/fcntl.h>
#include <linux/signal.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "error_text.h"
#if !defined(TELEMETRY_HOSTED)
#include "linux_machine.h"
#endif
#include "output.h"
#include "platform.h"
#include "reader.h"

namespace {

namespace platform = machineid::platform;
using machineid::detail::Text;

#if !defined(TELEMETRY_HOSTED)
using platform::linux_abi::FileStatusCall;
using platform::linux_abi::MapCall;
using platform::linux_abi::PollCall;
using Machine = platform::linux_abi::Machine;
constexpr auto kCalls = Machine::kCalls;

// The numbers of the machine's table, against those of the kernel's header for the machine.
static_assert(kCalls.openat == __NR_openat && kCalls.read == __NR_read && kCalls.write == __NR_write &&
              kCalls.close == __NR_close && kCalls.mremap == __NR_mremap && kCalls.munmap == __NR_munmap &&
              kCalls.rt_sigprocmask == __NR_rt_sigprocmask && kCalls.exit == __NR_exit &&
              kCalls.exit_group == __NR_exit_group);
#if defined(__NR_fstat64)
static_assert(kCalls.file_status.form == FileStatusCall::fstat64 && kCalls.file_status.number == __NR_fstat64);
#else
static_assert(kCalls.file_status.form == FileStatusCall::fstat && kCalls.file_status.number == __NR_fstat);
#endif
#if defined(__NR_mmap2) && !defined(__NR_mmap)
static_assert(kCalls.map.form == MapCall::mmap2 && kCalls.map.number == __NR_mmap2);
#elif defined(__NR_mmap2)  // both, where mmap2 would need a sixth register that the machine has not
static_assert(kCalls.map.number == (kCalls.map.form == MapCall::mmap2 ? __NR_mmap2 : __NR_mmap));
#else
static_assert(kCalls.map.form != MapCall::mmap2 && kCalls.map.number == __NR_mmap);
#endif
#if defined(__NR_poll)
static_assert(kCalls.poll.form == PollCall::poll && kCalls.poll.number == __NR_poll);
#else
static_assert(kCalls.poll.form == PollCall::ppoll && kCalls.poll.number == __NR_ppoll);
#endif
#endif

// Error numbers as errno.h has them on every machine of the table.
constexpr int kNoSuchFile = 2;   // ENOENT
constexpr int kBadAddress = 14;  // EFAULT
constexpr int kBrokenPipe = 32;  // EPIPE

int failures = 0;

void say(std::string_view line) { (void)telemetry::write_all(platform::kStdout, line); }

void check(bool held, std::string_view what) {
  Text line;
  line << (held ? "ok: " : "WRONG: ") << what << "\n";
  say(line.view());
  if (!held) ++failures;
}

// A check of a call that must fail with `number`: what it failed with, when it did not.
template <class T>
void check_error(const platform::Result<T>& result, int number, std::string_view what) {
  Text line;
  line << what << ": error " << static_cast<uintptr_t>(number);
  if (result) {
    line << ", but it succeeded";
  } else if (result.error().number != number) {
    line << ", but error " << static_cast<uintptr_t>(result.error().number);
  }
  check(!result.has_value() && result.error().number == number, line.view());
}

// The byte at `at` of every fixture file: lines of 250 letters and a line feed, as `yes` writes them.
char pattern_at(size_t at) {
  const size_t column = at % 251;
  return column == 250 ? '\n' : static_cast<char>('a' + column % 26);
}

bool is_pattern(std::span<const char> bytes, size_t from = 0) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != pattern_at(from + i)) return false;
  }
  return true;
}

// Calls of the kernel that the platform layer does not make, for the pipes, the flags of
// descriptors and the signal mask that the checks need.
#if defined(TELEMETRY_HOSTED)
long pipe_of(int (&ends)[2], long flags) { return ::pipe2(ends, static_cast<int>(flags)); }
long set_status_flags(int fd, long flags) { return ::fcntl(fd, F_SETFL, flags); }
long descriptor_flags(int fd) { return ::fcntl(fd, F_GETFD); }
// The signals that this process blocks now, as the first word of the kernel's set.
unsigned long blocked_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigprocmask(SIG_BLOCK, nullptr, &set);
  unsigned long word = 0;
  for (int signal = 1; signal <= 32; ++signal) word |= sigismember(&set, signal) == 1 ? 1UL << (signal - 1) : 0;
  return word;
}
#else
long pipe_of(int (&ends)[2], long flags) {
  return Machine::system_call(__NR_pipe2, reinterpret_cast<long>(ends), flags);  // NOLINT
}
long set_status_flags(int fd, long flags) {
#if defined(__NR_fcntl64)
  return Machine::system_call(__NR_fcntl64, fd, F_SETFL, flags);
#else
  return Machine::system_call(__NR_fcntl, fd, F_SETFL, flags);
#endif
}
// The signals that this process blocks now, the first word of the kernel's set.
unsigned long blocked_signals() {
  unsigned long set[64 / (8 * sizeof(unsigned long))] = {};
  Machine::system_call(kCalls.rt_sigprocmask, SIG_BLOCK, 0, reinterpret_cast<long>(set), sizeof set);  // NOLINT
  return set[0];
}
long descriptor_flags(int fd) {
#if defined(__NR_fcntl64)
  return Machine::system_call(__NR_fcntl64, fd, F_GETFD, 0);
#else
  return Machine::system_call(__NR_fcntl, fd, F_GETFD, 0);
#endif
}
#endif

// An address that no mapping holds: in the first page, which no Linux maps.
template <class T>
T* bad_address() {
  return reinterpret_cast<T*>(uintptr_t{64});  // NOLINT(performance-no-int-to-ptr)
}

// Each file of the sizes about every room of the read's buffer and of its pages: opened, read to its
// end by the wrappers into pages of map(), its size asked for, closed; and read whole by the reader.
void files() {
  constexpr size_t kSizes[] = {0, 1, 255, 256, 257, 4095, 4096, 4097, 65535, 65536, 65537, (size_t{1} << 20) + 1};
  for (const size_t size : kSizes) {
    Text path;
    path << "files/" << size << std::string_view("", 1);  // with its NUL byte
    const char* file = path.view().data();
    Text name;
    name << "a file of " << size << " bytes";
    const std::string_view what = name.view();
    // Each step's failure is named; a file whose steps all held is one line.
    Text wrong;
    const auto fd = platform::open_read(file);
    if (!fd) {
      check(false, what);
      continue;
    }
    if (const auto reported = platform::file_size(*fd); !reported || *reported != size)
      wrong << ", its size from fstat";
    const size_t room = (size + platform::kPageSize) / platform::kPageSize * platform::kPageSize;
    const auto pages = platform::map(room);
    if (!pages) {
      check(false, "pages for it, from mmap");
      continue;
    }
    size_t filled = 0;
    bool read_failed = false;
    // Reads of a few sizes, so that some end inside a page and some at its end.
    for (size_t ask = 100; filled <= size;) {
      const auto got = platform::read(*fd, *pages + filled, ask < room - filled ? ask : room - filled);
      if (!got) {
        read_failed = true;
        break;
      }
      if (*got == 0) break;
      filled += *got;
      ask = ask * 3 + 1;
    }
    if (read_failed || filled != size) wrong << ", read to its end (the last read 0)";
    if (!is_pattern({*pages, filled})) wrong << ", its bytes";
    platform::close(*fd);
    if (const auto after = platform::read(*fd, *pages, 1); after || after.error().number != platform::kBadFile)
      wrong << ", EBADF from a read after close";
    platform::unmap(*pages, room);
    const auto whole = machineid::detail::read_file(file);
    if (!whole || whole->size() != size || !is_pattern({whole->data(), whole->size()}) ||
        whole->capacity() <= whole->size())
      wrong << ", the reader's read of it whole, with room for one byte more";
    Text line;
    line << what;
    if (wrong.view().empty()) {
      line << ": opened, its size from fstat, read to its end into pages of mmap, closed; and by the reader";
    } else {
      line << ": wrong are" << wrong.view();
    }
    check(wrong.view().empty(), line.view());
  }
  check_error(platform::open_read("files/absent"), kNoSuchFile, "open of a file that is not there");
  check_error(platform::open_read(bad_address<const char>()), kBadAddress, "open of a path at a bad address");
  const auto fd = platform::open_read("files/4096");
  if (fd) {
    // A program that the caller runs while the file is open (a library's caller may) inherits none.
    check(descriptor_flags(*fd) == FD_CLOEXEC, "a file is opened closed on exec");
    check_error(platform::read(*fd, bad_address<char>(), 16), kBadAddress, "a read into a bad address");
    platform::close(*fd);
  }
  constexpr int kNeverOpen = 1000;
  check_error(platform::read(kNeverOpen, nullptr, 0), platform::kBadFile, "a read of a descriptor never opened");
  check_error(platform::file_size(kNeverOpen), platform::kBadFile, "fstat of a descriptor never opened");
  check_error(platform::write(kNeverOpen, "x", 1), platform::kBadFile, "a write to a descriptor never opened");
  check_error(platform::wait_writable(kNeverOpen), platform::kBadFile, "a wait on a descriptor never opened");
}

// Pages from map(), grown in place or moved by remap() with their bytes, and returned by unmap().
void mappings() {
  constexpr size_t kPage = platform::kPageSize;
  const auto two = platform::map(2 * kPage);
  check(two.has_value(), "two pages from mmap");
  if (!two) return;
  bool zeroed = true;
  for (size_t i = 0; i < 2 * kPage; ++i) zeroed = zeroed && (*two)[i] == 0;
  check(zeroed, "fresh pages are zeros");
  for (size_t i = 0; i < 2 * kPage; ++i) (*two)[i] = pattern_at(i);
  // The first page cannot grow where it is, as the second is mapped: it moves.
  const auto moved = platform::remap(*two, kPage, 64 * kPage);
  check(moved && *moved != *two, "mremap moves a page that cannot grow in place");
  if (moved) {
    check(is_pattern({*moved, kPage}) && (*moved)[kPage] == 0 && (*moved)[64 * kPage - 1] == 0,
          "with its bytes, and zeros after them");
    const auto grown = platform::remap(*moved, 64 * kPage, 256 * kPage);
    check(grown && is_pattern({*grown, kPage}), "mremap grows it again, with its bytes");
    const auto shrunk = grown ? platform::remap(*grown, 256 * kPage, kPage) : grown;
    // (In place, where Linux shrinks it; qemu may move it, as the code allows.)
    check(shrunk && is_pattern({*shrunk, kPage}), "mremap shrinks it, with its bytes");
    if (shrunk) platform::unmap(*shrunk, kPage);
  }
  check(is_pattern({*two + kPage, kPage}, kPage), "the second page stayed as it was");
  platform::unmap(*two + kPage, kPage);
  check_error(platform::map(SIZE_MAX / kPage * kPage), platform::kNoMemory, "mmap of more than the address space");
  const auto page = platform::map(kPage);
  if (page) {
    // (Linux says EINVAL for a length past the address space, ENOMEM for one that does not fit in
    // it; the reader asks for neither, as it stops at half of it with ENOMEM of its own.)
    const auto huge = platform::remap(*page, kPage, SIZE_MAX / kPage * kPage);
    Text what;
    what << "mremap to more than the address space fails";
    if (!huge) what << ": error " << static_cast<uintptr_t>(huge.error().number);
    check(!huge.has_value(), what.view());
    platform::unmap(*page, kPage);
  }
}

// A pipe that takes a large write in parts, is full, has room again once read, and fails with
// EPIPE, not a signal, once the signals of output are blocked and its reader has gone.
void pipes() {
  int ends[2] = {-1, -1};
  check(pipe_of(ends, O_NONBLOCK | O_CLOEXEC) == 0, "a non-blocking pipe");
  if (ends[0] < 0) return;
  const auto buffer = platform::map(size_t{1} << 20);
  if (!buffer) return;
  for (size_t i = 0; i < (size_t{1} << 20); ++i) (*buffer)[i] = pattern_at(i);
  const auto part = platform::write(ends[1], *buffer, size_t{1} << 20);
  check(part && *part > 0 && *part < (size_t{1} << 20), "a write of 1 MiB takes a part");
  size_t sent = part ? *part : 0;
  for (;;) {
    const auto more = platform::write(ends[1], *buffer + sent, (size_t{1} << 20) - sent);
    if (!more) {
      check_error(more, platform::kWouldBlock, "then the pipe is full");
      break;
    }
    sent += *more;
  }
  size_t received = 0;
  bool in_order = true;
  char chunk[4096];
  for (;;) {
    const auto got = platform::read(ends[0], chunk, sizeof chunk);
    if (!got || *got == 0) break;
    in_order = in_order && is_pattern({chunk, *got}, received);
    received += *got;
  }
  check(received == sent && in_order, "what went in comes out, in order");
  check(platform::wait_writable(ends[1]).has_value(), "poll of the emptied pipe: writable");
  platform::close(ends[0]);
  platform::keep_output_signals_pending();
  constexpr unsigned long kPipe = 1UL << (SIGPIPE - 1);
  constexpr unsigned long kFileSize = 1UL << (SIGXFSZ - 1);
  check((blocked_signals() & (kPipe | kFileSize)) == (kPipe | kFileSize), "rt_sigprocmask blocks SIGPIPE and SIGXFSZ");
  check(platform::wait_writable(ends[1]).has_value(), "poll of a pipe without a reader returns");
  check_error(platform::write(ends[1], "x", 1), kBrokenPipe, "a write to it fails, and raises nothing");
  platform::close(ends[1]);
  platform::unmap(*buffer, size_t{1} << 20);
}

// The command's output loop through descriptor 3, a pipe whose reader starts late and reads
// slowly, set non-blocking here: parts, full waits and all, the reader gets every byte
// (tests/platform.sh compares them).
void output() {
  constexpr int kSlowReader = 3;
  constexpr size_t kSize = (size_t{1} << 20) + 1;
  if (set_status_flags(kSlowReader, O_NONBLOCK) != 0) {
    check(false, "descriptor 3 is a pipe to a slow reader (tests/platform.sh gives it)");
    return;
  }
  const auto buffer = platform::map(kSize);
  if (!buffer) return;
  for (size_t i = 0; i < kSize; ++i) (*buffer)[i] = pattern_at(i);
  check(telemetry::write_all(kSlowReader, {*buffer, kSize}).has_value(),
        "1 MiB and a byte to a slow reader, through full waits");
  platform::close(kSlowReader);
  platform::unmap(*buffer, kSize);
}

}  // namespace

int main() {
  files();
  mappings();
  pipes();
  output();
  Text last;
  last << (failures == 0 ? "ok: every check held" : "WRONG: checks went wrong") << "\n";
  say(last.view());
  return failures == 0 ? 0 : 1;
}
