// SPDX-License-Identifier: MIT
// A value or the error that kept it from being had: how every fallible call returns.
//
// The shape of std::expected, which clang 14 to 18 cannot compile from libstdc++'s headers, and the
// fuzzer, the static checks and users' builds take clang from 14 on.
#pragma once

#include <new>
#include <utility>

namespace machineid::platform {

// The error to return in place of a value.
template <class E>
struct Unexpected {
  E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  using value_type = T;

  Expected(T value) : has_value_(true) {  // NOLINT(google-explicit-constructor)
    new (slot(value_)) T(std::move(value));
  }
  Expected(Unexpected<E> failed) : has_value_(false) {  // NOLINT(google-explicit-constructor)
    new (slot(error_)) E(std::move(failed.error));
  }
  Expected(const Expected& other) { construct_from(other); }
  Expected(Expected&& other) noexcept { construct_from(std::move(other)); }
  Expected& operator=(Expected other) noexcept {
    destroy();
    construct_from(std::move(other));
    return *this;
  }
  ~Expected() { destroy(); }

  [[nodiscard]] bool has_value() const { return has_value_; }
  explicit operator bool() const { return has_value_; }

  // The value; only when has_value().
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

  // The error; only when !has_value().
  [[nodiscard]] const E& error() const { return error_; }

 private:
  // Builds the value or the error of `other` in this object, which holds neither.
  template <class Other>
  void construct_from(Other&& other) {
    has_value_ = other.has_value_;
    if (has_value_) {
      new (slot(value_)) T(std::forward<Other>(other).value_);
    } else {
      new (slot(error_)) E(std::forward<Other>(other).error_);
    }
  }

  // The storage of `member`, for a value to be built in.
  template <class U>
  static void* slot(U& member) {
    return static_cast<void*>(&member);
  }

  void destroy() {
    if (has_value_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }

  union {
    T value_;
    E error_;
  };
  bool has_value_;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> failed)
      : error_(std::move(failed.error)), has_value_(false) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool has_value() const { return has_value_; }
  explicit operator bool() const { return has_value_; }
  [[nodiscard]] const E& error() const { return error_; }

 private:
  E error_{};
  bool has_value_ = true;
};

}  // namespace machineid::platform
