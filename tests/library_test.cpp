// SPDX-License-Identifier: MIT
// The library as a program that links its archive sees it: both interfaces, C++ and C, each lookup
// made in a tree of its own.
#include <machineid.h>  // where 1.0 had it; it forwards to <machineid/machineid.h>
#include <machineid/machineid.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sandbox.h"

// A name that the archive also has inside: since the archive keeps its own names to itself, the
// program may have one of its own without a clash, and each side calls its own.
namespace machineid::detail {
std::string_view error_description(int /*number*/) { return "the program's own"; }
}  // namespace machineid::detail

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A 1.0 caller's code still builds: the old header, the aggregate of two, a trim that never throws.
static_assert(std::is_aggregate_v<machineid::Lookup>);
const machineid::Lookup kOldStyle{"id", ""};
static_assert(noexcept(machineid::trim("")));

TEST(Version, MacrosAreTheProjectVersion) {
  const std::string version = std::to_string(MACHINEID_VERSION_MAJOR) + "." + std::to_string(MACHINEID_VERSION_MINOR) +
                              "." + std::to_string(MACHINEID_VERSION_PATCH);
  EXPECT_EQ(version, TELEMETRY_VERSION);
  EXPECT_FALSE(kOldStyle.error);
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
}

constexpr const char* kAppId = "8e5c8f2a7e0d4c42a1c2b3d4e5f60718";

TEST_F(LibraryTest, BothInterfacesGiveTheAppSpecificIdOrWhyNot) {
  const std::string machine_id = "3d1219c7c4c5404aaa1f6d2a48adfda4";
  const std::string derived = "ee17e95a45e449289743327de8506eb9";
  const std::string not_hex = "machineid: the machine identifier is not 32 hexadecimal digits";
  const std::string bad_app = "machineid: the app ID is neither 32 hexadecimal digits nor a UUID";
  const struct {
    const char* name;
    std::optional<std::string> file;  // nullopt: neither file is there
    const char* app_id;               // nullptr: C only, a null pointer
    std::string id;
    std::string failure;
    int error;
  } cases[] = {
      {"an identifier", machine_id + "\n", kAppId, derived, "", 0},
      {"its white space trimmed, in capitals", " 3D1219C7C4C5404AAA1F6D2A48ADFDA4\r\n", kAppId, derived, "", 0},
      {"the app ID as a UUID", machine_id, "8E5C8F2A-7e0d-4c42-A1C2-b3d4e5f60718", derived, "", 0},
      {"no identifier to be had", std::nullopt, kAppId, "",
       "machineid: open /etc/machine-id: no such file or directory", ENOENT},
      {"an identifier that is not hexadecimal", "uninitialized\n", kAppId, "", not_hex, EINVAL},
      {"an empty identifier", "\n", kAppId, "", not_hex, EINVAL},
      {"an identifier a digit short", machine_id.substr(1), kAppId, "", not_hex, EINVAL},
      {"an app ID that is not one", machine_id, "8e5c8f2a7e0d4c42", "", bad_app, EINVAL},
      {"an app ID checked before the files are read", std::nullopt, "", "", bad_app, EINVAL},
      {"no app ID at all", machine_id, nullptr, "", bad_app, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "etc/machine-id");
    if (c.file) put("etc/machine-id", *c.file);
    const char* app_id = c.app_id;
    const auto got = in_tree([app_id] {
      std::vector<std::string> texts;
      if (app_id != nullptr) {
        const machineid::Lookup lookup = machineid::app_specific(app_id);
        texts = {lookup.id, lookup.failure, std::to_string(lookup.error.value())};
      }
      machineid_lookup c_lookup{};
      const int returned = machineid_app_specific(app_id, &c_lookup);
      texts.insert(texts.end(), {std::to_string(returned), c_lookup.id == nullptr ? "(null)" : c_lookup.id,
                                 c_lookup.failure == nullptr ? "(null)" : c_lookup.failure});
      machineid_release(&c_lookup);
      return texts;
    });
    std::vector<std::string> want;
    if (c.app_id != nullptr) want = {c.id, c.failure, std::to_string(c.error)};
    want.insert(want.end(),
                {std::to_string(c.error), c.id.empty() ? "(null)" : c.id, c.failure.empty() ? "(null)" : c.failure});
    EXPECT_EQ(got, want);
  }
}

// The identifier is systemd's for the same machine identifier, bound at both paths, and app ID. (An
// app ID of zeros is left out: systemd-id128 takes it as no app ID at all.)
TEST_F(LibraryTest, AgreesWithSystemdId128) {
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
    put("var/lib/dbus/machine-id", std::string(machine_id) + "\n");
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

// The program's own name and the archive's inner one each serve their own callers.
TEST(Archive, KeepsItsInnerNamesToItself) {
  EXPECT_EQ(machineid::detail::error_description(2), "the program's own");
  EXPECT_EQ(machineid::trim(" \t id \n"), "id");
}

}  // namespace
