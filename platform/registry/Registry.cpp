#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/clock/Clock.h"
#include "platform/fs/SpecialFolders.h"
#include "platform/registry/SerialDevices.h"
#include "platform/text/Text.h"

namespace platform::registry {
namespace {

std::atomic<ProblemListener> g_listener{nullptr};
std::atomic<std::uint64_t> g_change_count{0};

// A file time stamp is only trusted to show a change once it is older than this: file systems keep
// coarse times (FAT: 2 s), so an edit within the same tick keeps size and times.
constexpr long long racy_margin_ns = 2'000'000'000LL;

// A file that was read well and then cannot be read or parsed is most likely being written by an
// editor: its last values are kept this long before it reads as empty (the log would otherwise
// switch off and start a new file, wiping what it held).
constexpr std::uint64_t unreadable_hold_ms = 3000;

long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return ns_of(t);
}

// What identifies one version of the file on disk.
struct Signature {
  enum class Kind { none, absent, present, failed } kind = Kind::none;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime = 0;
  long long ctime = 0;
  int error = 0;
  bool operator==(const Signature&) const = default;

  static Signature of(const struct stat& st) {
    Signature s;
    s.kind = Kind::present;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = ns_of(st.st_mtim);
    s.ctime = ns_of(st.st_ctim);
    return s;
  }
};

std::string errno_text(int e) { return std::strerror(e); }

void deliver(const std::vector<std::wstring>& reports) {
  for (const std::wstring& r : reports) {
    std::fprintf(stderr, "%s\n", text::to_utf8(r).c_str());
    if (ProblemListener l = g_listener.load()) l(r);
  }
}

// Creates the missing folders of `dir`, private to the user as configuration folders should be.
bool make_folders(const std::filesystem::path& dir) {
  std::filesystem::path so_far;
  for (const auto& part : dir) {
    so_far /= part;
    if (::mkdir(so_far.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The key at `names` below `key`, or null.
const Key* find_path(const Key& key, const std::vector<std::wstring>& names, std::size_t count) {
  const Key* k = &key;
  for (std::size_t i = 0; i < count && k; ++i) k = k->find_subkey(names[i]);
  return k;
}

// Erases the stored key at `names` (only when it is empty, if asked); true when it did.
bool erase_key(Tree& tree, Root root, const std::vector<std::wstring>& names, bool only_if_empty) {
  Key* parent = &tree.root(root);
  for (std::size_t i = 0; i + 1 < names.size() && parent; ++i) parent = parent->find_subkey(names[i]);
  if (!parent) return false;
  auto& subs = parent->subkeys;
  for (auto it = subs.begin(); it != subs.end(); ++it) {
    if (!same_name(it->name, names.back())) continue;
    if (only_if_empty && (!it->values.empty() || !it->subkeys.empty())) return false;
    subs.erase(it);
    return true;
  }
  return false;
}

bool is_active_list(Root root, const std::vector<std::wstring>& names, std::size_t count) {
  return root == Root::local_machine && count == 2 && same_name(names[0], L"Drivers") && same_name(names[1], L"Active");
}

}  // namespace

struct Registry::State {
  std::mutex mutex;
  std::filesystem::path fixed;  // empty: the user's file, located at every operation

  // The loaded version of `path`.
  std::filesystem::path path;
  Signature loaded;
  std::string raw;         // its octets, to tell an edit within the racy margin
  bool raw_valid = false;  // raw holds what was read of that version
  bool racy = false;       // its time stamp was too recent to trust
  bool usable = true;   // false: unreadable or malformed; read as empty, never written
  bool emptied = false; // emptied within the racy margin: an editor that truncates before it
                        // writes is at work; reads keep the old tree, writes wait for it
  bool held = false;    // unreadable since held_since_ms after a good read: reads keep the old
                        // tree for unreadable_hold_ms, writes wait
  std::uint64_t held_since_ms = 0;
  Signature reported;   // the version whose problem was reported
  Tree tree;

  std::string located_for;  // the environment that gave `path`, while no fixed file is given

  std::filesystem::path locate() const { return fixed.empty() ? default_registry_file() : fixed; }

  // The file in use now: worked out again only when the variables that locate it changed, since
  // the log asks at every call.
  void relocate() {
    if (!fixed.empty()) {
      if (path != fixed) forget(fixed);
      return;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string key = xdg ? xdg : "";
    key += '\0';
    key += home ? home : "";
    if (key == located_for && !path.empty()) return;
    located_for = std::move(key);
    const std::filesystem::path p = default_registry_file();
    if (p != path) forget(p);
  }

  void forget(const std::filesystem::path& p) {
    path = p;
    loaded = Signature{};
    raw.clear();
    raw_valid = false;
    racy = false;
    usable = true;
    emptied = false;
    held = false;
    reported = Signature{};
    tree = Tree{};
  }

  void report(const Signature& sig, const std::string& problem, std::vector<std::wstring>& reports) {
    if (reported == sig) return;
    reported = sig;
    reports.push_back(L"registry file " + text::from_utf8(path.string()) + L": " + text::from_utf8(problem) +
                      L"; read as empty and left as it is");
  }

  void set_broken(const Signature& sig, const std::string& problem, std::vector<std::wstring>& reports) {
    if (held || (usable && loaded.kind == Signature::Kind::present)) {
      const std::uint64_t now = platform::monotonic_ms();
      if (!held) {
        held = true;
        held_since_ms = now;
      }
      if (now - held_since_ms < unreadable_hold_ms) {
        loaded = sig;
        racy = true;  // read again at the next operation, changed or not
        return;
      }
    }
    held = false;
    loaded = sig;
    raw.clear();
    raw_valid = false;
    racy = false;
    usable = false;
    tree = Tree{};
    report(sig, problem, reports);
  }

  // Brings the tree up to date with the file on disk.
  void refresh(std::vector<std::wstring>& reports) {
    relocate();
    if (path.empty()) {
      usable = false;  // no home folder: nothing can be kept
      return;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      const int e = errno;
      Signature sig;
      if (e == ENOENT || e == ENOTDIR) {
        sig.kind = Signature::Kind::absent;
        if (loaded == sig) return;
        forget(path);
        loaded = sig;
        return;
      }
      sig.kind = Signature::Kind::failed;
      sig.error = e;
      if (loaded != sig || held) set_broken(sig, errno_text(e), reports);
      return;
    }
    if (loaded == Signature::of(st) && !racy) return;

    // O_NONBLOCK: a FIFO put there must not hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      Signature sig;
      sig.kind = Signature::Kind::failed;
      sig.error = errno;
      set_broken(sig, errno_text(sig.error), reports);
      return;
    }
    std::string content;
    std::string problem;
    if (::fstat(fd, &st) != 0) {
      problem = errno_text(errno);
    } else if (!S_ISREG(st.st_mode)) {
      problem = "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > max_file_size) {
      problem = "the file is too large";
    } else {
      char buf[8192];
      while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          problem = errno_text(errno);
          break;
        }
        if (n == 0) break;
        content.append(buf, static_cast<std::size_t>(n));
        if (content.size() > max_file_size) {
          problem = "the file is too large";
          break;
        }
      }
    }
    ::close(fd);
    const Signature sig = Signature::of(st);
    if (!problem.empty()) {
      set_broken(sig, problem, reports);
      return;
    }
    const bool now_racy = ns_of(st.st_mtim) + racy_margin_ns > now_ns();
    emptied = content.empty() && now_racy && usable && raw_valid && !raw.empty();
    if (emptied) {
      // An editor that truncates before it writes is at work: keep what the file held until it has
      // written, or until the margin shows the file is meant to be empty.
      loaded = sig;
      racy = true;
      return;
    }
    if (raw_valid && content == raw) {  // the same octets read the same, good or bad
      held = false;
      loaded = sig;
      racy = now_racy;
      return;
    }
    ParseResult parsed = parse_registry_text(content);
    if (!parsed.tree) {
      set_broken(sig, "line " + std::to_string(parsed.line) + ": " + parsed.problem, reports);
      if (held) return;  // `raw` keeps the octets of the values kept
    } else {
      tree = std::move(*parsed.tree);
      loaded = sig;
      usable = true;
      held = false;
    }
    raw = std::move(content);
    raw_valid = true;
    racy = now_racy;
  }

  enum class Stored { yes, failed, moved };

  // Writes `t` to the file: temporary file, flush, rename; `moved` when the file changed since it
  // was read (an editor that does not take the lock), so nothing was replaced. The caller holds the
  // file lock.
  Stored store(const Tree& t) {
    const std::string content = format_registry_text(t);
    if (content.size() > max_file_size) return Stored::failed;
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600: the owner record is private
    if (fd < 0) return Stored::failed;
    const bool ok = write_all(fd, content) && ::fsync(fd) == 0;
    struct stat st {};
    const bool present = ::stat(path.c_str(), &st) == 0;
    Signature now;
    if (present) {
      now = Signature::of(st);
    } else {
      now.kind = Signature::Kind::absent;
    }
    const bool moved = now != loaded;
    if (::close(fd) != 0 || !ok || moved || ::rename(temp.c_str(), path.c_str()) != 0) {
      ::unlink(temp.c_str());
      return moved ? Stored::moved : Stored::failed;
    }
    if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);  // the rename itself reaches the disk
      ::close(dir);
    }
    g_change_count.fetch_add(1);
    if (::stat(path.c_str(), &st) == 0) {
      loaded = Signature::of(st);
      raw = content;
      raw_valid = true;
      racy = ns_of(st.st_mtim) + racy_margin_ns > now_ns();
    } else {
      loaded = Signature{};  // read again next time
    }
    return Stored::yes;
  }

  // Runs change(tree, changed) on a copy of the up-to-date tree under the file lock and stores the
  // copy when it changed something. `change` answers false when it cannot be done.
  template <typename Change>
  bool modify(std::vector<std::wstring>& reports, Change change) {
    refresh(reports);
    if (path.empty() || !make_folders(path.parent_path())) return false;
    const std::string lock_path = path.string() + ".lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (lock < 0) return false;
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    bool ok = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      refresh(reports);  // another process may have written just before we got the lock
      if (!usable || emptied || held) break;
      Tree copy = tree;
      bool changed = false;
      if (!change(copy, changed)) break;
      if (!changed) {
        ok = true;
        break;
      }
      const Stored stored = store(copy);
      if (stored == Stored::yes) {
        tree = std::move(copy);
        ok = true;
      }
      if (stored != Stored::moved) break;
    }
    ::close(lock);  // releases the lock
    return ok;
  }

  // The made-up subkeys of HKEY_LOCAL_MACHINE\Drivers\Active.
  static std::vector<Key> made_up_ports(const Tree& tree) {
    const Key* stored = tree.root(Root::local_machine).find_subkey(L"Drivers");
    stored = stored ? stored->find_subkey(L"Active") : nullptr;
    return made_up_port_keys(scan_serial_devices(), stored);
  }

  // Where a key stands: stored (a Key of the tree), made up (a copy of a made-up port key, or the
  // made-up "Drivers" and "Drivers\Active" themselves), or missing.
  struct Found {
    const Key* stored = nullptr;
    std::optional<Key> made_up_port;
    bool made_up_parent = false;
    bool exists() const { return stored || made_up_port || made_up_parent; }
  };

  static Found find(const Tree& tree, Root root, const std::vector<std::wstring>& names) {
    Found f;
    f.stored = find_path(tree.root(root), names, names.size());
    if (root != Root::local_machine) return f;
    if (names.size() <= 2 && (names.empty() || same_name(names[0], L"Drivers")) &&
        (names.size() < 2 || same_name(names[1], L"Active"))) {
      f.made_up_parent = !names.empty();
      return f;
    }
    if (!f.stored && names.size() == 3 && is_active_list(root, names, 2)) {
      for (Key& k : made_up_ports(tree)) {
        if (same_name(k.name, names[2])) {
          f.made_up_port = std::move(k);
          break;
        }
      }
    }
    return f;
  }

  // True when `names` lies in or below a made-up port key: those cannot be written.
  static bool inside_made_up_port(const Tree& tree, Root root, const std::vector<std::wstring>& names) {
    if (names.size() < 3 || !is_active_list(root, names, 2)) return false;
    if (find_path(tree.root(root), names, 3)) return false;
    for (const Key& k : made_up_ports(tree)) {
      if (same_name(k.name, names[2])) return true;
    }
    return false;
  }

  // Creates the key and those above it when missing; true when it exists afterwards.
  bool ensure_key(std::vector<std::wstring>& reports, Root root, const std::vector<std::wstring>& names) {
    refresh(reports);
    if (find(tree, root, names).exists()) return true;  // the common case takes no file lock
    return modify(reports, [&](Tree& t, bool& changed) {
      if (find(t, root, names).exists()) return true;
      if (inside_made_up_port(t, root, names)) return false;
      Key* k = &t.root(root);
      for (const std::wstring& n : names) k = &k->subkey(n);
      changed = true;
      return true;
    });
  }

  std::optional<Value> value_at(Root root, const std::vector<std::wstring>& names, std::wstring_view name) const {
    const Found f = find(tree, root, names);
    const Key* k = f.stored ? f.stored : f.made_up_port ? &*f.made_up_port : nullptr;
    const Value* v = k ? k->find_value(name) : nullptr;
    if (!v) return std::nullopt;
    return *v;
  }
};

Registry::Registry() : m_state(std::make_unique<State>()) {}

Registry::Registry(std::filesystem::path file) : m_state(std::make_unique<State>()) {
  m_state->fixed = std::move(file);
}

Registry::~Registry() = default;

template <typename F>
auto Registry::locked(F f) {
  std::vector<std::wstring> reports;
  auto result = [&] {
    std::lock_guard lock(m_state->mutex);
    return f(*m_state, reports);
  }();
  deliver(reports);  // after the lock is released: the listener may log, and the log reads here
  return result;
}

bool Registry::key_exists(Root root, std::wstring_view subkey) {
  auto names = split_subkey(subkey);
  if (!names) return false;
  return locked([&](State& s, std::vector<std::wstring>& reports) {
    s.refresh(reports);
    return State::find(s.tree, root, *names).exists();
  });
}

bool Registry::create_key(Root root, std::wstring_view subkey) {
  auto names = split_subkey(subkey);
  if (!names) return false;
  return locked([&](State& s, std::vector<std::wstring>& reports) { return s.ensure_key(reports, root, *names); });
}

std::optional<Value> Registry::open_and_get_value(Root root, std::wstring_view subkey, std::wstring_view name) {
  auto names = split_subkey(subkey);
  if (!names) return std::nullopt;
  return locked([&](State& s, std::vector<std::wstring>& reports) -> std::optional<Value> {
    s.refresh(reports);
    // A read never creates the file (nor its folder or lock): a missing file holds no key to leave.
    if (s.loaded.kind == Signature::Kind::absent && !State::find(s.tree, root, *names).exists()) return std::nullopt;
    if (!s.ensure_key(reports, root, *names)) return std::nullopt;
    return s.value_at(root, *names, name);
  });
}

std::optional<Value> Registry::get_value(Root root, std::wstring_view subkey, std::wstring_view name) {
  auto names = split_subkey(subkey);
  if (!names) return std::nullopt;
  return locked([&](State& s, std::vector<std::wstring>& reports) {
    s.refresh(reports);
    return s.value_at(root, *names, name);
  });
}

bool Registry::set_value(Root root, std::wstring_view subkey, std::wstring_view name, const Value& value) {
  auto names = split_subkey(subkey);
  if (!names || text::utf16_length(name) > max_value_name_length) return false;
  for (wchar_t c : name) {
    if (c == L'\0' || c == L'\r' || c == L'\n') return false;
  }
  return locked([&](State& s, std::vector<std::wstring>& reports) {
    return s.modify(reports, [&](Tree& t, bool& changed) {
      if (State::inside_made_up_port(t, root, *names)) return false;
      // "Drivers" and "Drivers\Active" always exist; a value on them makes them stored keys.
      if (!State::find(t, root, *names).exists()) return false;
      Key* k = &t.root(root);
      for (const std::wstring& n : *names) k = &k->subkey(n);
      changed = k->set_value(name, value);
      return true;
    });
  });
}

std::optional<std::vector<std::wstring>> Registry::subkeys(Root root, std::wstring_view subkey) {
  auto names = split_subkey(subkey);
  if (!names) return std::nullopt;
  return locked([&](State& s, std::vector<std::wstring>& reports) -> std::optional<std::vector<std::wstring>> {
    s.refresh(reports);
    const State::Found f = State::find(s.tree, root, *names);
    if (!f.exists()) return std::nullopt;
    std::vector<std::wstring> out;
    const bool active = is_active_list(root, *names, names->size());
    if (active) {
      for (const Key& k : State::made_up_ports(s.tree)) out.push_back(k.name);
    }
    const Key* k = f.stored ? f.stored : f.made_up_port ? &*f.made_up_port : nullptr;
    if (k) {
      for (const Key& sub : k->subkeys) {
        if (!active || stored_port_key_present(sub)) out.push_back(sub.name);
      }
    }
    // The made-up "Drivers" below the root and "Active" below it, when not stored.
    if (root == Root::local_machine && names->size() <= 1 && (names->empty() || same_name((*names)[0], L"Drivers"))) {
      const wchar_t* made_up = names->empty() ? L"Drivers" : L"Active";
      if (!k || !k->find_subkey(made_up)) out.push_back(made_up);
    }
    return out;
  });
}

bool Registry::remove_key(Root root, std::wstring_view subkey) {
  auto names = split_subkey(subkey);
  if (!names || names->empty()) return false;
  return locked([&](State& s, std::vector<std::wstring>& reports) {
    return s.modify(reports, [&](Tree& t, bool& changed) {
      if (State::inside_made_up_port(t, root, *names)) return false;
      changed = erase_key(t, root, *names, false);
      return true;
    });
  });
}

bool Registry::remove_key_if_empty(Root root, std::wstring_view subkey) {
  auto names = split_subkey(subkey);
  if (!names || names->empty()) return false;
  return locked([&](State& s, std::vector<std::wstring>& reports) {
    s.refresh(reports);
    const Key* stored = find_path(s.tree.root(root), *names, names->size());
    if (!stored || !stored->values.empty() || !stored->subkeys.empty()) return true;  // the common case writes nothing
    return s.modify(reports, [&](Tree& t, bool& changed) {
      changed = erase_key(t, root, *names, true);
      return true;
    });
  });
}

std::filesystem::path Registry::file() {
  return locked([](State& s, std::vector<std::wstring>&) { return s.locate(); });
}

std::filesystem::path default_registry_file() {
  std::filesystem::path config;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
    config = x;
  } else {
    const std::wstring home = platform::fs::home_folder();
    if (home.empty()) return {};
    config = std::filesystem::path(text::to_utf8(home)) / ".config";
  }
  return config / "montaro" / "registry.reg";
}

Registry& user_registry() {
  static Registry* const registry = new Registry();  // never destroyed, on purpose
  return *registry;
}

void set_problem_listener(ProblemListener listener) { g_listener.store(listener); }

std::uint64_t change_count() { return g_change_count.load(); }

void note_file_changed() { g_change_count.fetch_add(1); }

}  // namespace platform::registry
