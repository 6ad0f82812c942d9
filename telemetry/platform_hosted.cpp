// The kernel door through the C library: for the tests, the sanitizers, the fuzzer and other machines.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

static_assert(sys::kIoError == EIO && sys::kBadFile == EBADF && sys::kInterrupted == EINTR &&
              sys::kWouldBlock == EAGAIN && sys::kWouldBlock == EWOULDBLOCK && sys::kNoMemory == ENOMEM);

// Names the linker and the C library define: where the executable starts, and where the stack ends.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
extern const char __ehdr_start[] __attribute__((visibility("hidden")));
extern void* __libc_stack_end;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace sys {
namespace {

template <class T>
Result<T> failed() {
  return telemetry::Unexpected{Error{errno}};
}

}  // namespace

Result<int> open_read(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed<int>();
  return fd;
}

Result<size_t> read(int fd, char* data, size_t size) {
  const ssize_t n = ::read(fd, data, size);
  if (n < 0) return failed<size_t>();
  return static_cast<size_t>(n);
}

Result<size_t> file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed<size_t>();
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return static_cast<size_t>(st.st_size);
}

void close(int fd) { ::close(fd); }

Result<size_t> write(int fd, const char* data, size_t size) {
  const ssize_t n = ::write(fd, data, size);
  if (n < 0) return failed<size_t>();
  return static_cast<size_t>(n);
}

Result<void> wait_writable(int fd) {
  pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
  if (::poll(&p, 1, -1) < 0) return failed<void>();
  if ((p.revents & POLLNVAL) != 0) return telemetry::Unexpected{Error{kBadFile}};
  return {};
}

Result<char*> map(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return failed<char*>();
  return static_cast<char*>(p);
}

Result<char*> remap(char* data, size_t old_size, size_t new_size) {
  void* p = ::mremap(data, old_size, new_size, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return failed<char*>();
  return static_cast<char*>(p);
}

void unmap(char* data, size_t size) { ::munmap(data, size); }

// Walks the chain of saved frame pointers. The C library's start-up code keeps no frame pointer,
// so the walk ends where the stack itself ends, or where the chain stops climbing.
__attribute__((noinline)) size_t return_addresses(uintptr_t* out, size_t capacity) {
  const auto top = reinterpret_cast<uintptr_t>(__libc_stack_end);
  auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  size_t count = 0;
  while (count < capacity && frame != 0 && frame % alignof(uintptr_t) == 0 && frame + 2 * sizeof(uintptr_t) <= top) {
    const auto* slots = reinterpret_cast<const uintptr_t*>(frame);  // NOLINT(performance-no-int-to-ptr)
    if (slots[1] == 0) break;
    out[count++] = slots[1];
    if (slots[0] <= frame) break;
    frame = slots[0];
  }
  return count;
}

uintptr_t image_base() { return reinterpret_cast<uintptr_t>(__ehdr_start); }

void exit(int status) { ::_exit(status); }

}  // namespace sys
