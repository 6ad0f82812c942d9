// SPDX-License-Identifier: MIT
// The own entry's reading of what a system call returns: which values are errors, and which error.
#include "syscall_result.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

namespace abi = machineid::platform::linux_abi;

// The edges of the kernel's error range, [-4095, -1], and what lies just outside it: a result
// such as an address in the top page of memory is no error.
TEST(SyscallResult, OnlyMinus4095ToMinus1AreErrors) {
  const struct {
    long result;
    int error;  // 0: a result
  } cases[] = {
      {LONG_MIN, 0}, {-4097, 0}, {-4096, 0}, {-4095, 4095}, {-4094, 4094}, {-133, 133}, {-132, 132},
      {-4, 4},       {-2, 2},    {-1, 1},    {0, 0},        {1, 0},        {4095, 0},   {LONG_MAX, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(abi::is_error(c.result), c.error != 0);
    if (c.error != 0) {
      EXPECT_EQ(abi::error_number(c.result), c.error);
    }
  }
  static_assert(abi::is_error(-abi::kMaxErrno) && !abi::is_error(-abi::kMaxErrno - 1));
}

}  // namespace
