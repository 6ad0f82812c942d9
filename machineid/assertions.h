// SPDX-License-Identifier: MIT
// What a failed check of the C++ library's headers does inside the library: abort, as a failed
// assert() of the C library does. The library's targets read this before each of their sources
// (-include).
//
// With _GLIBCXX_ASSERTIONS, as some distributions build (and libstdc++ 15 and later wherever a
// build does not optimize), libstdc++'s headers check indexes and the like, and call a function of
// libstdc++ itself when a check fails, which a library that needs the C library alone cannot call,
// and whose name would be global in the archive. The check's own plain form aborts instead. (Its
// failure is a macro of its own from libstdc++ 16 on, and part of the check's macro before.)
#pragma once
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
