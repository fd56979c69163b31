#include "app/TripCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/FormFileLocation.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "gps/Track.h"
#include "ui/FormMessage.h"
#include "ui/Properties.h"

namespace app {

namespace {

// Where "menuNew" starts: the trips folder of the main memory, the name "noname".
constexpr const wchar_t* new_trip_default_path = L"%my_documents%/My Montaro/noname";

// A message on the dialog skin; caption and text are translated by the form's skin properties,
// `detail` follows the text on a line of its own. The name of the button that closed it.
std::wstring show_message(skinner::Form& form, const wchar_t* caption, const wchar_t* text, const wchar_t* skin_form,
                          const std::wstring& detail = L"") {
  return skinner::show_message(form, Document::instance()->translator(), caption, text, skin_form, detail);
}

// The position of `trip` in the document's list, -1 when it is no longer there (a modal run lets
// the program go on meanwhile).
std::int32_t index_of(const Statistic* trip) {
  const document::Statistics& trips = Document::instance()->statistics();
  for (std::size_t i = 0; i < trips.size(); ++i)
    if (trips[i].get() == trip) return static_cast<std::int32_t>(i);
  return -1;
}

// Runs the file-location form; the chosen path, or "" when it was not confirmed.
std::wstring choose_location(skinner::Form& form, const std::wstring& default_path, const wchar_t* header) {
  FormFileLocation location(&form, Document::instance()->translator(), L"FileLocation", default_path,
                            form.properties().translate_text(header));
  if (!location.do_modal()) return L"";
  return location.path();
}

// A trip may go to `file`: no loaded trip has it and none of its files is on disk. Otherwise the
// user is told.
bool place_is_free(skinner::Form& form, const std::wstring& file) {
  if (!Document::instance()->has_statistic_file(file) && !trip_files_exist(file)) return true;
  get_log() << L"Trips: " << file << L" exists; nothing is changed\n";
  show_message(form, L"TRIP_EXISTS_CAPTION", L"TRIP_EXISTS_TEXT", L"MessageOk", liba::get_base_name(file));
  return false;
}

void update_trips() {
  Hint hint;
  hint.statistics = true;
  Document::instance()->update(hint);
}

}  // namespace

std::wstring trip_file_for(const std::wstring& chosen_path) { return chosen_path + L".stat"; }

bool trip_files_exist(const std::wstring& stat_path) {
  const auto found = [](const std::wstring& path) {
    return os::FileInfo(path).attributes != os::FileInfo::not_found;
  };
  if (found(stat_path)) return true;
  const std::wstring base = Statistic::track_path(stat_path);
  for (int level = 0; level < gps::Track::levels; ++level) {
    wchar_t suffix[8];
    std::swprintf(suffix, 8, L".%02d", level);
    if (found(base + suffix)) return true;
  }
  return false;
}

void new_trip(skinner::Form& form) {
  const std::wstring chosen = choose_location(form, new_trip_default_path, L"NEW_TRIP_HEADER");
  if (chosen.empty()) return;
  const std::wstring file = trip_file_for(chosen);
  if (!place_is_free(form, file)) return;

  Document& document = *Document::instance();
  const std::wstring folder = liba::get_parent_folder(chosen);
  os::make_directories(folder);
  std::unique_ptr<Statistic> trip;
  if (os::FileInfo(folder).is_directory()) trip = std::make_unique<Statistic>(file, document.trip_settings());
  if (!trip || !trip->track().is_open() || !trip->save()) {
    get_log() << L"Trips: the trip " << file << L" cannot be created\n";
    // Only what this trip made goes: nothing of it was there before.
    if (trip && !trip->delete_files()) get_log() << L"Trips: files of " << file << L" are left\n";
    trip.reset();
    show_message(form, L"TRIP_CREATE_FAILED_CAPTION", L"TRIP_CREATE_FAILED", L"MessageOk", file);
    return;
  }
  document.statistics().push_back(std::move(trip));
  update_trips();
}

void rename_trip(skinner::Form& form, Statistic* trip) {
  if (!trip) return;
  const std::wstring chosen = choose_location(form, trip->file_name(), L"RENAME_MOVE_TRIP_HEADER");
  if (chosen.empty() || index_of(trip) < 0) return;
  const std::wstring file = trip_file_for(chosen);
  if (liba::expand_path(file) == liba::expand_path(trip->file_name())) return;  // the same place
  if (!place_is_free(form, file)) return;
  if (!trip->move(file)) {
    show_message(form, L"TRIP_MOVE_FAILED_CAPTION", L"TRIP_MOVE_FAILED", L"MessageOk", file);
    return;
  }
  update_trips();
}

void delete_trip(skinner::Form& form, Statistic* trip) {
  if (!trip) return;
  const std::wstring name = liba::get_base_name(trip->file_name());
  if (show_message(form, L"DELETE_TRIP_CAPTION", L"DELETE_TRIP_TEXT", L"MessageYesNo", name) != L"btnYes") return;
  const std::int32_t index = index_of(trip);
  if (index < 0) return;
  if (!Document::instance()->delete_statistic(index))
    show_message(form, L"TRIP_DELETE_FAILED_CAPTION", L"TRIP_DELETE_FAILED", L"MessageOk", name);
}

void repair_tracks(skinner::Form& form) {
  // A message's modal run lets the program go on, and a new list of trips may come meanwhile: that
  // call only asks for another round, which this one runs when it is done.
  static bool running = false;
  static bool again = false;
  if (running) {
    again = true;
    return;
  }
  running = true;
  do {
    again = false;
    std::vector<Statistic*> damaged;
    const Statistic* current = Document::instance()->current_statistic();
    for (const auto& trip : Document::instance()->statistics()) {
      // Unopened levels of a paused trip that is not drawn stay closed (a start with many trips
      // opens few files); they are checked when they open.
      if (!trip->track().is_loaded() && trip->is_paused() && trip.get() != current) continue;
      std::wstring problem;
      if (trip->track().is_open() && !trip->track().check_consistency(&problem)) {
        get_log() << L"Trips: the track " << trip->track().path() << L" is damaged: " << problem << L"\n";
        damaged.push_back(trip.get());
      }
    }
    for (Statistic* trip : damaged) {
      show_message(form, L"INVALID_TRACK_CAPTION", L"INVALID_TRACK", L"MessageOk",
                   liba::get_base_name(trip->file_name()));
      if (index_of(trip) < 0) continue;
      std::wstring problem;
      if (!trip->track().rebuild_levels(&problem))
        get_log() << L"Trips: the track " << trip->track().path() << L" is not rebuilt: " << problem << L"\n";
    }
  } while (again);
  running = false;
}

}  // namespace app
