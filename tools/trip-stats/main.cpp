// trip-stats FILE|- [--activity NAME] [--filter none|simple|smart] [--weight KG] [--min-speed MPS]
//            [--min-angle RAD] [--stat OUT.stat]
//
// Checks a recorded day: decodes an NMEA log (or standard input) the way the receiver driver does,
// passes every queued fix through the chosen fix filter the way the main form's timer does, feeds
// it to one new trip of the activity, and prints every value of the whole trip as "key<TAB>value"
// in SI units (metres, metres per second, seconds, radians, kilocalories; the start and stop time
// as "YYYY MM DD hh mm ss"), then the activity's calorie value as "Calories<TAB>value" (none for
// Cycling), then "[lap 1]" and the lap's values. With --stat the trip-statistics file is written, with
// its track beside it; an existing file is not replaced.
//
// A replayed fix is stamped with its own receiver time, the moment it would have been received, and
// fed with the state of its own second. Like the program, the trip gets no fix for the last second
// of the log, which no later sentence closes.
// Exit status: 0 success, 1 failure, 2 wrong usage.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "document/Statistic.h"
#include "document/TripSettings.h"
#include "gps/DriverNMEA.h"
#include "gps/FixFilter.h"
#include "platform/text/Text.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: trip-stats FILE|- [--activity NAME] [--filter none|simple|smart] [--weight KG]\n"
               "                  [--min-speed MPS] [--min-angle RAD] [--stat OUT.stat]\n");
  return 2;
}

struct Activity {
  const char* name;
  const wchar_t* calorie_key;  // nullptr: the activity has no calorie value
};

constexpr Activity activities[] = {
    {"Biking", L"ValueCaloriesBicycling"},       {"Cycling", nullptr},
    {"MountainSkiing", L"ValueCaloriesMountainSkiing"}, {"RollerSkating", L"ValueCaloriesRollerSkating"},
    {"Running", L"ValueCaloriesRunning"},         {"Skiing", L"ValueCaloriesSkiing"},
    {"Snowboarding", L"ValueCaloriesSnowboarding"},
};

std::optional<double> parse_number(const char* text) {
  double v = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string narrow(std::wstring_view text) { return platform::text::to_utf8(std::wstring(text)); }

void print_set(const Statistic::ValueSet& set) {
  for (const auto& value : set) {
    const std::string key = narrow(value->key());
    if (value->key() == L"ValueStartTime" || value->key() == L"ValueStopTime")
      std::printf("%s\t%s\n", key.c_str(), value->time().to_text().c_str());
    else
      std::printf("%s\t%.6f\n", key.c_str(), value->number());
  }
}

// A folder of its own for a trip that no file is asked for, removed at the end.
class ScratchFolder {
 public:
  bool make() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trip-stats-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return false;
    m_path = pattern;
    return true;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* input = argv[1];
  const Activity* activity = nullptr;
  for (const Activity& a : activities)
    if (std::strcmp(a.name, "Skiing") == 0) activity = &a;
  int filter_mode = -1;  // none
  document::FixedTripSettings settings;
  const char* stat_path = nullptr;

  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    const std::string_view option = argv[i];
    const char* arg = argv[i + 1];
    if (option == "--activity") {
      activity = nullptr;
      for (const Activity& a : activities)
        if (std::strcmp(a.name, arg) == 0) activity = &a;
      if (!activity) {
        std::fprintf(stderr, "trip-stats: unknown activity %s\n", arg);
        return 2;
      }
    } else if (option == "--filter") {
      if (std::strcmp(arg, "none") == 0) filter_mode = -1;
      else if (std::strcmp(arg, "simple") == 0) filter_mode = 0;
      else if (std::strcmp(arg, "smart") == 0) filter_mode = 1;
      else return usage();
    } else if (option == "--weight" || option == "--min-speed" || option == "--min-angle") {
      const std::optional<double> v = parse_number(arg);
      if (!v || *v < 0) {
        std::fprintf(stderr, "trip-stats: %s needs a number not below 0, not %s\n", argv[i], arg);
        return 2;
      }
      if (option == "--weight") settings.set_weight(*v);
      else if (option == "--min-speed") settings.set_min_speed(*v);
      else settings.set_min_angle(*v);
    } else if (option == "--stat") {
      stat_path = arg;
    } else {
      return usage();
    }
  }

  ScratchFolder scratch;
  std::wstring trip_file;
  if (stat_path) {
    trip_file = platform::text::from_utf8(stat_path);
    std::error_code ec;
    const std::wstring base = Statistic::track_path(trip_file);
    if (std::filesystem::exists(stat_path, ec) || std::filesystem::exists(narrow(base) + ".00", ec)) {
      std::fprintf(stderr, "trip-stats: %s or its track exists already\n", stat_path);
      return 1;
    }
  } else {
    if (!scratch.make()) {
      std::fprintf(stderr, "trip-stats: cannot create a temporary folder\n");
      return 1;
    }
    trip_file = platform::text::from_utf8(scratch.path() + "/trip.stat");
  }

  const bool from_stdin = std::strcmp(input, "-") == 0;
  std::FILE* in = from_stdin ? stdin : std::fopen(input, "rb");
  if (!in) {
    std::fprintf(stderr, "trip-stats: cannot open %s: %s\n", input, std::strerror(errno));
    return 1;
  }

  Statistic trip(trip_file, settings);
  trip.resume();
  FixFilter filter;
  gps::DriverNMEA driver;
  auto feed = [&trip](GPSState state, const GPSPoint& point) { trip.process_point(state, point, point.date); };
  char chunk[gps::receive_chunk_size];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    driver.receive(chunk, n);
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) {
      if (filter_mode < 0) {
        feed(fix->state, fix->point);
        continue;
      }
      filter.push(fix->point, filter_mode);
      GPSPoint point;
      while (filter.pop(point)) feed(fix->state, point);
    }
  }
  const bool failed = std::ferror(in) != 0;
  if (!from_stdin) std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "trip-stats: read error on %s\n", input);
    return 1;
  }

  print_set(*trip.value_set(-1));
  if (activity->calorie_key) std::printf("Calories\t%.6f\n", trip.get(activity->calorie_key).number());
  std::printf("[lap 1]\n");
  print_set(*trip.value_set(2));

  if (stat_path) {
    trip.pause();
    if (!trip.save()) {
      std::fprintf(stderr, "trip-stats: cannot write %s\n", stat_path);
      return 1;
    }
  } else {
    trip.delete_files();
  }
  return 0;
}
