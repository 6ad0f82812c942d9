// SPDX-License-Identifier: MIT
// Fuzzes the whole read-and-trim path: the input becomes a machine-ID file, read as the first file
// and as the fallback, and the identifier must be the trim of exactly those bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reader.h"
#include "trim.h"
#include "white_space_oracle.h"

namespace {

const std::string& file_path() {
  static const std::string path = [] {
    std::string pattern = "/tmp/telemetry-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    oracle::require(fd >= 0);
    ::close(fd);
    return pattern;
  }();
  // The file goes when the fuzzer ends its runs, as it does by exit().
  static const bool removed_at_exit = std::atexit([] { ::unlink(file_path().c_str()); }) == 0;
  oracle::require(removed_at_exit);
  return path;
}

void write_file(std::string_view bytes) {
  const int fd = ::open(file_path().c_str(), O_WRONLY | O_TRUNC);
  oracle::require(fd >= 0);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    oracle::require(n > 0);
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  write_file(input);
  const std::string_view want = machineid::detail::trim_white_space(input);
  const char* absent = "/nonexistent/machine-id";
  for (const auto& [first, second] : {std::pair{file_path().c_str(), absent}, std::pair{absent, file_path().c_str()}}) {
    auto id = machineid::detail::read_machine_id(first, second);
    oracle::require(id.has_value());
    oracle::require(id->text() == want);
    oracle::require(id->line() == std::string(want) + "\n");
  }
  // The bytes read must be the file's, whole: the trim of them is then a slice of that copy.
  const auto whole = machineid::detail::read_file(file_path().c_str());
  oracle::require(whole.has_value());
  const std::string_view read(whole->data(), whole->size());
  oracle::require(read == input);
  oracle::check_trim(read, machineid::detail::trim_white_space(read), machineid::detail::trim_white_space);
  return 0;
}
