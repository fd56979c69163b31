// Feeds arbitrary octets through the receiver driver (framing, sentence decoders, fix assembly),
// in chunks whose sizes the input chooses, and checks what the driver promises whatever a device
// sends: a valid state, bounded lists, and fixes and satellites whose values stay in their ranges
// and convert to the track record without overflow; and that framing in chunks frames what single
// bytes frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gps/DriverNMEA.h"
#include "gps/NmeaLexer.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_point(const GPSPoint& p) {
  check(std::isfinite(p.latitude) && p.latitude >= -90 && p.latitude <= 90);
  check(std::isfinite(p.longitude) && p.longitude >= -180 && p.longitude <= 180);
  check(std::isfinite(p.height) && std::isfinite(p.speed) && std::isfinite(p.course) && std::isfinite(p.pdop));
  check(p.satellites >= 0);
  unsigned char record[GPSPoint::record_size];
  p.to_record(record);
  GPSPoint back;
  back.from_record(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first octet picks the chunk size, as port reads deliver anything from one byte upwards.
  const std::size_t chunk = 1 + data[0] % gps::receive_chunk_size;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t count = size - 1;

  gps::DriverNMEA driver;
  for (std::size_t at = 0; at < count; at += chunk) {
    driver.receive(bytes + at, count - at < chunk ? count - at : chunk);
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) {
      check(fix->state == POSITION || fix->state == NO_POSITION);
      check_point(fix->point);
    }
  }
  const GPSState state = driver.state();
  check(state >= NO_GPS && state <= POSITION);
  check_point(driver.current_fix());
  check(driver.take_raw_text().size() <= gps::DriverNMEA::max_raw_text);
  for (const Satellite& s : driver.satellites()) {
    check(s.prn > 0 && s.prn <= 999);
    check(s.elevation >= 0 && s.elevation <= 90);
    check(s.azimuth >= 0 && s.azimuth < 360);
    check(s.snr >= 0 && s.snr <= 99);
  }
  check(driver.satellites().size() <= gps::CSGSV::max_satellites_per_cycle * gps::CSGSV::max_cycles);

  // The framing of the chunks is that of single bytes.
  gps::NmeaLexer by_chunk, by_byte;
  std::vector<std::string> chunked, single;
  for (std::size_t at = 0; at < count; at += chunk) {
    const std::size_t n = count - at < chunk ? count - at : chunk;
    for (std::size_t taken = 0; taken < n;) {
      taken += by_chunk.push(bytes + at + taken, n - taken);
      if (by_chunk.complete()) chunked.emplace_back(by_chunk.sentence());
    }
  }
  for (std::size_t i = 0; i < count; ++i)
    if (by_byte.push(bytes[i])) single.emplace_back(by_byte.sentence());
  check(chunked == single);
  check(by_chunk.pending() == by_byte.pending());
  return 0;
}
