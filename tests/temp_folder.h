// SPDX-License-Identifier: MIT
// A fixture for tests of real files: a fresh temporary folder for each test, removed after it.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

class TempFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "telemetry-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The path of `name` in the folder.
  [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes `contents` to the file `name` in the folder; returns its path.
  std::string write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
    return path(name);
  }

  std::filesystem::path dir_;
};

}  // namespace testing_support
