// SPDX-License-Identifier: MIT
// The library as a program that links it sees it: both interfaces, C++ and C, each lookup made in a
// tree of its own. Built twice: against the archive and against the shared library.
#include <fcntl.h>
#include <machineid.h>  // where 1.0 had it; it forwards to <machineid/machineid.h>
#include <machineid/machineid.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "identifier_cases.h"
#include "lookup_cases.h"
#include "sandbox.h"

// The forms of 1.3 and 1.4 that 1.5 marks as deprecated are among what these tests check.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// Built for a sanitizer that reserves the address space: GCC says so by its macros, clang by
// __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TELEMETRY_RESERVING_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TELEMETRY_RESERVING_SANITIZER 1
#endif
#endif

// The kernel's random source as the library asks the C library for it, which a test may make give
// fewer bytes than asked each time, as the kernel may; and then no more than 64 answers, so that a
// loop that never ends shows as an error. The test program's own definition is the one that the
// archive and the shared library call.
namespace random_source {
std::atomic<size_t> most{0};  // 0: as many as asked
std::atomic<int> calls{0};
}  // namespace random_source
// (Declared as the C library declares it, without noexcept: it is a point of cancellation.)
extern "C" ssize_t getrandom(void* data, size_t size, unsigned int flags) {
  const size_t most = random_source::most.load();
  if (most != 0) {
    if (random_source::calls.fetch_add(1) >= 64) {
      errno = EIO;
      return -1;
    }
    size = std::min(size, most);
  }
  return ::syscall(SYS_getrandom, data, size, flags);
}

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using sandbox::setting;

// A 1.0 and a 1.2 caller's code still builds: the old header, the aggregates of two and of three, a
// trim that never throws.
static_assert(std::is_aggregate_v<machineid::Lookup>);
const machineid::Lookup kOldStyle{"id", ""};
const machineid::Lookup kOneTwoStyle{"", "machineid: failed", std::make_error_code(std::errc::permission_denied)};
static_assert(noexcept(machineid::trim("")));
static_assert(noexcept(machineid::id128()));

TEST(Version, MacrosAndTheLibraryAreTheProjectVersion) {
  const std::string version = std::to_string(MACHINEID_VERSION_MAJOR) + "." + std::to_string(MACHINEID_VERSION_MINOR) +
                              "." + std::to_string(MACHINEID_VERSION_PATCH);
  EXPECT_EQ(version, TELEMETRY_VERSION);
  EXPECT_EQ(MACHINEID_VERSION_STRING, version);
  EXPECT_EQ(machineid_version(), version);
  EXPECT_EQ(MACHINEID_VERSION_NUMBER,
            MACHINEID_VERSION_MAJOR * 10000 + MACHINEID_VERSION_MINOR * 100 + MACHINEID_VERSION_PATCH);
  EXPECT_FALSE(kOldStyle.error);
  EXPECT_EQ(kOneTwoStyle.error, std::errc::permission_denied);
}

TEST(CInterface, TrimsWithoutCopying) {
  const struct {
    std::string bytes;
    size_t offset;
    size_t length;
  } cases[] = {{"", 0, 0}, {" \t id \r\n", 3, 2}, {"\xC2\xA0id\xE3\x80\x80", 2, 2}, {"id \xFF", 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    size_t offset = 99;
    EXPECT_EQ(machineid_trim(c.bytes.data(), c.bytes.size(), &offset), c.length);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(machineid_trim(c.bytes.data(), c.bytes.size(), nullptr), c.length);
    EXPECT_EQ(machineid::trim(c.bytes), c.bytes.substr(c.offset, c.length));
  }
  size_t offset = 99;
  EXPECT_EQ(machineid_trim(nullptr, 0, &offset), 0U);
  EXPECT_EQ(offset, 0U);
}

// `text` without the path `path`, as the calls of 1.7 give a failure's text: "machineid: open PATH:
// ..." as "machineid: open: ...", "machineid: PATH: ..." as "machineid: ...".
std::string without_path(std::string text, const std::string& path) {
  const std::string prefix = "machineid: ";
  if (text.starts_with(prefix + path + ": ")) return text.erase(prefix.size(), path.size() + 2);
  if (const size_t at = text.find(" " + path + ":"); at != std::string::npos) return text.erase(at, path.size() + 1);
  return text;
}

// A tree of its own for each test. Its children are forked from a process that has read no
// identifier, so each starts with nothing kept.
using LibraryTest = sandbox::TreeTest;

// Both interfaces give what the lookup finds: each pair of files of the lookup's table, and each
// contents of the trim's table in the first file.
TEST_F(LibraryTest, BothInterfacesGiveTheLookupsResult) {
  struct Case {
    std::string name;
    testing_cases::AtPath dbus;
    testing_cases::AtPath etc;
    std::string id;
    std::string failure;
    int error;
  };
  std::vector<Case> cases;
  for (const auto& c : testing_cases::kLookups)
    cases.push_back({std::string(c.name), c.dbus, c.etc, std::string(c.id), std::string(c.failure), c.error});
  for (const auto& c : testing_cases::kTrimmed) {
    cases.push_back({testing::PrintToString(c.contents), testing_cases::file_of(c.contents), testing_cases::kAbsent,
                     std::string(c.id), "", 0});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    place("var/lib/dbus/machine-id", c.dbus);
    place("etc/machine-id", c.etc);
    const auto got = in_tree([] {
      const machineid::Lookup lookup = machineid::get();
      machineid_lookup c_lookup{};
      const int returned = machineid_get(&c_lookup);
      std::vector<std::string> texts = {
          lookup.id,
          lookup.failure,
          std::to_string(lookup.error.value()),
          lookup.error ? lookup.error.category().name() : "",
          std::to_string(returned),
          std::to_string(c_lookup.error),
          c_lookup.id == nullptr ? "(null)" : std::string(c_lookup.id, c_lookup.length),
          c_lookup.id == nullptr || c_lookup.id[c_lookup.length] == '\0' ? "" : "not NUL-terminated",
          c_lookup.failure == nullptr ? "(null)" : c_lookup.failure,
      };
      machineid_release(&c_lookup);
      const bool cleared =
          c_lookup.id == nullptr && c_lookup.length == 0 && c_lookup.failure == nullptr && c_lookup.error == 0;
      machineid_release(&c_lookup);  // a second release does nothing
      machineid_release(nullptr);
      texts.emplace_back(cleared ? "cleared" : "not cleared");
      // 1.7's form: the same lookup, and the failure's file and text apart.
      machineid_call call{};
      machineid_lookup called{};
      const int call_returned = machineid_call_get(&call, &called);
      texts.insert(texts.end(), {std::to_string(call_returned), called.failure == nullptr ? "(null)" : called.failure,
                                 call.path == nullptr ? "(null)" : call.path, call.failure});
      machineid_release(&called);
      return texts;
    });
    const bool failed = !c.failure.empty();
    const std::vector<std::string> want = {
        failed ? "" : c.id,
        c.failure,
        std::to_string(c.error),
        failed ? "system" : "",
        std::to_string(c.error),
        std::to_string(c.error),
        failed ? "(null)" : c.id,
        "",
        failed ? c.failure : "(null)",
        "cleared",
        std::to_string(c.error),
        failed ? c.failure : "(null)",
        failed ? "/etc/machine-id" : "(null)",
        without_path(c.failure, "/etc/machine-id"),
    };
    EXPECT_EQ(got, want);
  }
}

TEST(CInterface, RefusesNoStructure) {
  unsigned char id[16];
  std::memset(id, 0xFF, sizeof id);
  const unsigned char app[16] = {};
  char text[MACHINEID_UUID_TEXT_SIZE];
  EXPECT_EQ(machineid_get(nullptr), EINVAL);
  EXPECT_EQ(machineid_app_specific("8e5c8f2a7e0d4c42a1c2b3d4e5f60718", nullptr), EINVAL);
  EXPECT_EQ(machineid_id128(nullptr), EINVAL);
  EXPECT_EQ(machineid_app_specific_id128(app, nullptr), EINVAL);
  EXPECT_EQ(machineid_app_specific_id128(nullptr, id), EINVAL);
  EXPECT_EQ(std::to_array(id), (std::array<unsigned char, 16>{}));
  EXPECT_EQ(machineid_parse_id128(nullptr, id), EINVAL);
  EXPECT_EQ(machineid_parse_id128("8e5c8f2a7e0d4c42a1c2b3d4e5f60718", nullptr), EINVAL);
  EXPECT_EQ(machineid_format_id128(nullptr, text), nullptr);
  EXPECT_EQ(machineid_format_id128(id, nullptr), nullptr);
  EXPECT_EQ(machineid_format_uuid(nullptr, text), nullptr);
  EXPECT_EQ(machineid_format_uuid(id, nullptr), nullptr);
}

// Identifiers as text through both interfaces: parsed from 32 digits or a UUID, in either case,
// and formatted as both, in lower case; anything else is EINVAL, with zeros.
TEST(BothInterfaces, ParseAndFormatIdentifiers) {
  for (const auto& c : testing_cases::kIdentifierTexts) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const std::string text_of_c(c.text);  // the C function reads up to a NUL byte
    unsigned char bytes[16];
    const int error = machineid_parse_id128(text_of_c.c_str(), bytes);
    const machineid::Id128 parsed = machineid::parse(c.text);
    char text[MACHINEID_UUID_TEXT_SIZE];
    if (!c.id.empty()) {
      EXPECT_EQ(error, 0);
      EXPECT_FALSE(parsed.error);
      EXPECT_EQ(std::to_array(bytes), parsed.bytes);
      EXPECT_EQ(machineid_format_id128(bytes, text), c.id);
      EXPECT_EQ(machineid_format_uuid(bytes, text), testing_cases::uuid_of(c.id));
      EXPECT_EQ(parsed.hex(), c.id);
      EXPECT_EQ(parsed.uuid(), testing_cases::uuid_of(c.id));
    } else {
      EXPECT_EQ(error, EINVAL);
      EXPECT_EQ(std::to_array(bytes), (std::array<unsigned char, 16>{}));
      EXPECT_EQ(parsed.error, std::errc::invalid_argument);
      EXPECT_EQ(parsed.hex(), "");
      EXPECT_EQ(parsed.uuid(), "");
    }
  }
}

// (A literal's characters, which a NUL byte follows.)
constexpr const char* kAppId = testing_cases::kAppId.data();
constexpr std::array<std::uint8_t, 16> kAppIdBytes = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                                      0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};

// A call's structure as an earlier call left it, which the next call must tell afresh: its file
// and its text are what that one found, or NULL and empty.
machineid_call earlier_call() {
  machineid_call call{};
  call.path = "/an/earlier/file";
  std::strcpy(call.failure, "what an earlier call said");
  return call;
}

// The checked identifier, or its error number.
std::string checked_id_or_error(const machineid::Id128& id) {
  return id.error ? "error " + std::to_string(id.error.value()) : id.hex();
}

// A compile-time app ID, as a program keeps one; parse() of anything else is a failure, which
// static_assert() refuses.
constexpr machineid::Id128 kAppIdConstant = machineid::parse("8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f60718");
static_assert(kAppIdConstant && kAppIdConstant.ok() && kAppIdConstant.bytes == kAppIdBytes);
static_assert(machineid::parse("8E5C8F2A7E0D4C42A1C2B3D4E5F60718") == kAppIdConstant);
static_assert(!machineid::parse("8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f6071") &&
              machineid::parse("").error == machineid::Error(EINVAL));
static_assert(machineid::Id128().is_null() && !kAppIdConstant.is_null());
static_assert(std::is_trivially_copyable_v<machineid::Id128> && std::is_trivially_destructible_v<machineid::Id128>);
// The results that a caller must not drop.
static_assert(noexcept(machineid::boot_id128()) && noexcept(machineid::random_id128()));

// An Id128 is a value: equal to itself and to nothing else, ordered by its bytes and then by its
// error, a key of ordered and unordered containers, printed as its digits or as its failure; and
// success is tested alike on an Id128 and on a Lookup.
TEST(CppInterface, Id128IsAValue) {
  const machineid::Id128 low = machineid::parse("00000000000000000000000000000001");
  const machineid::Id128 failed = machineid::parse("no identifier");
  EXPECT_EQ(kAppIdConstant, machineid::Id128{kAppIdBytes});
  EXPECT_NE(kAppIdConstant, low);
  EXPECT_LT(low, kAppIdConstant);
  EXPECT_LT(machineid::Id128(), failed);  // the same zeros, and an error
  EXPECT_NE(machineid::Id128(), failed);
  EXPECT_EQ(failed, (machineid::Id128{{}, machineid::Error(EINVAL)}));
  const std::set<machineid::Id128> ordered = {kAppIdConstant, low, failed, low};
  EXPECT_EQ(ordered.size(), 3U);
  std::unordered_map<machineid::Id128, int> seen;
  for (const auto& id : {kAppIdConstant, low, kAppIdConstant, failed}) ++seen[id];
  EXPECT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[kAppIdConstant], 2);
  EXPECT_NE(std::hash<machineid::Id128>()(low), std::hash<machineid::Id128>()(kAppIdConstant));
  std::ostringstream out;
  out << kAppIdConstant << " " << failed;
  EXPECT_EQ(out.str(), std::string(testing_cases::kAppId) + " (no identifier: " + std::strerror(EINVAL) + ")");
  std::wostringstream wide;
  wide << low;
  EXPECT_EQ(wide.str(), L"00000000000000000000000000000001");
  const auto success = [](const auto& result) { return static_cast<bool>(result) && result.ok(); };
  EXPECT_TRUE(success(low));
  EXPECT_FALSE(success(failed));
  EXPECT_TRUE(success(machineid::Lookup{"id", "", {}}));
  EXPECT_FALSE(success(machineid::Lookup{"", "machineid: failed", std::make_error_code(std::errc::io_error)}));
  // The error reads as 1.4's std::error_code did.
  const std::error_code code = failed.error;
  EXPECT_EQ(code, std::errc::invalid_argument);
  EXPECT_EQ(failed.error, std::errc::invalid_argument);
  EXPECT_EQ(failed.error.message(), code.message());
  EXPECT_EQ(&failed.error.category(), &std::system_category());
  EXPECT_EQ((machineid::Id128{kAppIdBytes, std::make_error_code(std::errc::io_error)}.error.value()), EIO);
}

// An app ID that did not parse gives no app-specific identifier, of the machine or of the boot,
// whatever the files hold: its error, EINVAL, before any file is read.
TEST(CppInterface, AnAppIdThatDidNotParseGivesNoIdentifier) {
  for (const char* text : {"x", "", "8e5c8f2a7e0d4c42", "8e5c8f2a7e0d4c42a1c2b3d4e5f6071g"}) {
    SCOPED_TRACE(text);
    const machineid::Id128 app_id = machineid::parse(text);
    for (const machineid::Id128& got : {machineid::app_specific(app_id), machineid::boot_app_specific(app_id)}) {
      EXPECT_EQ(got, (machineid::Id128{{}, machineid::Error(EINVAL)}));
    }
  }
}

// The helpers of values in C: equality, the null identifier, and NULL, which both take for the null
// identifier.
TEST(CInterface, ComparesIdentifiers) {
  const unsigned char zeros[16] = {};
  unsigned char one[16] = {};
  one[15] = 1;
  unsigned char other_one[16] = {};
  other_one[15] = 1;
  EXPECT_EQ(machineid_id128_equal(one, other_one), 1);
  EXPECT_EQ(machineid_id128_equal(one, zeros), 0);
  EXPECT_EQ(machineid_id128_equal(nullptr, nullptr), 1);
  EXPECT_EQ(machineid_id128_equal(one, nullptr), 0);
  EXPECT_EQ(machineid_id128_equal(nullptr, one), 0);
  EXPECT_EQ(machineid_id128_equal(nullptr, zeros), 1);
  EXPECT_EQ(machineid_id128_equal(zeros, nullptr), 1);
  EXPECT_EQ(machineid_id128_is_null(zeros), 1);
  EXPECT_EQ(machineid_id128_is_null(one), 0);
  EXPECT_EQ(machineid_id128_is_null(nullptr), 1);
}

// A random identifier is a version-4 UUID of RFC 4122's variant, each one new, from both
// interfaces; where the kernel gives no random bytes (a filter refuses getrandom(2) here), both
// say so, with zeros, and make none up.
TEST(BothInterfaces, MakeRandomIdentifiersFromTheKernelAlone) {
  std::set<machineid::Id128> made;
  for (int i = 0; i < 64; ++i) {
    unsigned char bytes[16];
    ASSERT_EQ(machineid_random_id128(bytes), 0);
    const machineid::Id128 id = machineid::random_id128();
    ASSERT_TRUE(id);
    for (const auto& each : {machineid::Id128{std::to_array(bytes)}, id}) {
      EXPECT_EQ(each.bytes[6] >> 4U, 4) << each;
      EXPECT_EQ(each.bytes[8] >> 6U, 2) << each;
      made.insert(each);
    }
  }
  EXPECT_EQ(made.size(), 128U);
  EXPECT_EQ(machineid_random_id128(nullptr), EINVAL);
}

// A kernel that gives fewer random bytes than asked, 5 a call: each random identifier is whole, of
// as many calls as 16 bytes take, in both interfaces and both forms of C.
TEST(BothInterfaces, MakeRandomIdentifiersOfAKernelThatGivesLessThanAsked) {
  random_source::most = 5;
  std::vector<std::string> got;
  unsigned char bytes[16];
  machineid_call call{};
  for (int form = 0; form < 3; ++form) {
    random_source::calls = 0;
    std::memset(bytes, 0, sizeof bytes);
    int error = 0;
    if (form == 0) error = machineid_random_id128(bytes);
    if (form == 1) error = machineid_call_random_id128(&call, bytes);
    if (form == 2) {
      const machineid::Id128 id = machineid::random_id128();
      error = id.error.value();
      std::memcpy(bytes, id.bytes.data(), sizeof bytes);
    }
    // Zeros would remain where a call's bytes were written over by the next.
    const bool whole = std::count(bytes, bytes + 16, 0) < 4;
    got.push_back(std::to_string(error) + " " + std::to_string(random_source::calls.load()) + " calls " +
                  ((bytes[6] >> 4) == 4 ? "version 4" : "not version 4") + (whole ? "" : ", not whole"));
  }
  random_source::most = 0;
  EXPECT_EQ(got, std::vector<std::string>(3, "0 4 calls version 4"));
}

TEST(BothInterfaces, MakeNoRandomIdentifierWithoutTheKernelsRandomSource) {
  if (!sandbox::emulator().empty())
    GTEST_SKIP() << sandbox::under_the_emulator() << "which gives the programs it runs no filter of system calls";
  const pid_t child = ::fork();
  if (child == 0) {
    if (!sandbox::refuse_calls({SYS_getrandom}, ENOSYS)) ::_exit(3);
    unsigned char bytes[16];
    std::memset(bytes, 0xFF, sizeof bytes);
    const bool c_refused = machineid_random_id128(bytes) == ENOSYS && machineid_id128_is_null(bytes) == 1;
    const machineid::Id128 id = machineid::random_id128();
    ::_exit(c_refused && id.error == std::errc::function_not_supported && id.is_null() ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no filter of system calls; 1: a random identifier without random bytes";
}

// What each interface and form gives for the checked identifier and the app-specific one: each call
// in C and in C++, with the app ID as bytes and as text (and in C as no text at all).
std::vector<std::string> checked_and_app_specific(const char* app_id) {
  unsigned char bytes[16];
  const int returned = machineid_id128(bytes);
  const machineid::Id128 checked = machineid::id128();
  std::vector<std::string> texts = {
      std::to_string(returned),
      returned == 0 ? machineid::Id128{std::to_array(bytes), {}}.hex() : "",
      std::to_string(checked.error.value()),
      checked.hex(),
  };
  // The 16-byte form, from the app ID's 16 bytes.
  unsigned char app_bytes[16];
  const int app_bytes_returned = machineid_app_specific_id128(kAppIdBytes.data(), app_bytes);
  // The C++ form, for the app ID as an array, as a braced list, as a C array (as a C program keeps
  // one) and as a compile-time Id128.
  static const unsigned char kCArray[16] = {0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42,
                                            0xa1, 0xc2, 0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
  const machineid::Id128 app = machineid::app_specific(kAppIdBytes);
  const bool forms_agree = app == machineid::app_specific({0x8e, 0x5c, 0x8f, 0x2a, 0x7e, 0x0d, 0x4c, 0x42, 0xa1, 0xc2,
                                                           0xb3, 0xd4, 0xe5, 0xf6, 0x07, 0x18}) &&
                           app == machineid::app_specific(kCArray) && app == machineid::app_specific(kAppIdConstant);
  texts.insert(texts.end(), {std::to_string(app_bytes_returned),
                             app_bytes_returned == 0 ? machineid::Id128{std::to_array(app_bytes), {}}.hex() : "",
                             checked_id_or_error(app) + (forms_agree ? "" : " (the forms differ)")});
  // The forms of 1.7, which tell the failure's file and text apart.
  machineid_call call = earlier_call();
  unsigned char called[16];
  const int call_returned = machineid_call_id128(&call, called);
  machineid_call app_call = earlier_call();
  unsigned char app_called[16];
  const int app_call_returned = machineid_call_app_specific_id128(&app_call, kAppIdBytes.data(), app_called);
  texts.insert(
      texts.end(),
      {std::to_string(call_returned), call_returned == 0 ? machineid::Id128{std::to_array(called), {}}.hex() : "",
       call.path == nullptr ? "(null)" : call.path, call.failure, std::to_string(app_call_returned),
       app_call_returned == 0 ? machineid::Id128{std::to_array(app_called), {}}.hex() : "",
       app_call.path == nullptr ? "(null)" : app_call.path, app_call.failure});
  if (app_id != nullptr) {
    const machineid::Lookup lookup = machineid::app_specific(app_id);
    texts.insert(texts.end(), {lookup.id, lookup.failure, std::to_string(lookup.error.value())});
  }
  machineid_lookup c_lookup{};
  const int app_returned = machineid_app_specific(app_id, &c_lookup);
  texts.insert(texts.end(), {std::to_string(app_returned), c_lookup.id == nullptr ? "(null)" : c_lookup.id,
                             c_lookup.failure == nullptr ? "(null)" : c_lookup.failure});
  machineid_release(&c_lookup);
  return texts;
}

// What checked_and_app_specific() gives when the checked identifier is `id` (or none, with the
// error `id_error` and the text `id_failure`), and the app-specific one `app` (or none, with
// `failure` and `error`).
std::vector<std::string> want_checked_and_app_specific(bool text_app_id, const std::string& id, int id_error,
                                                       const std::string& id_failure, const std::string& app_of_bytes,
                                                       const std::string& app, const std::string& failure, int error) {
  std::vector<std::string> want = {std::to_string(id_error), id, std::to_string(id_error), id};
  want.insert(want.end(), {std::to_string(id_error), app_of_bytes,
                           id_error == 0 ? app_of_bytes : "error " + std::to_string(id_error)});
  const std::string path = id_error == 0 ? "(null)" : "/etc/machine-id";
  const std::string text = without_path(id_failure, "/etc/machine-id");
  want.insert(want.end(),
              {std::to_string(id_error), id, path, text, std::to_string(id_error), app_of_bytes, path, text});
  if (text_app_id) want.insert(want.end(), {app, failure, std::to_string(error)});
  want.insert(want.end(), {std::to_string(error), app.empty() ? "(null)" : app, failure.empty() ? "(null)" : failure});
  return want;
}

// Every content of /etc/machine-id of the table, through both interfaces and in every form: the
// identifier and the app-specific one where the contents are one, systemd's error otherwise.
TEST_F(LibraryTest, BothInterfacesJudgeEachContentOfTheFileAsSystemdDoes) {
  using testing_cases::Judged;
  for (const auto& c : testing_cases::kMachineIdFiles) {
    SCOPED_TRACE(testing::PrintToString(c.contents));
    put("etc/machine-id", std::string(c.contents));
    const auto got = in_tree([] { return checked_and_app_specific(kAppId); });
    std::string failure = "machineid: /etc/machine-id: ";
    int error = 0;
    switch (c.judged) {
      case Judged::identifier:
        failure.clear();
        break;
      case Judged::empty:
        failure += "no machine identifier (empty or all zeros)";
        error = ENOMEDIUM;
        break;
      case Judged::uninitialized:
        failure += "uninitialized";
        error = ENOPKG;
        break;
      case Judged::misspelled:
      case Judged::invalid:
        failure += "not a machine identifier";
        error = c.judged == Judged::invalid ? EUCLEAN : EINVAL;
        break;
    }
    EXPECT_EQ(got, want_checked_and_app_specific(true, std::string(c.id), error, failure, std::string(c.app),
                                                 std::string(c.app), failure, error));
  }
}

// The checked identifier and the app-specific one, through both interfaces and in both forms: from
// /etc/machine-id, or from the D-Bus copy where there is no /etc/machine-id; for an app ID in each
// spelling, or none.
TEST_F(LibraryTest, BothInterfacesGiveTheCheckedAndTheAppSpecificIdOrWhyNot) {
  const std::string machine_id(testing_cases::kId);
  const std::string derived(testing_cases::kAppOfId);
  const std::string zeros = "00000000000000000000000000000000";
  const std::string absent = "machineid: open /etc/machine-id: no such file or directory";
  const std::string bad_app = "machineid: the app ID is neither 32 hexadecimal digits nor a UUID";
  const struct {
    const char* name;
    std::optional<std::string> etc;  // nullopt: absent
    std::optional<std::string> dbus;
    const char* app_id;  // nullptr: C only, a null pointer
    std::string id;      // the checked identifier, or "" for none
    int id_error;
    std::string app;  // the app-specific identifier, or "" for none
    std::string failure;
    int error;
  } cases[] = {
      {"an identifier", machine_id + "\n", std::nullopt, kAppId, machine_id, 0, derived, "", 0},
      {"the app ID as a UUID", machine_id, std::nullopt, "8E5C8F2A-7e0d-4c42-A1C2-b3d4e5f60718", machine_id, 0, derived,
       "", 0},
      {"/etc's, not the D-Bus copy", machine_id, zeros.substr(1) + "1", kAppId, machine_id, 0, derived, "", 0},
      {"the D-Bus copy where there is no /etc/machine-id", std::nullopt, machine_id + "\n", kAppId, machine_id, 0,
       derived, "", 0},
      {"/etc's failure, not masked by the D-Bus copy", "uninitialized\n", machine_id + "\n", kAppId, "", ENOPKG, "",
       "machineid: /etc/machine-id: uninitialized", ENOPKG},
      {"neither file", std::nullopt, std::nullopt, kAppId, "", ENOENT, "", absent, ENOENT},
      {"no /etc/machine-id, and the D-Bus copy none either", std::nullopt, "uninitialized\n", kAppId, "", ENOENT, "",
       absent, ENOENT},
      {"an app ID that is not one", machine_id, std::nullopt, "8e5c8f2a7e0d4c42", machine_id, 0, "", bad_app, EINVAL},
      {"an app ID checked before the files are read", std::nullopt, std::nullopt, "", "", ENOENT, "", bad_app, EINVAL},
      {"no app ID at all", machine_id, std::nullopt, nullptr, machine_id, 0, "", bad_app, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "etc/machine-id");
    fs::remove(root_ / "var/lib/dbus/machine-id");
    if (c.etc) put("etc/machine-id", *c.etc);
    if (c.dbus) put("var/lib/dbus/machine-id", *c.dbus);
    const char* app_id = c.app_id;
    const auto got = in_tree([app_id] { return checked_and_app_specific(app_id); });
    // The checked identifier's own failure: the file's, where the app ID's is not the file's.
    const std::string id_failure = c.id_error == 0 ? "" : c.id_error == ENOENT ? absent : c.failure;
    EXPECT_EQ(got, want_checked_and_app_specific(c.app_id != nullptr, c.id, c.id_error, id_failure,
                                                 c.id.empty() ? "" : derived, c.app, c.failure, c.error));
  }
}

// The calls of 1.7 with a check of interruptions: a call that waits (the open of a FIFO that nobody
// writes) asks the check each time a signal interrupts it, goes on while the check says 0 and ends
// with EINTR when it says otherwise, naming the file; a read that goes on (a FIFO that a writer
// fills with a large identifier) asks it after each read, signal or none. machineid_get() does not
// fall back to the second file when the check ended the first one's read. Without a check, the
// calls of 1.7 wait as the others do (the end-to-end tests' traced runs show it).
TEST_F(LibraryTest, TheCallsOf17EndWhereTheirCheckOfInterruptionsSays) {
  if (!sandbox::emulator().empty()) GTEST_SKIP() << sandbox::under_the_emulator() << "whose signals are its own";
  ASSERT_EQ(::mkfifo((root_ / "var/lib/dbus/machine-id").c_str(), 0644), 0);
  put("etc/machine-id", std::string(testing_cases::kIdFile));
  ASSERT_EQ(::mkfifo((root_ / "etc/checked-fifo").c_str(), 0644), 0);
  const auto got = in_tree([] {
    // A signal every 20 ms, whose handler makes an interrupted call fail rather than start again.
    struct sigaction action{};
    action.sa_handler = [](int) {};
    ::sigaction(SIGALRM, &action, nullptr);
    const itimerval every{{0, 20000}, {0, 20000}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
    // The check: ends the call at its third asking.
    struct Asked {
      int times = 0;
    };
    const auto third = [](void* context) { return ++static_cast<Asked*>(context)->times >= 3 ? 1 : 0; };
    std::vector<std::string> texts;
    const auto said = [&texts](int returned, const machineid_call& call, const Asked& asked) {
      texts.insert(texts.end(), {std::to_string(returned), call.path == nullptr ? "(null)" : call.path, call.failure,
                                 std::to_string(asked.times)});
    };
    Asked asked;
    machineid_call call{third, &asked, nullptr, {}};
    machineid_lookup lookup{};
    said(machineid_call_get(&call, &lookup), call, asked);
    machineid_release(&lookup);
    // The checked identifier, from a FIFO in place of /etc/machine-id.
    ::rename("/etc/machine-id", "/etc/machine-id.kept");
    ::rename("/etc/checked-fifo", "/etc/machine-id");
    asked = {};
    unsigned char id[16];
    said(machineid_call_id128(&call, id), call, asked);
    asked = {};
    said(machineid_call_app_specific_id128(&call, kAppIdBytes.data(), id), call, asked);
    const itimerval never{};
    ::setitimer(ITIMER_REAL, &never, nullptr);
    // A long read, with no signal: a writer sends 1 MiB, and stops where the reader has gone.
    ::rename("/etc/machine-id.kept", "/etc/machine-id");
    ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([] {
      const int fd = ::open("/var/lib/dbus/machine-id", O_WRONLY | O_CLOEXEC);
      const std::string chunk(4096, 'x');
      for (int i = 0; i < 256 && fd >= 0; ++i) {
        if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
      }
      if (fd >= 0) ::close(fd);
    });
    asked = {};
    said(machineid_call_get(&call, &lookup), call, asked);
    machineid_release(&lookup);
    writer.join();
    return texts;
  });
  const std::string interrupted = "interrupted system call";
  EXPECT_EQ(got, (std::vector<std::string>{
                     "4", "/var/lib/dbus/machine-id", "machineid: open: " + interrupted, "3",  // not the second file
                     "4", "/etc/machine-id", "machineid: open: " + interrupted, "3",           //
                     "4", "/etc/machine-id", "machineid: open: " + interrupted, "3",           //
                     "4", "/var/lib/dbus/machine-id", "machineid: read: " + interrupted, "3",  // no signal at all
                 }));
}

// A program that the caller runs while a call has its file open (here from the check of
// interruptions, which a long read asks between its reads) inherits no descriptor of the library's:
// the program lists its own, and none is the file.
TEST_F(LibraryTest, AProgramRunDuringACallInheritsNotItsFile) {
  put("var/lib/dbus/machine-id", std::string(size_t{1} << 20, 'x'));
  const auto got = in_tree([] {
    struct Listed {
      std::string descriptors;
    } listed;
    const auto list = [](void* context) {
      auto& into = static_cast<Listed*>(context)->descriptors;
      if (!into.empty()) return 0;
      if (FILE* p = ::popen("/bin/ls -l /proc/self/fd/", "r")) {
        for (char line[512]; std::fgets(line, sizeof line, p) != nullptr;) into += line;
        ::pclose(p);
      }
      return 0;
    };
    machineid_call call{list, &listed, nullptr, {}};
    machineid_lookup lookup{};
    const int returned = machineid_call_get(&call, &lookup);
    machineid_release(&lookup);
    return std::vector<std::string>{
        std::to_string(returned), listed.descriptors.empty() ? "nothing listed" : "listed",
        listed.descriptors.find("machine-id") == std::string::npos ? "not inherited" : listed.descriptors};
  });
  EXPECT_EQ(got, (std::vector<std::string>{"0", "listed", "not inherited"}));
}

// Each pointer of each C call that may not be NULL, NULL: refused as the header says (EINVAL, or
// NULL for the calls that return text), an identifier's 16 bytes zeros where there are some, and a
// call of 1.7 told why; also once the identifiers are kept, whose calls then read no file. The
// calls that compare take a NULL for the null identifier; machineid_trim() for no bytes.
TEST_F(LibraryTest, EveryCallRefusesANullWhereTheHeaderSaysSo) {
  put("etc/machine-id", std::string(testing_cases::kIdFile));
  const auto got = in_tree([] {
    std::vector<std::string> texts;
    unsigned char id[16];
    const unsigned char* app = kAppIdBytes.data();
    char text[MACHINEID_UUID_TEXT_SIZE];
    machineid_lookup lookup{};
    machineid_call call{};
    // NAME, what the call returned, and whether the identifier it was given came back zeros.
    const auto said = [&](const char* name, int returned) {
      texts.push_back(std::string(name) + ": " + std::to_string(returned) +
                      (std::to_array(id) == std::array<unsigned char, 16>{} ? ", zeros" : ", not zeros"));
      std::memset(id, 0xFF, sizeof id);
    };
    const auto told = [&](const char* name, int returned) {
      said(name, returned);
      texts.push_back(std::string(name) + " tells: " + (call.path == nullptr ? "(null)" : call.path) + ", " +
                      call.failure);
      call = earlier_call();
    };
    for (const char* when : {"first", "kept"}) {
      texts.emplace_back(when);
      std::memset(id, 0xFF, sizeof id);
      said("get", machineid_get(nullptr));
      said("app_specific output", machineid_app_specific(kAppId, nullptr));
      said("app_specific app ID", machineid_app_specific(nullptr, &lookup));
      texts.emplace_back(lookup.failure != nullptr ? lookup.failure : "(no failure)");
      machineid_release(&lookup);
      said("id128", machineid_id128(nullptr));
      said("app_specific_id128 output", machineid_app_specific_id128(app, nullptr));
      said("app_specific_id128 app ID", machineid_app_specific_id128(nullptr, id));
      said("boot_id128", machineid_boot_id128(nullptr));
      said("boot_app_specific_id128 output", machineid_boot_app_specific_id128(app, nullptr));
      said("boot_app_specific_id128 app ID", machineid_boot_app_specific_id128(nullptr, id));
      said("random_id128", machineid_random_id128(nullptr));
      said("parse_id128 text", machineid_parse_id128(nullptr, id));
      said("parse_id128 output", machineid_parse_id128(kAppId, nullptr));
      said("call_get call", machineid_call_get(nullptr, &lookup));
      told("call_get lookup", machineid_call_get(&call, nullptr));
      said("call_id128 call", machineid_call_id128(nullptr, id));
      told("call_id128 output", machineid_call_id128(&call, nullptr));
      said("call_app_specific_id128 call", machineid_call_app_specific_id128(nullptr, app, id));
      told("call_app_specific_id128 app ID", machineid_call_app_specific_id128(&call, nullptr, id));
      told("call_app_specific_id128 output", machineid_call_app_specific_id128(&call, app, nullptr));
      said("call_boot_id128 call", machineid_call_boot_id128(nullptr, id));
      told("call_boot_id128 output", machineid_call_boot_id128(&call, nullptr));
      said("call_boot_app_specific_id128 call", machineid_call_boot_app_specific_id128(nullptr, app, id));
      told("call_boot_app_specific_id128 app ID", machineid_call_boot_app_specific_id128(&call, nullptr, id));
      told("call_boot_app_specific_id128 output", machineid_call_boot_app_specific_id128(&call, app, nullptr));
      said("call_random_id128 call", machineid_call_random_id128(nullptr, id));
      told("call_random_id128 output", machineid_call_random_id128(&call, nullptr));
      size_t offset = 7;
      const size_t trimmed = machineid_trim(nullptr, 5, &offset);
      texts.push_back("trim: " + std::to_string(trimmed) + " at " + std::to_string(offset) + ", " +
                      std::to_string(machineid_trim(nullptr, 0, nullptr)));
      texts.push_back("format: " + std::string(machineid_format_id128(nullptr, text) == nullptr ? "NULL" : "text") +
                      std::string(machineid_format_id128(app, nullptr) == nullptr ? " NULL" : " text") +
                      std::string(machineid_format_uuid(nullptr, text) == nullptr ? " NULL" : " text") +
                      std::string(machineid_format_uuid(app, nullptr) == nullptr ? " NULL" : " text"));
      const unsigned char zeros[16] = {};
      texts.push_back("compare: " + std::to_string(machineid_id128_equal(nullptr, nullptr)) +
                      std::to_string(machineid_id128_equal(nullptr, zeros)) +
                      std::to_string(machineid_id128_equal(app, nullptr)) +
                      std::to_string(machineid_id128_is_null(nullptr)));
      texts.push_back("out of memory: " + std::to_string(machineid_out_of_memory(nullptr)));
      machineid_release(nullptr);
      // The C++ interface: an app ID whose text holds a NUL is none, whatever comes before it.
      const std::string with_nul = std::string(kAppId, 16) + std::string(1, '\0') + std::string(kAppId + 17);
      texts.push_back("C++ app ID with a NUL: " +
                      std::to_string(machineid::app_specific(machineid::parse(with_nul)).error.value()));
      // What keeps the identifiers, for the second round.
      if (machineid_id128(id) != 0 || machineid_app_specific_id128(app, id) != 0 || machineid_boot_id128(id) != 0 ||
          machineid_boot_app_specific_id128(app, id) != 0)
        texts.emplace_back("not kept");
    }
    return texts;
  });
  const std::string invalid = "(null), machineid: invalid argument";
  std::vector<std::string> round = {
      "get: 22, not zeros",
      "app_specific output: 22, not zeros",
      "app_specific app ID: 22, not zeros",
      "machineid: the app ID is neither 32 hexadecimal digits nor a UUID",
      "id128: 22, not zeros",
      "app_specific_id128 output: 22, not zeros",
      "app_specific_id128 app ID: 22, zeros",
      "boot_id128: 22, not zeros",
      "boot_app_specific_id128 output: 22, not zeros",
      "boot_app_specific_id128 app ID: 22, zeros",
      "random_id128: 22, not zeros",
      "parse_id128 text: 22, zeros",
      "parse_id128 output: 22, not zeros",
      "call_get call: 22, not zeros",
      "call_get lookup: 22, not zeros",
      "call_get lookup tells: " + invalid,
      "call_id128 call: 22, not zeros",
      "call_id128 output: 22, not zeros",
      "call_id128 output tells: " + invalid,
      "call_app_specific_id128 call: 22, not zeros",
      "call_app_specific_id128 app ID: 22, zeros",
      "call_app_specific_id128 app ID tells: " + invalid,
      "call_app_specific_id128 output: 22, not zeros",
      "call_app_specific_id128 output tells: " + invalid,
      "call_boot_id128 call: 22, not zeros",
      "call_boot_id128 output: 22, not zeros",
      "call_boot_id128 output tells: " + invalid,
      "call_boot_app_specific_id128 call: 22, not zeros",
      "call_boot_app_specific_id128 app ID: 22, zeros",
      "call_boot_app_specific_id128 app ID tells: " + invalid,
      "call_boot_app_specific_id128 output: 22, not zeros",
      "call_boot_app_specific_id128 output tells: " + invalid,
      "call_random_id128 call: 22, not zeros",
      "call_random_id128 output: 22, not zeros",
      "call_random_id128 output tells: " + invalid,
      "trim: 0 at 0, 0",
      "format: NULL NULL NULL NULL",
      "compare: 1101",
      "out of memory: 0",
      "C++ app ID with a NUL: 22",
  };
  std::vector<std::string> want = {"first"};
  want.insert(want.end(), round.begin(), round.end());
  want.emplace_back("kept");
  want.insert(want.end(), round.begin(), round.end());
  // (Line by line, as the table is longer than a failure's message shows.)
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < want.size() ? want[i] : "(none)") << "line " << i;
  }
}

// Once kept, an identifier costs no system call: every call of each form that gives a checked
// identifier, or one derived from it, gives the same again when a filter refuses every open and read.
TEST_F(LibraryTest, AKeptIdentifierIsGivenAgainWithoutASystemCall) {
  if (!sandbox::emulator().empty())
    GTEST_SKIP() << sandbox::under_the_emulator() << "which gives the programs it runs no filter of system calls";
  put("etc/machine-id", std::string(testing_cases::kIdFile));
  const auto got = in_tree([] {
    const auto each = [] {
      std::vector<std::string> texts;
      unsigned char id[16];
      const auto hex = [&id](int error) {
        return error == 0 ? machineid::Id128{std::to_array(id), {}}.hex() : "error";
      };
      machineid_call call{};
      texts.push_back(hex(machineid_id128(id)));
      texts.push_back(hex(machineid_app_specific_id128(kAppIdBytes.data(), id)));
      texts.push_back(hex(machineid_boot_id128(id)));
      texts.push_back(hex(machineid_boot_app_specific_id128(kAppIdBytes.data(), id)));
      texts.push_back(hex(machineid_call_id128(&call, id)));
      texts.push_back(hex(machineid_call_app_specific_id128(&call, kAppIdBytes.data(), id)));
      texts.push_back(hex(machineid_call_boot_id128(&call, id)));
      texts.push_back(hex(machineid_call_boot_app_specific_id128(&call, kAppIdBytes.data(), id)));
      texts.push_back(machineid::id128().hex() + " " + machineid::app_specific(kAppIdBytes).hex() + " " +
                      machineid::boot_id128().hex() + " " + machineid::boot_app_specific(kAppIdBytes).hex());
      return texts;
    };
    const std::vector<std::string> first = each();
    std::vector<long> reads = {SYS_openat, SYS_read};
#if defined(SYS_open)
    reads.push_back(SYS_open);
#endif
    if (!sandbox::refuse_calls(reads, EPERM)) return std::vector<std::string>{"no filter of system calls"};
    return std::vector<std::string>{first == each() ? "the same, without a read" : "another answer"};
  });
  EXPECT_EQ(got, std::vector<std::string>{"the same, without a read"});
}

// The first checked identifier found is kept: a later call returns it whatever the files hold
// then, and so does a child forked after it. A failure is not kept, so the identifier is found as
// soon as it is written. machineid_get() keeps nothing.
TEST_F(LibraryTest, KeepsTheFirstCheckedIdentifierItFinds) {
  const std::string first = "0123456789abcdeffedcba9876543210";
  const std::string second = "0123456789abcdef0123456789abcdef";
  const std::string derived = "cafdf9412a5d4ba8bef9b6409640d578";
  const auto got = in_tree([&] {
    const auto write = [](const char* path, const std::string& contents) {
      std::ofstream(path, std::ios::binary) << contents;
    };
    std::vector<std::string> texts;
    const auto note = [&] {
      texts.push_back(checked_id_or_error(machineid::id128()));
      texts.push_back(checked_id_or_error(machineid::app_specific(kAppIdBytes)));
      texts.push_back(machineid::app_specific(kAppId).id);
      texts.push_back(machineid::get().id);
    };
    note();  // nothing yet
    write("/etc/machine-id", first + "\n");
    write("/var/lib/dbus/machine-id", "a copy\n");
    note();  // found, and kept
    write("/etc/machine-id", second + "\n");
    write("/var/lib/dbus/machine-id", "another copy\n");
    note();  // kept, though the files changed
    ::unlink("/etc/machine-id");
    const pid_t child = ::fork();
    if (child == 0) {
      const bool same = checked_id_or_error(machineid::id128()) == first;
      ::_exit(same ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    texts.emplace_back(status == 0 ? "the child's is the parent's" : "the child's differs");
    return texts;
  });
  const std::string none = "error " + std::to_string(ENOENT);
  const std::vector<std::string> want = {
      none,
      none,
      "",
      "",  // nothing yet
      first,
      derived,
      derived,
      "a copy",  // found, and kept
      first,
      derived,
      derived,
      "another copy",  // kept, while get() reads the file again
      "the child's is the parent's",
  };
  EXPECT_EQ(got, want);
}

// Threads that look for the identifier at the same moment, before any has kept it, all find it,
// and the same one.
// Sixteen threads that start together, each making every call, in both interfaces and both forms of
// C (a thread sanitizer's build runs this to find a race between them).
TEST_F(LibraryTest, ThreadsThatLookAtOnceAllFindTheSameIdentifier) {
  const std::string id = "0123456789abcdeffedcba9876543210";
  put("etc/machine-id", id + "\n");
  const auto got = in_tree([] {
    constexpr int kThreads = 16;
    std::atomic<int> waiting{kThreads};
    std::vector<std::string> found(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) {
        }
        unsigned char bytes[16];
        const auto hex = [&bytes](int error) {
          return error == 0 ? machineid::Id128{std::to_array(bytes), {}}.hex() : "error " + std::to_string(error);
        };
        machineid_call call{};
        // Every one of them but the first two, which each thread must find the same, on a line of its
        // own. (One call at a time: each writes the same bytes.)
        std::string same = hex(machineid_id128(bytes));
        same += hex(machineid_app_specific_id128(kAppIdBytes.data(), bytes));
        same += hex(machineid_boot_id128(bytes));
        same += hex(machineid_boot_app_specific_id128(kAppIdBytes.data(), bytes));
        same += hex(machineid_call_id128(&call, bytes));
        same += hex(machineid_call_app_specific_id128(&call, kAppIdBytes.data(), bytes));
        same += hex(machineid_call_boot_id128(&call, bytes));
        same += hex(machineid_call_boot_app_specific_id128(&call, kAppIdBytes.data(), bytes));
        same += machineid::boot_id128().hex() + machineid::boot_app_specific(kAppIdBytes).hex() + machineid::get().id;
        const machineid::Id128 random = machineid::random_id128();
        const int random_error = machineid_call_random_id128(&call, bytes);
        if (!random || random_error != 0 || (bytes[6] >> 4) != 4) same += " (no random identifier)";
        found[static_cast<size_t>(i)] = checked_id_or_error(machineid::id128()) + " " +
                                        checked_id_or_error(machineid::app_specific(kAppIdBytes)) + "\n" + same;
      });
    }
    for (auto& t : threads) t.join();
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // The first lines, and how many others the threads found.
    std::vector<std::string> firsts{std::to_string(found.size()) + " answers"};
    for (const std::string& text : found) firsts.push_back(text.substr(0, text.find('\n')));
    return firsts;
  });
  EXPECT_EQ(got, (std::vector<std::string>{"1 answers", id + " cafdf9412a5d4ba8bef9b6409640d578"}));
}

// The probe that asks libsystemd, where the build has one, and the version of libsystemd it was
// built against.
#if defined(TELEMETRY_SYSTEMD_PROBE)
constexpr const char* kSystemdProbe = TELEMETRY_SYSTEMD_PROBE;
constexpr int kSystemdVersion = TELEMETRY_SYSTEMD_VERSION;
#else
constexpr const char* kSystemdProbe = "";
constexpr int kSystemdVersion = 0;
#endif
#if defined(TELEMETRY_NO_SYSTEMD_PROBE)
constexpr const char* kNoSystemdProbe = TELEMETRY_NO_SYSTEMD_PROBE;
#else
constexpr const char* kNoSystemdProbe = "";
#endif

// What a program of systemd's makes of the machine's identifier, in the tree: the identifier and
// the one for kAppId as 32 digits, or for each "error N" with N its positive error number.
struct SystemdView {
  std::string id;
  std::string app;
  bool operator==(const SystemdView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SystemdView& view) {
  return out << "{" << view.id << ", " << view.app << "}";
}

// The peers run with an environment of the test's own, never the caller's: a library that the
// caller preloads (a build's faketime, say) or a variable of theirs must not change what a peer
// answers.
constexpr const char* kPeerEnvironment[] = {"PATH=/usr/bin:/bin", "LC_ALL=C", nullptr};
constexpr std::string_view kCouldNotRun = "(could not run: ";

// The output of the program `argv` (its standard error too where `with_errors`), run in
// kPeerEnvironment; "(failed)" appended when it exits with another status than 0, and
// "(could not run: ...)" when it could not be started or was killed, which no answer of a peer is.
std::string output_of(const std::vector<std::string>& argv, bool with_errors = false) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::string(kCouldNotRun) + std::strerror(errno) + ")";
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    const std::string why = std::string(kCouldNotRun) + "fork: " + std::strerror(errno) + ")";
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return why;
  }
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    if (with_errors) ::dup2(pipe_ends[1], STDERR_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::execve(args[0], args.data(), const_cast<char* const*>(kPeerEnvironment));
    const std::string said = std::string(kCouldNotRun) + args[0] + ": " + std::strerror(errno) + ")";
    (void)!::write(STDOUT_FILENO, said.data(), said.size());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (out.starts_with(kCouldNotRun)) return out;
  if (WIFSIGNALED(status))
    return std::string(kCouldNotRun) + "killed by signal " + std::to_string(WTERMSIG(status)) + ": " + out + ")";
  if (WEXITSTATUS(status) != 0) out += "(failed)";
  return out;
}

// The error number whose description systemd-id128 ends its message with ("No medium found"), as
// "error N".
std::string error_of_text(const std::string& message) {
  const std::string text = message.substr(message.rfind(": ") + 2);
  for (int n = 1; n < 4096; ++n) {
    if (text == std::strerror(n)) return "error " + std::to_string(n);
  }
  return "error (" + text + ")";
}

// What libsystemd gives, through the probe at /probe in the tree, which prints one line each: for
// the machine sd_id128_get_machine() and sd_id128_get_machine_app_specific(), for the boot
// sd_id128_get_boot() and sd_id128_get_boot_app_specific(); and the line of the credentials it
// asked with.
struct ProbeReport {
  SystemdView machine;
  SystemdView boot;
  std::string credentials;
};

ProbeReport libsystemd_report() {
  // (Its standard error is the test's: a build for coverage has the probe's run time say there that
  // it cannot write its counts as another user.)
  const std::string out = output_of({"/probe", std::string(kAppId)});
  ProbeReport report;
  // A probe that did not run gives no answer of libsystemd's, and says why in each.
  if (out.starts_with(kCouldNotRun) || out.ends_with("(failed)")) {
    const std::string why = "libsystemd's probe did not answer: " + out;
    report.machine = report.boot = {why, why};
    return report;
  }
  std::istringstream lines(out);
  for (std::string* line :
       {&report.machine.id, &report.machine.app, &report.boot.id, &report.boot.app, &report.credentials})
    std::getline(lines, *line);
  return report;
}

// This process's credentials as the probe prints its own: the lines of /proc/self/status that name
// the user, the groups and the capabilities, each ending in a blank instead of a line feed.
std::string own_credentials() {
  std::ifstream status("/proc/self/status");
  std::string all;
  for (std::string line; std::getline(status, line);) {
    for (const char* name : {"Uid:", "Gid:", "Groups:", "CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
      if (line.starts_with(name)) all += line + " ";
    }
  }
  return all;
}

// What systemd-id128 prints for the same, its error message turned into the error's number.
SystemdView systemd_id128_view() {
  std::vector<std::string> results;
  for (const std::string& options : {std::string(), " --app-specific=" + std::string(kAppId)}) {
    std::vector<std::string> argv{"/usr/bin/systemd-id128", "machine-id"};
    if (!options.empty()) argv.push_back(options.substr(1));
    std::string out = output_of(argv, true);
    if (out.starts_with(kCouldNotRun)) {
      results.push_back("systemd-id128 did not answer: " + out);
      continue;
    }
    if (out.ends_with("(failed)")) out = error_of_text(out.substr(0, out.find('\n')));
    if (!out.empty() && out.back() == '\n') out.pop_back();
    results.push_back(out);
  }
  return {results[0], results[1]};
}

// The library's checked identifier and the one for kAppId, in each form of the app-specific one,
// which must agree.
SystemdView library_view() {
  const std::string app = checked_id_or_error(machineid::app_specific(kAppIdBytes));
  const machineid::Lookup text = machineid::app_specific(kAppId);
  const std::string app_of_text = text.error ? "error " + std::to_string(text.error.value()) : text.id;
  return {checked_id_or_error(machineid::id128()), app == app_of_text ? app : app + " but " + app_of_text};
}

// The library against libsystemd itself, and systemd-id128, each run on the same files in a tree:
// every content of /etc/machine-id alone, beside a valid D-Bus copy and beside an invalid one, and
// every content of the D-Bus copy where there is no /etc/machine-id. The expected answer is always
// libsystemd's, with two differences allowed: where libsystemd finds no /etc/machine-id (ENOENT)
// and the D-Bus copy holds an identifier, the library gives that, as libsystemd judges the same
// contents at /etc/machine-id; and a libsystemd older than 257, which says EINVAL for contents that
// are no identifier, where the library, as 257 does, says EUCLEAN. The runs are made as an
// ordinary user, so that a file without read permission cannot be read; the library reads with
// exactly the credentials and capabilities that the probe and systemd-id128 read with, which the
// probe reports and the test compares.
TEST_F(LibraryTest, AgreesWithLibsystemdOnEveryPairOfFiles) {
  if (kSystemdProbe[0] == '\0') GTEST_SKIP() << kNoSystemdProbe;
  fs::copy_file(kSystemdProbe, root_ / "probe");
  const bool with_cli = fs::exists("/usr/bin/systemd-id128");
  // What a machine-ID path holds: text (every content of the table), or nothing, or a file of
  // another kind.
  struct Content {
    enum Kind { text, absent, socket, directory, unreadable } kind;
    std::string bytes;
  };
  std::vector<Content> contents = {
      {Content::absent, ""},
      {Content::socket, ""},
      {Content::directory, ""},
      {Content::unreadable, std::string(testing_cases::kId) + "\n"},
  };
  for (const auto& file : testing_cases::kMachineIdFiles)
    contents.push_back({Content::text, std::string(file.contents)});
  const auto describe = [](const Content& c) {
    switch (c.kind) {
      case Content::absent:
        return std::string("absent");
      case Content::socket:
        return std::string("a socket");
      case Content::directory:
        return std::string("a directory");
      case Content::unreadable:
        return "unreadable " + testing::PrintToString(c.bytes);
      default:
        return testing::PrintToString(c.bytes);
    }
  };
  const auto place = [&](const char* where, const Content& c) {
    const fs::path path = root_ / where;
    fs::remove_all(path);
    switch (c.kind) {
      case Content::absent:
        break;
      case Content::socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        break;
      }
      case Content::directory:
        fs::create_directory(path);
        break;
      default:
        put(where, c.bytes);
        fs::permissions(path, c.kind == Content::unreadable ? fs::perms::none
                                                            : fs::perms::owner_read | fs::perms::owner_write |
                                                                  fs::perms::group_read | fs::perms::others_read);
    }
  };
  constexpr uid_t kNobody = 65534;
  // What libsystemd, systemd-id128 and the library make of the files as they are.
  const auto views = [&](const Content& etc, const Content& dbus) {
    place("etc/machine-id", etc);
    place("var/lib/dbus/machine-id", dbus);
    const auto got = in_tree(
        [with_cli] {
          const ProbeReport report = libsystemd_report();
          const SystemdView& lib = report.machine;
          const SystemdView cli = with_cli ? systemd_id128_view() : lib;
          const SystemdView ours = library_view();
          return std::vector<std::string>{
              lib.id, lib.app, cli.id, cli.app, ours.id, ours.app, report.credentials, own_credentials()};
        },
        kNobody);
    EXPECT_EQ(got.size(), 8U);
    if (got.size() != 8) return std::array<SystemdView, 3>{};
    EXPECT_EQ(got[7], got[6]) << "the library read with other credentials than libsystemd";
    return std::array<SystemdView, 3>{SystemdView{got[0], got[1]}, {got[2], got[3]}, {got[4], got[5]}};
  };
  const Content valid{Content::text, "0123456789abcdef0123456789abcdef\n"};
  const Content invalid{Content::text, "not an identifier\n"};
  std::vector<std::pair<Content, Content> > pairs;
  for (const Content& c : contents) {
    pairs.emplace_back(c, Content{Content::absent, ""});
    pairs.emplace_back(c, valid);
    pairs.emplace_back(c, invalid);
    pairs.emplace_back(Content{Content::absent, ""}, c);
  }
  const std::string absent = "error " + std::to_string(ENOENT);
  for (const auto& [etc, dbus] : pairs) {
    SCOPED_TRACE("/etc/machine-id " + describe(etc) + ", the D-Bus copy " + describe(dbus));
    const auto [lib, cli, ours] = views(etc, dbus);
    EXPECT_EQ(cli, lib) << "systemd-id128 and libsystemd disagree";
    SystemdView want = lib;
    if (want.id == absent && etc.kind == Content::absent) {
      // The one extension: the D-Bus copy, judged as libsystemd judges those contents at
      // /etc/machine-id, where it finds an identifier there.
      const SystemdView copy = views(dbus, Content{Content::absent, ""})[0];
      if (!copy.id.starts_with("error ")) want = copy;
    }
    if (kSystemdVersion < 257) {
      const std::string einval = "error " + std::to_string(EINVAL);
      const std::string euclean = "error " + std::to_string(EUCLEAN);
      for (auto [wanted, got] : {std::pair{&want.id, &ours.id}, std::pair{&want.app, &ours.app}}) {
        if (*wanted == einval && *got == euclean) *wanted = euclean;
      }
    }
    EXPECT_EQ(ours, want);
  }
}

// The identifier of the boot, and the one for kAppId, against libsystemd's on the same kernel file:
// the system's own; every content of the table bound over it; the file missing from the process
// file system, and missing where /proc is another file system (early in a boot, or in a bare
// container); a folder in its place, and a file that the user cannot read. The expected answer is
// libsystemd's; from a libsystemd older than 257 three differences are allowed, where the library
// gives 257's answer: EINVAL for EUCLEAN, ENOENT for ENOSYS, and the null identifier for ENOMEDIUM.
TEST_F(LibraryTest, BootIdentifierAgreesWithLibsystemd) {
  if (kSystemdProbe[0] == '\0') GTEST_SKIP() << kNoSystemdProbe;
  fs::copy_file(kSystemdProbe, root_ / "probe");
  const fs::path fixtures = root_ / "fixtures";
  fs::create_directories(fixtures / "empty");
  fs::create_directories(fixtures / "folder/boot_id");
  const auto file = [&](const std::string& name, std::string_view contents, fs::perms mode) {
    std::ofstream(fixtures / name, std::ios::binary) << contents;
    fs::permissions(fixtures / name, mode);
    return (fixtures / name).string();
  };
  constexpr auto kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    std::string what;
    Covers covers;
    bool without_proc = false;  // where 257 says ENOSYS, which an older libsystemd does not
  };
  std::vector<Case> cases = {
      {"the system's own", {}},
      {"missing from /proc", {{(fixtures / "empty").string(), "proc/sys/kernel/random"}}},
      {"missing, /proc no process file system", {{(fixtures / "empty").string(), "proc"}}, true},
      {"a folder", {{(fixtures / "folder").string(), "proc/sys/kernel/random"}}},
      {"unreadable",
       {{file("unreadable", testing_cases::kBootIdFiles[0].contents, fs::perms::none),
         "proc/sys/kernel/random/boot_id"}}},
  };
  int n = 0;
  for (const auto& c : testing_cases::kBootIdFiles) {
    const std::string name = "contents-" + std::to_string(n++);
    cases.push_back(
        {testing::PrintToString(c.contents), {{file(name, c.contents, kReadable), "proc/sys/kernel/random/boot_id"}}});
  }
  constexpr uid_t kNobody = 65534;
  const std::string null_id(32, '0');
  const auto error = [](int number) { return "error " + std::to_string(number); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = in_tree(
        [] {
          const SystemdView lib = libsystemd_report().boot;
          const std::string app = checked_id_or_error(machineid::boot_app_specific(kAppIdBytes));
          return std::vector<std::string>{lib.id, lib.app, checked_id_or_error(machineid::boot_id128()), app};
        },
        kNobody, c.covers);
    ASSERT_EQ(got.size(), 4U);
    SystemdView want{got[0], got[1]};
    const SystemdView ours{got[2], got[3]};
    if (kSystemdVersion < 257) {
      for (auto [wanted, found] : {std::pair{&want.id, &ours.id}, std::pair{&want.app, &ours.app}}) {
        if (*wanted == error(EINVAL) && *found == error(EUCLEAN)) *wanted = *found;
        if (*wanted == error(ENOENT) && c.without_proc) *wanted = error(ENOSYS);
      }
      if (want.id == null_id && ours.id == error(ENOMEDIUM)) want = ours;
    }
    EXPECT_EQ(ours, want);
    EXPECT_FALSE(ours.id.empty());
  }
}

// The app-specific identifier is systemd's for the same machine identifier and app ID, however the
// app ID is spelled. (An app ID of zeros is left out: systemd-id128 takes it as no app ID at all.)
TEST_F(LibraryTest, AgreesWithSystemdId128OnEverySpellingOfTheAppId) {
  if (!fs::exists("/usr/bin/systemd-id128")) GTEST_SKIP() << "needs systemd-id128, to compare with";
  const std::string app_ids[] = {
      kAppId,
      "8E5C8F2A7E0D4C42A1C2B3D4E5F60718",
      "8e5c8f2a-7e0d-4c42-a1c2-b3d4e5f60718",
      "8E5C8F2A-7E0D-4C42-A1C2-B3D4E5F60718",
      "ffffffffffffffffffffffffffffffff",
      "00000000000000000000000000000001",
      "0123456789abcdef0123456789abcdef",
  };
  for (const char* machine_id : {"5e3f1c9a2b7d4e8f9a0b1c2d3e4f5a6b", "00000000000000000000000000000001"}) {
    put("etc/machine-id", std::string(machine_id) + "\n");
    for (const std::string& app_id : app_ids) {
      SCOPED_TRACE(std::string(machine_id) + " for " + app_id);
      const auto got = in_tree([&app_id] {
        std::string systemd;
        const std::string command = "/usr/bin/systemd-id128 machine-id --app-specific=" + app_id;
        if (FILE* p = ::popen(command.c_str(), "r")) {
          for (char line[256]; std::fgets(line, sizeof line, p) != nullptr;) systemd += line;
          if (::pclose(p) != 0) systemd += "(failed)";
        }
        return std::vector<std::string>{machineid::app_specific(app_id).id + "\n", systemd};
      });
      ASSERT_EQ(got.size(), 2U);
      EXPECT_EQ(got[0], got[1]);
      EXPECT_EQ(got[0].size(), 33U);
    }
  }
}

// The bytes of the process's mappings, as its own map lists them (which an emulator keeps for the
// program alone, without its own memory): what a limit of the address space counts.
size_t mapped() {
  std::ifstream maps("/proc/self/maps");
  size_t bytes = 0;
  for (std::string line; std::getline(maps, line);) {
    const size_t dash = line.find('-');
    bytes += std::stoull(line.substr(dash + 1), nullptr, 16) - std::stoull(line.substr(0, dash), nullptr, 16);
  }
  return bytes;
}

// An identifier that fits in memory once but not twice: the C interface hands over the memory it
// was read into, so it succeeds with no more than the file's size and a page or two, and gives all
// of it back on release; the C++ one, which must copy it into a string, says so with
// std::bad_alloc, and gives its memory back too.
TEST_F(LibraryTest, ALargeIdentifierIsHeldOnce) {
#if defined(TELEMETRY_RESERVING_SANITIZER)
  GTEST_SKIP() << "the sanitizer reserves terabytes of address space, so no limit can apply";
#endif
  if (!sandbox::emulator().empty())
    GTEST_SKIP() << sandbox::under_the_emulator() << "which reserves the address space of the machine it emulates";
  constexpr size_t kSize = size_t{24} << 20;
  put("var/lib/dbus/machine-id", "");
  fs::resize_file(root_ / "var/lib/dbus/machine-id", kSize);  // NUL bytes, none of them white space
  const auto got = in_tree([] {
    const size_t before = mapped();
    // Room for the read's pages and a little, not for a second copy.
    const rlimit limit{before + kSize + (size_t{4} << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::vector<std::string>{"no limit"};
    machineid_lookup c_lookup{};
    const int returned = machineid_get(&c_lookup);
    const size_t held = mapped() - before;
    std::vector<std::string> texts = {
        std::to_string(returned),
        c_lookup.id == nullptr ? "(null)" : std::to_string(c_lookup.length) + " bytes",
        c_lookup.id != nullptr && c_lookup.id[c_lookup.length] == '\0' ? "NUL-terminated" : "not NUL-terminated",
        held <= kSize + 2 * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) ? "held once"
                                                                         : "held: " + std::to_string(held),
    };
    machineid_release(&c_lookup);
    texts.emplace_back(mapped() == before ? "given back" : "kept: " + std::to_string(mapped() - before));
    try {
      texts.emplace_back(machineid::get().id.size() == kSize ? "an identifier" : "another result");
    } catch (const std::bad_alloc&) {
      texts.emplace_back("std::bad_alloc");
    }
    texts.emplace_back(mapped() == before ? "given back" : "kept: " + std::to_string(mapped() - before));
    return texts;
  });
  const std::vector<std::string> want = {
      "0",          std::to_string(kSize) + " bytes", "NUL-terminated", "held once", "given back", "std::bad_alloc",
      "given back",
  };
  EXPECT_EQ(got, want);
}

// A large file whose identifier trims short: every call gives back all the pages that its read
// mapped, as many as its room grew to, not only as many as the file filled (which is a whole number
// of pages, the room a page more); the memory of the process is the same after each call as after
// the first.
TEST_F(LibraryTest, GivesBackAllTheRoomOfALargeFileThatTrimsShort) {
  constexpr size_t kSize = size_t{1} << 20;
  const std::string id_line = std::string(testing_cases::kId) + "\n";
  const std::string blanks((kSize - id_line.size()) / 2, ' ');
  put("var/lib/dbus/machine-id", blanks + id_line + std::string(kSize - id_line.size() - blanks.size(), ' '));
  const auto got = in_tree([] {
    const auto one_of_each = [] {
      machineid_lookup c_lookup{};
      const int returned = machineid_get(&c_lookup);
      const std::string id = returned == 0 ? std::string(c_lookup.id, c_lookup.length) : "error";
      machineid_release(&c_lookup);
      return id + " " + machineid::get().id;
    };
    const std::string first = one_of_each();
    const size_t after_the_first = mapped();
    for (int i = 0; i < 4; ++i) one_of_each();
    const size_t after_more = mapped();
    return std::vector<std::string>{first, after_more == after_the_first
                                               ? "as much mapped"
                                               : std::to_string(after_more - after_the_first) + " bytes more"};
  });
  const std::string id(testing_cases::kId);
  EXPECT_EQ(got, (std::vector<std::string>{id + " " + id, "as much mapped"}));
}

// The library's own want of memory, told apart from a file larger than memory. The heap of a child
// is used up under a limit of its address space, but for two small blocks given back: the library
// has no room to copy a short identifier into, and says so (ENOMEM, its own failure text, which its
// release does not free, and machineid_out_of_memory()), where a string as long as that text would
// still fit, so that the C++ get() throws std::bad_alloc for the library's want alone. A file that
// memory cannot hold is the read's ENOMEM, of its path, which C++ gives in the Lookup.
TEST_F(LibraryTest, TellsItsOwnWantOfMemoryFromAFileLargerThanMemory) {
#if defined(TELEMETRY_RESERVING_SANITIZER)
  GTEST_SKIP() << "the sanitizer reserves terabytes of address space, so no limit can apply";
#endif
  if (!sandbox::emulator().empty())
    GTEST_SKIP() << sandbox::under_the_emulator() << "which reserves the address space of the machine it emulates";
  put("var/lib/dbus/machine-id", std::string(200, 'x') + "\n");
  const auto got = in_tree([] {
    std::vector<std::string> texts;
    const rlimit limit{mapped() + (size_t{1} << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::vector<std::string>{"no limit"};
    // Blocks that use the heap up, each holding the next: of the size of the library's copy of the
    // identifier first (the heap may keep freed blocks of each size apart), then small ones; the last
    // two small ones go back.
    struct Block {
      Block* next;
    };
    Block* blocks = nullptr;
    for (const size_t size : {size_t{201}, sizeof(Block) + 32}) {
      for (void* b; (b = std::malloc(size)) != nullptr;) blocks = new (b) Block{blocks};
    }
    for (int i = 0; i < 2 && blocks != nullptr; ++i) std::free(std::exchange(blocks, blocks->next));
    machineid_lookup lookup{};
    const int error = machineid_get(&lookup);
    const bool own_text =
        lookup.failure != nullptr && std::strcmp(lookup.failure, "machineid: cannot allocate memory") == 0;
    const int out_of_memory = machineid_out_of_memory(&lookup);
    machineid_release(&lookup);  // the library's own text is not freed
    const bool cleared = lookup.id == nullptr && lookup.failure == nullptr && lookup.error == 0;
    bool threw = false;
    try {
      (void)machineid::get();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    while (blocks != nullptr) std::free(std::exchange(blocks, blocks->next));
    texts = {std::to_string(error), own_text ? "its own text" : "another text", std::to_string(out_of_memory),
             cleared ? "cleared" : "not cleared", threw ? "std::bad_alloc" : "no std::bad_alloc"};
    // A file larger than memory: an endless one at either path, read under a limit.
    const rlimit small{size_t{64} << 20, RLIM_INFINITY};
    std::ofstream("/var/lib/dbus/machine-id", std::ios::trunc) << "";
    if (::unlink("/var/lib/dbus/machine-id") != 0 || ::symlink("/dev/zero", "/var/lib/dbus/machine-id") != 0 ||
        ::symlink("/dev/zero", "/etc/machine-id") != 0 || ::setrlimit(RLIMIT_AS, &small) != 0)
      return std::vector<std::string>{"no endless files"};
    const int read_error = machineid_get(&lookup);
    const std::string read_failure = lookup.failure != nullptr ? lookup.failure : "";
    const int read_out_of_memory = machineid_out_of_memory(&lookup);
    machineid_release(&lookup);
    std::string cxx;
    try {
      const machineid::Lookup found = machineid::get();
      cxx = std::to_string(found.error.value()) + " " + found.failure;
    } catch (const std::bad_alloc&) {
      cxx = "std::bad_alloc";
    }
    texts.insert(texts.end(), {std::to_string(read_error), read_failure, std::to_string(read_out_of_memory), cxx});
    return texts;
  });
  const std::string read = "machineid: read /etc/machine-id: cannot allocate memory";
  const std::vector<std::string> want = {
      std::to_string(ENOMEM),
      "its own text",
      "1",
      "cleared",
      "std::bad_alloc",
      std::to_string(ENOMEM),
      read,
      "0",
      std::to_string(ENOMEM) + " " + read,
  };
  EXPECT_EQ(got, want);
}

// Identifiers of each size about the one from which the C interface hands over the memory they were
// read into rather than a copy, with white space around them to be trimmed: each is whole, ends
// with a NUL byte, and is given back by the release.
TEST_F(LibraryTest, HandsOverIdentifiersOfEverySizeWhole) {
  const auto got = in_tree([] {
    std::vector<std::string> wrong;
    for (size_t size = 200; size <= 300; ++size) {
      for (const std::string& around : {std::string(), std::string(" \n"), std::string(300, ' ')}) {
        std::string id(size, 'x');
        for (size_t i = 0; i < size; ++i) id[i] = static_cast<char>('a' + i % 26);
        std::ofstream("/var/lib/dbus/machine-id", std::ios::binary | std::ios::trunc) << around << id << around;
        machineid_lookup lookup{};
        const int error = machineid_get(&lookup);
        if (error != 0 || lookup.length != size || std::string(lookup.id, lookup.length) != id ||
            lookup.id[size] != '\0') {
          wrong.push_back(std::to_string(size) + " with " + std::to_string(around.size()) + " around");
        }
        machineid_release(&lookup);
      }
    }
    return wrong;
  });
  EXPECT_EQ(got, std::vector<std::string>{});
}

}  // namespace
