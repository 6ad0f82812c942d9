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
#include "kept.h"
#include "platform.h"
#include "reader.h"
#include "trim.h"

namespace {

namespace detail = machineid::detail;
namespace platform = machineid::platform;

// The header names the files for the library's users.
static_assert(std::string_view(MACHINEID_SYSTEMD_PATH) == detail::kSystemdPath);
static_assert(std::string_view(MACHINEID_DBUS_PATH) == detail::kDbusPath);
static_assert(std::string_view(MACHINEID_BOOT_ID_PATH) == detail::kBootIdPath);

// What a caller is handed when there is no memory for the result: a text of the library's own,
// which machineid_release() knows not to free.
constexpr char kOutOfMemory[] = "machineid: cannot allocate memory";

// An identifier of this many bytes or more was read into pages of its own, and is handed over in
// them rather than copied, so that a large one is held once; a shorter one is copied with malloc().
// machineid_release() tells the two apart by the length.
constexpr size_t kHandedOver = detail::Buffer::kInlineCapacity;

// The pages that hold a handed-over identifier of `length` bytes and its NUL byte.
size_t pages_of(size_t length) {
  return (length + 1 + platform::kPageSize - 1) / platform::kPageSize * platform::kPageSize;
}

// A copy of `bytes` with a NUL byte after them, from malloc(); null when there is no memory.
char* copy_of(std::string_view bytes) {
  auto* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (copy == nullptr) return nullptr;
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  return copy;
}

// The identifier for the caller, with its NUL byte: copied when it is short; otherwise moved to the
// start of the pages it was read into, which are cut to pages_of() its length and handed over.
char* result_of(detail::MachineId& id) {
  const std::string_view text = id.text();
  if (text.size() < kHandedOver) return copy_of(text);
  const std::span<char> pages = id.contents().release_pages();
  std::memmove(pages.data(), pages.data() + id.begin(), text.size());
  pages[text.size()] = '\0';
  const auto cut = platform::remap(pages.data(), pages.size(), pages_of(text.size()));
  if (!cut) {
    platform::unmap(pages.data(), pages.size());
    return nullptr;
  }
  return *cut;
}

char* result_of(const detail::Id128Text& id) { return copy_of({id.data(), id.size()}); }

size_t length_of(const detail::MachineId& id) { return id.text().size(); }
size_t length_of(const detail::Id128Text& id) { return id.size(); }

// Fills `lookup` with what was found; returns its error number.
template <class Found>
int fill(machineid_lookup& lookup, Found& found) {
  lookup = {};
  if (found) {
    lookup.length = length_of(*found);
    lookup.id = result_of(*found);
  } else {
    detail::Text text;
    text << found.error();
    lookup.failure = copy_of(text.view());
    lookup.error = found.error().number;
  }
  if (lookup.id == nullptr && lookup.failure == nullptr) {
    lookup = {.id = nullptr, .length = 0, .failure = kOutOfMemory, .error = ENOMEM};
  }
  return lookup.error;
}

detail::Id128 id128_of(const unsigned char bytes[16]) {
  detail::Id128 id{};
  std::memcpy(id.data(), bytes, id.size());
  return id;
}

// Writes the identifier, or zeros and the error; returns the error number or 0.
int give(unsigned char out[16], const detail::Expected<detail::Id128, detail::Failure>& found) {
  if (!found) {
    std::memset(out, 0, 16);
    return found.error().number;
  }
  std::memcpy(out, found->data(), found->size());
  return 0;
}

}  // namespace

extern "C" int machineid_get(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return EINVAL;
  auto found = detail::get_machine_id();
  return fill(*lookup, found);
}

extern "C" int machineid_app_specific(const char* app_id, machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return EINVAL;
  auto found = detail::get_app_specific_id(std::string_view(app_id != nullptr ? app_id : ""));
  return fill(*lookup, found);
}

extern "C" int machineid_out_of_memory(const machineid_lookup* lookup) noexcept {
  return lookup != nullptr && lookup->failure == kOutOfMemory ? 1 : 0;
}

extern "C" void machineid_release(machineid_lookup* lookup) noexcept {
  if (lookup == nullptr) return;
  char* id = const_cast<char*>(lookup->id);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  if (id != nullptr && lookup->length >= kHandedOver) {
    platform::unmap(id, pages_of(lookup->length));
  } else {
    std::free(id);
  }
  if (lookup->failure != kOutOfMemory) {
    std::free(const_cast<char*>(lookup->failure));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
  *lookup = {};
}

namespace {

using detail::Identity;

// An identifier before one is kept: the file is read. Apart, so that the call that finds the kept
// one is a load and a copy, with no frame to set up.
[[gnu::noinline, gnu::cold]] int find_id128(Identity identity, unsigned char id[16]) {
  if (id == nullptr) return EINVAL;
  return give(id, detail::find_id(identity));
}

int kept_id128(Identity identity, unsigned char id[16]) {
  const auto kept = detail::kept(identity).id.get();
  if (!kept || id == nullptr) return find_id128(identity, id);
  std::memcpy(id, kept->data(), kept->size());
  return 0;
}

int app_specific_id128(Identity identity, const unsigned char app_id[16], unsigned char id[16]) {
  if (id == nullptr) return EINVAL;
  if (app_id == nullptr) {
    std::memset(id, 0, 16);
    return EINVAL;
  }
  return give(id, detail::get_app_specific_id(identity, id128_of(app_id)));
}

}  // namespace

extern "C" int machineid_id128(unsigned char id[16]) noexcept { return kept_id128(Identity::machine, id); }

extern "C" int machineid_app_specific_id128(const unsigned char app_id[16], unsigned char id[16]) noexcept {
  return app_specific_id128(Identity::machine, app_id, id);
}

extern "C" int machineid_boot_id128(unsigned char id[16]) noexcept { return kept_id128(Identity::boot, id); }

extern "C" int machineid_boot_app_specific_id128(const unsigned char app_id[16], unsigned char id[16]) noexcept {
  return app_specific_id128(Identity::boot, app_id, id);
}

namespace {

// The 16 bytes at `id`, or the null identifier's for a NULL, as the functions that compare take it.
detail::Id128 compared(const unsigned char id[16]) { return id != nullptr ? id128_of(id) : detail::Id128{}; }

}  // namespace

extern "C" int machineid_id128_equal(const unsigned char a[16], const unsigned char b[16]) noexcept {
  return compared(a) == compared(b) ? 1 : 0;
}

extern "C" int machineid_id128_is_null(const unsigned char id[16]) noexcept {
  return compared(id) == detail::Id128{} ? 1 : 0;
}

extern "C" int machineid_random_id128(unsigned char id[16]) noexcept {
  if (id == nullptr) return EINVAL;
  const auto random = detail::random_id128();
  if (!random) {
    std::memset(id, 0, 16);
    return random.error().number;
  }
  std::memcpy(id, random->data(), random->size());
  return 0;
}

extern "C" char* machineid_format_id128(const unsigned char id[16], char text[33]) noexcept {
  if (id == nullptr || text == nullptr) return nullptr;
  const detail::Id128Text digits = detail::hex_of(id128_of(id));
  std::memcpy(text, digits.data(), digits.size());
  text[digits.size()] = '\0';
  return text;
}

extern "C" char* machineid_format_uuid(const unsigned char id[16], char text[37]) noexcept {
  if (id == nullptr || text == nullptr) return nullptr;
  const detail::UuidText uuid = detail::uuid_of(id128_of(id));
  std::memcpy(text, uuid.data(), uuid.size());
  text[uuid.size()] = '\0';
  return text;
}

extern "C" int machineid_parse_id128(const char* text, unsigned char id[16]) noexcept {
  if (id == nullptr) return EINVAL;
  const auto parsed = text != nullptr ? detail::parse_id128(text) : std::nullopt;
  if (!parsed) {
    std::memset(id, 0, 16);
    return EINVAL;
  }
  std::memcpy(id, parsed->data(), parsed->size());
  return 0;
}

extern "C" size_t machineid_trim(const char* bytes, size_t length, size_t* offset) noexcept {
  // No bytes at all where there are none to read: NULL is refused, as everywhere, as nothing.
  if (bytes == nullptr) length = 0;
  const std::string_view whole(bytes != nullptr ? bytes : "", length);
  const std::string_view trimmed = detail::trim_white_space(whole);
  if (offset != nullptr) *offset = static_cast<size_t>(trimmed.data() - whole.data());
  return trimmed.size();
}

extern "C" const char* machineid_version() noexcept { return MACHINEID_VERSION_STRING; }

namespace {

static_assert(MACHINEID_FAILURE_TEXT_SIZE <= detail::Text::kCapacity);

// What a call of 1.7's reads with: its caller's check of interruptions.
detail::Interruptions interruptions_of(const machineid_call& call) { return {call.interrupted, call.context}; }

// Tells `call` of the failure, or of success where there is none; returns its error number, or 0.
int report(machineid_call& call, const detail::Failure* failure) {
  call.path = failure != nullptr ? failure->path : nullptr;
  detail::Text text;
  if (failure != nullptr) text << detail::WithoutPath{*failure};
  // (Cut by hand: string_view's substr() would throw, from the C++ library.)
  const std::string_view view = text.view();
  const size_t size = view.size() < sizeof call.failure ? view.size() : sizeof call.failure - 1;
  std::memcpy(call.failure, view.data(), size);
  call.failure[size] = '\0';
  return failure != nullptr ? failure->number : 0;
}

// A pointer that may not be NULL was.
constexpr detail::Failure kNullArgument{EINVAL, detail::Cause::call};

// Writes the identifier into `id`, or zeros and the failure into `call`; returns its number, or 0.
int give(machineid_call& call, unsigned char out[16], const detail::Expected<detail::Id128, detail::Failure>& found) {
  give(out, found);
  return report(call, found ? nullptr : &found.error());
}

int call_id128(machineid_call* call, Identity identity, unsigned char id[16]) {
  if (call == nullptr) return EINVAL;
  if (id == nullptr) return report(*call, &kNullArgument);
  if (const auto kept = detail::kept(identity).id.get()) {
    std::memcpy(id, kept->data(), kept->size());
    return report(*call, nullptr);
  }
  return give(*call, id, detail::find_id(identity, interruptions_of(*call)));
}

int call_app_specific_id128(machineid_call* call, Identity identity, const unsigned char app_id[16],
                            unsigned char id[16]) {
  if (call == nullptr) return EINVAL;
  if (id == nullptr) return report(*call, &kNullArgument);
  if (app_id == nullptr) {
    std::memset(id, 0, 16);
    return report(*call, &kNullArgument);
  }
  return give(*call, id, detail::get_app_specific_id(identity, id128_of(app_id), interruptions_of(*call)));
}

}  // namespace

extern "C" int machineid_call_get(machineid_call* call, machineid_lookup* lookup) noexcept {
  if (call == nullptr) return EINVAL;
  if (lookup == nullptr) return report(*call, &kNullArgument);
  auto found = detail::get_machine_id(interruptions_of(*call));
  const int error = fill(*lookup, found);
  if (error == 0) return report(*call, nullptr);
  if (!found) return report(*call, &found.error());
  // The library's own want of memory for the result, which concerns no file.
  const detail::Failure no_memory{ENOMEM, detail::Cause::call};
  return report(*call, &no_memory);
}

extern "C" int machineid_call_id128(machineid_call* call, unsigned char id[16]) noexcept {
  return call_id128(call, Identity::machine, id);
}

extern "C" int machineid_call_app_specific_id128(machineid_call* call, const unsigned char app_id[16],
                                                 unsigned char id[16]) noexcept {
  return call_app_specific_id128(call, Identity::machine, app_id, id);
}

extern "C" int machineid_call_boot_id128(machineid_call* call, unsigned char id[16]) noexcept {
  return call_id128(call, Identity::boot, id);
}

extern "C" int machineid_call_boot_app_specific_id128(machineid_call* call, const unsigned char app_id[16],
                                                      unsigned char id[16]) noexcept {
  return call_app_specific_id128(call, Identity::boot, app_id, id);
}

extern "C" int machineid_call_random_id128(machineid_call* call, unsigned char id[16]) noexcept {
  if (call == nullptr) return EINVAL;
  if (id == nullptr) return report(*call, &kNullArgument);
  const auto random = detail::random_id128(interruptions_of(*call));
  if (!random) {
    std::memset(id, 0, 16);
    const detail::Failure failure{random.error().number, detail::Cause::random_source};
    return report(*call, &failure);
  }
  std::memcpy(id, random->data(), random->size());
  return report(*call, nullptr);
}
