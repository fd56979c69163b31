// track-tool: inspect and mend the level files of a track (BASE.00 to BASE.19).
//
//   track-tool append BASE [FILE|-]  decodes NMEA (a file, or standard input) and appends every fix
//                                    received with a position to the track, creating it if needed
//   track-tool dump BASE [LEVEL]     the records of one level (default 0) as CSV
//   track-tool check BASE            exit status 0 when the levels are consistent, else 1 and what
//                                    is wrong
//   track-tool repair BASE           rebuilds the levels from level 0 when they are not consistent
//
// check and dump only read: they create, cut and lock nothing, and check reports what a crash left
// as a problem for repair. append and repair open the track for writing: they take its lock (a
// track that another writer holds is refused and left alone) and cut off what a crash left at the
// ends of its files (a torn record, zero-filled records, index records that point beyond the points
// kept); the tool says so on standard error, and so it does when a full disk keeps points from
// being written out. No command opens a level file through a symbolic link.
// Exit status: 0 success, 1 failure or an inconsistent track, 2 wrong usage.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/File.h"
#include "base/Text.h"
#include "gps/DriverNMEA.h"
#include "gps/Track.h"
#include "platform/text/Text.h"
#include "tools/common/ToolInput.h"

namespace {

constexpr double degrees_per_radian = 57.29577951308232;

constexpr const char* usage_text =
    "usage: track-tool append BASE [FILE|-]\n"
    "       track-tool dump BASE [LEVEL]\n"
    "       track-tool check BASE\n"
    "       track-tool repair BASE\n";

constexpr const char* help_text =
    "\n"
    "A track is kept in twenty level files, BASE.00 to BASE.19: level 0 holds the fixes with a\n"
    "position at least 1 m apart, level i a thinned copy whose points lie at least 2^i m apart.\n"
    "\n"
    "  append   decodes an NMEA log (a file, or standard input for \"-\" or none) and appends every\n"
    "           fix with a position to the track, creating it when missing\n"
    "  dump     prints the records of one level (0 to 19, default 0) as CSV\n"
    "  check    only reads: finds torn or zero-filled ends, a coarse level longer than level 0,\n"
    "           and a coarse level whose last record does not fit level 0 or the track's end;\n"
    "           says the first problem found\n"
    "  repair   when check finds a problem: cuts what a crash left and rebuilds the coarse\n"
    "           levels from level 0\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 done (check: consistent), 1 failed on the input or the track (check: not\n"
    "consistent), 2 wrong usage.\n";

int usage(const std::string& problem) { return tools::usage_error("track-tool", problem, usage_text); }

std::string narrow(std::wstring_view text) { return platform::text::to_utf8(std::wstring(text)); }

std::string level_name(const std::wstring& base, int level) {
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".%02d", level);
  return narrow(base) + suffix;
}

std::uintmax_t size_on_disk(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Opens the track and tells what opening for writing cut off the ends of its files.
std::unique_ptr<gps::Track> open_track(const std::wstring& base, gps::Track::Access access) {
  std::uintmax_t before[gps::Track::levels];
  for (int i = 0; i < gps::Track::levels; ++i) before[i] = size_on_disk(level_name(base, i));
  auto track = std::make_unique<gps::Track>(base, access);
  if (!track->refusal().empty()) {
    std::fprintf(stderr, "track-tool: %s; nothing done\n", narrow(track->refusal()).c_str());
    return nullptr;
  }
  for (int i = 0; i < gps::Track::levels && access == gps::Track::Access::write; ++i) {
    const std::uintmax_t kept = static_cast<std::uintmax_t>(track->level_count(i)) *
                                (i == 0 ? gps::Track::point_record_size : gps::Track::index_record_size);
    if (before[i] > kept)
      std::fprintf(stderr, "track-tool: cut %ju octets that a crash left at the end of %s\n", before[i] - kept,
                   level_name(base, i).c_str());
  }
  if (!track->is_open()) {
    std::fprintf(stderr, "track-tool: cannot open every level file of %s\n", narrow(base).c_str());
    return nullptr;
  }
  return track;
}

bool track_exists(const std::wstring& base) {
  os::FileInfo level0(base + L".00");
  // Anything at the name: a level 0 that is not a file is the track's refusal to tell.
  return level0.attributes != os::FileInfo::not_found;
}

std::unique_ptr<gps::Track> open_existing(const std::wstring& base, gps::Track::Access access) {
  if (!track_exists(base)) {
    std::fprintf(stderr, "track-tool: no track at %s (%s.00 is missing)\n", narrow(base).c_str(), narrow(base).c_str());
    return nullptr;
  }
  return open_track(base, access);
}

std::string remedy(const std::wstring& base) { return "run \"track-tool repair " + narrow(base) + "\""; }

std::string date_text(const liba::DateTime& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.get_year(), d.get_month(), d.get_day(),
                d.get_hour(), d.get_minute(), d.get_second());
  return text;
}

int append(const std::wstring& base, const char* input_name) {
  // The input is checked before the track is opened, which creates its files.
  tools::NmeaInput input;
  std::string error;
  if (!input.open(input_name, error)) {
    std::fprintf(stderr, "track-tool: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<gps::Track> track = open_track(base, gps::Track::Access::write);
  if (!track) return 1;
  std::wstring problem;
  if (!track->check_consistency(&problem)) {
    std::fprintf(stderr, "track-tool: %s is not consistent (%s); %s first\n", narrow(base).c_str(),
                 narrow(problem).c_str(), remedy(base).c_str());
    return 1;
  }

  gps::DriverNMEA driver;
  long fixes = 0, with_position = 0;
  bool refused = false;
  const tools::NmeaInput::End end = input.decode(driver, [&](const gps::QueuedFix& fix) {
    ++fixes;
    if (fix.state == POSITION) ++with_position;
    if (track->append_fix(fix.state, fix.point)) return true;
    std::fprintf(stderr, "track-tool: %s did not take the fix of %s: the disk is full or refused the record\n",
                 narrow(base).c_str(), date_text(fix.point.date).c_str());
    refused = true;
    return false;
  });
  const bool read_failed = end == tools::NmeaInput::End::read_error;
  if (read_failed) std::fprintf(stderr, "track-tool: %s\n", input.error().c_str());
  const std::int32_t points = track->level_count(0);
  if (track->flush()) {
    std::printf("%ld fixes, %ld with a position; level 00 holds %d points\n", fixes, with_position, points);
    return refused || read_failed ? 1 : 0;
  }
  // Closing cuts the levels back to the points that reached the disk.
  track.reset();
  const auto kept = static_cast<std::int32_t>(size_on_disk(level_name(base, 0)) / gps::Track::point_record_size);
  std::fprintf(stderr, "track-tool: %d points could not be written out and are lost; level 00 holds %d points\n",
               points - kept, kept);
  return 1;
}

int dump(const std::wstring& base, const char* level_text) {
  int level = 0;
  if (level_text) {
    // The whole argument is the number: "1.5" or "2x" is no level.
    const std::string_view text(level_text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    if (error != std::errc() || end != text.data() + text.size() || level < 0 || level >= gps::Track::levels)
      return usage("LEVEL must be 0 to 19, not " + std::string(level_text));
  }
  std::unique_ptr<gps::Track> track = open_existing(base, gps::Track::Access::read);
  if (!track) return 1;
  const std::int32_t count = track->level_count(level);
  if (level == 0) {
    std::printf("index,date_time,latitude,longitude,height,speed_mps,course_deg,satellites,dop\n");
    for (std::int32_t i = 0; i < count; ++i) {
      GPSPoint p;
      if (!track->read_point(i, p)) {
        std::fprintf(stderr, "track-tool: point %d cannot be read\n", i);
        return 1;
      }
      std::printf("%d,%s,%s,%s,%s,%s,%s,%d,%s\n", i, date_text(p.date).c_str(), liba::format_double(p.latitude).c_str(),
                  liba::format_double(p.longitude).c_str(), liba::format_double(p.height).c_str(),
                  liba::format_double(p.speed).c_str(), liba::format_double(p.course * degrees_per_radian).c_str(),
                  p.satellites, liba::format_double(p.pdop).c_str());
    }
    return 0;
  }
  std::printf("position,index,parent,latitude,longitude\n");
  for (std::int32_t i = 0; i < count; ++i) {
    gps::Track::IndexRecord r;
    if (!track->read_index(level, i, r)) {
      std::fprintf(stderr, "track-tool: record %d of level %d cannot be read\n", i, level);
      return 1;
    }
    std::printf("%d,%d,%d,%s,%s\n", i, r.index, r.parent, liba::format_double(gps::from_angle_units(r.latitude)).c_str(),
                liba::format_double(gps::from_angle_units(r.longitude)).c_str());
  }
  return 0;
}

int check(const std::wstring& base) {
  std::unique_ptr<gps::Track> track = open_existing(base, gps::Track::Access::read);
  if (!track) return 1;
  std::wstring problem;
  if (!track->check_consistency(&problem)) {
    std::printf("%s is not consistent: %s; %s\n", narrow(base).c_str(), narrow(problem).c_str(), remedy(base).c_str());
    return 1;
  }
  std::printf("%s is consistent: %d points\n", narrow(base).c_str(), track->level_count(0));
  return 0;
}

int repair(const std::wstring& base) {
  std::unique_ptr<gps::Track> track = open_existing(base, gps::Track::Access::write);
  if (!track) return 1;
  std::wstring problem;
  if (track->check_consistency(&problem)) {
    std::printf("%s is consistent: %d points; nothing to repair\n", narrow(base).c_str(), track->level_count(0));
    return 0;
  }
  std::printf("%s is not consistent: %s\n", narrow(base).c_str(), narrow(problem).c_str());
  if (!track->rebuild_levels(&problem)) {
    std::fprintf(stderr, "track-tool: the levels of %s could not be rebuilt: %s\n", narrow(base).c_str(),
                 narrow(problem).c_str());
    return 1;
  }
  if (!track->check_consistency(&problem)) {
    std::fprintf(stderr, "track-tool: %s is still not consistent after the rebuild: %s\n", narrow(base).c_str(),
                 narrow(problem).c_str());
    return 1;
  }
  std::printf("rebuilt the levels of %s from its %d points\n", narrow(base).c_str(), track->level_count(0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::asks_for_help(argc, argv)) {
    std::printf("%s%s", usage_text, help_text);
    return tools::exit_done;
  }
  if (argc < 2) return usage("expected a command: append, dump, check or repair");
  const std::string command = argv[1];
  if (command != "append" && command != "dump" && command != "check" && command != "repair")
    return usage("unknown command " + command);
  if (argc < 3) return usage(command + " needs the track's BASE");
  const int most = command == "append" || command == "dump" ? 4 : 3;
  if (argc > most) return usage("too many arguments for " + command);
  if (argv[2][0] == '\0') return usage(command + " needs the track's BASE, not an empty name");
  // A limit on file sizes must make writes fail, not end the process with the points unwritten.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::wstring base = platform::text::from_utf8(argv[2]);
  const char* extra = argc > 3 ? argv[3] : nullptr;
  const int status = command == "append" ? append(base, extra)
                     : command == "dump"  ? dump(base, extra)
                     : command == "check" ? check(base)
                                          : repair(base);
  return tools::finish_output("track-tool", status);
}
