// SPDX-License-Identifier: MIT
// Error descriptions: the compiled table against the C library's own texts, and the text builder.
#include "error_text.h"

#include <gtest/gtest.h>
#include <machineid/machineid.h>

#include <string>

#include "error_rule.h"
#include "failure.h"

namespace {

using machineid::detail::ErrorNumber;
using machineid::detail::Text;

std::string shown(ErrorNumber e) {
  Text t;
  t << e;
  return std::string(t.view());
}

TEST(ErrorDescription, FollowsTheCLibraryTextsForOneTo132) {
  for (int n = 1; n <= 132; ++n) EXPECT_EQ(shown(ErrorNumber{n}), testing_support::expected_description(n)) << n;
}

// The edges of the table: its first entries, the last with a text of its own and the first after
// it, and the largest numbers the kernel returns; a number off by one at either end shows here.
TEST(ErrorDescription, NumbersWithoutAnEntryReadAsErrnoN) {
  const struct {
    int number;
    const char* want;
  } cases[] = {
      {0, "errno 0"},
      {1, "operation not permitted"},
      {2, "no such file or directory"},
      {40, "too many levels of symbolic links"},
      {41, "errno 41"},
      {42, "no message of desired type"},
      {58, "errno 58"},
      {131, "state not recoverable"},
      {132, "operation not possible due to RF-kill"},
      {133, "errno 133"},
      {4094, "errno 4094"},
      {4095, "errno 4095"},
      {4096, "errno 4096"},
      {-1, "errno -1"},
      {2147483647, "errno 2147483647"},
      {-2147483647 - 1, "errno -2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(ErrorNumber{c.number}), c.want);
}

TEST(ErrorDescription, KeepsTheTextsThatFileReadsCommonlyShow) {
  EXPECT_EQ(shown(ErrorNumber{2}), "no such file or directory");
  EXPECT_EQ(shown(ErrorNumber{12}), "cannot allocate memory");
  EXPECT_EQ(shown(ErrorNumber{21}), "is a directory");
  EXPECT_EQ(shown(ErrorNumber{73}), "RFS specific error");
  EXPECT_EQ(shown(ErrorNumber{75}), "value too large for defined data type");
}

TEST(Text, CutsOffWhatDoesNotFitAndFormatsNumbers) {
  Text t;
  t << std::string(Text::kCapacity - 2, 'x') << "abc";
  EXPECT_EQ(t.view().size(), Text::kCapacity);
  EXPECT_EQ(t.view().substr(Text::kCapacity - 3), "xab");

  // The largest number of the machine's word, whatever its width.
  const uintptr_t largest = ~uintptr_t{0};
  Text n;
  n << uintptr_t{0} << " " << largest << " ";
  n.hex(0).hex(0xdeadbeef).hex(largest);
  const std::string decimal = std::to_string(largest);
  const std::string digits(2 * sizeof largest, 'f');
  EXPECT_EQ(n.view(), std::string("0 ").append(decimal).append(" 0x00xdeadbeef0x").append(digits));
}

}  // namespace

// Every failure's text without its file fits the room that a call of 1.7 gives it, whatever the
// error number and the cause, the file's with the longest path among them.
TEST(FailureWithoutPath, FitsTheRoomOfACallOf17) {
  using machineid::detail::Cause;
  for (const Cause cause :
       {Cause::open, Cause::read, Cause::empty, Cause::uninitialized, Cause::misspelled_uninitialized,
        Cause::not_an_identifier, Cause::no_proc, Cause::bad_app_id, Cause::random_source, Cause::call}) {
    for (int number = 0; number <= 200; ++number) {
      machineid::detail::Text text;
      text << machineid::detail::WithoutPath{{number, cause, "/proc/sys/kernel/random/boot_id"}};
      EXPECT_LT(text.view().size(), size_t{MACHINEID_FAILURE_TEXT_SIZE}) << text.view();
    }
  }
}
