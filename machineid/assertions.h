// SPDX-License-Identifier: MIT
// What a failed check of the C++ library's headers does inside the library: abort, as the C library
// does. Every source of the library includes this first (the build says so with -include).
//
// With _GLIBCXX_ASSERTIONS, as some distributions build, libstdc++'s headers check indexes and the
// like and call a function of libstdc++ itself when a check fails, which a library that needs the
// C library alone cannot call, and whose name would be global in the archive. The headers' own
// plain form of the check aborts instead.
#pragma once

//
// (gcc 15 and later check so in every unoptimized build. The check's failure is a macro of its own
// from libstdc++ 16 on, and part of the check's macro before.)
#if __has_include(<bits/c++config.h>)
#include <bits/c++config.h>
#if defined(_GLIBCXX_ASSERTIONS) && defined(__glibcxx_assert_impl)
#undef __glibcxx_assert_impl
#define __glibcxx_assert_impl(condition) \
  if (__builtin_expect(!bool(condition), false)) __builtin_abort()
#endif
#if defined(_GLIBCXX_ASSERTIONS) && defined(_GLIBCXX_ASSERT_FAIL)
#undef _GLIBCXX_ASSERT_FAIL
#define _GLIBCXX_ASSERT_FAIL(condition) __builtin_abort()
#endif
#endif
