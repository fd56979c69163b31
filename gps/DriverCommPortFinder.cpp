// The receiver search over ports and baud rates: see DriverCommPortFinder.h.
#include "gps/DriverCommPortFinder.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <utility>

#include "base/Log.h"
#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SerialDevices.h"
#include "platform/serial/SerialPort.h"

namespace gps {

namespace {

static_assert(std::size(platform::serial::baud_rates) == DriverCommPort::Finder::step_count);

// How long the search waits between two looks at its candidates.
constexpr auto poll_interval = std::chrono::milliseconds(1);

// One write per line, so that lines of several threads never interleave.
void log_line(const std::wstring& line) { get_log() << line; }

bool is_candidate_name(const std::wstring& name) { return name.starts_with(L"COM") || name.starts_with(L"BTC"); }

}  // namespace

std::vector<std::wstring> DriverCommPort::enumerate_ports() {
  std::vector<std::wstring> ports;
  for (wchar_t digit = L'0'; digit <= L'7'; ++digit) ports.push_back(std::wstring(L"COM") + digit + L":");

  // Read without the path registry of the program, whose reads create missing keys: a search must
  // leave nothing behind in the user's file when a port goes away while the list is read.
  using platform::registry::Root;
  platform::registry::Registry& registry = platform::registry::user_registry();
  const std::wstring list(platform::registry::active_drivers_path);
  for (const std::wstring& key : registry.subkeys(Root::local_machine, list).value_or(std::vector<std::wstring>{})) {
    const auto value = registry.get_value(Root::local_machine, list + L"\\" + key, platform::registry::port_name_value);
    const std::wstring name = value ? value->text().value_or(L"") : L"";
    if (is_candidate_name(name) && std::find(ports.begin(), ports.end(), name) == ports.end()) ports.push_back(name);
  }
  return ports;
}

DriverCommPort::Finder::Finder(std::int32_t seconds, const PortSettings& last) : m_seconds(seconds), m_last(last) {
  if (!start()) {
    // Without its thread the search is over at once, so that the form showing it does not wait.
    log_line(L"DriverCommPort::Finder cannot start its thread\n");
    m_step.store(step_count);
  }
}

DriverCommPort::Finder::~Finder() {
  request_stop();
  join();
}

double DriverCommPort::Finder::progress() const { return static_cast<double>(m_step.load()) / step_count; }

std::wstring DriverCommPort::Finder::status() const {
  Mutex::Lock lock(m_lock);
  return m_status;
}

std::unique_ptr<DriverCommPort> DriverCommPort::Finder::take_driver() {
  Mutex::Lock lock(m_lock);
  return std::move(m_found);
}

void DriverCommPort::Finder::set_status(std::wstring text) {
  Mutex::Lock lock(m_lock);
  m_status = std::move(text);
}

DriverCommPort::Finder::Outcome DriverCommPort::Finder::attempt(std::vector<std::unique_ptr<DriverCommPort>>& candidates,
                                                                std::unique_ptr<DriverCommPort>& winner) {
  const std::uint64_t start = platform::monotonic_ms();
  const std::uint64_t length = static_cast<std::uint64_t>(std::max<std::int32_t>(m_seconds, 0)) * 1000;
  while (platform::monotonic_ms() - start < length) {
    if (is_stop_requested()) return Outcome::stopped;
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
      if ((*it)->state() > NO_DATA) {
        winner = std::move(*it);
        candidates.erase(it);
        return Outcome::found;
      }
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return Outcome::timed_out;
}

void DriverCommPort::Finder::found(std::unique_ptr<DriverCommPort> driver) {
  const std::wstring name = driver->settings().name;
  {
    Mutex::Lock lock(m_lock);
    m_found = std::move(driver);
    m_status = name;
  }
  log_line(L"GPS detected on " + name + L"\n");
  // Last, so that a reader who sees the search over finds the driver in place.
  m_step.store(step_count);
}

void DriverCommPort::Finder::run() {
  set_status(L"");
  std::vector<std::unique_ptr<DriverCommPort>> candidates;
  std::unique_ptr<DriverCommPort> winner;

  if (!m_last.name.empty() && m_last.baud != 0) {
    candidates.push_back(std::make_unique<DriverCommPort>(m_last));
    const Outcome outcome = attempt(candidates, winner);
    candidates.clear();
    if (outcome == Outcome::found) return found(std::move(winner));
    if (outcome == Outcome::stopped) return;
  }

  const std::vector<std::wstring> ports = enumerate_ports();
  for (std::int32_t step = m_step.load(); step < step_count; step = m_step.load()) {
    // Also when attempts take no time: a stop never waits for another round of ports.
    if (is_stop_requested()) return;
    const std::int32_t baud = platform::serial::baud_rates[step];
    set_status(std::to_wstring(baud));
    for (const std::wstring& port : ports) candidates.push_back(std::make_unique<DriverCommPort>(PortSettings{port, baud}));
    const Outcome outcome = attempt(candidates, winner);
    // The losers close before the winner is announced, so that whoever takes it finds the other
    // ports free again.
    candidates.clear();
    if (outcome == Outcome::found) return found(std::move(winner));
    if (outcome == Outcome::stopped) return;
    if (step + 1 == step_count) set_status(L"");
    m_step.store(step + 1);
  }
}

}  // namespace gps
