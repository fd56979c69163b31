// What the command-line tools share: the help option, and an NMEA log (a file or standard input)
// run through the receiver driver to its end.
//
// Every tool answers -h and --help with its usage on standard output (status 0), and ends with
// status 0 when done, 1 when it failed on its input, 2 on wrong usage.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gps/DriverNMEA.h"

namespace tools {

inline constexpr int exit_done = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

// Says on standard error what is wrong with the command line ("TOOL: PROBLEM"), then the usage;
// answers exit_usage.
int usage_error(const char* tool, const std::string& problem, const char* usage);

// Flushes standard output. When some of what was printed could not be written (a full disk, a
// closed pipe), says so on standard error ("TOOL: cannot write standard output: REASON") and
// answers exit_failed unless `status` is a failure already; else answers `status`.
int finish_output(const char* tool, int status);

// True when one of the arguments (the program name left out) is -h or --help.
bool asks_for_help(const std::vector<std::string>& args);
bool asks_for_help(int argc, char** argv);

// Stops a running decode at SIGINT and SIGTERM (no restart of the interrupted read), so that a
// tool reading a terminal can write out what it has; see NmeaInput::decode.
void stop_on_interrupt();
bool interrupted();

// An NMEA log named on the command line: a file, or standard input for "-" (or no name).
class NmeaInput {
 public:
  NmeaInput() = default;
  NmeaInput(const NmeaInput&) = delete;
  NmeaInput& operator=(const NmeaInput&) = delete;
  ~NmeaInput();

  // Opens the input; false with `error` naming it and what is wrong (missing, unreadable, a
  // folder). Nothing is read yet.
  bool open(const char* name, std::string& error);

  // The name for messages: the file's, or "standard input".
  const std::string& name() const { return m_name; }
  // A file on disk; else a pipe, a terminal or a device, which deliver bytes as they come.
  bool is_regular_file() const { return m_regular; }
  std::uint64_t octets_read() const { return m_octets; }

  enum class End { done, stopped, read_error };

  // Feeds every octet to `driver` as a port's reader does, handing each queued fix to `on_fix`
  // (which answers false to stop). At the end of the input the last second becomes a fix. An
  // interruption (see stop_on_interrupt) or `on_fix` ends it early, without that last fix.
  End decode(gps::DriverNMEA& driver, const std::function<bool(const gps::QueuedFix&)>& on_fix);

  // The reason of a read_error.
  const std::string& error() const { return m_error; }

 private:
  int m_fd = -1;
  bool m_owned = false;
  bool m_regular = false;
  std::uint64_t m_octets = 0;
  std::string m_name;
  std::string m_error;
};

}  // namespace tools
