// SPDX-License-Identifier: MIT
// Growable bytes for a file's contents: small ones in place, larger ones on pages of their own.
#include "buffer.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace machineid::detail {

// Contents live in one of two places: in inline_ while mapped_ is null, otherwise in a mapping of
// exactly capacity_ bytes. Both moves go through take(), which overwrites the fields without
// freeing anything, so its target must hold no mapping: a new object has none, and assignment
// calls release() first.
Buffer::Buffer(Buffer&& other) noexcept { take(other); }

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    release();
    take(other);
  }
  return *this;
}

void Buffer::take(Buffer& other) {
  mapped_ = std::exchange(other.mapped_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, kInlineCapacity);
  // In-place bytes cannot change hands by pointer, so they are copied, and only the committed
  // ones.
  if (mapped_ == nullptr) std::memcpy(inline_.data(), other.inline_.data(), size_);
}

Buffer::~Buffer() { release(); }

void Buffer::release() {
  if (mapped_ != nullptr) platform::unmap(mapped_, capacity_);
  mapped_ = nullptr;
  size_ = 0;
  capacity_ = kInlineCapacity;
}

platform::Result<void> Buffer::reserve(size_t capacity) {
  if (capacity <= capacity_) return {};
  if (capacity > SIZE_MAX / 2) return Unexpected{platform::Error{platform::kNoMemory}};
  // Rounds up to whole pages: with 4096-byte pages, 5000 gives 8192. The check above keeps this
  // sum from overflowing.
  const size_t rounded = (capacity + platform::kPageSize - 1) / platform::kPageSize * platform::kPageSize;
  if (mapped_ != nullptr) {
    const auto moved = platform::remap(mapped_, capacity_, rounded);
    if (!moved) return Unexpected{moved.error()};
    mapped_ = *moved;
  } else {
    const auto fresh = platform::map(rounded);
    if (!fresh) return Unexpected{fresh.error()};
    mapped_ = *fresh;
    std::memcpy(mapped_, inline_.data(), size_);
  }
  capacity_ = rounded;
  return {};
}

std::span<char> Buffer::release_pages() {
  if (mapped_ == nullptr) return {};
  // The span covers capacity_, not size_, because unmapping needs the whole length. With mapped_
  // already null, release() only resets the fields.
  const std::span<char> pages(std::exchange(mapped_, nullptr), capacity_);
  release();
  return pages;
}

platform::Result<void> Buffer::grow() {
  constexpr size_t kFirstMapping = size_t{64} * 1024;
  if (capacity_ < kFirstMapping) return reserve(kFirstMapping);
  // From 64 KiB the steps are 128, 256 and so on; SIZE_MAX makes reserve() fail with kNoMemory
  // instead of letting the doubling wrap.
  return reserve(capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2);
}

}  // namespace machineid::detail
