// SPDX-License-Identifier: MIT
// The library as a program that links it sees it: both interfaces, C++ and C, each lookup made in a
// tree of its own. Built three times: against the archive, against the shared library, and against
// the archive beside definitions of every internal name the archive holds.
#include <machineid.h>  // where 1.0 had it; it forwards to <machineid/machineid.h>
#include <machineid/machineid.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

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

class LibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    if (sandbox::support().way == sandbox::Way::none) GTEST_SKIP() << sandbox::support().reason;
    std::string pattern = (fs::temp_directory_path() / "machineid-library-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "etc");
    fs::create_directories(root_ / "var/lib/dbus");
    // The system's /proc, and what a program of the system needs to run in the tree.
    binds_ = sandbox::borrow(root_, {"usr", "bin", "lib", "lib64", "proc"});
  }
  void TearDown() override {
    if (!root_.empty() && !sandbox::remove_tree(root_, binds_)) ADD_FAILURE() << root_ << " is left in place";
  }

  void put(const char* where, const std::string& contents) const {
    std::ofstream(root_ / where, std::ios::binary) << contents;
  }

  // Runs `body` in a child whose "/" is the tree, and returns the texts it reported.
  std::vector<std::string> in_tree(const std::function<std::vector<std::string>()>& body) const {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const sandbox::Entry entry(root_.string(), binds_, std::nullopt);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      if (!entry.enter()) ::_exit(125);
      // Each text as its length, a colon and its bytes.
      std::string report;
      for (const std::string& text : body()) report += std::to_string(text.size()) + ":" + text;
      const bool sent = ::write(ends[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
      ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    std::string report;
    char chunk[4096];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0) << "the child could not enter its tree or report";
    std::vector<std::string> texts;
    for (size_t at = 0; at < report.size();) {
      const size_t colon = report.find(':', at);
      const size_t size = std::stoul(report.substr(at, colon - at));
      texts.push_back(report.substr(colon + 1, size));
      at = colon + 1 + size;
    }
    return texts;
  }

  fs::path root_;
  std::vector<std::string> binds_;
};

TEST_F(LibraryTest, BothInterfacesGiveTheLookupsResult) {
  const struct {
    const char* name;
    std::optional<std::string> primary;  // nullopt: absent
    bool fallback_is_directory;
    std::string id;
    std::string failure;
    int error;
  } cases[] = {
      {"an identifier", "  3d1219c7c4c5404aaa1f6d2a48adfda4\r\n", false, "3d1219c7c4c5404aaa1f6d2a48adfda4", "", 0},
      {"an empty identifier", "\n \n", false, "", "", 0},
      {"NUL bytes, which the C length counts", "\0a\0b\0\n"s, false, "\0a\0b\0"s, "", 0},
      {"neither file", std::nullopt, false, "", "machineid: open /etc/machine-id: no such file or directory", ENOENT},
      {"the second a directory", std::nullopt, true, "", "machineid: read /etc/machine-id: is a directory", EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "var/lib/dbus/machine-id");
    fs::remove_all(root_ / "etc/machine-id");
    if (c.primary) put("var/lib/dbus/machine-id", *c.primary);
    if (c.fallback_is_directory) fs::create_directory(root_ / "etc/machine-id");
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
    };
    EXPECT_EQ(got, want);
  }
}

TEST(CInterface, RefusesNoStructure) {
  EXPECT_EQ(machineid_get(nullptr), EINVAL);
  EXPECT_EQ(machineid_app_specific("8e5c8f2a7e0d4c42a1c2b3d4e5f60718", nullptr), EINVAL);
  EXPECT_EQ(machineid_id128(nullptr), EINVAL);
}

constexpr const char* kAppId = "8e5c8f2a7e0d4c42a1c2b3d4e5f60718";

// The checked identifier and the app-specific one, through both interfaces: from /etc/machine-id,
// judged as systemd judges it, or else from the D-Bus copy.
TEST_F(LibraryTest, BothInterfacesGiveTheCheckedAndTheAppSpecificIdOrWhyNot) {
  const std::string machine_id = "3d1219c7c4c5404aaa1f6d2a48adfda4";
  const std::string derived = "ee17e95a45e449289743327de8506eb9";
  const std::string not_id = "machineid: /etc/machine-id: not a machine identifier";
  const std::string zeros = "00000000000000000000000000000000";
  const std::string no_id = "machineid: /etc/machine-id: no machine identifier (empty or all zeros)";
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
      {"in capitals, without a line feed", "3D1219C7C4C5404AAA1F6D2A48ADFDA4", std::nullopt, kAppId, machine_id, 0,
       derived, "", 0},
      {"the app ID as a UUID", machine_id, std::nullopt, "8E5C8F2A-7e0d-4c42-A1C2-b3d4e5f60718", machine_id, 0, derived,
       "", 0},
      {"/etc's, not the D-Bus copy", machine_id, zeros.substr(1) + "1", kAppId, machine_id, 0, derived, "", 0},
      {"the D-Bus copy when /etc's is not one", "uninitialized\n", machine_id + "\n", kAppId, machine_id, 0, derived,
       "", 0},
      {"white space is not trimmed", " " + machine_id + "\r\n", std::nullopt, kAppId, "", EINVAL, "", not_id, EINVAL},
      {"neither file", std::nullopt, std::nullopt, kAppId, "", ENOENT, "",
       "machineid: open /etc/machine-id: no such file or directory", ENOENT},
      {"uninitialized", "uninitialized\n", std::nullopt, kAppId, "", ENOPKG, "",
       "machineid: /etc/machine-id: uninitialized", ENOPKG},
      {"empty", "", std::nullopt, kAppId, "", ENOMEDIUM, "", no_id, ENOMEDIUM},
      {"all zeros, which systemd refuses", zeros + "\n", std::nullopt, kAppId, "", ENOMEDIUM, "", no_id, ENOMEDIUM},
      {"a digit short", machine_id.substr(1), std::nullopt, kAppId, "", EINVAL, "", not_id, EINVAL},
      {"/etc's failure when the copy fails too", "x\n", "uninitialized\n", kAppId, "", EINVAL, "", not_id, EINVAL},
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
    const auto got = in_tree([app_id] {
      unsigned char bytes[16];
      const int returned = machineid_id128(bytes);
      const machineid::Id128 checked = machineid::id128();
      std::vector<std::string> texts = {
          std::to_string(returned),
          returned == 0 ? machineid::Id128{std::to_array(bytes), {}}.hex() : "",
          std::to_string(checked.error.value()),
          checked.hex(),
      };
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
    });
    std::vector<std::string> want = {std::to_string(c.id_error), c.id, std::to_string(c.id_error), c.id};
    if (c.app_id != nullptr) want.insert(want.end(), {c.app, c.failure, std::to_string(c.error)});
    want.insert(want.end(),
                {std::to_string(c.error), c.app.empty() ? "(null)" : c.app, c.failure.empty() ? "(null)" : c.failure});
    EXPECT_EQ(got, want);
  }
}

// What systemd-id128 makes of a machine-ID file at /etc/machine-id: the identifier and the one for
// kAppId, or for each the text of its error.
struct SystemdView {
  std::string id;
  std::string app;
};

// The text of an error as systemd-id128 ends its message with it: "No medium found", say.
std::string systemd_text(int error) { return std::strerror(error); }

// The library against systemd-id128 for pairs of files: where systemd reads /etc/machine-id and
// finds an identifier, the library gives the same one and the same app-specific identifier; where
// systemd refuses it, the library gives what systemd makes of the D-Bus copy, or else the same
// error that systemd gave for /etc/machine-id.
TEST_F(LibraryTest, AgreesWithSystemdId128OnEveryPairOfFiles) {
  if (!fs::exists("/usr/bin/systemd-id128")) GTEST_SKIP() << "needs systemd-id128, to compare with";
  const std::string id = "5e3f1c9a2b7d4e8f9a0b1c2d3e4f5a6b";
  const std::string other = "0123456789abcdef0123456789abcdef\n";
  const std::optional<std::string> contents[] = {
      std::nullopt,  // absent
      id + "\n",
      id,
      "5E3F1C9A2B7D4E8F9A0B1C2D3E4F5A6B\n",
      "  " + id + "\n",
      id + "\r\n",
      id + "\n\n",
      "",
      "\n",
      "uninitialized\n",
      "uninitialized",
      "00000000000000000000000000000000\n",
      id.substr(1) + "\n",
      id + "a\n",
      "5e3f1c9a-2b7d-4e8f-9a0b-1c2d3e4f5a6b\n",
      "not an identifier\n",
      id.substr(0, 8) + std::string(1, '\0') + id.substr(9) + "\n",
  };
  // Runs systemd-id128 in the tree with `etc` at /etc/machine-id.
  const auto systemd = [&](const std::optional<std::string>& etc) {
    fs::remove(root_ / "etc/machine-id");
    if (etc) put("etc/machine-id", *etc);
    const auto got = in_tree([] {
      std::vector<std::string> results;
      for (const std::string& options : {std::string(), " --app-specific=" + std::string(kAppId)}) {
        std::string out;
        const std::string command = "/usr/bin/systemd-id128 machine-id" + options + " 2>&1";
        if (FILE* p = ::popen(command.c_str(), "r")) {
          for (char line[256]; std::fgets(line, sizeof line, p) != nullptr;) out += line;
          if (::pclose(p) != 0) out = "error: " + out.substr(out.rfind(": ") + 2);
        }
        if (!out.empty() && out.back() == '\n') out.pop_back();
        results.push_back(out);
      }
      return results;
    });
    return got.size() == 2 ? SystemdView{got[0], got[1]} : SystemdView{"(no report)", ""};
  };
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> pairs;
  for (const auto& c : contents) {
    pairs.emplace_back(c, std::nullopt);
    pairs.emplace_back(c, other);
    pairs.emplace_back(c, c);
    pairs.emplace_back(std::nullopt, c);
    pairs.emplace_back("uninitialized\n", c);
  }
  for (const auto& [etc, dbus] : pairs) {
    SCOPED_TRACE("/etc/machine-id " + (etc ? testing::PrintToString(*etc) : "absent") + ", the D-Bus copy " +
                 (dbus ? testing::PrintToString(*dbus) : "absent"));
    SystemdView want = systemd(etc);
    if (want.id.starts_with("error: ")) {
      const SystemdView copy = systemd(dbus);
      if (!copy.id.starts_with("error: ")) want = copy;
    }
    fs::remove(root_ / "etc/machine-id");
    fs::remove(root_ / "var/lib/dbus/machine-id");
    if (etc) put("etc/machine-id", *etc);
    if (dbus) put("var/lib/dbus/machine-id", *dbus);
    const auto ours = in_tree([] {
      const machineid::Id128 checked = machineid::id128();
      const machineid::Lookup app = machineid::app_specific(kAppId);
      return std::vector<std::string>{
          checked.error ? "error: " + systemd_text(checked.error.value()) : checked.hex(),
          app.error ? "error: " + systemd_text(app.error.value()) : app.id,
      };
    });
    EXPECT_EQ(ours, (std::vector<std::string>{want.id, want.app}));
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

// An identifier that fits in memory once but not twice: the read succeeds and the copy for the
// caller cannot be had. The C interface says so with ENOMEM, and the C++ one with std::bad_alloc;
// neither crashes, and the memory of the read is given back.
TEST_F(LibraryTest, RunningOutOfMemoryForTheResultLeaksNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no limit can apply";
#endif
  const char* emulator = std::getenv("TELEMETRY_EMULATOR");
  if (emulator != nullptr && *emulator != '\0')
    GTEST_SKIP() << "the emulator reserves the address space of the machine it emulates";
  constexpr size_t kSize = size_t{24} << 20;
  put("var/lib/dbus/machine-id", "");
  fs::resize_file(root_ / "var/lib/dbus/machine-id", kSize);  // NUL bytes, none of them white space
  const auto got = in_tree([] {
    const auto mapped = [] {
      std::ifstream statm("/proc/self/statm");
      size_t pages = 0;
      statm >> pages;
      return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    };
    const size_t before = mapped();
    // Room for the read's pages and a little, not for a second copy.
    const rlimit limit{before + kSize + (size_t{4} << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::vector<std::string>{"no limit"};
    machineid_lookup c_lookup{};
    const int returned = machineid_get(&c_lookup);
    std::vector<std::string> texts = {
        std::to_string(returned),
        std::to_string(c_lookup.error),
        c_lookup.id == nullptr ? "(null)" : "an identifier",
        c_lookup.failure == nullptr ? "(null)" : c_lookup.failure,
        mapped() == before ? "given back" : "kept: " + std::to_string(mapped() - before),
    };
    machineid_release(&c_lookup);
    try {
      texts.emplace_back(machineid::get().id.size() == kSize ? "an identifier" : "another result");
    } catch (const std::bad_alloc&) {
      texts.emplace_back("std::bad_alloc");
    }
    texts.emplace_back(mapped() == before ? "given back" : "kept: " + std::to_string(mapped() - before));
    return texts;
  });
  const std::vector<std::string> want = {
      std::to_string(ENOMEM), std::to_string(ENOMEM), "(null)",     "machineid: cannot allocate memory",
      "given back",           "std::bad_alloc",       "given back",
  };
  EXPECT_EQ(got, want);
}

}  // namespace
