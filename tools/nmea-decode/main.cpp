// nmea-decode FILE|-: runs the bytes of an NMEA log (or of standard input) through the receiver
// driver the way a port's reader thread feeds it, and prints one CSV row per queued fix; then, on
// standard error, the final receiver state and the number of satellites in view. For checking a
// receiver's log by hand; the tests compare against it too.
#include <cstdio>
#include <cstring>

#include "gps/DriverNMEA.h"
#include "gps/FixCsv.h"

namespace {

void print_fixes(gps::DriverNMEA& driver) {
  while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) std::printf("%s\n", gps::format_fix_csv(*fix).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nmea-decode FILE|-\n");
    return 2;
  }
  const bool from_stdin = std::strcmp(argv[1], "-") == 0;
  std::FILE* in = from_stdin ? stdin : std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "nmea-decode: cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }

  gps::DriverNMEA driver;
  std::printf("%s\n", gps::fix_csv_header);
  char chunk[gps::receive_chunk_size];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    driver.receive(chunk, n);
    print_fixes(driver);
  }
  const bool failed = std::ferror(in) != 0;
  if (!from_stdin) std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "nmea-decode: read error on %s\n", argv[1]);
    return 1;
  }

  const GPSState state = driver.state();
  std::fprintf(stderr, "state: %d %s\nsatellites: %zu\n", static_cast<int>(state), gps::state_name(state).c_str(),
               driver.satellites().size());
  return 0;
}
