// SPDX-License-Identifier: MIT
// The library's public face: the C functions over the reader, the checked identifier and the
// app-specific one. It needs the C library alone: no C++ library, no exceptions, no run-time types.
#include <machineid/machineid.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app_specific.h"
#include "error_text.h"
#include "id128.h"
#include "platform.h"
#include "reader.h"
#include "trim.h"

namespace {

namespace detail = machineid::detail;

// What a lookup found, as the bytes of an identifier, or as a failure's text and number.
std::string_view bytes_of(const detail::MachineId& id) { return id.text(); }
std::string_view bytes_of(const detail::Id128Text& id) { return {id.data(), id.size()}; }
int error_number(const detail::Failure& failure) { return failure.cause.number; }
using detail::error_number;

// What a caller is handed when there is no memory for the result: a text of the library's own,
// which machineid_release() knows not to free.
constexpr char kOutOfMemory[] = "machineid: cannot allocate memory";

// A copy of `bytes` with a NUL byte after them, from malloc(); null when there is no memory.
char* copy_of(std::string_view bytes) {
  auto* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (copy == nullptr) return nullptr;
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  return copy;
}

// Fills `lookup` with what was found; returns its error number.
template <class Found>
int fill(machineid_lookup& lookup, const Found& found) {
  lookup = {};
  if (found) {
    lookup.id = copy_of(bytes_of(*found));
    lookup.length = bytes_of(*found).size();
  } else {
    detail::Text text;
    text << found.error();
    lookup.failure = copy_of(text.view());
    lookup.error = error_number(found.error());
  }
  if (lookup.id == nullptr && lookup.failure == nullptr) {
    lookup = {.id = nullptr, .length = 0, .failure = kOutOfMemory, .error = ENOMEM};
  }
  return lookup.error;
}

}  // namespace

extern "C" int machineid_get(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return EINVAL;
  return fill(*lookup, detail::get_machine_id());
}

extern "C" int machineid_app_specific(const char* app_id, machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return EINVAL;
  return fill(*lookup, detail::get_app_specific_id(app_id != nullptr ? app_id : ""));
}

extern "C" void machineid_release(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return;
  std::free(const_cast<char*>(lookup->id));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  if (lookup->failure != kOutOfMemory) {
    std::free(const_cast<char*>(lookup->failure));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
  *lookup = {};
}

extern "C" int machineid_id128(unsigned char id[16]) noexcept {
  if (id == nullptr) return EINVAL;
  const auto checked = detail::get_checked_id();
  std::memset(id, 0, 16);
  if (!checked) return error_number(checked.error());
  std::memcpy(id, checked->data(), checked->size());
  return 0;
}

extern "C" size_t machineid_trim(const char* bytes, size_t length, size_t* offset) noexcept {
  const std::string_view whole(bytes, length);
  const std::string_view trimmed = detail::trim_white_space(whole);
  if (offset != nullptr) *offset = static_cast<size_t>(trimmed.data() - whole.data());
  return trimmed.size();
}

extern "C" const char* machineid_version() noexcept { return MACHINEID_VERSION_STRING; }

#if defined(_GLIBCXX_ASSERTIONS)
// What the C++ library's headers call when a check that a build asked for with _GLIBCXX_ASSERTIONS
// fails (an index out of range, say). The C++ library defines it, but this one needs none: it ends
// the process as the C++ library's would, without it.
namespace std {  // NOLINT(cert-dcl58-cpp)
[[noreturn]] void __glibcxx_assert_fail(const char* /*file*/, int /*line*/, const char* /*function*/,
                                        const char* condition) noexcept {
  for (const std::string_view piece :
       {std::string_view("machineid: assertion failed: "), std::string_view(condition), std::string_view("\n")}) {
    (void)platform::write(platform::kStderr, piece.data(), piece.size());
  }
  std::abort();
}
}  // namespace std
#endif
