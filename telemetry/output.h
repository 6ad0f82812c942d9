// SPDX-License-Identifier: MIT
// Output that goes out in full: short writes completed, interruptions repeated, full pipes waited on.
#pragma once

#include <string_view>

#include "platform.h"

namespace telemetry {

namespace platform = machineid::platform;

using platform::Unexpected;

// Writes all of `bytes` through `stream`, which offers the platform's write() and wait_writable()
// for one descriptor. Fails with the first error that is neither an interruption nor a full
// non-blocking descriptor; a write that takes nothing is the error kIoError, not a reason to loop.
template <class Stream>
platform::Result<void> write_all(Stream& stream, std::string_view bytes) {
  while (!bytes.empty()) {
    const platform::Result<size_t> written = stream.write(bytes.data(), bytes.size());
    if (written) {
      if (*written == 0) return Unexpected{platform::Error{platform::kIoError}};
      bytes.remove_prefix(*written);
    } else if (written.error().number == platform::kWouldBlock) {
      const auto ready = platform::until_not_interrupted([&] { return stream.wait_writable(); });
      if (!ready) return ready;
    } else if (written.error().number != platform::kInterrupted) {
      return Unexpected{written.error()};
    }
  }
  return {};
}

// A descriptor of this process, seen as a stream for write_all().
struct Descriptor {
  int fd;
  [[nodiscard]] platform::Result<size_t> write(const char* data, size_t size) const {
    return platform::write(fd, data, size);
  }
  [[nodiscard]] platform::Result<void> wait_writable() const { return platform::wait_writable(fd); }
};

// Writes all of `bytes` to the descriptor `fd`, as write_all() does.
platform::Result<void> write_all(int fd, std::string_view bytes);

}  // namespace telemetry
