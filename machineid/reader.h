// SPDX-License-Identifier: MIT
// The machine-identity reader: which file is read, how, and what a failed read reports.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "buffer.h"
#include "failure.h"
#include "result.h"

namespace machineid::detail {

using platform::Expected;
using platform::Unexpected;

// The machine-ID files: the one that D-Bus keeps, which the command reads first, and the one that
// systemd keeps, which the checked identifier reads first.
inline constexpr const char* kDbusPath = "/var/lib/dbus/machine-id";
inline constexpr const char* kSystemdPath = "/etc/machine-id";

// What a read does when a signal interrupts an open or a read, and after each read of a long file
// (one that goes on past the room of its first read): without a check, it makes an interrupted call
// again and goes on, as the command does; with one, it asks the check each time, and ends with EINTR
// where the check returns nonzero (a caller that must act on a signal, as Python does on Ctrl-C).
struct Interruptions {
  int (*check)(void* context) = nullptr;
  void* context = nullptr;

  // True when the read ends here, with EINTR.
  [[nodiscard]] bool end_here() const { return check != nullptr && check(context) != 0; }
};

// Makes `call`, one system call, again each time a signal interrupts it, unless `interruptions`
// ends the read there.
template <class Call>
auto unless_ended(const Interruptions& interruptions, Call call) {
  for (;;) {
    auto result = call();
    if (result || result.error().number != platform::kInterrupted || interruptions.end_here()) return result;
  }
}

// A machine identifier: the trimmed contents of a machine-ID file, never validated, maybe empty.
class MachineId {
 public:
  // The identifier is the `size` bytes of `contents` from `begin` on.
  MachineId(Buffer contents, size_t begin, size_t size);

  [[nodiscard]] std::string_view text() const { return {contents_.data() + begin_, size_}; }
  // Where the identifier begins in the file's contents, and those contents.
  [[nodiscard]] size_t begin() const { return begin_; }
  [[nodiscard]] Buffer& contents() { return contents_; }
  // The identifier followed by a line feed, laid down in place after it: a whole-file read always
  // leaves room for one more byte.
  [[nodiscard]] std::string_view line();

 private:
  Buffer contents_;
  size_t begin_;
  size_t size_;
};

// Reads all of the file at `path`: opens it for reading, reads to the end of the file and closes
// it, on success and on failure alike. An open or read that a signal interrupts is repeated, unless
// `interruptions` ends it. The result leaves at least one byte of spare() room; a read that cannot
// get the memory it needs fails with kNoMemory. A failure is of Cause::open or Cause::read.
Expected<Buffer, Failure> read_file(const char* path, const Interruptions& interruptions = {});

// Reads the file at `path` as read_file() does, but into `room` and no further than it reaches;
// returns how many bytes arrived, fewer than fill it when the file ended first.
Expected<size_t, Failure> read_file_into(const char* path, std::span<char> room,
                                         const Interruptions& interruptions = {});

// True for the failure of a read that `interruptions` ended.
constexpr bool was_ended(const Failure& failure) { return failure.number == platform::kInterrupted; }

// Returns the trimmed contents of `primary`, or of `fallback` when `primary` cannot be read for
// any reason but that `interruptions` ended its read; the first failure is dropped. Fails when
// `fallback` cannot be read either, with the failure of that read.
Expected<MachineId, Failure> read_machine_id(const char* primary, const char* fallback,
                                             const Interruptions& interruptions = {});

// Returns this machine's identifier, from kDbusPath or else kSystemdPath.
Expected<MachineId, Failure> get_machine_id(const Interruptions& interruptions = {});

}  // namespace machineid::detail
