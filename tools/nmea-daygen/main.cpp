// nmea-daygen [--seed N] [--start YYYY-MM-DDThh:mm:ss] [--duration MINUTES]
//
// Writes the NMEA log of a made-up day in a ski area on standard output, one fix a second, so that
// the program, its tools and their tests have a receiver day of the project's own: a start at the
// base station, queues and stops, lift rides (straight, steady uphill at 4 to 5 m/s), downhill
// runs (curvy descents at 8 to 20 m/s), a lunch stop at a hut, a few seconds without a fix, and
// satellites that rise and set slowly. Every second has a GGA and an RMC sentence, every fifth the
// GSV sentences of the satellites in view; checksums are correct and lines end in CR LF.
//
// The day is a function of the options alone: the same options give the same bytes at every run
// (the random numbers come from a fixed engine, none from the library's distributions). On
// standard error it says what it made: the fixes, lift rides and runs, the lunch and the time
// without a fix.
// Exit status: 0 done, 1 the log could not be written, 2 wrong usage.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gps/NmeaLexer.h"
#include "tools/common/ToolInput.h"

namespace {

constexpr const char* usage_text = "usage: nmea-daygen [--seed N] [--start YYYY-MM-DDThh:mm:ss] [--duration MINUTES]\n";

constexpr const char* help_text =
    "\n"
    "Writes the NMEA log (GGA and RMC every second, GSV every fifth) of a made-up day in a ski area on\n"
    "standard output: stops, lift rides, downhill runs, a lunch stop and a few seconds without a fix.\n"
    "The same options give the same bytes. A summary goes to standard error.\n"
    "\n"
    "  --seed N             which day, a whole number from 0 to 4294967295 (default 1)\n"
    "  --start DATE-TIME    the first fix, UTC, as 2025-02-14T08:30:00 (the default)\n"
    "  --duration MINUTES   the length of the day, 20 to 1440 minutes (default 240)\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit status: 0 done, 1 the log could not be written, 2 wrong usage.\n";

int usage(const std::string& problem) { return tools::usage_error("nmea-daygen", problem, usage_text); }

constexpr double pi = 3.14159265358979323846;
// The base station; the ski area's places are metres north and east of it.
constexpr double base_latitude = 46.4921;
constexpr double base_longitude = 9.8073;
constexpr double metres_per_degree_latitude = 111134.86111111111;
constexpr double metres_per_degree_longitude = 111321.37777777777;
constexpr double metres_per_second_per_knot = 0.5144444444444445;

struct Place {
  double north, east, height;
};

struct Lift {
  Place bottom, top;
};

// Three lifts: from the base station, and from two lower stations of the runs.
constexpr Place base{0, 0, 1750};
constexpr Lift lifts[] = {
    {base, {1700, 700, 2380}},
    {{1150, 1650, 2010}, {2500, 2350, 2690}},
    {{350, -950, 1830}, {1450, -1850, 2430}},
};
// The runs from the top of each lift, as the lift whose bottom they end at.
const std::vector<int> runs_from[] = {{0, 1, 2}, {1, 0}, {2, 0}};

// One second of the day.
struct Sample {
  double north = 0, east = 0, height = 0;
  double speed = 0;   // over the ground, m/s
  double course = 0;  // degrees from north
  bool fix = true;
};

// Random numbers from the engine's own output only, so that every library gives the same day.
class Random {
 public:
  explicit Random(std::uint32_t seed) : m_engine(seed) {}
  double uniform(double from, double to) { return from + (to - from) * (m_engine() / 4294967296.0); }
  int whole(int from, int to) { return from + static_cast<int>(m_engine() % static_cast<std::uint32_t>(to - from + 1)); }

 private:
  std::mt19937 m_engine;
};

class Day {
 public:
  Day(std::uint32_t seed, int seconds) : m_random(seed), m_seconds(seconds) {}

  void make() {
    m_at = base;
    stand(m_random.whole(120, 300));
    int lift = 0;
    bool lunch_done = false;
    while (left() > 0) {
      // At the bottom of `lift`: ride it unless the day ends before another ride and run.
      if (lift == 0 && left() < 12 * 60) {
        stand(left());
        break;
      }
      stand(m_random.whole(30, 150));  // the queue
      ride(lifts[lift]);
      stand(m_random.whole(10, 40));
      if (!lunch_done && done() > 0.45 * m_seconds && left() > 75 * 60) {
        lunch_done = true;
        m_lunch_from = done();
        stand(m_random.whole(35 * 60, 50 * 60));
        m_lunch_to = done();
      }
      const std::vector<int>& choices = runs_from[lift];
      const int to = left() < 12 * 60 ? 0 : choices[static_cast<std::size_t>(m_random.whole(0, static_cast<int>(choices.size()) - 1))];
      run(lifts[to].bottom);
      lift = to;
    }
    m_samples.resize(static_cast<std::size_t>(m_seconds));
  }

  const std::vector<Sample>& samples() const { return m_samples; }
  int lift_rides() const { return m_lift_rides; }
  int runs() const { return m_runs; }
  int lunch_from() const { return m_lunch_from; }
  int lunch_to() const { return m_lunch_to; }
  int no_fix_from() const { return m_no_fix_from; }
  int no_fix_to() const { return m_no_fix_to; }

 private:
  int done() const { return static_cast<int>(m_samples.size()); }
  int left() const { return m_seconds - done(); }

  void add(const Place& p, double speed, double course, bool fix = true) {
    if (left() <= 0) return;
    m_samples.push_back({p.north, p.east, p.height, speed, course, fix});
    m_at = p;
    m_course = course;
  }

  void stand(int seconds) {
    for (int i = 0; i < seconds; ++i) add(m_at, 0, m_course);
  }

  // Straight up the cable at one speed; the second ride of the day passes a few seconds without a
  // fix halfway up, as under the roof of a middle station.
  void ride(const Lift& lift) {
    if (left() >= 60) ++m_lift_rides;  // one cut off sooner would not show as a ride
    const Place& a = lift.bottom;
    const Place& b = lift.top;
    const double north = b.north - a.north, east = b.east - a.east, up = b.height - a.height;
    const double cable = std::sqrt(north * north + east * east + up * up);
    const double speed = m_random.uniform(4.0, 5.0);
    const int steps = static_cast<int>(std::ceil(cable / speed));
    const double ground_speed = std::hypot(north, east) / steps;
    const double course = std::fmod(std::atan2(east, north) * 180 / pi + 360, 360);
    const bool loses_fix = m_lift_rides == 2;
    const int gap_from = steps / 2, gap_to = gap_from + m_random.whole(4, 8);
    for (int i = 1; i <= steps; ++i) {
      const double f = static_cast<double>(i) / steps;
      const bool fix = !(loses_fix && i >= gap_from && i < gap_to);
      if (!fix && m_no_fix_from < 0 && left() > 0) m_no_fix_from = done();
      if (!fix && left() > 0) m_no_fix_to = done() + 1;
      add({a.north + f * north, a.east + f * east, a.height + f * up}, ground_speed, course, fix);
    }
  }

  // A curvy descent to `to`: turns of 8 to 14 seconds swing the heading up to 50 degrees either side
  // of the way to the target, the speed wanders between 8 and 20 m/s, and the height falls with the
  // distance left, so every second goes down.
  void run(const Place& to) {
    if (left() >= 60) ++m_runs;
    const Place from = m_at;
    const double total = std::hypot(to.north - from.north, to.east - from.east);
    const double swing = m_random.uniform(35, 50) * pi / 180;
    const double turn_period = m_random.uniform(8, 14);
    const double phase = m_random.uniform(0, 2 * pi);
    const double cruise = m_random.uniform(11, 15);
    for (int t = 0; left() > 0; ++t) {
      const double north = to.north - m_at.north, east = to.east - m_at.east;
      const double distance = std::hypot(north, east);
      const double speed = std::clamp(cruise + 4 * std::sin(t / 23.0 + phase) + 2 * std::sin(t / 7.0), 8.0, 20.0);
      if (distance <= speed) {
        add(to, distance, m_course);
        return;
      }
      const double heading = std::atan2(east, north) + swing * std::min(1.0, distance / 150) * std::sin(2 * pi * t / turn_period + phase);
      Place next{m_at.north + speed * std::cos(heading), m_at.east + speed * std::sin(heading), 0};
      const double remaining = std::hypot(to.north - next.north, to.east - next.east);
      next.height = to.height + (from.height - to.height) * std::min(1.0, remaining / total);
      add(next, speed, std::fmod(heading * 180 / pi + 720, 360));
    }
  }

  Random m_random;
  int m_seconds;
  std::vector<Sample> m_samples;
  Place m_at = base;
  double m_course = 0;
  int m_lift_rides = 0, m_runs = 0;
  int m_lunch_from = -1, m_lunch_to = -1;
  int m_no_fix_from = -1, m_no_fix_to = -1;
};

// Satellites on twelve-hour orbits, each above the horizon for six hours of them, spread so that
// about ten are in view at any time.
struct Satellite {
  int prn;
  double rise;       // seconds from the start of the day, of one of its passes
  double highest;    // elevation at the middle of the pass, degrees
  double azimuth;    // at rise, degrees
  double drift;      // azimuth change over a pass, degrees
};

std::vector<Satellite> constellation(Random& random) {
  std::vector<Satellite> out;
  for (int k = 0; k < 20; ++k) {
    Satellite s;
    s.prn = 1 + k + (k >= 10 ? 3 : 0);
    s.rise = -6 * 3600 + k * (12 * 3600 / 20.0) + random.uniform(-900, 900);
    s.highest = random.uniform(25, 85);
    s.azimuth = random.uniform(0, 360);
    s.drift = random.uniform(60, 160) * (random.whole(0, 1) ? 1 : -1);
    out.push_back(s);
  }
  return out;
}

struct InView {
  int prn, elevation, azimuth, snr;
};

std::vector<InView> in_view(const std::vector<Satellite>& satellites, double t) {
  constexpr double orbit = 12 * 3600, pass = 6 * 3600;
  std::vector<InView> out;
  for (const Satellite& s : satellites) {
    const double into = std::fmod(std::fmod(t - s.rise, orbit) + orbit, orbit);
    if (into >= pass) continue;
    const double elevation = s.highest * std::sin(pi * into / pass);
    if (elevation < 5) continue;
    const double azimuth = std::fmod(s.azimuth + s.drift * into / pass + 720, 360);
    const int snr = static_cast<int>(18 + 28 * elevation / 90 + 3 * std::sin(t / 300 + s.prn));
    out.push_back({s.prn, static_cast<int>(elevation), static_cast<int>(azimuth), snr});
  }
  return out;
}

struct DateTime {
  int year, month, day, hour, minute, second;
};

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

DateTime plus_seconds(DateTime d, int seconds) {
  long total = d.hour * 3600L + d.minute * 60L + d.second + seconds;
  while (total >= 86400) {
    total -= 86400;
    if (++d.day > days_in_month(d.year, d.month)) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
  d.hour = static_cast<int>(total / 3600);
  d.minute = static_cast<int>(total / 60 % 60);
  d.second = static_cast<int>(total % 60);
  return d;
}

// "2025-02-14T08:30:00"; the two-digit year of RMC limits the years to 2000 to 2099.
bool parse_date_time(std::string_view text, DateTime& out) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return false;
  auto field = [&](std::size_t at, std::size_t n, int& value) {
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + n, value);
    return ec == std::errc() && end == text.data() + at + n;
  };
  DateTime d{};
  if (!field(0, 4, d.year) || !field(5, 2, d.month) || !field(8, 2, d.day) || !field(11, 2, d.hour) ||
      !field(14, 2, d.minute) || !field(17, 2, d.second))
    return false;
  if (d.year < 2000 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month) ||
      d.hour > 23 || d.minute > 59 || d.second > 59)
    return false;
  out = d;
  return true;
}

template <class T>
bool parse_whole(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The sentence with '$', checksum and CR LF around `body`.
std::string sentence(const std::string& body) {
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", static_cast<unsigned>(gps::nmea_checksum(body)));
  return "$" + body + tail;
}

// Degrees as NMEA's (d)ddmm.mmmm, rounded to the last digit without a minute of 60.
std::string angle(double degrees, int degree_digits) {
  const long long units = std::llround(std::fabs(degrees) * 60 * 10000);
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", degree_digits, units / 600000, units % 600000 / 10000, units % 10000);
  return text;
}

std::string format(const char* pattern, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

void write_day(const Day& day, const DateTime& start, std::vector<Satellite> satellites, std::FILE* out) {
  const double cos_base = std::cos(base_latitude * pi / 180);
  std::string text;
  for (std::size_t i = 0; i < day.samples().size(); ++i) {
    const Sample& s = day.samples()[i];
    const DateTime at = plus_seconds(start, static_cast<int>(i));
    const std::string time = format("%02d%02d%02d.00", at.hour, at.minute, at.second);
    const std::string date = format("%02d%02d%02d", at.day, at.month, at.year % 100);
    const std::vector<InView> view = in_view(satellites, static_cast<double>(i));
    const int used = static_cast<int>(std::min<std::size_t>(12, std::count_if(view.begin(), view.end(), [](const InView& v) { return v.elevation >= 10; })));
    if (s.fix) {
      const double latitude = base_latitude + s.north / metres_per_degree_latitude;
      const double longitude = base_longitude + s.east / (metres_per_degree_longitude * cos_base);
      const std::string lat = angle(latitude, 2) + (latitude < 0 ? ",S" : ",N");
      const std::string lon = angle(longitude, 3) + (longitude < 0 ? ",W" : ",E");
      text += sentence(format("GPGGA,%s,%s,%s,1,%02d,%.1f,%.1f,M,48.0,M,,", time.c_str(), lat.c_str(), lon.c_str(), used,
                              0.6 + 4.0 / std::max(used, 1), s.height));
      text += sentence(format("GPRMC,%s,A,%s,%s,%.2f,%.2f,%s,,,A", time.c_str(), lat.c_str(), lon.c_str(),
                              s.speed / metres_per_second_per_knot, s.course, date.c_str()));
    } else {
      text += sentence(format("GPGGA,%s,,,,,0,00,99.9,,M,,M,,", time.c_str()));
      text += sentence(format("GPRMC,%s,V,,,,,,,%s,,,N", time.c_str(), date.c_str()));
    }
    if (i % 5 == 0) {
      const int messages = std::max(1, static_cast<int>((view.size() + 3) / 4));
      for (int m = 0; m < messages; ++m) {
        std::string body = format("GPGSV,%d,%d,%02d", messages, m + 1, static_cast<int>(view.size()));
        for (std::size_t k = static_cast<std::size_t>(m) * 4; k < view.size() && k < static_cast<std::size_t>(m) * 4 + 4; ++k)
          body += format(",%02d,%02d,%03d,%02d", view[k].prn, view[k].elevation, view[k].azimuth, view[k].snr);
        text += sentence(body);
      }
    }
    if (text.size() > 60000) {
      std::fwrite(text.data(), 1, text.size(), out);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), out);
}

std::string clock_text(const DateTime& start, int second) {
  const DateTime t = plus_seconds(start, second);
  return format("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::asks_for_help(argc, argv)) {
    std::printf("%s%s", usage_text, help_text);
    return tools::exit_done;
  }
  std::uint32_t seed = 1;
  DateTime start{2025, 2, 14, 8, 30, 0};
  int minutes = 240;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option != "--seed" && option != "--start" && option != "--duration") {
      return usage(option.rfind('-', 0) == 0 ? "unknown option " + option : "unexpected argument " + option);
    }
    if (i + 1 >= argc) return usage(option + " needs a value");
    const std::string_view value = argv[i + 1];
    if (option == "--seed" && !parse_whole(value, seed))
      return usage("--seed needs a whole number from 0 to 4294967295, not " + std::string(value));
    if (option == "--start" && !parse_date_time(value, start))
      return usage("--start needs a date and time of 2000 to 2099 as 2025-02-14T08:30:00, not " + std::string(value));
    if (option == "--duration" && (!parse_whole(value, minutes) || minutes < 20 || minutes > 1440))
      return usage("--duration needs a whole number of minutes from 20 to 1440, not " + std::string(value));
  }

  Day day(seed, minutes * 60);
  day.make();
  Random sky(seed ^ 0x5A7E1173u);
  write_day(day, start, constellation(sky), stdout);
  if (tools::finish_output("nmea-daygen", tools::exit_done) != tools::exit_done) return tools::exit_failed;

  const auto& samples = day.samples();
  const auto fixes = std::count_if(samples.begin(), samples.end(), [](const Sample& s) { return s.fix; });
  std::fprintf(stderr, "nmea-daygen: %d seconds from %s, %lld fixes, %d lift rides, %d runs", minutes * 60,
               clock_text(start, 0).c_str(), static_cast<long long>(fixes), day.lift_rides(), day.runs());
  if (day.lunch_from() >= 0)
    std::fprintf(stderr, ", lunch %s to %s", clock_text(start, day.lunch_from()).c_str(), clock_text(start, day.lunch_to()).c_str());
  if (day.no_fix_from() >= 0)
    std::fprintf(stderr, ", no fix %s to %s", clock_text(start, day.no_fix_from()).c_str(), clock_text(start, day.no_fix_to()).c_str());
  std::fprintf(stderr, "\n");
  return tools::exit_done;
}
