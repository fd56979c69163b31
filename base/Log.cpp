#include "base/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/Path.h"
#include "base/Registry.h"
#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"

namespace os {

Log<wchar_t>::Log(std::wstring_view path) : TextOStreamFile<wchar_t>(path, platform::fs::private_file_permissions) {}

void Log<wchar_t>::write(const wchar_t* begin, const wchar_t* end) {
  Mutex::Lock lock(m_mutex);
  TextOStreamFile<wchar_t>::write(begin, end);
}

void Log<wchar_t>::flush() {
  Mutex::Lock lock(m_mutex);
  TextOStreamFile<wchar_t>::flush();
}

}  // namespace os

namespace {

std::atomic<liba::FatalMessageShower> g_shower{nullptr};

// The one stream that get_log() hands out. It forwards to the current target (nothing, or the log
// file) under the log lock, so a switch on another thread never leaves a caller with a destroyed
// stream. Never destroyed: reader threads and exit handlers may log until the very end.
class LogFront final : public liba::TextOStream<wchar_t> {
 public:
  LogFront() : m_target(std::make_unique<liba::TextOStreamEmpty<wchar_t>>()) {
    std::atexit(&LogFront::close_at_exit);
    // A broken registry file is reported into the log as it is now, before the switch that reads as
    // off closes it.
    platform::registry::set_problem_listener(&LogFront::registry_problem);
  }

  void write(const wchar_t* begin, const wchar_t* end) override {
    Mutex::Lock lock(m_lock);
    m_target->write(begin, end);
  }

  void flush() override {
    Mutex::Lock lock(m_lock);
    m_target->flush();
  }

  // Moves to the wanted state; `path` is the log file, expanded by the caller outside the log lock.
  // The caller holds the switch lock.
  void switch_to(bool on, const std::wstring& path) {
    Mutex::Lock lock(m_lock);
    if (m_closed || on == m_enabled) return;
    m_enabled = on;
    std::unique_ptr<liba::TextOStream<wchar_t>> next;
    if (on && m_held) {
      next = std::make_unique<HeldLines>(m_held_text);
    } else if (on && !m_discard) {
      next = std::make_unique<os::Log<wchar_t>>(path);
    } else {
      next = std::make_unique<liba::TextOStreamEmpty<wchar_t>>();
    }
    m_target = std::move(next);  // the old target is destroyed here, closing its file
  }

  // From here to release(): a log that turns on collects its lines in memory instead of creating the
  // file. Clears an earlier discard (a new run of the program entry).
  void hold() {
    Mutex::Lock order(m_switch_lock);
    Mutex::Lock lock(m_lock);
    m_held = true;
    m_discard = false;
    m_held_text.clear();
  }

  // Ends the hold: `keep` creates the file (when the log is on) and writes the collected lines into
  // it; otherwise they are dropped and this run writes no log file at all. The caller holds nothing.
  void release(bool keep) {
    Mutex::Lock order(m_switch_lock);
    const std::wstring path = keep ? liba::expand_path(log_file_path) : std::wstring();
    Mutex::Lock lock(m_lock);
    if (!m_held) return;
    m_held = false;
    m_discard = !keep;
    const bool collecting = m_enabled && dynamic_cast<HeldLines*>(m_target.get()) != nullptr;
    if (!collecting || m_closed) {
      m_held_text.clear();
      return;
    }
    if (keep) {
      m_target = std::make_unique<os::Log<wchar_t>>(path);
      m_target->write(m_held_text.data(), m_held_text.data() + m_held_text.size());
    } else {
      m_target = std::make_unique<liba::TextOStreamEmpty<wchar_t>>();
    }
    m_held_text.clear();
  }

  // Held from reading the switch to acting on it, so that a thread with an older reading never
  // undoes a newer one (which would start the file anew). It is taken before the registry's lock and
  // the log lock and never while holding either.
  Mutex& switch_lock() { return m_switch_lock; }
  // Changes only under both locks, so the switch lock is enough to read it.
  bool enabled() const { return m_enabled; }

  // Reads the switch, unless the last reading still stands: younger than log_switch_check_ms and
  // no registry change of this process since. The caller holds the switch lock.
  void read_switch() {
    const std::uint64_t now = platform::monotonic_ms();
    const std::uint64_t changes = platform::registry::change_count();
    // A clock set back (a test's clock put in) reads again too.
    if (m_read && changes == m_read_changes && now >= m_read_ms && now - m_read_ms < log_switch_check_ms) return;
    // Read outside the log lock: the registry has a lock of its own, and the log lock is innermost.
    std::uint32_t value = 0;
    os::registry_read_dword(log_registry_key, log_registry_value, value);
    m_read = true;
    m_read_ms = now;
    m_read_changes = changes;
    const bool on = value != 0;
    if (on != m_enabled) switch_to(on, on ? liba::expand_path(log_file_path) : std::wstring());
  }

  static LogFront& instance() {
    static LogFront* const front = new LogFront();
    return *front;
  }

 private:
  static void close_at_exit() {
    LogFront& f = instance();
    Mutex::Lock lock(f.m_lock);
    f.m_closed = true;
    f.m_enabled = false;
    f.m_target = std::make_unique<liba::TextOStreamEmpty<wchar_t>>();
  }

  static void registry_problem(std::wstring_view text) {
    const std::wstring line = std::wstring(text) + L"\n";
    instance().write(line.data(), line.data() + line.size());
  }

  // The lines of a held log; a start writes a few before it knows whether it runs, so a bound that
  // only a runaway reaches is enough.
  class HeldLines final : public liba::TextOStream<wchar_t> {
   public:
    explicit HeldLines(std::wstring& text) : m_text(text) {}
    void write(const wchar_t* begin, const wchar_t* end) override {
      if (m_text.size() < max_held_chars) m_text.append(begin, end);
    }
    void flush() override {}

   private:
    static constexpr std::size_t max_held_chars = 64 * 1024;
    std::wstring& m_text;
  };

  Mutex m_switch_lock;
  bool m_read = false;  // the last reading of the switch, under the switch lock
  std::uint64_t m_read_ms = 0;
  std::uint64_t m_read_changes = 0;
  Mutex m_lock;  // the log lock
  bool m_enabled = false;
  bool m_closed = false;  // after the exit handler: stays off
  bool m_held = false;     // collecting in m_held_text (hold() to release())
  bool m_discard = false;  // released without keeping: this run leaves the file alone
  std::wstring m_held_text;
  std::unique_ptr<liba::TextOStream<wchar_t>> m_target;
};

}  // namespace

liba::TextOStream<wchar_t>& get_log() {
  LogFront& front = LogFront::instance();
  Mutex::Lock order(front.switch_lock());
  front.read_switch();
  return front;
}

void hold_log_file() { LogFront::instance().hold(); }

void release_log_file(bool keep) { LogFront::instance().release(keep); }

bool log_is_on() {
  LogFront& front = LogFront::instance();
  Mutex::Lock order(front.switch_lock());
  front.read_switch();
  return front.enabled();
}

void liba::set_fatal_message_shower(FatalMessageShower shower) { g_shower.store(shower); }

void gluck(std::wstring_view context, std::wstring_view message) {
  const std::wstring line = L"Gluck: " + std::wstring(message) + L" @ " + std::wstring(context) + L"\n";
  liba::TextOStream<wchar_t>& log = get_log();
  log.write(line.data(), line.data() + line.size());  // one write: never split by another thread
  log.flush();
  const liba::FatalMessageShower shower = g_shower.load();
  if (!shower || !shower(message, context)) {
    const std::string text = platform::text::to_utf8(line);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  std::_Exit(gluck_exit_status);  // at once: no destructors, no exit handlers
}
