// SPDX-License-Identifier: MIT
// The door to the kernel through the C library, for files and memory: for the library, the tests,
// the sanitizers and the fuzzer.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

namespace machineid::platform {

// Wraps one C library call per function, turning its failure value into an Error through failed(),
// while close and unmap drop theirs. The build stops here if the header's error numbers differ
// from errno.h's.
static_assert(kIoError == EIO && kBadFile == EBADF && kInterrupted == EINTR && kWouldBlock == EAGAIN &&
              kWouldBlock == EWOULDBLOCK && kNoMemory == ENOMEM);

namespace {

template <class T>
Result<T> failed() {
  // errno is read at once, since a later library call may overwrite it.
  return Unexpected{Error{errno}};
}

}  // namespace

Result<int> open_read(const char* path) {
  // O_CLOEXEC keeps the descriptor from programs started by exec; O_NOCTTY keeps a terminal at
  // `path` from becoming the controlling one.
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
  struct stat st{};
  if (::fstat(fd, &st) != 0) return failed<size_t>();
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  // With a 32-bit size_t, the cast below would turn 5 GiB into 1 GiB.
  if (static_cast<uint64_t>(st.st_size) > SIZE_MAX) return SIZE_MAX;
  return static_cast<size_t>(st.st_size);
}

void close(int fd) { ::close(fd); }

Result<char*> map(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return failed<char*>();
  return static_cast<char*>(p);
}

Result<char*> remap(char* data, size_t old_size, size_t new_size) {
  void* p = ::mremap(data, old_size, new_size, MREMAP_MAYMOVE);
  // After a failure the old mapping stands, still the caller's to unmap.
  if (p == MAP_FAILED) return failed<char*>();
  return static_cast<char*>(p);
}

void unmap(char* data, size_t size) { ::munmap(data, size); }

Result<size_t> random_bytes(unsigned char* data, size_t size) {
  const ssize_t n = ::getrandom(data, size, 0);
  if (n < 0) return failed<size_t>();
  return static_cast<size_t>(n);
}

Result<bool> is_proc_file_system(const char* path) {
  struct statfs about{};
  if (::statfs(path, &about) != 0) return failed<bool>();
  constexpr decltype(about.f_type) kProcMagic = 0x9fa0;  // PROC_SUPER_MAGIC
  return about.f_type == kProcMagic;
}

}  // namespace machineid::platform
