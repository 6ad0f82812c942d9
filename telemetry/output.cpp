// SPDX-License-Identifier: MIT
// Output that goes out in full: short writes completed, interruptions repeated, full pipes waited on.
#include "output.h"

namespace telemetry {

platform::Result<void> write_all(int fd, std::string_view bytes) {
  Descriptor stream{fd};
  return write_all(stream, bytes);
}

}  // namespace telemetry
