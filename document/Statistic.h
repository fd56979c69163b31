// One trip: its track, its paused flag and its value sets (set 0 the whole trip, set k lap k), fed
// with every processed fix, and its trip-statistics file "*.stat", an XML document:
//
//   <Statistic Pause="false">
//     <Lap>                       one per value set, set 0 first
//       <Value Name="ValueTopSpeed" Date="2025 03 28 20 47 24" Value="32.300000" Index="731"/>
//       ...                       34 per Lap, in the order the value-set factory makes them
//     </Lap>
//   </Statistic>
//
// The track's level files lie beside the "*.stat" file under its name without extension.
//
// Saving never leaves half a file: the document replaces the file whole, and the track is flushed
// first so that the statistics never count points the track lost. A file that exists but cannot be
// read as a trip is renamed aside ("*.stat.bad") before anything can overwrite it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "base/Nocopy.h"
#include "base/Xml.h"
#include "document/TripSettings.h"
#include "gps/Driver.h"
#include "gps/GPSPoint.h"
#include "gps/Track.h"

class Statistic : private liba::Nocopy {
 public:
  class Value;
  using ValueSet = std::vector<std::unique_ptr<Value>>;

  // Opens the track beside the file and loads the file. `settings` must outlive the trip.
  Statistic(std::wstring path, const document::TripSettings& settings);
  virtual ~Statistic();

  // Feeds one filtered fix received in `state` and stamped `now` (the device's local time): the
  // track stores it (only in state POSITION) and the values of the whole trip and of the last lap
  // take it. A paused trip ignores it, and so do the values when the track refuses the point.
  // The first point after a resume saves the file first when the file still says paused, so that
  // a trip whose levels may have changed since is known at the next start.
  virtual void process_point(GPSState state, const GPSPoint& point, const liba::DateTime& now);
  // The same with the state the driver reports.
  void process_point(const gps::Driver& driver, const GPSPoint& point, const liba::DateTime& now);
  // The values' part of feeding, without the track: each value of the whole trip, then the same
  // value of the last lap, in factory order.
  void update_values(GPSState state, const GPSPoint& point, const liba::DateTime& now);

  // The value of `key` in a set: -1 (or 1) the whole trip, n >= 2 lap n - 1. A key that no value
  // bears, or a set that does not exist, is a broken invariant: fatal.
  const Value& get(std::wstring_view key, int set = -1) const;
  // The same by the value's position, which is the same in every set (they are built alike): a
  // value that reads another at every fix looks its position up once with position_of.
  std::size_t position_of(std::wstring_view key) const;
  const Value& get_at(std::size_t position, int set = -1) const;
  // The set for the same selector; nullptr for one that does not exist.
  const ValueSet* value_set(int set) const;
  int value_set_count() const { return static_cast<int>(m_sets.size()); }

  // Appends a fresh value set.
  void add_lap();

  // Writes the whole trip to its file (flushing the track first); false, and logged, on failure,
  // and when another writer holds the track's lock (the file is not written then).
  [[nodiscard]] bool save();
  // Moves the trip (its file and its track's level files) to a new "*.stat" path, across file
  // systems too. Refused when a file of the trip already exists there; on any failure the trip
  // stays where it was, whole, and the result is false.
  [[nodiscard]] bool move(std::wstring path);
  // Deletes the "*.stat" file and the track's level files; false when one of them exists and could
  // not be deleted.
  [[nodiscard]] bool delete_files();

  void pause() { set_paused(true); }
  void resume() { set_paused(false); }
  bool is_paused() const { return m_paused; }
  // Whether the trip changed (fed, paused or resumed, a lap added) since it was loaded or saved:
  // shut-down writes back only such trips, so that trips on read-only or removed cards are left
  // alone.
  bool is_modified() const { return m_modified; }

  const std::wstring& file_name() const { return m_file_name; }
  gps::Track& track() { return *m_track; }
  const gps::Track& track() const { return *m_track; }

  // Read by the values while they are fed.
  // The track's level-0 record count: one more than the index of the newest stored point.
  std::int32_t record_count() const { return m_track->level_count(0); }
  // The local time given with the point being fed.
  const liba::DateTime& now() const { return m_now; }
  // The settings as the values use them: finite, and no angle or speed below 0. They are read
  // from the settings when the trip is made and at every fed point, before its values take it.
  double min_speed() const { return m_used.min_speed; }
  double min_angle() const { return m_used.min_angle; }
  double weight() const { return m_used.weight; }
  // "ValueSlope" of the whole trip: what every slope and lift value reads at every point, so it is
  // found once rather than by key.
  double slope() const;

  // Builds the 34 values of a set in their fixed order and loads them from a "Lap" element (an
  // empty holder loads nothing). The first set made for a trip builds its key index.
  static ValueSet make_value_set(Statistic& statistic, const liba::ComHolder& element);

  // The base path of the track for a "*.stat" path: its folder joined with its base name.
  static std::wstring track_path(std::wstring_view stat_path);

 private:
  void load();
  void keep_aside(const std::wstring& path);
  void build_key_index(const ValueSet& set);

  std::size_t position_in(const ValueSet& values, std::wstring_view key) const;
  // The position of the value named `key` in `values`, or none when no value bears that name.
  std::optional<std::size_t> find_in(const ValueSet& values, std::wstring_view key) const;
  std::vector<std::int32_t> m_key_index;  // positions of a set's values, sorted by key
  std::size_t m_slope_position = 0;       // of "ValueSlope" in every set
  std::unique_ptr<gps::Track> m_track;
  std::vector<std::unique_ptr<ValueSet>> m_sets;
  void set_paused(bool paused) {
    if (paused != m_paused) m_modified = true;
    m_paused = paused;
  }

  // The settings as the values read them at every value of a fed point.
  struct UsedSettings {
    double min_speed = 0, min_angle = 0, weight = 0;
  };
  void read_settings();
  UsedSettings m_used;

  bool m_paused = true;
  bool m_file_paused = true;  // the paused flag as the file on disk holds it (loaded or last saved)
  bool m_modified = false;
  bool m_track_refusing = false;  // the last point was refused by the track (logged once)
  std::wstring m_file_name;
  const document::TripSettings* m_settings;
  liba::DateTime m_now;
};

// One computed value of a trip. Values keep their numbers in SI units; how they are shown in the
// user's units is the document's business, told by kind().
class Statistic::Value {
 public:
  // What the number measures, for formatting and for the pages' pictures.
  enum class Kind { none, count, speed, distance, short_distance, time, angle, calories };

  explicit Value(std::wstring key) : m_key(std::move(key)) {}
  virtual ~Value() = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  // Feeds one point of the trip (which is passed to read other values and the track's count).
  virtual void process_point(const Statistic& trip, GPSState state, const GPSPoint& point);
  // Writes "Name" and "Date" and what the class adds; false for an empty holder.
  virtual bool save(const liba::ComHolder& element) const;
  // Reads them back; a missing or unreadable attribute leaves its field.
  virtual bool load(const liba::ComHolder& element);
  virtual double number() const { return 0; }
  virtual std::int32_t point_index() const { return -1; }
  // "Speed", "Distance", "Time", "Altitude", "Angle", "Calories" or empty.
  virtual std::wstring category() const { return std::wstring(); }
  virtual Kind kind() const { return Kind::none; }

  const std::wstring& key() const { return m_key; }
  const liba::DateTime& time() const { return m_time; }

 protected:
  liba::DateTime m_time;

 private:
  std::wstring m_key;
};
