// SPDX-License-Identifier: MIT
// Error numbers as the user reads them: fixed texts, independent of locale and C library.
#include "error_text.h"

#include <array>

namespace machineid::detail {
namespace {

// The GNU C library's descriptions of 1 to 132 with the first letter lowered (unless the first two
// letters are capitals), and 116 as "stale NFS file handle". Numbers without a description are "".
constexpr std::string_view kDescriptions[] = {
    "",                                                   // 0
    "operation not permitted",                            // 1
    "no such file or directory",                          // 2
    "no such process",                                    // 3
    "interrupted system call",                            // 4
    "input/output error",                                 // 5
    "no such device or address",                          // 6
    "argument list too long",                             // 7
    "exec format error",                                  // 8
    "bad file descriptor",                                // 9
    "no child processes",                                 // 10
    "resource temporarily unavailable",                   // 11
    "cannot allocate memory",                             // 12
    "permission denied",                                  // 13
    "bad address",                                        // 14
    "block device required",                              // 15
    "device or resource busy",                            // 16
    "file exists",                                        // 17
    "invalid cross-device link",                          // 18
    "no such device",                                     // 19
    "not a directory",                                    // 20
    "is a directory",                                     // 21
    "invalid argument",                                   // 22
    "too many open files in system",                      // 23
    "too many open files",                                // 24
    "inappropriate ioctl for device",                     // 25
    "text file busy",                                     // 26
    "file too large",                                     // 27
    "no space left on device",                            // 28
    "illegal seek",                                       // 29
    "read-only file system",                              // 30
    "too many links",                                     // 31
    "broken pipe",                                        // 32
    "numerical argument out of domain",                   // 33
    "numerical result out of range",                      // 34
    "resource deadlock avoided",                          // 35
    "file name too long",                                 // 36
    "no locks available",                                 // 37
    "function not implemented",                           // 38
    "directory not empty",                                // 39
    "too many levels of symbolic links",                  // 40
    "",                                                   // 41
    "no message of desired type",                         // 42
    "identifier removed",                                 // 43
    "channel number out of range",                        // 44
    "level 2 not synchronized",                           // 45
    "level 3 halted",                                     // 46
    "level 3 reset",                                      // 47
    "link number out of range",                           // 48
    "protocol driver not attached",                       // 49
    "no CSI structure available",                         // 50
    "level 2 halted",                                     // 51
    "invalid exchange",                                   // 52
    "invalid request descriptor",                         // 53
    "exchange full",                                      // 54
    "no anode",                                           // 55
    "invalid request code",                               // 56
    "invalid slot",                                       // 57
    "",                                                   // 58
    "bad font file format",                               // 59
    "device not a stream",                                // 60
    "no data available",                                  // 61
    "timer expired",                                      // 62
    "out of streams resources",                           // 63
    "machine is not on the network",                      // 64
    "package not installed",                              // 65
    "object is remote",                                   // 66
    "link has been severed",                              // 67
    "advertise error",                                    // 68
    "srmount error",                                      // 69
    "communication error on send",                        // 70
    "protocol error",                                     // 71
    "multihop attempted",                                 // 72
    "RFS specific error",                                 // 73
    "bad message",                                        // 74
    "value too large for defined data type",              // 75
    "name not unique on network",                         // 76
    "file descriptor in bad state",                       // 77
    "remote address changed",                             // 78
    "can not access a needed shared library",             // 79
    "accessing a corrupted shared library",               // 80
    ".lib section in a.out corrupted",                    // 81
    "attempting to link in too many shared libraries",    // 82
    "cannot exec a shared library directly",              // 83
    "invalid or incomplete multibyte or wide character",  // 84
    "interrupted system call should be restarted",        // 85
    "streams pipe error",                                 // 86
    "too many users",                                     // 87
    "socket operation on non-socket",                     // 88
    "destination address required",                       // 89
    "message too long",                                   // 90
    "protocol wrong type for socket",                     // 91
    "protocol not available",                             // 92
    "protocol not supported",                             // 93
    "socket type not supported",                          // 94
    "operation not supported",                            // 95
    "protocol family not supported",                      // 96
    "address family not supported by protocol",           // 97
    "address already in use",                             // 98
    "cannot assign requested address",                    // 99
    "network is down",                                    // 100
    "network is unreachable",                             // 101
    "network dropped connection on reset",                // 102
    "software caused connection abort",                   // 103
    "connection reset by peer",                           // 104
    "no buffer space available",                          // 105
    "transport endpoint is already connected",            // 106
    "transport endpoint is not connected",                // 107
    "cannot send after transport endpoint shutdown",      // 108
    "too many references: cannot splice",                 // 109
    "connection timed out",                               // 110
    "connection refused",                                 // 111
    "host is down",                                       // 112
    "no route to host",                                   // 113
    "operation already in progress",                      // 114
    "operation now in progress",                          // 115
    "stale NFS file handle",                              // 116
    "structure needs cleaning",                           // 117
    "not a XENIX named type file",                        // 118
    "no XENIX semaphores available",                      // 119
    "is a named type file",                               // 120
    "remote I/O error",                                   // 121
    "disk quota exceeded",                                // 122
    "no medium found",                                    // 123
    "wrong medium type",                                  // 124
    "operation canceled",                                 // 125
    "required key not available",                         // 126
    "key has expired",                                    // 127
    "key has been revoked",                               // 128
    "key was rejected by service",                        // 129
    "owner died",                                         // 130
    "state not recoverable",                              // 131
    "operation not possible due to RF-kill",              // 132
};

// The table runs from 0 to 132, so this is 132, the highest number error_description() accepts. A
// row's position is its error number: a number without a text needs its empty row, or all later
// texts would shift by one.
constexpr int kLast = static_cast<int>(std::size(kDescriptions)) - 1;

// The descriptions packed end to end with an offset table: a table of pointers would need load-time
// relocations, and the executable has none.
constexpr size_t kTextSize = [] {
  size_t size = 0;
  // The length of a string_view leaves out the terminating null, so "no such process" adds 15 and
  // an empty row adds nothing. The sum must match what kPacked writes, since it sizes the array.
  for (const std::string_view d : kDescriptions) size += d.size();
  return size;
}();

// The texts stand in `text` with no separator between them, so only the offsets tell where one
// ends: description i runs from start[i] up to, but not including, start[i + 1]. That is why
// `start` has one element more than there are descriptions.
struct Packed {
  std::array<char, kTextSize> text{};
  // Sixteen bits hold offsets up to 65535. The 133 descriptions have fewer than 60 characters
  // each, so their total stays below 8,000; a table grown past the limit would wrap in the casts
  // below without an error.
  std::array<uint16_t, std::size(kDescriptions) + 1> start{};
};

// Evaluated while compiling, so nothing is packed at run time, and a write past the end of `text`
// would fail the build rather than corrupt memory.
constexpr Packed kPacked = [] {
  Packed p;
  size_t at = 0;
  for (size_t i = 0; i < std::size(kDescriptions); ++i) {
    // The offset is taken before the characters are copied. Row 0 is empty, so start[0] and
    // start[1] are both 0; "operation not permitted" has 23 characters, so start[2] is 23, and the
    // 25 of "no such file or directory" make start[3] 48.
    p.start[i] = static_cast<uint16_t>(at);
    for (const char c : kDescriptions[i]) p.text[at++] = c;
  }
  // Closes the last description: at this point `at` equals kTextSize. Left at 0, it would make the
  // length computed for 132 wrap around to a huge value.
  p.start.back() = static_cast<uint16_t>(at);
  return p;
}();

}  // namespace

// The view points into this object and has no terminating null. It must not outlive the Text, and
// text appended after a clear() overwrites the characters it shows.
std::string_view Text::view() const { return {data_.data(), size_}; }

// Each append ends up here, numbers included, so this is the one place that enforces the capacity.
// With 510 bytes held, appending "errno " copies just "er"; once full, further appends change
// nothing. The caller gets no error for the cut, but room() then returns 0.
Text& Text::operator<<(std::string_view s) {
  // Cannot wrap below zero, because size_ never exceeds the capacity: it grows by at most this
  // room.
  const size_t room = data_.size() - size_;
  const size_t n = s.size() < room ? s.size() : room;
  for (size_t i = 0; i < n; ++i) data_[size_ + i] = s[i];
  size_ += n;
  return *this;
}

// Division yields the lowest digit first, so the digits are written from the end of the array
// backwards and need no reversing. The base must lie between 2 and 16: kHexDigits has sixteen
// digits, and dividing by 1 would never reach zero.
Text& Text::digits(uintptr_t number, unsigned base) {
  std::array<char, 64> out{};  // enough for any base from 2 up
  size_t n = 0;
  // The body runs once before the test, so that zero gives "0" and not an empty text.
  do {
    // For 132 in base 10 this stores '2' at index 63, '3' at 62 and '1' at 61.
    out[out.size() - ++n] = kHexDigits[number % base];
    number /= base;
  } while (number != 0);
  // The digits fill the last n places, so for 132 the view starts at index 61 and has length 3.
  return *this << std::string_view(out.data() + out.size() - n, n);
}

Text& Text::operator<<(uintptr_t number) { return digits(number, 10); }

// Leading zeros are not written: 255 gives "0xff" and 0 gives "0x0". The byte overload below does
// keep them.
Text& Text::hex(uintptr_t number) { return (*this << "0x").digits(number, 16); }

// Bytes are written in the order they are stored, without a prefix or separators, so 16 bytes take
// 32 characters. The high half goes first: 0x0a gives "0a", its zero kept so that each byte has
// the same width.
Text& Text::hex(std::span<const unsigned char> bytes) {
  for (const unsigned char byte : bytes) {
    // The pair has no terminating null, so the view made from it has to be given its length.
    const char pair[] = {kHexDigits[byte >> 4U], kHexDigits[byte & 0xFU]};
    *this << std::string_view(pair, sizeof pair);
  }
  return *this;
}

// Numbers outside the table and the empty rows within it, such as 41 and 58, both give an empty
// view, so callers need a single test. The result points into static data and stays valid, but the
// next description follows it directly: use its length, never treat it as a C string.
std::string_view error_description(int number) {
  // Tested before the conversion to size_t, which would turn a negative number into a huge index.
  if (number < 1 || number > kLast) return {};
  const auto i = static_cast<size_t>(number);
  // For 2 this is start[3] - start[2], 48 - 23, or 25 characters. For 132 it reads the closing
  // offset, start[133].
  return {kPacked.text.data() + kPacked.start[i], static_cast<size_t>(kPacked.start[i + 1] - kPacked.start[i])};
}

// The number is wrapped in ErrorNumber so that it selects this overload; a plain uintptr_t would
// be printed as decimal digits.
Text& operator<<(Text& out, ErrorNumber error) {
  const std::string_view known = error_description(error.number);
  if (!known.empty()) return out << known;
  out << "errno ";
  // The magnitude of a negative one, INT_MIN included, in unsigned arithmetic.
  const auto magnitude = static_cast<unsigned>(error.number);
  // For -5 the unsigned value is 4294967291, and subtracting it from 0 wraps to 5, giving "errno
  // -5". Negating the int itself would overflow for INT_MIN.
  if (error.number < 0) return out << "-" << static_cast<uintptr_t>(0U - magnitude);
  // Reached by 0, by the gaps in the table and by numbers above 132: 41 gives "errno 41".
  return out << static_cast<uintptr_t>(magnitude);
}

}  // namespace machineid::detail
