/*
 * Holds the application's shared data: settings, labels, map sets, the SMS store, the recorded
 * trips and the translated texts. The constructor fills everything but the trips and the
 * translator; the translator is made at its first use, and update() has the trips looked up when a
 * hint asks for it. Changes are announced through update(), which first brings the document's own
 * state up to date and then passes the hint to the views. The destructor saves changed trips
 * before it releases anything.
 */
#include "document/Document.h"

#include <algorithm>

#include "base/Finder.h"
#include "base/Log.h"
#include "base/Stopwatch.h"
#include "document/SmsImport.h"
#include "document/TerrumFinder.h"

namespace {

// The position in this list is the activity's number: update() finds it by name, and calorie_keys
// and m_value_key_lists are indexed by it. A new or moved name needs the same change in
// calorie_keys.
constexpr std::array<const wchar_t*, Document::activity_count> activity_names = {
    L"Biking", L"Cycling", L"MountainSkiing", L"RollerSkating", L"Running", L"Skiing", L"Snowboarding"};

// The calorie key heading each activity's list, for the activities 0 and 2 to 6; "Cycling" (1)
// has none.
constexpr std::array<const wchar_t*, Document::activity_count> calorie_keys = {
    L"ValueCaloriesBicycling", nullptr, L"ValueCaloriesMountainSkiing", L"ValueCaloriesRollerSkating",
    L"ValueCaloriesRunning", L"ValueCaloriesSkiing", L"ValueCaloriesSnowboarding"};

// These 23 keys follow the calorie key in each list. Positions therefore shift by one where there
// is no calorie key: ValueTopSpeed is entry 0 for "Cycling" and entry 1 for the others.
constexpr std::array<const wchar_t*, Document::common_value_key_count> common_value_keys = {
    L"ValueTopSpeed",          L"ValueAverageSpeed",         L"ValueMaxSlopeSpeed",
    L"ValueMaxLiftSpeed",      L"ValueAverageSlopeSpeed",    L"ValueAverageLiftSpeed",
    L"ValueTotalDistance",     L"ValueTotalSlopeDistance",   L"ValueTotalLiftDistance",
    L"ValueLongestSlopeDistance", L"ValueLongestLiftDistance", L"ValueTotalTime",
    L"ValueMovingTime",        L"ValueSlopeTime",            L"ValueLiftTime",
    L"ValueMinAltitude",       L"ValueMaxAltitude",          L"ValueMaxSlopeAngle",
    L"ValueMaxLiftAngle",      L"ValueNumberOfSlopes",       L"ValueNumberOfLifts",
    L"ValueAverageSlopeAngle", L"ValueAverageLiftAngle"};

}  // namespace

Document::Document(skinner::SkinHost& skin_host, std::unique_ptr<liba::SettingNormalizer> normalizer)
    : m_skin_host(skin_host) {
  m_map_sets = std::make_unique<atlas::engine::TerrumFolder>();
  m_labels = std::make_unique<Labels>(labels_path);
  m_settings = std::make_unique<Settings>(settings_path, std::move(normalizer));
  get_log() << seconds_since_startup() << L" WinMain: Document::Document() 1\n";
  m_sms_store = std::make_unique<SMSStore>();
  get_log() << seconds_since_startup() << L" WinMain: Document::Document() 2\n";
  m_map_sets->add_folder(map_sets_path);
  get_log() << seconds_since_startup() << L" WinMain: Document::Document() 3\n";
  // The finder works on m_map_sets, which must exist by now; the fixed folder has been added
  // before the cards are searched.
  TerrumFinder cards(*m_map_sets);
  os::enumerate_storage_cards(cards);
  get_log() << seconds_since_startup() << L" WinMain: Document::Document() 4\n";

  m_activities.assign(activity_names.begin(), activity_names.end());
  for (int i = 0; i < activity_count; ++i) {
    std::vector<std::wstring> keys;
    if (calorie_keys[static_cast<std::size_t>(i)]) keys.push_back(calorie_keys[static_cast<std::size_t>(i)]);
    keys.insert(keys.end(), common_value_keys.begin(), common_value_keys.end());
    m_value_key_lists.push_back(std::move(keys));
  }
}

Document::~Document() {
  // Trips that changed are written back; the others are left as they are on disk (a read-only or
  // removed card is not rewritten at every exit). Neither the settings nor the labels are written
  // here: they are saved when they change.
  if (!document::save_changed_trips(m_statistics)) get_log() << L"Document: not every changed trip could be saved\n";
  // The trips go only after the attempt to save them, and before the settings: they were looked up
  // with m_trip_settings, whose weight() reads m_settings.
  m_statistics.clear();
  m_settings.reset();
  m_translator.reset();
  m_labels.reset();
  m_activities.clear();
  m_value_key_lists.clear();
  m_sms_store.reset();
  m_map_sets.reset();
}

// m_translator has to be set before reload_language() is called, because that method calls back
// here while it is null.
skinner::Properties& Document::translator() {
  if (!m_translator) {
    m_translator = skinner::Properties::create(m_skin_host, settings_skin_path, m_skin_host.screen_size());
    reload_language();
  }
  return *m_translator;
}

void Document::reload_language() {
  if (!m_translator) {
    // The call creates the translator and comes back into this method with it set, so the language
    // is already loaded on return and must not be loaded a second time.
    translator();
    return;
  }
  // The skin is loaded afresh before the language is applied to it. If the language file cannot be
  // read, this is logged and the freshly loaded skin stays in use.
  m_translator->load_skin(settings_skin_path, m_skin_host.screen_size());
  const std::wstring language = (*m_settings)[L"Language"].value();
  if (!m_translator->load_language(language)) {
    get_log() << L"Document: the language file " + language + L" cannot be read\n";
  }
}

// Reads the setting at each call, so a changed weight takes effect without being copied here. A
// missing Statistic or Weight node gives 0.
double Document::DocumentTripSettings::weight() const {
  const SettingNode* statistic = m_document.m_settings->find(L"Statistic");
  const SettingNode* weight = statistic ? statistic->find(L"Weight") : nullptr;
  return weight ? weight->as_double(0) : 0.0;
}

// The order matters: the activity number and the trips are renewed before the views are told, so a
// view that reads the document in its notification finds the new state. With the setting
// "Running", for example, m_current_activity becomes 4.
void Document::update(const Hint& hint) {
  if (hint.activity) {
    const std::wstring activity = (*m_settings)[L"Statistic"][L"Activity"].value();
    const auto found = std::find(m_activities.begin(), m_activities.end(), activity);
    if (found == m_activities.end()) gluck(L"Document::values", L"Unknown activity");
    m_current_activity = static_cast<int>(found - m_activities.begin());
  }
  if (hint.statistics) document::find_trips(m_statistics, m_trip_settings);
  notify_views(hint);
}

// Both paths are normalised before comparison, so spellings that normalise alike count as the same
// file.
bool Document::has_statistic_file(const std::wstring& path) const {
  const std::wstring wanted = document::normalise_trip_path(path);
  for (const auto& trip : m_statistics)
    if (document::normalise_trip_path(trip->file_name()) == wanted) return true;
  return false;
}

void Document::import_sms_labels() {
  const SettingNode* sms = m_settings->find(L"SMS");
  // Without an SMS node in the settings, a default-constructed sender policy applies.
  document::import_sms_message(*m_sms_store, *m_labels,
                               sms ? document::SmsSenderPolicy::from_settings(*sms) : document::SmsSenderPolicy());
  Hint hint;
  // The views are notified whether or not the import added a label.
  hint.labels = true;
  update(hint);
}
