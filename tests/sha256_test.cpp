// SPDX-License-Identifier: MIT
// SHA-256 against the examples of FIPS 180-4, and HMAC-SHA256 against the test cases of RFC 4231; and
// both at the edges of their blocks, against what coreutils' sha256sum and Python's hmac give.
#include "sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machineid::detail::Digest;

// Writes the first `bytes` bytes of the digest as lowercase hex, high four bits first, so 0xba
// becomes "ba". A count below 32 gives the start of the digest, which a truncated MAC is compared
// with; a count above the digest's length would read past its end.
std::string hex(const Digest& digest, size_t bytes = 32) {
  std::string text;
  for (size_t i = 0; i < bytes; ++i)
    text += "0123456789abcdef"[digest[i] >> 4], text += "0123456789abcdef"[digest[i] & 15];
  return text;
}

// Takes the length from the string, so zero bytes inside it are kept, and a char such as '\xaa'
// becomes 0xaa even where char is signed.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The hash works at compile time too.
constexpr uint8_t kAbc[] = {'a', 'b', 'c'};
// The first and last bytes of the "abc" digest listed below. The array has no terminator, so
// exactly three bytes are hashed.
static_assert(machineid::detail::sha256(kAbc)[0] == 0xba && machineid::detail::sha256(kAbc)[31] == 0xad);

TEST(Sha256, HashesTheExamplesOfFips180) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the padding needs a block of its own.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // About the end of a block, where the padding and the length fit in it or need another, as
      // sha256sum gives them: 55 bytes are the most that take one block.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.size());
    EXPECT_EQ(hex(machineid::detail::sha256(bytes_of(c.message))), c.digest);
    // The same in pieces of every size up to a block and a half.
    for (size_t piece = 1; piece <= 96 && c.message.size() < 1000; ++piece) {
      machineid::detail::Sha256 hash;
      for (size_t at = 0; at < c.message.size(); at += piece)
        hash.update(std::string_view(c.message).substr(at, piece));
      EXPECT_EQ(hex(hash.finish()), c.digest) << "in pieces of " << piece;
    }
  }
}

TEST(HmacSha256, MatchesTheTestCasesOfRfc4231) {
  const struct {
    std::string key;
    std::string data;
    const char* mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
       std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      // Truncated to 128 bits, as the RFC gives it.
      {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      // Keys longer than a block are hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      // Keys of a byte less than a block, of a block, which is used as it is, and of a byte more,
      // which is hashed first, as Python's hmac gives them.
      {std::string(63, '\x0b'), "Hi There", "60becd3ada41eee378b576c2e0b3cc5d7392ae1f2e70e58b44aa88ab4a562149"},
      {std::string(64, '\x0b'), "Hi There", "21cd586aeca0579d99a1c938127c92525a371f807bc5ba6eb78bc825bd4f2be3"},
      {std::string(65, '\x0b'), "Hi There", "727b82fba264393c5d67fd6d6ad783e9019a1fa6a857fccb70f5852f04be5d5d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string want = c.mac;
    EXPECT_EQ(hex(machineid::detail::hmac_sha256(bytes_of(c.key), bytes_of(c.data)), want.size() / 2), want);
  }
}

}  // namespace
