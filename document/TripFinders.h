// Trips are listed in no index file: they are found by searching fixed folders for trip-statistics
// files ("*.stat") each time the set of trips may have changed, and every file not loaded yet
// becomes a trip appended to the list. The trips folders, searched in this order:
//   1. "My Montaro" in the documents folder ("%my_documents%"), not recursive;
//   2. on every storage card, "My Documents/My Montaro" below the card root, recursive;
//   3. on every storage card, "My Montaro" below the card root, recursive;
//   4. the program's folder ("%app_path%"), not recursive.
// Trips already loaded are never reloaded or removed, so their values in memory stay as they are.
//
// Paths are compared exactly after normalising (macros expanded, separators and "." / ".."
// settled, links resolved), because this file system tells letter case apart: "Trip.stat" and
// "trip.stat" are two trips, and one file reached through two written forms of its path is one
// trip. A found file keeps its own name. Cards are outside input: a "*.stat" that is a symbolic link
// is taken only when it leads to a file inside the trips folder being searched (the trip is then
// that file), so a card cannot make the program write over a file elsewhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Finder.h"
#include "document/Statistic.h"
#include "document/TripSettings.h"

namespace document {
using Statistics = std::vector<std::unique_ptr<Statistic>>;

inline constexpr const wchar_t* trips_folder_name = L"My Montaro";
inline constexpr const wchar_t* card_documents_folder_name = L"My Documents";
inline constexpr const wchar_t* trip_file_mask = L"*.stat";
}  // namespace document

// Loads the trip files it is shown into a list of trips.
class StatsFinder : public os::Finder {
 public:
  // `settings` is handed to every trip made and must outlive them.
  StatsFinder(document::Statistics& statistics, const document::TripSettings& settings);

  // Searches one trips folder with this finder.
  void search_trips_folder(const std::wstring& folder, bool recursive);

  // Appends a trip on `path` unless a loaded trip has that file, or the path is a link that leads
  // out of the folder being searched. Goes on.
  bool on_file(const std::wstring& path) override;

 private:
  document::Statistics& m_statistics;
  const document::TripSettings& m_settings;
  std::vector<std::wstring> m_loaded;  // the normalised paths of m_statistics, in order
  std::wstring m_folder;               // the normalised folder being searched
};

// Called with the name of each storage card; searches the card's two trips folders, recursively.
class DriveFinder : public os::Finder {
 public:
  explicit DriveFinder(StatsFinder& stats) : m_stats(stats) {}
  bool on_folder(const std::wstring& card) override;

 private:
  StatsFinder& m_stats;
};

namespace document {

// The form in which trip paths are compared (see above); empty for an empty path.
std::wstring normalise_trip_path(const std::wstring& path);

// Shut-down's save: writes every trip that changed since it was loaded or saved, and every trip
// whose file has gone (deleted outside the program); the others are left as they are on disk.
// False when a trip could not be saved (each failure is logged by the trip).
[[nodiscard]] bool save_changed_trips(Statistics& statistics);

// Runs the four searches of the trips folders, in order, appending every new trip to `statistics`.
void find_trips(Statistics& statistics, const TripSettings& settings);

}  // namespace document
