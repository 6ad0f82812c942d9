// SPDX-License-Identifier: MIT
// Runs a program in a tree of its own, for the tests that are scripts: the tree as its root, in a
// mount namespace of its own, made with or without root as the end-to-end tests make theirs.
//
//   in_tree --refused                        prints why no tree of its own can be had here, if so
//   in_tree [OPTION...] TREE PROGRAM [ARGUMENT...]
//                                            runs PROGRAM, a path inside TREE, with TREE as its
//                                            root, and ends with its status (125 when the tree
//                                            could not be entered, 127 when PROGRAM could not run)
//     --system             the tree borrows the system's folders that its programs need, as the
//                          end-to-end tests' trees do (usr, bin, lib, lib64, proc, dev)
//     --as UID             PROGRAM runs as that user and group, without privilege
//     --bind HOST PLACE    HOST, a file or folder, is bound over PLACE, a path in the tree, after
//                          the borrowed folders
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--refused") {
    if (sandbox::support().way == sandbox::Way::none) std::puts(sandbox::support().reason.c_str());
    return 0;
  }
  bool system = false;
  std::optional<uid_t> user;
  std::vector<std::pair<std::string, std::string>> covers;
  int next = 1;
  bool understood = true;
  for (; next < argc && std::string_view(argv[next]).starts_with("--"); next++) {
    const std::string_view option = argv[next];
    if (option == "--system") {
      system = true;
    } else if (option == "--as" && next + 1 < argc) {
      const std::string_view number = argv[++next];
      uid_t uid = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), uid);
      understood = understood && error == std::errc() && end == number.data() + number.size();
      user = uid;
    } else if (option == "--bind" && next + 2 < argc) {
      covers.emplace_back(argv[next + 1], argv[next + 2]);
      next += 2;
    } else {
      understood = false;
    }
  }
  if (!understood || argc - next < 2) {
    std::fputs(
        "usage: in_tree --refused | in_tree [--system] [--as UID] [--bind HOST PLACE]... TREE PROGRAM "
        "[ARGUMENT...]\n",
        stderr);
    return 2;
  }
  const std::string tree = argv[next];
  const std::vector<std::string> borrowed =
      system ? sandbox::borrow(tree, sandbox::with_counts({"usr", "bin", "lib", "lib64", "proc", "dev"}))
             : std::vector<std::string>{};
  sandbox::Entry entry(tree, borrowed, user);
  for (const auto& [host, place] : covers) entry.bind(host, place);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!entry.enter()) ::_exit(125);
    ::execv(argv[next + 1], argv + next + 1);
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 125;
  // As a shell reports it: a signal's number above 128.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
