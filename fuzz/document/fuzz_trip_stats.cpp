// The trip-statistics file loader on arbitrary file contents: a trip always ends up with two value
// sets of finite numbers, takes a fix, and saves a file that loads back to the same numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "document/Statistic.h"
#include "document/TripSettings.h"
#include "platform/text/Text.h"

namespace {

// A folder for one input, in memory where the system offers it (every run saves through fsync,
// which a disk makes slow). libFuzzer ends without exit handlers, so each run removes its own.
class RunFolder {
 public:
  RunFolder() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path root = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    std::string pattern = (root / "fuzz-trip-stats-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
  }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

void check_finite(const Statistic& trip) {
  if (trip.value_set_count() < 2) __builtin_trap();
  for (int set = 1; set <= trip.value_set_count(); ++set)
    for (const auto& v : *trip.value_set(set))
      if (!std::isfinite(v->number())) __builtin_trap();
}

std::vector<double> numbers(const Statistic& trip) {
  std::vector<double> out;
  for (int set = 1; set <= trip.value_set_count(); ++set)
    for (const auto& v : *trip.value_set(set)) out.push_back(v->number());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const RunFolder folder;
  const std::filesystem::path file = folder.path() / "trip.stat";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const document::FixedTripSettings settings;
  const std::wstring path = platform::text::from_utf8(file.string());
  {
    Statistic trip(path, settings);
    check_finite(trip);
    trip.resume();
    GPSPoint p;
    p.latitude = 46.5;
    p.longitude = 9.8;
    p.height = 2000;
    p.speed = 5;
    p.date.set_date(2025, 3, 28);
    trip.process_point(POSITION, p, p.date);
    check_finite(trip);
    const std::vector<double> before = numbers(trip);
    if (!trip.save()) __builtin_trap();
    Statistic again(path, settings);
    const std::vector<double> after = numbers(again);
    if (after.size() != before.size()) __builtin_trap();
    for (std::size_t i = 0; i < before.size(); ++i)
      if (std::abs(after[i] - before[i]) > 1e-6 + 1e-9 * std::abs(before[i])) __builtin_trap();
  }
  return 0;
}
