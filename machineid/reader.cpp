// SPDX-License-Identifier: MIT
// The machine-identity reader: which file is read, how, and what a failed read reports.
#include "reader.h"

#include <cstdint>
#include <utility>

#include "platform.h"
#include "trim.h"

namespace machineid::detail {
namespace {

// Makes room for more in `contents`, which is full. When the room in place has filled up, the
// file's size, if it reports one, sizes the next room at once, one byte larger than the file so
// that the read that finds the end needs no more; otherwise, and from then on, the room doubles,
// so that filling it costs linear time. A file that fits in place is never asked for its size.
platform::Result<void> make_room(Buffer& contents, int fd) {
  if (contents.capacity() == Buffer::kInlineCapacity) {
    if (const auto size = platform::file_size(fd); size && *size >= contents.size()) {
      return contents.reserve(*size < SIZE_MAX ? *size + 1 : SIZE_MAX);
    }
  }
  return contents.grow();
}

platform::Result<Buffer> read_to_end(int fd, const Interruptions& interruptions) {
  Buffer contents;
  for (;;) {
    if (contents.spare().empty()) {
      if (auto room = make_room(contents, fd); !room) return Unexpected{room.error()};
    }
    const std::span<char> spare = contents.spare();
    const auto got = unless_ended(interruptions, [&] { return platform::read(fd, spare.data(), spare.size()); });
    if (!got) return Unexpected{got.error()};
    if (*got == 0) return contents;
    contents.commit(*got);
    // A long read asks between its reads too: a signal that came while no call waited
    // interrupted none.
    if (contents.size() > Buffer::kInlineCapacity && interruptions.end_here()) {
      return Unexpected{platform::Error{platform::kInterrupted}};
    }
  }
}

// Reads from `fd` until the end of the file or until `room` is full; returns how much arrived.
platform::Result<size_t> read_into(int fd, std::span<char> room, const Interruptions& interruptions) {
  size_t filled = 0;
  while (filled < room.size()) {
    const std::span<char> rest = room.subspan(filled);
    const auto got = unless_ended(interruptions, [&] { return platform::read(fd, rest.data(), rest.size()); });
    if (!got) return Unexpected{got.error()};
    if (*got == 0) break;
    filled += *got;
  }
  return filled;
}

// Opens `path` for reading, hands the descriptor to `read`, and closes it, on success and on
// failure alike; an open that a signal interrupts is repeated, unless `interruptions` ends it.
// Fails with the open's error, or with that of `read` as a failed read.
template <class Read>
auto with_file(const char* path, const Interruptions& interruptions, Read read)
    -> Expected<typename decltype(read(0))::value_type, Failure> {
  const auto fd = unless_ended(interruptions, [&] { return platform::open_read(path); });
  if (!fd) return Unexpected{file_failure(Cause::open, path, fd.error().number)};
  auto result = read(*fd);
  platform::close(*fd);
  if (!result) return Unexpected{file_failure(Cause::read, path, result.error().number)};
  return std::move(*result);
}

}  // namespace

MachineId::MachineId(Buffer contents, size_t begin, size_t size)
    : contents_(std::move(contents)), begin_(begin), size_(size) {}

std::string_view MachineId::line() {
  contents_.data()[begin_ + size_] = '\n';
  return {contents_.data() + begin_, size_ + 1};
}

Expected<Buffer, Failure> read_file(const char* path, const Interruptions& interruptions) {
  return with_file(path, interruptions, [&interruptions](int fd) { return read_to_end(fd, interruptions); });
}

Expected<size_t, Failure> read_file_into(const char* path, std::span<char> room, const Interruptions& interruptions) {
  return with_file(path, interruptions, [room, &interruptions](int fd) { return read_into(fd, room, interruptions); });
}

Expected<MachineId, Failure> read_machine_id(const char* primary, const char* fallback,
                                             const Interruptions& interruptions) {
  auto contents = read_file(primary, interruptions);
  if (!contents && !was_ended(contents.error())) contents = read_file(fallback, interruptions);
  if (!contents) return Unexpected{contents.error()};
  const std::string_view whole(contents->data(), contents->size());
  const std::string_view trimmed = trim_white_space(whole);
  return MachineId(std::move(*contents), static_cast<size_t>(trimmed.data() - whole.data()), trimmed.size());
}

Expected<MachineId, Failure> get_machine_id(const Interruptions& interruptions) {
  return read_machine_id(kDbusPath, kSystemdPath, interruptions);
}

}  // namespace machineid::detail
