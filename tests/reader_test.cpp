// SPDX-License-Identifier: MIT
// The reader on real files: lookup order, each kind of failure, the fallback, large and size-less files.
#include "reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using machineid::detail::Text;

class ReaderTest : public testing_support::TempFolder {
 protected:
  static std::string text_of(const machineid::detail::Failure& failure) {
    Text t;
    t << failure;
    return std::string(t.view());
  }
};

std::string contents_of(const machineid::detail::Buffer& b) { return {b.data(), b.size()}; }

TEST_F(ReaderTest, ReadsTheFirstFileAndTrimsIt) {
  const auto id = machineid::detail::read_machine_id(write("first", "  first-id\r\n").c_str(),
                                                     write("second", "second-id\n").c_str());
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->text(), "first-id");
}

TEST_F(ReaderTest, AnEmptyFirstFileIsTheAnswer) {
  auto id =
      machineid::detail::read_machine_id(write("first", "\n\n \t\r").c_str(), write("second", "second-id\n").c_str());
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->text(), "");
  EXPECT_EQ(id->line(), "\n");
}

TEST_F(ReaderTest, FallsBackWhenTheFirstFileCannotBeRead) {
  const std::string second = write("second", "second-id\n");
  write("plain", "x");
  fs::create_directory(path("directory"));
  fs::create_symlink(path("loop"), path("loop"));
  const std::string firsts[] = {
      path("absent"),       // cannot open: no such file
      path("plain/child"),  // cannot open: a component is not a directory
      path("loop"),         // cannot open: symbolic links loop
      path("directory"),    // opens, but reading fails: is a directory
  };
  for (const std::string& first : firsts) {
    SCOPED_TRACE(first);
    const auto id = machineid::detail::read_machine_id(first.c_str(), second.c_str());
    ASSERT_TRUE(id.has_value()) << text_of(id.error());
    EXPECT_EQ(id->text(), "second-id");
  }
}

TEST_F(ReaderTest, ReportsOnlyTheSecondFailure) {
  fs::create_directory(path("directory"));
  const struct {
    std::string second;
    std::string want;
  } cases[] = {
      {path("absent"), "machineid: open " + path("absent") + ": no such file or directory"},
      {path("directory"), "machineid: read " + path("directory") + ": is a directory"},
  };
  for (const auto& c : cases) {
    const auto id = machineid::detail::read_machine_id(path("directory").c_str(), c.second.c_str());
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(text_of(id.error()), c.want);
  }
}

TEST_F(ReaderTest, ReadsFilesOfAnySizeWhole) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{257}, size_t{4095}, size_t{4096},
                            size_t{65536}, size_t{3 << 20} + 7}) {
    SCOPED_TRACE(size);
    std::string contents(size, '\0');
    for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>('a' + i % 26);
    const auto read = machineid::detail::read_file(write("file", contents).c_str());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(contents_of(*read), contents);
    EXPECT_GE(read->capacity(), read->size() + 1) << "no room left for the line feed";
    // A file that reports its size takes no more memory than that and a page.
    EXPECT_LE(read->capacity(),
              std::max(machineid::detail::Buffer::kInlineCapacity, size + machineid::platform::kPageSize));
  }
}

// A pipe reports no size: it is read until its writer closes it, however much that is.
TEST_F(ReaderTest, ReadsWhatReportsNoSize) {
  const std::string fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string contents = std::string(1 << 20, 'x') + "\n";
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << contents; });
  const auto read = machineid::detail::read_file(fifo.c_str());
  writer.join();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(contents_of(*read), contents);
  EXPECT_GE(read->capacity(), read->size() + 1);
}

// The room of a read that reports no size grows from a first mapping by doubling, so that a large
// one is read in a few growths and linear time, not one more growth each 64 KiB.
TEST(Buffer, DoublesItsRoomFromItsFirstMapping) {
  machineid::detail::Buffer buffer;
  std::vector<size_t> rooms;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(buffer.grow().has_value());
    rooms.push_back(buffer.capacity());
  }
  const size_t first = size_t{64} << 10;
  EXPECT_EQ(rooms, (std::vector<size_t>{first, 2 * first, 4 * first, 8 * first, 16 * first, 32 * first}));
}

// Small identifiers live inside the object that holds them, large ones on pages of their own.
TEST_F(ReaderTest, KeepsTheIdentifierIntactWhenHandedOn) {
  const std::string big(100000, 'b');
  const struct {
    std::string contents;
    std::string want;
  } cases[] = {{"\n small \n", "small"}, {"\n" + big + "\n", big}};
  for (const auto& c : cases) {
    auto id = machineid::detail::read_machine_id(write("first", c.contents).c_str(), path("absent").c_str());
    ASSERT_TRUE(id.has_value());
    auto moved = std::move(*id);
    EXPECT_EQ(moved.text(), c.want);
    EXPECT_EQ(moved.line(), c.want + "\n");
  }
}

TEST_F(ReaderTest, ClosesTheFileOnSuccessAndFailure) {
  fs::create_directory(path("directory"));
  const std::string file = write("file", "id\n");
  const int before = ::dup(0);
  ::close(before);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(machineid::detail::read_file(file.c_str()).has_value());
    ASSERT_FALSE(machineid::detail::read_file(path("directory").c_str()).has_value());
  }
  const int after = ::dup(0);
  ::close(after);
  EXPECT_EQ(after, before) << "a descriptor was left open";
}

}  // namespace
