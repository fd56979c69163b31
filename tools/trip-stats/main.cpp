// trip-stats FILE|- [--activity NAME] [--filter none|simple|smart] [--weight KG] [--min-speed MPS]
//            [--min-angle RAD] [--stat OUT.stat]
//
// Checks a recorded day: decodes an NMEA log (or standard input) the way the receiver driver does,
// passes every queued fix through the fix filter the way the main form's timer does (by default the
// program's default filter), feeds it to one new trip of the activity, and prints the filter that
// ran and every value of the whole trip as "key<TAB>value"; see help_text. With --stat the
// trip-statistics file is written, with its track beside it; an existing file is not replaced.
//
// A replayed fix is stamped with its own receiver time, the moment it would have been received, and
// fed with the state of its own second. At the end of the log its last second becomes a fix too.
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
#include "tools/common/ToolInput.h"

namespace {

constexpr const char* usage_text =
    "usage: trip-stats FILE|- [--activity NAME] [--filter none|simple|smart] [--weight KG]\n"
    "                  [--min-speed MPS] [--min-angle RAD] [--stat OUT.stat]\n";

constexpr const char* help_text =
    "\n"
    "Feeds the fixes of an NMEA log (a file, or standard input for \"-\") through the fix filter to one\n"
    "new trip of the activity and prints on standard output, as \"key<TAB>value\" in SI units\n"
    "(metres, metres per second, seconds, radians, kilocalories; start and stop time as\n"
    "\"YYYY MM DD hh mm ss\"): \"Filter\" and the filter that ran, every value of the whole trip, the\n"
    "activity's calorie value as \"Calories\" (Cycling has none, so no such line), then \"[lap 1]\"\n"
    "and the lap's values. Each fix is stamped with its own receiver time.\n"
    "\n"
    "  --activity NAME   Biking, Cycling, MountainSkiing, RollerSkating, Running, Skiing (default)\n"
    "                    or Snowboarding\n"
    "  --filter MODE     none, simple (drops implausible fixes) or smart (drops and smooths them);\n"
    "                    default smart, the program's default filter\n"
    "  --weight KG       body weight for the calorie values, 0 to 1000 (default 70)\n"
    "  --min-speed MPS   slower fixes do not count as moving, 0 or more (default 0.277778, 1 km/h)\n"
    "  --min-angle RAD   the slope of a downhill run or lift ride, 0 to pi/2 (default 0.034907, 2 degrees)\n"
    "  --stat OUT.stat   also write the trip-statistics file with its track beside it (never over\n"
    "                    an existing one)\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status: 0 done, 1 the input could not be read, held no fix or the file not written,\n"
    "2 wrong usage.\n";

int usage(const std::string& problem) { return tools::usage_error("trip-stats", problem, usage_text); }

// The filter modes of gps::FixFilter by their names; -1 passes every fix as it came.
struct FilterMode {
  const char* name;
  int mode;
};

constexpr FilterMode filter_modes[] = {{"none", -1}, {"simple", 0}, {"smart", 1}};

// The program's default: Navigation/Filter of the settings schema is FILTER_SMART.
constexpr const FilterMode* default_filter = &filter_modes[2];

// The largest body weight taken: the calorie values stay finite and meaningful.
constexpr double max_weight_kg = 1000;
constexpr double max_min_angle = 1.5707963267948966;  // pi/2: a vertical slope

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
  if (tools::asks_for_help(argc, argv)) {
    std::printf("%s%s", usage_text, help_text);
    return tools::exit_done;
  }
  if (argc < 2) return usage("expected FILE or \"-\"");
  const char* input_name = argv[1];
  if (input_name[0] == '-' && input_name[1] != '\0') return usage("expected FILE or \"-\" first, not " + std::string(input_name));
  const Activity* activity = nullptr;
  for (const Activity& a : activities)
    if (std::strcmp(a.name, "Skiing") == 0) activity = &a;
  const FilterMode* filter_mode = default_filter;
  document::FixedTripSettings settings;
  const char* stat_path = nullptr;

  for (int i = 2; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option != "--activity" && option != "--filter" && option != "--weight" && option != "--min-speed" &&
        option != "--min-angle" && option != "--stat")
      return usage(option[0] == '-' ? "unknown option " + option : "one FILE only, not also " + option);
    if (i + 1 >= argc) return usage(option + " needs a value");
    const char* arg = argv[i + 1];
    if (option == "--activity") {
      activity = nullptr;
      for (const Activity& a : activities)
        if (std::strcmp(a.name, arg) == 0) activity = &a;
      if (!activity)
        return usage("unknown activity " + std::string(arg) +
                     " (Biking, Cycling, MountainSkiing, RollerSkating, Running, Skiing, Snowboarding)");
    } else if (option == "--filter") {
      filter_mode = nullptr;
      for (const FilterMode& f : filter_modes)
        if (std::strcmp(f.name, arg) == 0) filter_mode = &f;
      if (!filter_mode) return usage("unknown filter " + std::string(arg) + " (none, simple, smart)");
    } else if (option == "--stat") {
      if (arg[0] == '\0') return usage("--stat needs a file name");
      stat_path = arg;
    } else {
      const std::optional<double> v = parse_number(arg);
      const double max = option == "--weight" ? max_weight_kg : option == "--min-angle" ? max_min_angle : HUGE_VAL;
      if (!v || *v < 0 || *v > max) {
        if (option == "--weight") return usage("--weight needs a number of kilograms from 0 to 1000, not " + std::string(arg));
        if (option == "--min-angle") return usage("--min-angle needs an angle from 0 to pi/2 (1.570796), not " + std::string(arg));
        return usage("--min-speed needs a number not below 0, not " + std::string(arg));
      }
      if (option == "--weight") settings.set_weight(*v);
      else if (option == "--min-speed") settings.set_min_speed(*v);
      else settings.set_min_angle(*v);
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

  tools::NmeaInput input;
  std::string error;
  if (!input.open(input_name, error)) {
    std::fprintf(stderr, "trip-stats: %s\n", error.c_str());
    return tools::exit_failed;
  }

  // The trip (and with --stat its files) comes with the first fix, so that an input without one
  // leaves nothing behind.
  std::optional<Statistic> trip;
  auto feed = [&trip](GPSState state, const GPSPoint& point) { trip->process_point(state, point, point.date); };
  FixFilter filter;
  gps::DriverNMEA driver;
  const tools::NmeaInput::End end = input.decode(driver, [&](const gps::QueuedFix& fix) {
    if (!trip) {
      trip.emplace(trip_file, settings);
      trip->resume();
    }
    if (filter_mode->mode < 0) {
      feed(fix.state, fix.point);
      return true;
    }
    filter.push(fix.point, filter_mode->mode);
    GPSPoint point;
    while (filter.pop(point)) feed(fix.state, point);
    return true;
  });
  if (end == tools::NmeaInput::End::read_error) {
    std::fprintf(stderr, "trip-stats: %s\n", input.error().c_str());
    return tools::exit_failed;
  }
  if (!trip) {
    if (input.octets_read() == 0) std::fprintf(stderr, "trip-stats: %s is empty\n", input.name().c_str());
    else std::fprintf(stderr, "trip-stats: %s holds no NMEA fix (no RMC with a time and a date)\n", input.name().c_str());
    return tools::exit_failed;
  }

  std::printf("Filter\t%s\n", filter_mode->name);
  print_set(*trip->value_set(-1));
  if (activity->calorie_key) std::printf("Calories\t%.6f\n", trip->get(activity->calorie_key).number());
  std::printf("[lap 1]\n");
  print_set(*trip->value_set(2));

  if (stat_path) {
    trip->pause();
    if (!trip->save()) {
      std::fprintf(stderr, "trip-stats: cannot write %s\n", stat_path);
      return 1;
    }
  } else if (!trip->delete_files()) {
    std::fprintf(stderr, "trip-stats: cannot delete the trip's temporary files in %s\n", scratch.path().c_str());
    return 1;
  }
  return tools::finish_output("trip-stats", tools::exit_done);
}
