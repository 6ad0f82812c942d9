// SPDX-License-Identifier: MIT
// The abnormal end: a failure's text and the call stack on standard error, then exit status 2.
#pragma once

#include <string_view>

#include "platform.h"

namespace telemetry {

namespace platform = machineid::platform;

inline constexpr int kPanicStatus = platform::kAbnormalStatus;

// Writes "panic: ", `text`, a line feed, a blank line, the build ID and one line per caller on the
// stack, then ends the process with kPanicStatus. Allocates nothing and opens nothing, so it cannot
// fail on the way, and needs no more stack than a successful run; if standard error cannot take
// the text (closed, full, a pipe without a reader), the status is still kPanicStatus.
// Never inlined, so that the first frame of the dump is always the panic.
[[noreturn, gnu::noinline, gnu::cold]] void panic(std::string_view text);

}  // namespace telemetry
