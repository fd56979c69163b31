// Trip finders and the trips folders: see TripFinders.h.
#include "document/TripFinders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"
#include "platform/text/Text.h"

namespace fs = std::filesystem;
using document::card_documents_folder_name;
using document::normalise_trip_path;
using document::trip_file_mask;
using document::trips_folder_name;

namespace {

// Macros such as %my_documents% are expanded first, since std::filesystem would take them as
// literal names.
fs::path to_fs_path(const std::wstring& path) { return fs::path(platform::text::to_utf8(liba::expand_path(path))); }

std::wstring from_fs_path(const fs::path& path) { return platform::text::from_utf8(path.string()); }

// True when `path` lies below `folder`, both normalised.
bool lies_inside(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty()) return false;
  // The root already ends in its separator, so the test below would look for a second slash after
  // it.
  if (folder == L"/") return path.size() > 1 && path[0] == L'/';
  // The character after the prefix must be a separator: with folder "/a/b", "/a/b/c" lies inside,
  // while "/a/bc" and "/a/b" itself do not.
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == L'/';
}

}  // namespace

std::wstring document::normalise_trip_path(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  fs::path p = to_fs_path(path).lexically_normal();
  std::error_code ec;
  // Links are resolved for the part of the path that exists, so a trip whose file is gone still
  // gets a comparable form. On an error the lexically settled path is used.
  fs::path resolved = fs::weakly_canonical(p, ec);
  if (!ec) p = resolved;
  std::wstring out = from_fs_path(p);
  while (out.size() > 1 && out.back() == L'/') out.pop_back();
  return out;
}

StatsFinder::StatsFinder(document::Statistics& statistics, const document::TripSettings& settings)
    : m_statistics(statistics), m_settings(settings) {
  m_loaded.reserve(statistics.size());
  // Starting from the trips already in the list is what lets a repeated search append only new
  // ones.
  for (const std::unique_ptr<Statistic>& trip : statistics) m_loaded.push_back(normalise_trip_path(trip->file_name()));
}

void StatsFinder::search_trips_folder(const std::wstring& folder, bool recursive) {
  // Must be set before the search starts, because on_file tests links against it.
  m_folder = normalise_trip_path(folder);
  search(folder, trip_file_mask, L"*", recursive);
}

bool StatsFinder::on_file(const std::wstring& path) {
  const std::wstring key = normalise_trip_path(path);
  // The key has its links resolved, so a link to a loaded trip's file is recognised as that trip.
  if (std::find(m_loaded.begin(), m_loaded.end(), key) != m_loaded.end()) return true;
  std::error_code ec;
  std::wstring trip_path = path;
  // symlink_status looks at the link itself; status would follow it and report the target.
  if (fs::is_symlink(fs::symlink_status(to_fs_path(path), ec))) {
    if (!lies_inside(key, m_folder)) {
      get_log() << L"StatsFinder: {" << path << L"} leads out of its trips folder; not loaded\n";
      return true;
    }
    // The trip is the file the link leads to, with its track beside it.
    trip_path = key;
  }
  m_statistics.push_back(std::make_unique<Statistic>(trip_path, m_settings));
  // Recorded at once, so a later search by this finder skips the file too.
  m_loaded.push_back(key);
  return true;
}

bool DriveFinder::on_folder(const std::wstring& card) {
  const std::wstring root = os::storage_card_root(card);
  // A card without a root is passed over, and true lets the enumeration go on to the next card.
  if (root.empty()) return true;
  m_stats.search_trips_folder(liba::join_path(liba::join_path(root, card_documents_folder_name), trips_folder_name), true);
  m_stats.search_trips_folder(liba::join_path(root, trips_folder_name), true);
  return true;
}

void document::find_trips(Statistics& statistics, const TripSettings& settings) {
  // One finder serves all four searches, so a file reached by two of them is loaded once, by the
  // earlier.
  StatsFinder stats(statistics, settings);
  stats.search_trips_folder(liba::join_path(L"%my_documents%", trips_folder_name), false);
  DriveFinder cards(stats);
  os::enumerate_storage_cards(cards);
  stats.search_trips_folder(L"%app_path%", false);
}

bool document::save_changed_trips(Statistics& statistics) {
  bool saved = true;
  for (const std::unique_ptr<Statistic>& trip : statistics) {
    const os::FileInfo info(liba::expand_path(trip->file_name()));
    // A failed save clears the result but doesn't end the loop, so the remaining trips still get
    // their turn.
    if ((trip->is_modified() || info.attributes == os::FileInfo::not_found) && !trip->save()) saved = false;
  }
  return saved;
}
