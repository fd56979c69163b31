// A small disk of its own for one test: the test process moves into a mount namespace of its own
// and mounts a tmpfs of a given size over a folder, so that a program under test can be made to
// meet a full disk without touching the machine's own. As root the namespace is a plain one; a user
// without the right gets it inside a user namespace of its own, as its root. Threads started
// afterwards share the namespace; call it before the test starts any.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace montaro::testing {

class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& folder, std::uint64_t octets) : m_folder(folder) {
    if (!enter_namespace()) return;
    const std::string options = "size=" + std::to_string(octets) + ",mode=0700";
    if (::mount("montaro-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      m_why = "cannot mount a tmpfs over " + folder.string() + ": " + std::strerror(errno);
      return;
    }
    m_mounted = true;
  }
  ~SmallDisk() {
    if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return m_mounted; }
  // Why there is no disk (for the test's skip).
  const std::string& why() const { return m_why; }

  // The octets the disk still has for files, in whole blocks.
  std::uint64_t free_octets() const {
    struct statvfs s{};
    if (::statvfs(m_folder.c_str(), &s) != 0) return 0;
    return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
  }
  // The size of the disk's blocks, in which files take room.
  std::uint64_t block_octets() const {
    struct statvfs s{};
    return ::statvfs(m_folder.c_str(), &s) == 0 && s.f_frsize > 0 ? s.f_frsize : 4096;
  }
  // Fills the disk with the file `name` until `leave` octets (rounded down to blocks) are left;
  // false when the disk has less than that already.
  bool fill(const std::string& name, std::uint64_t leave) const {
    const std::uint64_t free = free_octets();
    if (free < leave) return false;
    const int fd = ::open((m_folder / name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    std::uint64_t left = free - leave;
    bool ok = true;
    while (ok && left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      const ssize_t written = ::write(fd, block.data(), n);
      ok = written == static_cast<ssize_t>(n);
      left -= n;
    }
    ::close(fd);
    return ok;
  }

 private:
  bool enter_namespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
      if (errno != EPERM) return fail("no mount namespace of its own");
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return fail("neither a mount namespace nor a user namespace");
      // Inside, the user is root of the namespace (as "unshare -r" maps it).
      if (!write_proc("/proc/self/setgroups", "deny") ||
          !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return fail("the user namespace's identity cannot be mapped");
    }
    // Nothing mounted here reaches the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("the mounts cannot be made private");
    return true;
  }
  bool fail(const std::string& what) {
    m_why = what + ": " + std::strerror(errno);
    return false;
  }
  static bool write_proc(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
  }

  std::filesystem::path m_folder;
  bool m_mounted = false;
  std::string m_why;
};

}  // namespace montaro::testing
