// SPDX-License-Identifier: MIT
// A root of its own for a child process: a private mount namespace, binds of the system's folders,
// chroot(2) and the user to run as, made with or without root.
#include "sandbox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sandbox {
namespace {

// Only system calls from here to the end of the namespace: these run in a child of fork().

bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return whole;
}

// Makes every mount of this process's mount namespace private, from the namespace's own root. The
// process's root is that root, or, in a plain chroot (as pbuilder and schroot give), a folder
// below it, which is no mount point and cannot be made private itself: then the namespace's root
// is reached by leaving the chroot, which a process with the right to chroot(2) may, made private,
// and the chroot entered again. The namespace is the process's own, so the system's mounts are not
// touched either way.
bool make_mounts_private() {
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return true;
  if (errno != EINVAL) return false;
  const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return false;
  // A chroot into a folder below leaves the old root, and so the working folder, outside the new
  // one, where ".." climbs up to the namespace's root.
  struct stat here{};
  struct stat up{};
  bool made = ::chdir("/") == 0 && ::chroot("/tmp") == 0 && ::fchdir(root) == 0;
  while (made && ::stat(".", &here) == 0 && ::stat("..", &up) == 0 &&
         (here.st_dev != up.st_dev || here.st_ino != up.st_ino)) {
    made = ::chdir("..") == 0;
  }
  made = made && ::chroot(".") == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  const bool back = ::fchdir(root) == 0 && ::chroot(".") == 0 && ::chdir("/") == 0;
  ::close(root);
  return made && back;
}

// A mount namespace of the caller's own, whose mounts never reach the system's; in a user
// namespace of its own too, for `Way::user_namespace`, where the caller is mapped as `uid_map` and
// `gid_map` say and holds every capability until it executes a program as a user other than root.
bool private_mounts(Way way, const std::string& uid_map, const std::string& gid_map) {
  if (way == Way::user_namespace) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // A process of the namespace may not drop its groups, so the group map is allowed.
    if (!write_text("/proc/self/setgroups", "deny") || !write_text("/proc/self/uid_map", uid_map) ||
        !write_text("/proc/self/gid_map", gid_map))
      return false;
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return make_mounts_private();
}

// Gives up every capability, as execve(2) does for a user other than root: a process that made a
// user namespace holds them all inside it, and with them the right to read a file that its mode
// refuses, which no program it runs as that user has.
bool drop_capabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  return ::syscall(SYS_capset, &header, none) == 0;
}

// True when `id` is among those that the map of this process's user namespace (/proc/self/uid_map
// or gid_map) names: a process cannot become one that it does not.
bool mapped(const char* map, unsigned id) {
  std::ifstream lines(map);
  for (unsigned long inside = 0, outside = 0, count = 0; lines >> inside >> outside >> count;) {
    if (id >= inside && id - inside < count) return true;
  }
  return false;
}

std::string map_of(unsigned inside, unsigned outside) {
  return std::to_string(inside) + " " + std::to_string(outside) + " 1\n";
}

// Runs the steps of `way` in a child as an Entry takes them, on a folder of its own: a recursive
// bind and a chroot. Returns 0 or the errno of the step that failed. (The folder is fresh, so no
// mount of the system's can lie below it: a bind that does not take the mounts below a folder along
// is refused inside a user namespace where one does.)
int try_way(Way way) {
  const std::string uid_map = map_of(::geteuid(), ::geteuid());
  const std::string gid_map = map_of(::getegid(), ::getegid());
  std::string here = (std::filesystem::temp_directory_path() / "telemetry-sandbox-XXXXXX").string();
  if (::mkdtemp(here.data()) == nullptr) return errno;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool entered = private_mounts(way, uid_map, gid_map) &&
                         ::mount(here.c_str(), here.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
                         ::chroot(here.c_str()) == 0;
    ::_exit(entered ? 0 : errno);
  }
  int status = 0;
  const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
  ::rmdir(here.c_str());
  if (!waited || !WIFEXITED(status)) return ECHILD;
  return WEXITSTATUS(status);
}

// True when this process's root is no mount point: a plain chroot. The mount table lists mounts
// relative to the process's root, and none of them is "/" then.
bool in_plain_chroot() {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ...": the fifth field is the mount point.
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; ++i) {
    }
    if (field == "/") return false;
  }
  return true;
}

// Why the tests' user cannot have a tree of its own in one way: the cause behind `error`.
std::string why(Way way, int error) {
  if (way == Way::user_namespace && error == EPERM && in_plain_chroot())
    return "user namespaces are refused inside a chroot";
  if (way == Way::mount_namespace && error == EPERM) return "a mount namespace needs root, or CAP_SYS_ADMIN";
  if (way == Way::mount_namespace && error == EINVAL && in_plain_chroot())
    return "/ is not a mount point (a plain chroot), and the chroot could not be left to make its mounts private";
  return std::strerror(error);
}

Support probe() {
  const int direct = try_way(Way::mount_namespace);
  if (direct == 0) return {Way::mount_namespace, ""};
  const int user = try_way(Way::user_namespace);
  if (user == 0) return {Way::user_namespace, ""};
  return {Way::none, "needs a private mount namespace and chroot(2), which this machine denies both directly (" +
                         why(Way::mount_namespace, direct) + ") and inside a user namespace (" +
                         why(Way::user_namespace, user) + ")"};
}

}  // namespace

const Support& support() {
  static const Support found = probe();
  return found;
}

std::vector<std::string> borrow(const std::string& root, const std::vector<std::string>& names) {
  namespace fs = std::filesystem;
  std::vector<std::string> binds;
  for (const std::string& name : names) {
    const fs::path host = fs::path("/") / name;
    const fs::path place = fs::path(root) / name;
    if (fs::is_symlink(host)) {
      if (!fs::is_symlink(place)) fs::create_symlink(fs::read_symlink(host), place);
    } else if (fs::is_directory(host)) {
      fs::create_directories(place);
      binds.push_back(name);
    }
  }
  return binds;
}

std::vector<std::string> with_counts(std::vector<std::string> names) {
  const char* counts = std::getenv("TELEMETRY_COUNTS");
  if (counts != nullptr && *counts == '/') names.emplace_back(counts + 1);
  return names;
}

bool remove_tree(const std::string& root, const std::vector<std::string>& borrowed) {
  namespace fs = std::filesystem;
  for (const std::string& name : borrowed) {
    std::error_code still_mounted;
    if (!fs::remove(fs::path(root) / name, still_mounted)) return false;
  }
  fs::remove_all(root);
  return true;
}

Entry::Entry(std::string root, const std::vector<std::string>& borrowed, std::optional<uid_t> user)
    : way_(support().way), root_(std::move(root)), user_(user) {
  // Where root's own namespace does not map the user (a build run by `unshare -r`, say), the child
  // is made the user in a user namespace of its own, as an ordinary user's child is.
  if (way_ == Way::mount_namespace && user &&
      !(mapped("/proc/self/uid_map", *user) && mapped("/proc/self/gid_map", *user)))
    way_ = Way::user_namespace;
  for (const std::string& name : borrowed) binds_.emplace_back("/" + name, root_ + "/" + name);
  // Inside a user namespace the child is whom the maps make it: the test's user, or `user`.
  uid_map_ = map_of(user.value_or(::geteuid()), ::geteuid());
  gid_map_ = map_of(user.value_or(::getegid()), ::getegid());
}

Entry& Entry::bind(const std::string& host, const std::string& place) {
  binds_.emplace_back(host, root_ + "/" + place);
  return *this;
}

bool Entry::enter() const {
  if (way_ == Way::none || !private_mounts(way_, uid_map_, gid_map_)) return false;
  for (const auto& [host, place] : binds_) {
    if (::mount(host.c_str(), place.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
  }
  if (::chroot(root_.c_str()) != 0 || ::chdir("/") != 0) return false;
  if (way_ == Way::mount_namespace && user_ && (::setgid(*user_) != 0 || ::setuid(*user_) != 0)) return false;
  // Root's setuid() left no capability; the creator of a user namespace keeps them all until it
  // executes a program, unless it is root there.
  if (way_ == Way::user_namespace && ::getuid() != 0 && !drop_capabilities()) return false;
  return true;
}

std::optional<std::vector<std::string>> Entry::run(const std::function<std::vector<std::string>()>& body) const {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    if (!enter()) ::_exit(125);
    // Each text as its length, a colon and its bytes.
    std::string report;
    for (const std::string& text : body()) report += std::to_string(text.size()) + ":" + text;
    const bool sent = ::write(ends[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  std::string report;
  char chunk[4096];
  for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(n));
  ::close(ends[0]);
  int status = -1;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || status != 0) return std::nullopt;
  std::vector<std::string> texts;
  for (size_t at = 0; at < report.size();) {
    const size_t colon = report.find(':', at);
    const size_t size = std::stoul(report.substr(at, colon - at));
    texts.push_back(report.substr(colon + 1, size));
    at = colon + 1 + size;
  }
  return texts;
}

bool filter_calls(std::vector<sock_filter> program) {
  program.insert(program.begin(), BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

bool refuse_calls(const std::vector<long>& numbers, int error) {
  std::vector<sock_filter> program;
  for (const long number : numbers) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(error)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return filter_calls(std::move(program));
}

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string emulator() { return setting("TELEMETRY_EMULATOR"); }

std::string under_the_emulator() {
  return "under the emulator " + std::filesystem::path(emulator()).filename().string() + ", ";
}

void TreeTest::SetUp() {
  namespace fs = std::filesystem;
  if (support().way == Way::none) GTEST_SKIP() << support().reason;
  std::string pattern = (fs::temp_directory_path() / "telemetry-tree-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  fs::create_directories(root_ / "etc");
  fs::create_directories(root_ / "var/lib/dbus");
  binds_ = borrow(root_, with_counts({"usr", "bin", "lib", "lib64", "proc", "dev"}));
}

void TreeTest::TearDown() {
  if (!root_.empty() && !remove_tree(root_, binds_)) ADD_FAILURE() << root_ << " is left in place";
}

void TreeTest::put(const std::string& where, const std::string& contents, std::filesystem::perms mode) const {
  std::filesystem::remove_all(root_ / where);
  std::ofstream(root_ / where, std::ios::binary) << contents;
  std::filesystem::permissions(root_ / where, mode);
}

void TreeTest::link(const std::string& where, const std::string& target) const {
  std::filesystem::remove_all(root_ / where);
  std::filesystem::create_symlink(target, root_ / where);
}

void TreeTest::place(const std::string& where, const testing_cases::AtPath& what) const {
  std::filesystem::remove_all(root_ / where);
  if (what.kind == testing_cases::AtPath::file) put(where, std::string(what.contents));
  if (what.kind == testing_cases::AtPath::folder) std::filesystem::create_directory(root_ / where);
}

std::vector<std::string> TreeTest::in_tree(const std::function<std::vector<std::string>()>& body,
                                           std::optional<uid_t> user, const Covers& covers) const {
  Entry entry(root_.string(), binds_, user);
  for (const auto& [host, place] : covers) entry.bind(host, place);
  const auto texts = entry.run(body);
  EXPECT_TRUE(texts) << "the child could not enter its tree or report";
  return texts.value_or(std::vector<std::string>{});
}

}  // namespace sandbox
