// The trip: loading and saving its file, feeding its value sets, moving and deleting it.
#include "document/Statistic.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"

using liba::ComHolder;

namespace {

// A setting as a number the values can use: finite and not below 0.
double usable(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }

bool exists(const std::wstring& path) { return os::FileInfo(path).attributes != os::FileInfo::not_found; }

}  // namespace

std::wstring Statistic::track_path(std::wstring_view stat_path) {
  return liba::join_path(liba::get_folder(stat_path), liba::get_base_name(stat_path));
}

Statistic::Statistic(std::wstring path, const document::TripSettings& settings)
    : m_track(std::make_unique<gps::Track>(track_path(path))), m_file_name(std::move(path)), m_settings(&settings) {
  read_settings();
  load();
}

Statistic::~Statistic() = default;

void Statistic::load() {
  const std::wstring path = liba::expand_path(m_file_name);
  const ComHolder document = liba::xml_load_file(path);
  const ComHolder root = document ? liba::xml_find_child(document, L"Statistic") : ComHolder();
  if (root.is_element()) {
    bool paused = true;
    if (liba::xml_get_attribute(root, L"Pause", paused)) m_paused = paused;
    // Only elements become laps: comments or text in a hand-edited file make no phantom laps.
    for (const ComHolder& child : liba::xml_children(root))
      if (child.is_element()) m_sets.push_back(std::make_unique<ValueSet>(make_value_set(*this, child)));
  } else {
    const os::FileInfo info(path);
    if (info.attributes != os::FileInfo::not_found && !info.is_directory() && info.size > 0) keep_aside(path);
  }
  // The whole trip and a lap that is not the whole trip itself, so that no value is fed twice.
  while (m_sets.size() < 2) add_lap();
  // As loaded: nothing to write back yet.
  m_modified = false;
  m_file_paused = m_paused;
}

void Statistic::keep_aside(const std::wstring& path) {
  std::wstring target = path + L".bad";
  for (int n = 2; exists(target) && n < 1000; ++n) target = path + L".bad" + std::to_wstring(n);
  os::FileInfo info(path);
  if (info.move_to(target)) {
    get_log() << L"Statistic: unreadable trip file " << path << L" kept as " << target << L"\n";
  } else {
    get_log() << L"Statistic: unreadable trip file " << path << L" could not be kept aside (error "
              << static_cast<int>(info.last_error) << L")\n";
  }
}

void Statistic::build_key_index(const ValueSet& set) {
  m_key_index.resize(set.size());
  for (std::size_t i = 0; i < set.size(); ++i) m_key_index[i] = static_cast<std::int32_t>(i);
  std::sort(m_key_index.begin(), m_key_index.end(),
            [&set](std::int32_t a, std::int32_t b) { return set[a]->key() < set[b]->key(); });
  for (std::size_t i = 0; i < set.size(); ++i)
    if (set[i]->key() == L"ValueSlope") m_slope_position = i;
}

double Statistic::slope() const { return (*m_sets.front())[m_slope_position]->number(); }

void Statistic::add_lap() {
  m_sets.push_back(std::make_unique<ValueSet>(make_value_set(*this, ComHolder())));
  m_modified = true;
}

const Statistic::ValueSet* Statistic::value_set(int set) const {
  const int i = set == -1 ? 0 : set - 1;
  if (set == 0 || set < -1 || i >= static_cast<int>(m_sets.size())) return nullptr;
  return m_sets[static_cast<std::size_t>(i)].get();
}

const Statistic::Value& Statistic::get(std::wstring_view key, int set) const {
  const ValueSet* values = value_set(set);
  if (!values) gluck(L"Statistic::get", L"request for unknow value set");
  return *(*values)[position_in(*values, key)];
}

std::size_t Statistic::position_of(std::wstring_view key) const {
  const ValueSet* values = value_set(-1);
  if (!values) gluck(L"Statistic::get", L"request for unknow value set");
  return position_in(*values, key);
}

std::size_t Statistic::position_in(const ValueSet& values, std::wstring_view key) const {
  const std::optional<std::size_t> position = find_in(values, key);
  if (!position) gluck(L"Statistic::get", L"request for unknow statistic");
  return *position;
}

std::optional<std::size_t> Statistic::find_in(const ValueSet& values, std::wstring_view key) const {
  const auto it = std::lower_bound(m_key_index.begin(), m_key_index.end(), key,
                                   [&values](std::int32_t i, std::wstring_view k) { return values[i]->key() < k; });
  if (it == m_key_index.end() || values[*it]->key() != key) return std::nullopt;
  return static_cast<std::size_t>(*it);
}

const Statistic::Value& Statistic::get_at(std::size_t position, int set) const {
  const ValueSet* values = value_set(set);
  if (!values) gluck(L"Statistic::get", L"request for unknow value set");
  if (position >= values->size()) gluck(L"Statistic::get", L"request for unknow statistic");
  return *(*values)[position];
}

void Statistic::read_settings() {
  m_used = UsedSettings{usable(m_settings->min_speed()), usable(m_settings->min_angle()), usable(m_settings->weight())};
}

void Statistic::process_point(const gps::Driver& driver, const GPSPoint& point, const liba::DateTime& now) {
  process_point(driver.state(), point, now);
}

void Statistic::process_point(GPSState state, const GPSPoint& point, const liba::DateTime& now) {
  if (m_paused) return;
  // Before the levels take a point, the file says that the trip records: a start after a crash
  // opens and checks the levels of such trips, and only of such trips (the others' levels were
  // written out whole before their file was saved paused). Tried once per resume.
  if (m_file_paused && state == POSITION) {
    m_file_paused = false;
    if (!save()) get_log() << L"Statistic: the trip's file does not say it records " << m_file_name << L"\n";
  }
  // A point the track refused (a full disk) is not counted either: the values describe the points
  // the track keeps.
  if (!m_track->append_fix(state, point)) {
    if (!m_track_refusing) get_log() << L"Statistic: the track refuses points; they are not counted " << m_track->path() << L"\n";
    m_track_refusing = true;
    return;
  }
  if (m_track_refusing) get_log() << L"Statistic: the track takes points again " << m_track->path() << L"\n";
  m_track_refusing = false;
  update_values(state, point, now);
}

void Statistic::update_values(GPSState state, const GPSPoint& point, const liba::DateTime& now) {
  m_now = now;
  m_modified = true;
  read_settings();
  ValueSet& whole = *m_sets.front();
  ValueSet* lap = m_sets.size() > 1 ? m_sets.back().get() : nullptr;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    whole[i]->process_point(*this, state, point);
    if (lap) (*lap)[i]->process_point(*this, state, point);
  }
}

bool Statistic::save() {
  // Two programs never write the same trip: the writer's lock on the track is taken first (the
  // level files are opened for it), and a trip that another writer holds is not written.
  if (m_track->is_busy()) {
    get_log() << L"Statistic::save: the trip is written elsewhere " << m_file_name << L"\n";
    return false;
  }
  // What the statistics count must be on disk too before the statistics say so.
  if (!m_track->flush()) get_log() << L"Statistic::save: track not flushed " << m_track->path() << L"\n";
  const ComHolder document = liba::xml_create_document();
  const ComHolder root = liba::xml_append_element(document, L"Statistic");
  liba::xml_set_attribute(root, L"Pause", m_paused);
  for (const auto& set : m_sets) {
    const ComHolder lap = liba::xml_append_element(root, L"Lap");
    for (const auto& value : *set) value->save(liba::xml_append_element(lap, L"Value"));
  }
  const bool saved = liba::xml_save_file(document, m_file_name);
  if (saved) {
    m_modified = false;
    m_file_paused = m_paused;
  }
  else get_log() << L"Statistic::save failed " << m_file_name << L"\n";
  return saved;
}

bool Statistic::move(std::wstring path) {
  const std::wstring old_file = liba::expand_path(m_file_name);
  const std::wstring new_file = liba::expand_path(path);
  if (new_file == old_file) return true;
  if (exists(new_file)) {
    get_log() << L"Statistic::move: " << new_file << L" exists\n";
    return false;
  }
  os::make_directories(liba::get_folder(new_file));
  const std::wstring old_track = m_track->path();
  // The track refuses to move onto existing level files and moves back what it moved on failure.
  if (!m_track->reopen(track_path(new_file))) {
    get_log() << L"Statistic::move: track not moved to " << new_file << L"\n";
    return false;
  }
  std::wstring old_name = std::exchange(m_file_name, std::move(path));
  if (!save()) {
    m_file_name = std::move(old_name);
    if (!m_track->reopen(old_track)) get_log() << L"Statistic::move: track left at " << m_track->path() << L"\n";
    return false;
  }
  // The trip is whole at its new place; an old file that stays behind is only logged.
  os::FileInfo old_info(old_file);
  if (old_info.attributes != os::FileInfo::not_found && !old_info.remove())
    get_log() << L"Statistic::move: old file not deleted " << old_file << L"\n";
  return true;
}

bool Statistic::delete_files() {
  const std::wstring file = liba::expand_path(m_file_name);
  os::FileInfo info(file);
  const bool deleted = info.attributes == os::FileInfo::not_found || info.remove();
  if (!deleted) get_log() << L"Statistic::delete_files: not deleted " << file << L"\n";
  if (!m_track->delete_files()) {
    get_log() << L"Statistic::delete_files: track files not deleted " << m_track->path() << L"\n";
    return false;
  }
  return deleted;
}
