// SPDX-License-Identifier: MIT
// The library's public face: the C++ and the C interface over the reader.
#include <machineid/machineid.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app_specific.h"
#include "error_text.h"
#include "reader.h"
#include "trim.h"

namespace machineid {
namespace {

// What a lookup found, as the bytes of an identifier, or as a failure's text and number.
std::string_view bytes_of(const detail::MachineId& id) { return id.text(); }
std::string_view bytes_of(const detail::Id128Text& id) { return {id.data(), id.size()}; }
int error_number(const detail::Failure& failure) { return failure.cause.number; }
using detail::error_number;

template <class Failure>
detail::Text text_of(const Failure& failure) {
  detail::Text text;
  text << failure;
  return text;
}

template <class Found>
Lookup lookup_of(const Found& found) {
  if (found) return {std::string(bytes_of(*found)), {}, {}};
  return {{},
          std::string(text_of(found.error()).view()),
          std::error_code(error_number(found.error()), std::system_category())};
}

// What a C caller is handed when there is no memory for the result: a text of the library's own,
// which machineid_release() knows not to free.
constexpr char kOutOfMemory[] = "machineid: cannot allocate memory";

// A copy of `bytes` with a NUL byte after them, from malloc(); null when there is no memory.
char* copy_of(std::string_view bytes) noexcept {
  auto* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (copy == nullptr) return nullptr;
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  return copy;
}

// Fills `lookup` with what was found; returns its error number.
template <class Found>
int fill(machineid_lookup& lookup, const Found& found) noexcept {
  lookup = {};
  if (found) {
    lookup.id = copy_of(bytes_of(*found));
    lookup.length = bytes_of(*found).size();
  } else {
    lookup.failure = copy_of(text_of(found.error()).view());
    lookup.error = error_number(found.error());
  }
  if (lookup.id == nullptr && lookup.failure == nullptr) {
    lookup = {.id = nullptr, .length = 0, .failure = kOutOfMemory, .error = ENOMEM};
  }
  return lookup.error;
}

}  // namespace

Lookup get() { return lookup_of(detail::get_machine_id()); }

Lookup app_specific(std::string_view app_id) { return lookup_of(detail::get_app_specific_id(app_id)); }

std::string_view trim(std::string_view bytes) noexcept { return detail::trim_white_space(bytes); }

}  // namespace machineid

extern "C" int machineid_get(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return EINVAL;
  return machineid::fill(*lookup, machineid::detail::get_machine_id());
}

extern "C" int machineid_app_specific(const char* app_id, machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return EINVAL;
  return machineid::fill(*lookup, machineid::detail::get_app_specific_id(app_id != nullptr ? app_id : ""));
}

extern "C" void machineid_release(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return;
  std::free(const_cast<char*>(lookup->id));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  if (lookup->failure != machineid::kOutOfMemory) {
    std::free(const_cast<char*>(lookup->failure));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
  *lookup = {};
}
