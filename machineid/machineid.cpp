// The library's public face: the C++ and the C interface over the reader.
#include <machineid/machineid.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "error_text.h"
#include "reader.h"
#include "trim.h"

namespace machineid {
namespace {

detail::Text text_of(const detail::Failure& failure) {
  detail::Text text;
  text << failure;
  return text;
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

}  // namespace

Lookup get() {
  const auto id = detail::get_machine_id();
  if (id) return {std::string(id->text()), {}, {}};
  return {
      {}, std::string(text_of(id.error()).view()), std::error_code(id.error().cause.number, std::system_category())};
}

std::string_view trim(std::string_view bytes) noexcept { return detail::trim_white_space(bytes); }

}  // namespace machineid

extern "C" int machineid_get(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return EINVAL;
  *lookup = {};
  const auto id = machineid::detail::get_machine_id();
  if (id) {
    lookup->id = machineid::copy_of(id->text());
    lookup->length = id->text().size();
  } else {
    lookup->failure = machineid::copy_of(machineid::text_of(id.error()).view());
    lookup->error = id.error().cause.number;
  }
  if (lookup->id == nullptr && lookup->failure == nullptr) {
    *lookup = {.id = nullptr, .length = 0, .failure = machineid::kOutOfMemory, .error = ENOMEM};
  }
  return lookup->error;
}

extern "C" void machineid_release(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return;
  std::free(const_cast<char*>(lookup->id));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  if (lookup->failure != machineid::kOutOfMemory) {
    std::free(const_cast<char*>(lookup->failure));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
  *lookup = {};
}
