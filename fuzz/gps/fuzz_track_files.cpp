// Arbitrary contents for the twenty level files of a track (a corrupt file, a crash, a file from
// another device), then what the program does with a track: open it, check it, walk it for a few
// views, fit a box around it, and repair it. Whatever the files hold: the walk keeps its budget and
// ends, every level is a whole number of records after opening, and a repaired track is consistent.
//
// Input: 20 little-endian 16-bit lengths, then the levels' contents one after the other (each
// takes its length, or what is left).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "gps/Track.h"
#include "platform/text/Text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A folder of its own, in memory where there is a tmpfs so that flushing the files does not wait
// for a disk; removed when the fuzzer ends.
class Folder {
 public:
  Folder() {
    const std::filesystem::path root = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (root / "montaro-fuzz-track-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr);
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

const std::filesystem::path& folder() {
  static const Folder made;
  return made.path;
}

class Count : public gps::Track::LineProcessor {
 public:
  void process(const gps::Track::LinePoint&, const gps::Track::LinePoint&) override { ++segments; }
  std::int32_t segments = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using gps::Track;
  const std::string base = (folder() / "t").string();
  std::size_t at = 2 * Track::levels;
  for (int i = 0; i < Track::levels; ++i) {
    std::size_t length = 0;
    if (2 * static_cast<std::size_t>(i) + 1 < size) length = data[2 * i] | (static_cast<std::size_t>(data[2 * i + 1]) << 8);
    const std::size_t take = at < size ? std::min(length, size - at) : 0;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%02d", i);
    std::ofstream(base + suffix, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data) + std::min(at, size), static_cast<std::streamsize>(take));
    at += take;
  }

  std::mt19937 rng(static_cast<std::uint32_t>(size * 2654435761u));
  {
    Track track(platform::text::from_utf8(base));
    for (int i = 0; i < Track::levels; ++i) check(track.level_count(i) >= 0);
    const bool consistent = track.check_consistency();
    for (int walk = 0; walk < 4; ++walk) {
      Track::LineView view;
      view.mode = walk % 2;
      view.first_index = static_cast<std::int32_t>(rng() % 64) - 8;
      view.last_index = static_cast<std::int32_t>(rng() % 256);
      view.point.latitude = std::uniform_real_distribution<double>(-90, 90)(rng);
      view.point.longitude = std::uniform_real_distribution<double>(-180, 180)(rng);
      view.extent = std::uniform_real_distribution<double>(0, 3e7)(rng);
      view.scale = std::uniform_real_distribution<double>(0, 1e6)(rng);
      const std::int32_t limit = 1 + static_cast<std::int32_t>(rng() % 600);
      Count count;
      const std::int32_t delivered = track.for_each_line(view, limit, &count);
      check(delivered == count.segments && delivered <= limit);
    }
    GPSPoint centre;
    double radius = 0;
    (void)track.bounding_box(centre, radius, 1 + static_cast<std::int32_t>(rng() % 500));
    if (!consistent && track.rebuild_levels()) check(track.check_consistency());
  }
  // Closed: every level file holds whole records.
  for (int i = 0; i < Track::levels; ++i) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%02d", i);
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(base + suffix, ec);
    check(!ec && bytes % (i == 0 ? Track::point_record_size : Track::index_record_size) == 0);
  }
  return 0;
}
