// A generated ski day as a stored trip: the day's receiver log from nmea-daygen, fed through
// trip-stats into a trip file with its track, in the folder where the program looks for trips.
// The same seed and length give the same trip at every run.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace montaro::testing {

// Writes `folder`/`name`.stat with its track files; false (and a test failure) when a tool fails.
inline bool write_ski_day(const std::filesystem::path& folder, const std::string& name, int minutes = 60,
                          int seed = 4) {
  std::filesystem::create_directories(folder);
  TempDir work;
  const ToolOutput day =
      run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", std::to_string(seed), "--duration", std::to_string(minutes)}, work.path());
  if (day.status != 0) {
    ADD_FAILURE() << "nmea-daygen: " << day.err;
    return false;
  }
  const std::filesystem::path log = work.path() / "day.nmea";
  std::ofstream(log, std::ios::binary) << day.out;
  const ToolOutput trip = run_tool_in(
      TRIP_STATS_TOOL, {log.string(), "--activity", "Skiing", "--stat", (folder / (name + ".stat")).string()},
      work.path());
  if (trip.status != 0) {
    ADD_FAILURE() << "trip-stats: " << trip.err;
    return false;
  }
  return true;
}

}  // namespace montaro::testing
