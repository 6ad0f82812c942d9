// SPDX-License-Identifier: MIT
// The checked identifier: which contents are an identifier, which file is read, what a failure says.
#include "id128.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "identifier_cases.h"
#include "temp_folder.h"

namespace {

namespace detail = machineid::detail;
using detail::Cause;
using testing_cases::Judged;
using testing_cases::kId;
using testing_cases::kIdFile;

std::string hex(const detail::Id128& id) {
  const detail::Id128Text text = detail::hex_of(id);
  return {text.data(), text.size()};
}

std::string text_of(const detail::Failure& failure) {
  detail::Text t;
  t << failure;
  return std::string(t.view());
}

// What systemd takes for an identifier: 32 hexadecimal digits in a machine-ID file, a UUID in the
// kernel's file of the boot, in either case and with at most one line feed, nothing more;
// "uninitialized" and an empty or all-zero identifier have errors of their own.
TEST(JudgeId128, TakesOnlyTheIdentifierAndOneLineFeed) {
  const auto problem_of = [](Judged judged) {
    switch (judged) {
      case Judged::empty:
        return Cause::empty;
      case Judged::uninitialized:
        return Cause::uninitialized;
      case Judged::misspelled:
        return Cause::misspelled_uninitialized;
      default:
        return Cause::not_an_identifier;
    }
  };
  const auto judge_each = [&](std::span<const testing_cases::IdFile> files, detail::Spelling spelling) {
    for (const auto& c : files) {
      SCOPED_TRACE(testing::PrintToString(c.contents));
      const auto judged = detail::judge_id128(c.contents, spelling);
      if (c.judged == Judged::identifier) {
        ASSERT_TRUE(judged.has_value());
        EXPECT_EQ(hex(*judged), c.id);
      } else {
        ASSERT_FALSE(judged.has_value());
        EXPECT_EQ(judged.error(), problem_of(c.judged));
      }
    }
  };
  judge_each(testing_cases::kMachineIdFiles, detail::Spelling::digits);
  judge_each(testing_cases::kBootIdFiles, detail::Spelling::uuid);
}

// The one failure of the library and the command: its text, and its error number, the system's or
// its cause's own.
TEST(Failure, SaysWhatTheFileHoldsOrWhyItCouldNotBeRead) {
  const char* path = "/etc/machine-id";
  const char* boot = detail::kBootIdPath;
  const struct {
    detail::Failure failure;
    std::string text;
    int error;
  } cases[] = {
      {detail::file_failure(Cause::open, path, ENOENT), "machineid: open /etc/machine-id: no such file or directory",
       ENOENT},
      {detail::file_failure(Cause::read, path, EISDIR), "machineid: read /etc/machine-id: is a directory", EISDIR},
      {detail::contents_failure(Cause::empty, path),
       "machineid: /etc/machine-id: no machine identifier (empty or all zeros)", ENOMEDIUM},
      {detail::contents_failure(Cause::uninitialized, path), "machineid: /etc/machine-id: uninitialized", ENOPKG},
      {detail::contents_failure(Cause::not_an_identifier, path), "machineid: /etc/machine-id: not a machine identifier",
       EUCLEAN},
      {detail::contents_failure(Cause::misspelled_uninitialized, path),
       "machineid: /etc/machine-id: not a machine identifier", EINVAL},
      {detail::contents_failure(Cause::not_an_identifier, boot, detail::Spelling::uuid),
       "machineid: /proc/sys/kernel/random/boot_id: not a boot identifier", EUCLEAN},
      {detail::contents_failure(Cause::no_proc, boot, detail::Spelling::uuid),
       "machineid: /proc/sys/kernel/random/boot_id: missing, as no process file system is mounted at /proc", ENOSYS},
      {detail::contents_failure(Cause::bad_app_id, nullptr),
       "machineid: the app ID is neither 32 hexadecimal digits nor a UUID", EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_of(c.failure), c.text);
    EXPECT_EQ(c.failure.number, c.error);
  }
}

// Identifiers as text: 32 digits, or a UUID (which a machine-ID file may not hold), in either case;
// and back, as 32 lower-case digits and as a UUID.
TEST(Id128Text, ParsesDigitsOrAUuidInEitherCaseAndFormatsBoth) {
  for (const auto& c : testing_cases::kIdentifierTexts) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const auto parsed = detail::parse_id128(c.text);
    EXPECT_EQ(parsed ? hex(*parsed) : "", c.id);
    const auto digits = detail::parse_hex_id128(c.text);
    EXPECT_EQ(digits ? hex(*digits) : "", c.digits_alone ? c.id : "");
    if (parsed) {
      const detail::UuidText uuid = detail::uuid_of(*parsed);
      EXPECT_EQ(std::string(uuid.data(), uuid.size()), testing_cases::uuid_of(c.id));
    }
  }
}

class CheckedIdTest : public testing_support::TempFolder {};

// The first file's identifier; the second's only where the first does not exist. Every other
// failure of the first is returned as it is, and an absent first file is the failure when the
// second has no identifier either.
TEST_F(CheckedIdTest, ReadsTheSecondFileOnlyWhereTheFirstDoesNotExist) {
  const std::string other = "0123456789abcdef0123456789abcdef";
  const struct {
    const char* name;
    std::optional<std::string> first;  // nullopt: absent; "/": a directory
    std::optional<std::string> second;
    std::optional<std::string> want;
    std::string failure;
  } cases[] = {
      {"both valid: the first", std::string(kIdFile), other + "\n", std::string(kId), ""},
      {"first absent: the second", std::nullopt, other + "\n", other, ""},
      {"first uninitialized: its own failure", "uninitialized\n", other, std::nullopt,
       "machineid: FIRST: uninitialized"},
      {"first empty: its own failure", "", other, std::nullopt,
       "machineid: FIRST: no machine identifier (empty or all zeros)"},
      {"first a directory: its own failure", "/", other, std::nullopt, "machineid: read FIRST: is a directory"},
      {"first invalid, second absent", "x\n", std::nullopt, std::nullopt, "machineid: FIRST: not a machine identifier"},
      {"first absent, second invalid: the first is absent", std::nullopt, "x\n", std::nullopt,
       "machineid: open FIRST: no such file or directory"},
      {"neither", std::nullopt, std::nullopt, std::nullopt, "machineid: open FIRST: no such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path("first"));
    std::filesystem::remove(path("second"));
    if (c.first == "/") {
      std::filesystem::create_directory(path("first"));
    } else if (c.first) {
      write("first", *c.first);
    }
    if (c.second) write("second", *c.second);
    const std::string first = path("first");
    const auto id = detail::read_checked_id(first.c_str(), path("second").c_str());
    if (c.want) {
      ASSERT_TRUE(id.has_value()) << text_of(id.error());
      EXPECT_EQ(hex(*id), *c.want);
    } else {
      ASSERT_FALSE(id.has_value());
      std::string want = c.failure;
      want.replace(want.find("FIRST"), 5, first);
      EXPECT_EQ(text_of(id.error()), want);
    }
  }
}

// Only the first 34 bytes are read, which tell that a file holds too many: a file of any size, or
// a source without an end, is judged at once.
TEST_F(CheckedIdTest, ReadsNoMoreThanItNeeds) {
  const auto judged = [&](const std::string& file) {
    const auto id = detail::read_id128(file.c_str(), detail::Spelling::digits);
    return id ? std::string("an identifier") : text_of(id.error());
  };
  EXPECT_EQ(judged(write("large", std::string(kIdFile).append(1 << 20, 'x'))),
            "machineid: " + path("large") + ": not a machine identifier");
  EXPECT_EQ(judged("/dev/zero"), "machineid: /dev/zero: not a machine identifier");
  EXPECT_EQ(judged("/dev/null"), "machineid: /dev/null: no machine identifier (empty or all zeros)");
  std::filesystem::create_directory(path("directory"));
  EXPECT_EQ(judged(path("directory")), "machineid: read " + path("directory") + ": is a directory");

  // A writer that hands the identifier over in pieces, a pause after each, so that every read of
  // the reader finds one piece: a reader that stops at its first read sees a part.
  const std::string fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    for (const char c : kIdFile) {
      out.put(c).flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(judged(fifo), "an identifier");
  writer.join();
}

}  // namespace
