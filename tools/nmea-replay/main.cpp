// nmea-replay [--port NAME] [--speed FACTOR] [--loop] FILE
//
// Plays an NMEA log into a pseudo-terminal as a receiver would send it, and offers that line to the
// program as a serial port: the port NAME (default "COM9:") is added to the list of loaded serial
// drivers of the user's registry file, so the program's receiver search and saved port find it.
// The bytes go out unchanged (junk and broken sentences included), one line at a time, paced by the
// receiver times of the log's RMC and GGA sentences divided by FACTOR (default 1: the recorded
// pace; 0: as fast as the line takes them). At the end of the file the line stays open (or, with
// --loop, the log starts again) until the tool is interrupted; then the port is removed from the
// list and the line hangs up.
//
// It prints one line when the port is ready: "NAME DEVICE".
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "gps/NmeaFields.h"
#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialPort.h"
#include "platform/text/Text.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// The first interruption ends the replay in order; a second one (while a write waits for a reader
// that never comes) ends the tool at once, and the port's entry is then hidden with its device.
void on_signal(int signal) {
  g_interrupted = 1;
  std::signal(signal, SIG_DFL);
}

// The receiver time of day in seconds of an RMC or GGA sentence on the line, if it has one.
std::optional<double> time_of(std::string_view line) {
  for (std::size_t at = line.find('$'); at != std::string_view::npos; at = line.find('$', at + 1)) {
    const std::string_view s = line.substr(at);
    if (s.size() < 14 || (s.substr(3, 4) != "RMC," && s.substr(3, 4) != "GGA,")) continue;
    const std::string_view field = s.substr(7, s.find(',', 7) - 7);
    double seconds = 0;
    if (field.size() < 6 || !gps::nmea_parse_double(field.substr(4), seconds)) continue;
    int hh = 0;
    int mm = 0;
    if (!gps::nmea_parse_int(field.substr(0, 2), hh) || !gps::nmea_parse_int(field.substr(2, 2), mm)) continue;
    return hh * 3600.0 + mm * 60.0 + seconds;
  }
  return std::nullopt;
}

// Waits `seconds`, or less when interrupted.
void wait(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!g_interrupted && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Sends the log once; false when the line has hung up or the tool was interrupted.
bool play(platform::serial::PseudoTerminal& pty, const std::string& log, double speed) {
  std::optional<double> last;
  std::size_t at = 0;
  while (at < log.size() && !g_interrupted) {
    std::size_t end = log.find_first_of("\r\n", at);
    end = end == std::string::npos ? log.size() : log.find_first_not_of("\r\n", end);
    if (end == std::string::npos) end = log.size();
    const std::string_view line(log.data() + at, end - at);
    if (const std::optional<double> t = time_of(line)) {
      // Gaps of more than a minute, and times that go back, are joins of recordings: no wait.
      if (last && speed > 0 && *t > *last && *t - *last < 60) wait((*t - *last) / speed);
      last = t;
    }
    if (!pty.write(line)) return false;
    at = end;
  }
  return !g_interrupted;
}

int usage() {
  std::fprintf(stderr, "usage: nmea-replay [--port NAME] [--speed FACTOR] [--loop] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring port = L"COM9:";
  double speed = 1;
  bool loop = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      port = platform::text::from_utf8(argv[++i]);
    } else if (a == "--speed" && i + 1 < argc) {
      if (!gps::nmea_parse_double(argv[++i], speed) || speed < 0) return usage();
    } else if (a == "--loop") {
      loop = true;
    } else if (!file && !a.starts_with("--")) {
      file = argv[i];
    } else {
      return usage();
    }
  }
  if (!file) return usage();

  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "nmea-replay: cannot read %s\n", file);
    return 1;
  }
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  auto pty = platform::serial::PseudoTerminal::open();
  if (!pty) {
    std::fprintf(stderr, "nmea-replay: no pseudo-terminal\n");
    return 1;
  }
  platform::registry::Registry& registry = platform::registry::user_registry();
  const std::wstring key = L"nmea-replay " + port;
  if (!platform::serial::register_port(registry, key, port, pty->device())) {
    std::fprintf(stderr, "nmea-replay: cannot add %s to the registry file\n", platform::text::to_utf8(port).c_str());
    return 1;
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::printf("%s %s\n", platform::text::to_utf8(port).c_str(), pty->device().c_str());
  std::fflush(stdout);

  bool line_up = true;
  do {
    line_up = play(*pty, log, speed);
  } while (loop && line_up);
  while (line_up && !g_interrupted) wait(3600);

  const bool removed = platform::serial::unregister_port(registry, key);
  pty->hang_up();
  return removed ? 0 : 1;
}
