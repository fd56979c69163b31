// The document's unit operations: conversions from SI units into the system that the setting
// Navigation/Units chooses, their text, the translated unit labels and the two thresholds of the
// statistics. The setting is read at every call.
#include <cmath>

#include "base/Text.h"
#include "document/Document.h"
#include "document/Units.h"

namespace units = document::units;

const SettingNode& Document::navigation() const { return (*m_settings)[L"Navigation"]; }

bool Document::metric_units() const { return navigation()[L"Units"].as_int(0) == 0; }

std::wstring Document::format_speed(double metres_per_second, int decimals) const {
  return liba::format_fixed(metres_per_second * (metric_units() ? units::kmh_per_mps : units::knots_per_mps),
                            decimals);
}

std::wstring Document::format_weight(double kilograms, int decimals) const {
  return liba::format_fixed(kilograms * (metric_units() ? 1.0 : units::pounds_per_kg), decimals);
}

std::wstring Document::format_distance(double metres, int decimals) const {
  return liba::format_fixed(metres * (metric_units() ? units::km_per_m : units::nautical_miles_per_m), decimals);
}

std::wstring Document::format_short_distance(double metres, int decimals) const {
  return liba::format_fixed(metres * (metric_units() ? 1.0 : units::feet_per_m), decimals);
}

std::wstring Document::format_time(double seconds) const { return liba::format_hms(seconds); }

std::wstring Document::format_angle(double radians) const {
  return liba::format_fixed(radians * units::degrees_per_radian, 0);
}

std::wstring Document::speed_units(const skinner::Properties& properties) const {
  return properties.translate_text(metric_units() ? units::speed_metric : units::speed_nautical);
}

std::wstring Document::weight_units(const skinner::Properties& properties) const {
  return properties.translate_text(metric_units() ? units::weight_metric : units::weight_nautical);
}

std::wstring Document::distance_units(const skinner::Properties& properties) const {
  return properties.translate_text(metric_units() ? units::distance_metric : units::distance_nautical);
}

std::wstring Document::short_distance_units(const skinner::Properties& properties) const {
  return properties.translate_text(metric_units() ? units::short_distance_metric : units::short_distance_nautical);
}

std::wstring Document::time_units(const skinner::Properties& properties) const {
  return properties.translate_text(units::time);
}

std::wstring Document::angle_units(const skinner::Properties& properties) const {
  return properties.translate_text(units::angle);
}

double Document::min_speed() const {
  // fmax also turns a setting that is not a number into the floor.
  const double display = std::fmax(navigation()[L"MinSpeed"].as_double(0), units::min_speed_floor);
  return display * (metric_units() ? units::mps_per_kmh : units::mps_per_knot);
}

double Document::min_angle() const {
  // A negative threshold would put the level ground inside both kinds of segment at once.
  return std::fmax(navigation()[L"MinAngle"].as_double(0), 0.0);
}
