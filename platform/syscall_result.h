// SPDX-License-Identifier: MIT
// What a Linux system call returns to a program without the C library: a result, or an error.
#pragma once

namespace machineid::platform::linux_abi {

// The largest error number the kernel returns: a failed call returns -errno, in [-4095, -1].
inline constexpr long kMaxErrno = 4095;

// True when `result` is a failure. Every other value, a negative address among them, is a result.
constexpr bool is_error(long result) { return result < 0 && result >= -kMaxErrno; }

// The error number of a failed call's `result`.
constexpr int error_number(long result) { return static_cast<int>(-result); }

}  // namespace machineid::platform::linux_abi
