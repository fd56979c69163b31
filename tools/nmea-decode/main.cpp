// nmea-decode FILE|-: runs the bytes of an NMEA log (or of standard input) through the receiver
// driver the way a port's reader thread feeds it, and prints one CSV row per queued fix; then, on
// standard error, the final receiver state and the number of satellites in view. For checking a
// receiver's log by hand; the tests compare against it too.
#include <cstdio>
#include <string>

#include "gps/DriverNMEA.h"
#include "gps/FixCsv.h"
#include "tools/common/ToolInput.h"

namespace {

constexpr const char* usage_line = "usage: nmea-decode FILE|-\n";

constexpr const char* help_text =
    "usage: nmea-decode FILE|-\n"
    "\n"
    "Runs an NMEA 0183 log (a file, or standard input for \"-\") through the receiver driver as a\n"
    "serial port's reader feeds it, and prints one CSV row per completed fix on standard output:\n"
    "  date_time,latitude,longitude,height,speed_mps,course_deg,satellites,dop,state\n"
    "(the receiver's UTC time; state is 3, POSITION, for a fix with a position of its own second,\n"
    "2, NO_POSITION, for a copy of the last position while the receiver reports none). At the end\n"
    "of the input the last second becomes a fix too. Then the final receiver state and the number\n"
    "of satellites in view go to standard error. Reading a terminal or a pipe, each row is written\n"
    "as it comes; SIGINT or SIGTERM ends the reading and keeps the rows so far.\n"
    "\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 done, 1 the input could not be read, 2 wrong usage.\n";

}  // namespace

int main(int argc, char** argv) {
  if (tools::asks_for_help(argc, argv)) {
    std::fputs(help_text, stdout);
    return tools::exit_done;
  }
  if (argc != 2) return tools::usage_error("nmea-decode", "expected one FILE or \"-\"", usage_line);
  if (argv[1][0] == '-' && argv[1][1] != '\0')
    return tools::usage_error("nmea-decode", "unknown option " + std::string(argv[1]), usage_line);
  tools::NmeaInput input;
  std::string error;
  if (!input.open(argv[1], error)) {
    std::fprintf(stderr, "nmea-decode: %s\n", error.c_str());
    return tools::exit_failed;
  }
  // Rows read from a terminal or a pipe come slowly and may be the last before an interruption:
  // each goes out at once.
  if (!input.is_regular_file()) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  tools::stop_on_interrupt();

  gps::DriverNMEA driver;
  std::printf("%s\n", gps::fix_csv_header);
  const tools::NmeaInput::End end = input.decode(driver, [](const gps::QueuedFix& fix) {
    std::printf("%s\n", gps::format_fix_csv(fix).c_str());
    return true;
  });
  std::fflush(stdout);
  if (end == tools::NmeaInput::End::read_error) {
    std::fprintf(stderr, "nmea-decode: %s\n", input.error().c_str());
    return tools::exit_failed;
  }

  const GPSState state = driver.state();
  std::fprintf(stderr, "state: %d %s\nsatellites: %zu\n", static_cast<int>(state), gps::state_name(state).c_str(),
               driver.satellites().size());
  return tools::finish_output("nmea-decode", tools::exit_done);
}
