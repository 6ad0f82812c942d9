// SPDX-License-Identifier: MIT
// The abnormal end: a failure's text and the call stack on standard error, then exit status 2.
#include "panic.h"

#include <elf.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "error_text.h"
#include "output.h"
#include "platform.h"

// Where the linker put the start of the executable, its ELF header.
extern "C" const char __ehdr_start[]  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    __attribute__((visibility("hidden")));

namespace telemetry {

using machineid::detail::Text;

namespace {

// Fills `out` with the return addresses of the calls that led here, innermost first, and returns
// how many there are. It follows the chain of saved frame pointers (each frame holds
// the caller's frame pointer and, above it, the return address) and stops where the chain does not
// climb towards the end of the stack, so a start-up routine that keeps no frame pointer only ends
// the walk.
__attribute__((noinline)) size_t return_addresses(uintptr_t* out, size_t capacity) {
  const uintptr_t end = platform::stack_end();
  auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  size_t count = 0;
  while (count < capacity && frame % alignof(uintptr_t) == 0 && frame + 2 * sizeof(uintptr_t) <= end) {
    const auto* slots = reinterpret_cast<const uintptr_t*>(frame);  // NOLINT(performance-no-int-to-ptr)
    const uintptr_t return_address = platform::saved_return_address(slots[1]);
    if (return_address == 0) break;
    out[count++] = return_address;
    if (slots[0] <= frame) break;
    frame = slots[0];
  }
  return count;
}

using Header = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using Segment = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;
using NoteHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Nhdr, Elf32_Nhdr>;

// The GNU build ID of the running executable, which names the file of its debug information; empty
// when the linker wrote none. The ELF header and the program headers lie at the start of the first
// segment loaded, and the notes in segments of their own, so all are read in place.
std::span<const unsigned char> build_id() {
  const auto* header = reinterpret_cast<const Header*>(__ehdr_start);
  const auto* segments = reinterpret_cast<const Segment*>(__ehdr_start + header->e_phoff);
  const std::span<const Segment> table(segments, header->e_phnum);
  // The segments' addresses are relative to where the first of them was loaded.
  uintptr_t bias = 0;
  for (const Segment& segment : table) {
    if (segment.p_type == PT_LOAD && segment.p_offset == 0)
      bias = reinterpret_cast<uintptr_t>(__ehdr_start) - segment.p_vaddr;
  }
  for (const Segment& segment : table) {
    if (segment.p_type != PT_NOTE) continue;
    const size_t align = segment.p_align < 4 ? 4 : segment.p_align;
    const auto padded = [align](size_t size) { return (size + align - 1) / align * align; };
    const auto* notes =
        reinterpret_cast<const unsigned char*>(bias + segment.p_vaddr);  // NOLINT(performance-no-int-to-ptr)
    for (size_t at = 0; at + sizeof(NoteHeader) <= segment.p_memsz;) {
      const auto* note = reinterpret_cast<const NoteHeader*>(notes + at);
      const unsigned char* name = notes + at + sizeof(NoteHeader);
      const unsigned char* id = name + padded(note->n_namesz);
      at += sizeof(NoteHeader) + padded(note->n_namesz) + padded(note->n_descsz);
      if (at > segment.p_memsz) break;
      // The name of the notes of GNU tools, its NUL byte included.
      constexpr char kGnu[] = "GNU";
      if (note->n_type == NT_GNU_BUILD_ID && std::string_view(reinterpret_cast<const char*>(name), note->n_namesz) ==
                                                 std::string_view(kGnu, sizeof kGnu)) {
        return {id, note->n_descsz};
      }
    }
  }
  return {};
}

}  // namespace

// Each caller is given as the address of its call instruction (one byte before the return
// address, so that it falls inside the call) relative to where the executable was loaded, which
// is what `addr2line -f -e telemetry ADDRESS` resolves.
void panic(std::string_view text) {
  constexpr size_t kMaxFrames = 64;
  std::array<uintptr_t, kMaxFrames> callers{};
  const size_t depth = return_addresses(callers.data(), callers.size());
  const auto base = reinterpret_cast<uintptr_t>(__ehdr_start);

  Text out;
  out << "panic: " << text << "\n\n";
  // The build ID first, so that a report names the debug information that resolves the dump.
  if (const auto id = build_id(); !id.empty()) (out << "build-id ").hex(id) << "\n";
  for (size_t i = 0; i < depth; ++i) {
    (out << "#" << i << " ").hex(callers[i] - 1 - base) << "\n";
  }
  (void)write_all(platform::kStderr, out.view());
  platform::exit(kPanicStatus);
}

}  // namespace telemetry
