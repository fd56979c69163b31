// nmea-replay [--port NAME] [--speed FACTOR] [--loop] FILE
//
// Plays an NMEA log into a pseudo-terminal as a receiver would send it, and offers that line to the
// program as a serial port: the port NAME (default "COM9:") is added to the list of loaded serial
// drivers of the user's registry file, so the program's receiver search and saved port find it.
// The bytes go out unchanged (junk and broken sentences included), one line at a time, paced by the
// receiver times of the log's RMC and GGA sentences divided by FACTOR (default 1: the recorded
// pace; 0: as fast as the line takes them; see ReplayPlan.h). At the end of the file the line stays
// open (or, with --loop, the log starts again) until the tool is interrupted; then the port is
// removed from the list and the line hangs up.
//
// It prints one line when the port is ready: "NAME DEVICE". A port that another replay offers now
// is refused; an entry left by a replay that was killed is taken over. Exit status: 0 done, 1
// failed on the input (the log, the port, the registry file), 2 usage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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

constexpr const char* usage_line = "usage: nmea-replay [--port NAME] [--speed FACTOR] [--loop] FILE\n";

constexpr const char* help_text =
    "\n"
    "Plays the NMEA log FILE into a pseudo-terminal at its recorded pace and adds that line to the\n"
    "serial ports of the registry file as NAME until interrupted (Ctrl-C or SIGTERM), so that the\n"
    "program finds it as a receiver. Prints \"NAME DEVICE\" once the port is ready.\n"
    "\n"
    "options:\n"
    "  --port NAME      the port name to offer (default COM9:); one replay per name\n"
    "  --speed FACTOR   times the recorded pace, a number of 0 or more (default 1; 0: as fast as\n"
    "                   the line takes it)\n"
    "  --loop           start the log again at its end\n"
    "  -h, --help       show this help and exit\n"
    "\n"
    "exit status: 0 done; 1 failed on the input (a log that cannot be read or is empty, a port\n"
    "that is replayed already, a registry file that cannot be written); 2 usage\n";

// A usage error: the message, then the usage line, on standard error.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "nmea-replay: %s\n%s", message.c_str(), usage_line);
  return 2;
}

int failed(const std::string& message) {
  std::fprintf(stderr, "nmea-replay: %s\n", message.c_str());
  return 1;
}

// What is wrong with a port name, or nothing. The name becomes part of a registry key's name: a
// '\\' would make it a path of keys.
std::optional<std::string> port_name_problem(const std::wstring& port, std::size_t key_prefix_length) {
  if (port.empty()) return "the port name is empty";
  for (wchar_t c : port) {
    if (c == L'\\' || c < 0x20 || c == 0x7F) return "a port name holds no '\\' and no control characters";
  }
  if (platform::text::utf16_length(port) + key_prefix_length > platform::registry::max_key_name_length) {
    return "the port name is too long";
  }
  return std::nullopt;
}

// The whole log file; a message when it cannot be read.
std::optional<std::string> read_log(const char* file, std::string& problem) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    problem = std::string("cannot read ") + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    problem = std::string(file) + " is a folder, not a log";
    return std::nullopt;
  }
  std::string log;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::string("cannot read ") + file + ": " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    log.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (log.empty()) {
    problem = std::string(file) + " is empty: nothing to replay";
    return std::nullopt;
  }
  return log;
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring port = L"COM9:";
  double speed = 1;
  bool loop = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("%s%s", usage_line, help_text);
      return 0;
    }
    if (a == "--port" || a == "--speed") {
      if (i + 1 >= argc) return usage_error(std::string(a) + " needs a value");
      const std::string_view value = argv[++i];
      if (a == "--port") {
        port = platform::text::from_utf8(value);
      } else if (!gps::nmea_parse_double(value, speed) || speed < 0) {
        return usage_error("--speed needs a number of 0 or more, not \"" + std::string(value) + "\"");
      }
    } else if (a == "--loop") {
      loop = true;
    } else if (a.size() > 1 && a.front() == '-') {
      return usage_error("unknown option " + std::string(a));
    } else if (file) {
      return usage_error("one log only, not also " + std::string(a));
    } else {
      file = argv[i];
    }
  }
  if (!file) return usage_error("no log given");
  const std::wstring key = L"nmea-replay " + port;
  if (const auto problem = port_name_problem(port, key.size() - port.size())) return usage_error(*problem);
  const std::string port_text = platform::text::to_utf8(port);

  std::string problem;
  const std::optional<std::string> read = read_log(file, problem);
  if (!read) return failed(problem);
  const std::string& log = *read;

  auto pty = platform::serial::PseudoTerminal::open();
  if (!pty) return failed("no pseudo-terminal");
  platform::registry::Registry& registry = platform::registry::user_registry();
  const std::string registry_file = registry.file().string();
  pid_t held_by = 0;
  if (!platform::serial::register_port(registry, key, port, pty->device(), &held_by)) {
    if (held_by > 0) return failed(port_text + " is replayed already, by process " + std::to_string(held_by));
    if (held_by < 0) return failed(port_text + " is in the registry file " + registry_file + " already");
    return failed("cannot add " + port_text + " to the registry file " + registry_file);
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::printf("%s %s\n", port_text.c_str(), pty->device().c_str());
  std::fflush(stdout);

  const std::vector<nmea_replay::PlannedLine> lines = nmea_replay::plan(log, speed);
  bool line_up = true;
  do {
    line_up = play(*pty, lines);
  } while (loop && line_up);
  while (line_up && !g_interrupted) wait(3600);

  const bool removed = platform::serial::unregister_port(registry, key);
  pty->hang_up();
  if (!removed) return failed("cannot remove " + port_text + " from the registry file " + registry_file);
  return 0;
}
