// The program's model, one object for the whole run: it owns the settings, the labels, the
// map-set folder, the SMS store and the settings skin through which the dialogs take their forms
// and texts, keeps the activities with the value keys shown for each and the selection state of
// trips and points, and formats quantities in the units the settings choose. Every part of the
// program reaches it through Document::instance(); views register with it (liba::Document).
//
// Built by the entry routine after the icon collection and before the skin and the main form, in
// this order: the map-set folder, the labels of "%app_path%/labels.lbl", the settings of
// "%app_path%/settings.ini" (with the schema "%app_path%/settings.tree" beside them), the SMS
// store, the map sets of "%app_path%/terrum/" and of the storage cards, the activities and their
// value-key lists. Shut-down writes back the trips that changed, neither the settings nor the
// labels (their owners save them when they change), and frees everything in the order of
// construction.
//
// Settings are read at every use, so a changed setting takes effect at the next value formatted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Document.h"
#include "base/SMSStore.h"
#include "base/Settings.h"
#include "document/Hint.h"
#include "document/TripSelection.h"
#include "document/TripSettings.h"
#include "maps/DistanceFormat.h"
#include "maps/Labels.h"
#include "maps/TerrumFolder.h"
#include "ui/Properties.h"
#include "ui/SkinHost.h"

class Document : public liba::Document<Document, Hint> {
 public:
  static constexpr int activity_count = 7;
  // The keys listed for every activity after its calorie key.
  static constexpr int common_value_key_count = 23;

  static constexpr const wchar_t* settings_path = L"%app_path%/settings.ini";
  static constexpr const wchar_t* labels_path = L"%app_path%/labels.lbl";
  static constexpr const wchar_t* map_sets_path = L"%app_path%/terrum/";
  static constexpr const wchar_t* settings_skin_path = L"%app_path%/skins/settings/settings.skin";

  // `skin_host` gives the settings skin its screen and language dictionaries and must outlive the
  // document. `normalizer` settles the settings' values after loading; the program passes its
  // value-editor factory, which knows every setting type (null: the store's plain rules). A second
  // document while one lives is fatal.
  explicit Document(skinner::SkinHost& skin_host, std::unique_ptr<liba::SettingNormalizer> normalizer = nullptr);
  ~Document();

  Settings& settings() { return *m_settings; }
  Labels& labels() { return *m_labels; }
  SMSStore& sms_store() { return *m_sms_store; }
  atlas::engine::TerrumFolder& map_sets() { return *m_map_sets; }

  // The settings skin's properties, made on first use from settings_skin_path at the screen's
  // size, with the language of the setting Language.
  skinner::Properties& translator();
  // Loads the settings skin into the translator again, then the language the setting Language
  // names (a path). Makes the translator first when there is none yet.
  void reload_language();
  // Whether the translator has been made (for shut-down, which must not make one).
  bool has_translator() const { return m_translator != nullptr; }

  // "Biking", "Cycling", "MountainSkiing", "RollerSkating", "Running", "Skiing", "Snowboarding".
  const std::vector<std::wstring>& activities() const { return m_activities; }
  // The value keys shown for each activity, in display order; index = activity index.
  const std::vector<std::vector<std::wstring>>& value_key_lists() const { return m_value_key_lists; }
  // The list of the current activity; null until one is chosen.
  const std::vector<std::wstring>* current_value_keys() const {
    return m_current_activity < 0 ? nullptr : &m_value_key_lists[static_cast<std::size_t>(m_current_activity)];
  }

  // Applies a hint, then tells every view of it in registration order: activity re-reads the
  // setting Statistic/Activity (a name that is none of the seven, compared exactly, is fatal) and
  // picks its value keys; statistics searches the trips folders for trip files not loaded yet.
  void update(const Hint& hint);

  // The trips, in the order they were found or made; the trips folders are searched on every
  // update with the statistics flag.
  document::Statistics& statistics() { return m_statistics; }
  // Whether a loaded trip has the file `path` (compared as the trip finders compare paths).
  bool has_statistic_file(const std::wstring& path) const;
  // What the trips read from the settings at every fix.
  const document::TripSettings& trip_settings() const { return m_trip_settings; }
  // The distance texts of the map's scale, in the chosen units.
  const atlas::DistanceFormat& distance_format() const { return m_distance_format; }

  // Selection state (TripSelection.h): the current trip (-1 none), the current point (-1 follows
  // the newest point) and the visible point window [window first, window last).
  Statistic* current_statistic() const { return m_selection.current_statistic(); }
  std::int32_t current_point() const { return m_selection.current_point(); }
  std::int32_t current_statistic_index() const { return m_selection.current_statistic_index(); }
  std::int32_t selected_point() const { return m_selection.selected_point(); }
  std::int32_t window_first() const { return m_selection.window_first(); }
  std::int32_t window_last() const { return m_selection.window_last(); }
  void select_statistic(std::int32_t index) { m_selection.select_statistic(index); }
  void select_point(std::int32_t index) { m_selection.select_point(index); }
  void set_follow(bool on) { m_selection.set_follow(on); }
  void recentre() { m_selection.recentre(); }
  void zoom_in() { m_selection.zoom_in(); }
  void zoom_out() { m_selection.zoom_out(); }
  bool delete_statistic(std::int32_t index) { return m_selection.delete_statistic(index); }

  // Imports at most one position or label message from the SMS inbox (SmsImport.h), taking
  // senders as the SMS settings allow, then updates with the labels flag.
  void import_sms_labels();

  // Units and their formatting (Units.cpp). Values convert from SI units and print with the
  // given number of decimals, rounded, in the C locale.
  bool metric_units() const;
  std::wstring format_speed(double metres_per_second, int decimals) const;
  std::wstring format_weight(double kilograms, int decimals) const;
  std::wstring format_distance(double metres, int decimals) const;
  std::wstring format_short_distance(double metres, int decimals) const;
  // Hours (as many digits as they need), minutes and seconds: "1:02:05"; fractions are dropped.
  std::wstring format_time(double seconds) const;
  // Whole degrees.
  std::wstring format_angle(double radians) const;
  // The translated unit labels of the current system.
  std::wstring speed_units(const skinner::Properties& properties) const;
  std::wstring weight_units(const skinner::Properties& properties) const;
  std::wstring distance_units(const skinner::Properties& properties) const;
  std::wstring short_distance_units(const skinner::Properties& properties) const;
  std::wstring time_units(const skinner::Properties& properties) const;
  std::wstring angle_units(const skinner::Properties& properties) const;
  // Navigation/MinSpeed, taken in display units (km/h or knots) and at least
  // document::units::min_speed_floor of them, in metres per second.
  double min_speed() const;
  // Navigation/MinAngle in radians; a negative or unreadable setting counts as 0.
  double min_angle() const;
  std::wstring version() const { return L"1.21"; }

 private:
  // The trips' view of the settings: minimum speed and angle as the units give them, the weight of
  // Statistic/Weight.
  class DocumentTripSettings final : public document::TripSettings {
   public:
    explicit DocumentTripSettings(const Document& document) : m_document(document) {}
    double min_speed() const override { return m_document.min_speed(); }
    double min_angle() const override { return m_document.min_angle(); }
    double weight() const override;

   private:
    const Document& m_document;
  };

  // The formatters above, for the map, which cannot depend on the document. A member rather than a
  // base: the document stays a class without virtual functions.
  class DocumentDistanceFormat final : public atlas::DistanceFormat {
   public:
    explicit DocumentDistanceFormat(const Document& document) : m_document(document) {}
    std::wstring format_distance(double metres, int decimals) const override {
      return m_document.format_distance(metres, decimals);
    }
    std::wstring format_short_distance(double metres, int decimals) const override {
      return m_document.format_short_distance(metres, decimals);
    }
    std::wstring distance_units(const skinner::Properties& properties) const override {
      return m_document.distance_units(properties);
    }
    std::wstring short_distance_units(const skinner::Properties& properties) const override {
      return m_document.short_distance_units(properties);
    }

   private:
    const Document& m_document;
  };

  const SettingNode& navigation() const;

  skinner::SkinHost& m_skin_host;
  std::unique_ptr<atlas::engine::TerrumFolder> m_map_sets;
  std::unique_ptr<SMSStore> m_sms_store;
  std::vector<std::vector<std::wstring>> m_value_key_lists;
  int m_current_activity = -1;
  std::vector<std::wstring> m_activities;
  std::unique_ptr<Labels> m_labels;
  std::unique_ptr<skinner::Properties> m_translator;
  std::unique_ptr<Settings> m_settings;
  DocumentTripSettings m_trip_settings{*this};
  DocumentDistanceFormat m_distance_format{*this};
  document::Statistics m_statistics;
  document::TripSelection m_selection{m_statistics, [this](const Hint& hint) { update(hint); }};
};
