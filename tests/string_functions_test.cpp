// SPDX-License-Identifier: MIT
// The string functions of the program without the C library agree with the C library's own, on edge
// and random inputs, whether or not today's executable keeps each one.
#include "string_functions.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

namespace strings = machineid::platform::strings;

// Sizes around the edges that string instructions and their callers care about.
constexpr size_t kSizes[] = {0, 1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 255, 256, 4095, 4096, 65537};

// One byte more than asked for, so that even an empty range has an address: the C library's
// functions may not be handed a null pointer.
std::vector<unsigned char> random_bytes(size_t size, std::mt19937& random) {
  std::vector<unsigned char> bytes(size + 1);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

int sign(int n) { return (n > 0) - (n < 0); }

TEST(StringFunctions, CopyAndFillAgreeWithTheCLibrary) {
  std::mt19937 random(1);
  for (const size_t size : kSizes) {
    for (const size_t offset : {0, 1, 3, 8}) {
      SCOPED_TRACE(testing::Message() << size << " bytes at offset " << offset);
      const auto from = random_bytes(size + offset, random);
      std::vector<unsigned char> ours(size + offset + 1, 0xEE);
      std::vector<unsigned char> theirs = ours;
      EXPECT_EQ(strings::copy(ours.data() + offset, from.data() + offset, size), ours.data() + offset);
      std::memcpy(theirs.data() + offset, from.data() + offset, size);
      EXPECT_EQ(ours, theirs);
      // The int is taken as an unsigned char, so only its low byte fills.
      for (const int byte : {0, 0x7F, 0x80, 0xFF, 0x1234, -1}) {
        EXPECT_EQ(strings::fill(ours.data() + offset, byte, size), ours.data() + offset);
        std::memset(theirs.data() + offset, byte, size);
        EXPECT_EQ(ours, theirs) << byte;
      }
    }
  }
}

// memmove where the two ranges overlap, the destination below the source and above it.
TEST(StringFunctions, MoveAgreesWithTheCLibraryOnOverlaps) {
  std::mt19937 random(2);
  for (const size_t size : kSizes) {
    for (const ptrdiff_t shift : {-65, -16, -3, -1, 0, 1, 3, 16, 65}) {
      SCOPED_TRACE(testing::Message() << size << " bytes moved by " << shift);
      const size_t margin = 80;
      const auto start = random_bytes(size + 2 * margin, random);
      std::vector<unsigned char> ours = start;
      std::vector<unsigned char> theirs = start;
      unsigned char* from = ours.data() + margin;
      EXPECT_EQ(strings::move(from + shift, from, size), from + shift);
      std::memmove(theirs.data() + margin + shift, theirs.data() + margin, size);
      EXPECT_EQ(ours, theirs);
    }
  }
}

TEST(StringFunctions, CompareAgreesWithTheCLibrary) {
  std::mt19937 random(3);
  for (const size_t size : kSizes) {
    const auto a = random_bytes(size, random);
    // Equal, then differing at the first byte, the last byte, in either direction and across the
    // sign bit, which unsigned bytes compare by.
    std::vector<std::vector<unsigned char>> others = {a};
    for (const size_t at : {size_t{0}, size / 2, size - 1}) {
      if (size == 0) break;
      for (const unsigned char byte : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        auto b = a;
        b[at] = byte;
        others.push_back(b);
      }
    }
    for (const auto& b : others) {
      EXPECT_EQ(sign(strings::compare(a.data(), b.data(), size)), sign(std::memcmp(a.data(), b.data(), size))) << size;
      EXPECT_EQ(sign(strings::compare(b.data(), a.data(), size)), sign(std::memcmp(b.data(), a.data(), size))) << size;
    }
  }
}

// Lengths from every alignment, including a string whose terminator is the last readable byte.
TEST(StringFunctions, LengthAgreesWithTheCLibrary) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  void* pages = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* bytes = static_cast<char*>(pages);
  ASSERT_EQ(::mprotect(bytes + page, page, PROT_NONE), 0);
  std::memset(bytes, 'x', page);
  for (const size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{300}, page - 1}) {
    for (const size_t offset : {0, 1, 7}) {
      if (offset + size >= page) continue;
      char* s = bytes + page - 1 - size - offset;
      s[size] = '\0';
      EXPECT_EQ(strings::length(s), std::strlen(s)) << size << " at " << offset;
      s[size] = 'x';
    }
  }
  bytes[page - 1] = '\0';
  EXPECT_EQ(strings::length(bytes), page - 1);
  ::munmap(pages, 2 * page);
}

}  // namespace
