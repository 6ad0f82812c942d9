// SPDX-License-Identifier: MIT
// Growable bytes for a file's contents: small ones in place, larger ones on pages of their own.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "platform.h"

namespace machineid::detail {

using platform::Unexpected;

class Buffer {
 public:
  // Contents up to this size need no memory from the system.
  static constexpr size_t kInlineCapacity = 256;

  Buffer() = default;
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer();

  [[nodiscard]] char* data() { return mapped_ != nullptr ? mapped_ : inline_.data(); }
  [[nodiscard]] const char* data() const { return mapped_ != nullptr ? mapped_ : inline_.data(); }
  [[nodiscard]] size_t size() const { return size_; }
  [[nodiscard]] size_t capacity() const { return capacity_; }

  // The room after the contents, to be filled and then committed.
  [[nodiscard]] std::span<char> spare() { return {data() + size_, capacity_ - size_}; }
  // Counts `count` bytes written at the start of spare() as contents.
  void commit(size_t count) { size_ += count; }

  // Makes room for at least `capacity` bytes in all; larger mappings move without copying the
  // contents. Fails with kNoMemory when the system has no memory to give.
  platform::Result<void> reserve(size_t capacity);
  // Reserves room for more when full: double the capacity, so that filling costs linear time.
  platform::Result<void> grow();

  // Hands over the pages of contents that are on pages of their own, and leaves this buffer empty;
  // their new owner returns them with platform::unmap(). Nothing for contents held in place.
  std::span<char> release_pages();

 private:
  void release();
  // Moves the contents of `other`, which is left empty, into this empty buffer.
  void take(Buffer& other);

  char* mapped_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = kInlineCapacity;
  std::array<char, kInlineCapacity> inline_;  // not cleared: only committed bytes are ever read
};

}  // namespace machineid::detail
