// The NMEA receiver driver: see DriverNMEA.h.
#include "gps/DriverNMEA.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/text/Text.h"

namespace gps {

GPSState DriverNMEA::state() const {
  Mutex::Lock lock(m_lock);
  return m_decoder.state();
}

std::int32_t DriverNMEA::queued_fix_count() const {
  Mutex::Lock lock(m_lock);
  return static_cast<std::int32_t>(m_decoder.queue().size());
}

std::optional<QueuedFix> DriverNMEA::pop_fix() {
  Mutex::Lock lock(m_lock);
  auto& queue = m_decoder.queue();
  if (queue.empty()) return std::nullopt;
  QueuedFix fix = queue.front();
  queue.pop_front();
  return fix;
}

GPSPoint DriverNMEA::current_fix() const {
  Mutex::Lock lock(m_lock);
  return m_decoder.current_fix();
}

std::vector<Satellite> DriverNMEA::satellites() const {
  Mutex::Lock lock(m_lock);
  return m_decoder.satellites();
}

void DriverNMEA::receive(const char* bytes, std::size_t count) {
  Mutex::Lock lock(m_lock);
  write_raw_log(bytes, count);
  add_symbols(bytes, count);
}

void DriverNMEA::write_raw_log(const char*, std::size_t) {}

void DriverNMEA::add_symbols(const char* bytes, std::size_t count) {
  Mutex::Lock lock(m_lock);
  const std::size_t room = max_raw_text - std::min(m_raw_text.size(), max_raw_text);
  m_raw_text.append(bytes, std::min(count, room));

  // The log switch is asked once per chunk, at its first sentence: the bytes of one chunk arrived
  // together, and with the log off a sentence costs no text.
  int log_on = -1;
  for (std::size_t at = 0; at < count;) {
    at += m_lexer.push(bytes + at, count - at);
    if (!m_lexer.complete()) break;
    if (log_on < 0) log_on = log_is_on() ? 1 : 0;
    // One write for the line, so that lines of several threads never interleave. The lexer passes
    // printable ASCII only, so a sentence cannot forge log lines.
    if (log_on) {
      std::wstring line = L"DriverNMEA::add_symbols: {";
      line += platform::text::from_cp1252(m_lexer.sentence());
      line += L"\r}\n";
      get_log() << line;
    }
    m_decoder.decode(m_lexer.body());
  }
}

void DriverNMEA::end_of_input() {
  Mutex::Lock lock(m_lock);
  m_decoder.end_of_input();
}

void DriverNMEA::receiver_lost() {
  Mutex::Lock lock(m_lock);
  m_decoder.receiver_lost();
}

std::string DriverNMEA::take_raw_text() {
  Mutex::Lock lock(m_lock);
  std::string text;
  text.swap(m_raw_text);
  return text;
}

}  // namespace gps
