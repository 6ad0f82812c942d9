// SPDX-License-Identifier: MIT
// A root of its own for a child process: a private mount namespace, binds of the system's folders,
// chroot(2) and the user to run as, made with or without root; and the fixture of the tests that
// run in one.
#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lookup_cases.h"

namespace sandbox {

// An environment variable, or "" when it is not set.
std::string setting(const char* name);

// The emulator that runs the programs under test (TELEMETRY_EMULATOR), when they are built for
// another machine; and the words that name it first in the reason of a check it keeps from running.
std::string emulator();
std::string under_the_emulator();

// How this machine lets a test give a child process a tree of its own.
enum class Way {
  mount_namespace,  // directly: root with CAP_SYS_ADMIN
  user_namespace,   // inside a user namespace of the child's own, which needs no privilege
  none,
};

struct Support {
  Way way;
  std::string reason;  // why there is no way, when there is none
};

// Tries each way once per process, in a child, and remembers what worked.
const Support& support();

// Gives the tree at `root` each of the system's folders in `names` ("usr", or "a/b/c", say) that
// exists: a symbolic link where the system has one, an empty folder to bind the system's over
// otherwise; what a borrow before left is kept. Returns the names to bind.
std::vector<std::string> borrow(const std::string& root, const std::vector<std::string>& names);

// The folders that every tree borrows besides its own: the system's `names`, and the folder a
// build for coverage writes its counts to, which TELEMETRY_COUNTS names, so that a program run in
// a tree counts too.
std::vector<std::string> with_counts(std::vector<std::string> names);

// Removes the tree at `root` and the folders that `borrowed` bound in it. A bind ends with the
// namespace of the run that made it, so a folder that is still not empty is the system's: then
// nothing is removed, and false returned.
bool remove_tree(const std::string& root, const std::vector<std::string>& borrowed);

// Everything a child needs to enter its tree, prepared before fork(), so that the child makes only
// system calls.
class Entry {
 public:
  // `root` becomes the child's "/"; each of `borrowed` (a folder of the system, "usr" say) is bound
  // at the same place under it. With `user`, the child runs as that user and group, without
  // privilege; otherwise as the test's own user.
  Entry(std::string root, const std::vector<std::string>& borrowed, std::optional<uid_t> user);

  // Binds `host` (a file or a folder) over `place`, a path in the tree, after the borrowed
  // folders, so that it may cover something of theirs: a file of the system's /proc, say.
  Entry& bind(const std::string& host, const std::string& place);

  // In the forked child: makes the namespaces, the binds and the chroot, and becomes the user, with
  // the credentials and capabilities that a program it executes has, so that what the child does
  // itself and what such a program does are done with the same rights. Returns false when a step
  // failed; the system's own mount table is never touched.
  [[nodiscard]] bool enter() const;

  // Runs `body` in a forked child that has entered the tree, and returns the texts it gave; nothing
  // when the child could not enter the tree or hand them over.
  [[nodiscard]] std::optional<std::vector<std::string>> run(
      const std::function<std::vector<std::string>()>& body) const;

 private:
  Way way_;
  std::string root_;
  std::vector<std::pair<std::string, std::string>> binds_;  // host folder, its place in the tree
  std::optional<uid_t> user_;
  std::string uid_map_;
  std::string gid_map_;
};

// Installs a filter of system calls from here on, in this process and what it executes, as a
// container may: `program` decides each call, from the call's number at first; false when the
// kernel refuses the filter.
bool filter_calls(std::vector<sock_filter> program);

// Fails the system calls `numbers` with `error`, as a filter that does not know them would.
bool refuse_calls(const std::vector<long>& numbers, int error);

// The fixture of a test that runs children in a tree of its own: a fresh root for each test, open
// to every user, that holds the folders of the machine-ID files and borrows the system's folders
// that a program of the system needs (so that a path may lead to /dev or /proc too); removed after.
// The test is skipped, saying why, where no tree can be had.
class TreeTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file of the tree, at `where`, with `contents`; whatever was there goes first.
  void put(const std::string& where, const std::string& contents,
           std::filesystem::perms mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read) const;
  // A symbolic link at `where` to `target`, a path inside the tree.
  void link(const std::string& where, const std::string& target) const;
  // What a case of the lookup's table has at `where`: nothing, a file or a folder.
  void place(const std::string& where, const testing_cases::AtPath& what) const;

  // Runs `body` in a forked child whose "/" is the tree, as `user` when one is given, and returns
  // the texts it gave. Each of `covers`, a file or folder of the host and a path in the tree, is
  // bound over that path after the borrowed folders.
  using Covers = std::vector<std::pair<std::string, std::string>>;
  std::vector<std::string> in_tree(const std::function<std::vector<std::string>()>& body,
                                   std::optional<uid_t> user = std::nullopt, const Covers& covers = {}) const;

  std::filesystem::path root_;
  std::vector<std::string> binds_;
};

}  // namespace sandbox
