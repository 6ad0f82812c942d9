// SPDX-License-Identifier: MIT
// Runs a program in a tree of its own, for the tests that are scripts: the tree as its root, in a
// mount namespace of its own, made with or without root as the end-to-end tests make theirs.
//
//   in_tree --refused                        prints why no tree of its own can be had here, if so
//   in_tree TREE PROGRAM [ARGUMENT...]       runs PROGRAM, a path inside TREE, with TREE as its
//                                            root, and ends with its status (125 when the tree
//                                            could not be entered, 127 when PROGRAM could not run)
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "sandbox.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--refused") {
    if (sandbox::support().way == sandbox::Way::none) std::puts(sandbox::support().reason.c_str());
    return 0;
  }
  if (argc < 3) {
    std::fputs("usage: in_tree --refused | in_tree TREE PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const sandbox::Entry entry(argv[1], {}, std::nullopt);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!entry.enter()) ::_exit(125);
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 125;
  // As a shell reports it: a signal's number above 128.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
