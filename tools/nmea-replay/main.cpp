// nmea-replay [--port NAME] [--speed FACTOR] [--loop] FILE
//
// Plays an NMEA log into a pseudo-terminal as a receiver would send it, and offers that line to the
// program as a serial port: the port NAME (default "COM9:") is added to the list of loaded serial
// drivers of the user's registry file, so the program's receiver search and saved port find it.
// The bytes go out unchanged (junk and broken sentences included), one line at a time, paced by the
// receiver times of the log's RMC and GGA sentences divided by FACTOR (default 1: the recorded
// pace; 0: as fast as the line takes them; see ReplayPlan.h). At the end of the file the line stays open (or, with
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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gps/NmeaFields.h"
#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialPort.h"
#include "platform/text/Text.h"
#include "tools/nmea-replay/ReplayPlan.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// The first interruption ends the replay in order; a second one (while a write waits for a reader
// that never comes) ends the tool at once, and the port's entry is then hidden with its device.
void on_signal(int signal) {
  g_interrupted = 1;
  std::signal(signal, SIG_DFL);
}

bool interrupted() { return g_interrupted != 0; }

// Waits `seconds`, or less when interrupted.
void wait(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!interrupted() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Sends the log once; false when the line has hung up or the tool was interrupted, also while no
// program reads the port and the line is full.
bool play(platform::serial::PseudoTerminal& pty, const std::vector<nmea_replay::PlannedLine>& lines) {
  for (const nmea_replay::PlannedLine& line : lines) {
    if (line.wait_s > 0) wait(line.wait_s);
    if (interrupted() || !pty.write(line.octets, interrupted)) return false;
  }
  return !interrupted();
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

  const std::vector<nmea_replay::PlannedLine> lines = nmea_replay::plan(log, speed);
  bool line_up = true;
  do {
    line_up = play(*pty, lines);
  } while (loop && line_up);
  while (line_up && !g_interrupted) wait(3600);

  const bool removed = platform::serial::unregister_port(registry, key);
  pty->hang_up();
  return removed ? 0 : 1;
}
