// SPDX-License-Identifier: MIT
// The abnormal end: a failure's text and the call stack on standard error, then exit status 2.
#include "panic.h"

#include <elf.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "error_text.h"
#include "platform.h"

// Where the linker put the start of the executable, its ELF header.
extern "C" const char __ehdr_start[]  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    __attribute__((visibility("hidden")));

namespace telemetry {

using machineid::detail::Text;

namespace {

using Header = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using Segment = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;
using NoteHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Nhdr, Elf32_Nhdr>;

// The ELF structure of type T at `at`, which the ELF format aligns for it.
template <class T>
const T* elf_at(const void* at) {
  return static_cast<const T*>(at);
}

// The program headers of the running executable, which lie in its first segment, after the ELF
// header.
std::span<const Segment> segments() {
  const auto* header = elf_at<Header>(__ehdr_start);
  return {elf_at<Segment>(__ehdr_start + header->e_phoff), header->e_phnum};
}

// How far from the addresses that the executable's segments name it was loaded: where the segment
// that begins with the ELF header is, less its address. The addresses a debugger reads in the file
// are the loaded ones less this: relative to the start for a PIE, as they are for a program at a
// fixed address.
uintptr_t load_bias() {
  for (const Segment& segment : segments()) {
    if (segment.p_type == PT_LOAD && segment.p_offset == 0)
      return reinterpret_cast<uintptr_t>(__ehdr_start) - segment.p_vaddr;
  }
  return 0;
}

// The GNU build ID of the running executable, which names the file of its debug information; empty
// when the linker wrote none. The notes lie in segments of their own, which are read in place.
std::span<const unsigned char> build_id(uintptr_t bias) {
  for (const Segment& segment : segments()) {
    if (segment.p_type != PT_NOTE) continue;
    // A power of two, as ELF has every alignment: rounding up is a mask, which 32-bit ARM makes
    // without the compiler's division routine, which the program without the C library lacks.
    const size_t align = segment.p_align < 4 ? 4 : segment.p_align;
    const auto padded = [align](size_t size) { return (size + align - 1) & ~(align - 1); };
    const auto* notes =
        reinterpret_cast<const unsigned char*>(bias + segment.p_vaddr);  // NOLINT(performance-no-int-to-ptr)
    for (size_t at = 0; at + sizeof(NoteHeader) <= segment.p_memsz;) {
      const auto* note = elf_at<NoteHeader>(notes + at);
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

// Hands `text` to standard error as far as it takes it now: short writes are continued and
// interruptions repeated, but a full stream is not waited on, and a failure ends the attempt. The
// diagnostic may be lost; the status may not.
void write_now(std::string_view text) {
  while (!text.empty()) {
    const auto written = platform::write(platform::kStderr, text.data(), text.size());
    if (written && *written > 0) {
      text.remove_prefix(*written);
    } else if (written || written.error().number != platform::kInterrupted) {
      return;
    }
  }
}

// The dump as it is written: the text so far, handed over whenever another frame might not fit.
struct Dump {
  Text text;
  uintptr_t bias;
  size_t frames;
};

constexpr size_t kMaxFrames = 64;
constexpr size_t kFrameLine = 24;  // "#63 0x" and sixteen digits and a line feed, and to spare

// Each caller is given as the address of its call instruction (one byte before the return
// address, so that it falls inside the call) as the executable's file names it, which is what
// `addr2line -f -e telemetry ADDRESS` resolves.
bool add_frame(uintptr_t return_address, void* context) {
  auto& dump = *static_cast<Dump*>(context);
  if (dump.text.room() < kFrameLine) {
    write_now(dump.text.view());
    dump.text.clear();
  }
  (dump.text << "#" << dump.frames << " ").hex(return_address - 1 - dump.bias) << "\n";
  return ++dump.frames < kMaxFrames;
}

}  // namespace

void panic(std::string_view text) {
  // A standard error whose reader has gone, or past its size limit, must not take the status with it.
  platform::keep_output_signals_pending();
  Dump dump{{}, load_bias(), 0};
  dump.text << "panic: " << text << "\n\n";
  // The build ID first, so that a report names the debug information that resolves the dump.
  if (const auto id = build_id(dump.bias); !id.empty()) (dump.text << "build-id ").hex(id) << "\n";
  platform::walk_call_stack(add_frame, &dump);
  write_now(dump.text.view());
  platform::exit(kPanicStatus);
}

}  // namespace telemetry
