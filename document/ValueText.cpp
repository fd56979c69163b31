/*
 * Turns one statistic value into display text by switching on its kind twice, once for the number
 * and once for the unit label. The two switches must stay in step: a kind formatted by one
 * document method needs the label from its counterpart, or number and unit disagree. Joining and
 * drawing build on these two, and nothing here keeps state between calls.
 */
#include "document/ValueText.h"

#include <cmath>

#include "base/Text.h"

namespace document {

using Kind = Statistic::Value::Kind;

std::wstring value_text(const Statistic::Value& value, const Document& document) {
  const double n = value.number();
  switch (value.kind()) {
    case Kind::speed: return document.format_speed(n, 1);
    case Kind::distance: return document.format_distance(n, 1);
    case Kind::short_distance: return document.format_short_distance(n, 1);
    case Kind::time: return document.format_time(n);
    case Kind::angle: return document.format_angle(n);
    case Kind::calories: return liba::format_fixed(n, 1);
    // Truncating first drops the fraction instead of rounding it, so 2.7 shows as 2.
    case Kind::count: return liba::format_fixed(std::trunc(n), 0);
    case Kind::none: break;
  }
  return std::wstring();
}

std::wstring value_units(const Statistic::Value& value, const Document& document,
                         const skinner::Properties& properties) {
  switch (value.kind()) {
    case Kind::speed: return document.speed_units(properties);
    case Kind::distance: return document.distance_units(properties);
    case Kind::short_distance: return document.short_distance_units(properties);
    case Kind::time: return document.time_units(properties);
    case Kind::angle: return document.angle_units(properties);
    // Calories read the same in both unit systems, so the document is not asked.
    case Kind::calories: return properties.translate_text(L"Calories_UNITS");
    case Kind::count:
    case Kind::none: break;
  }
  return std::wstring();
}

std::wstring value_line(const Statistic::Value& value, const Document& document,
                        const skinner::Properties& properties) {
  // The blank is added even when the label is empty: a count of 12 gives "12 ", and kind none a
  // lone blank.
  return value_text(value, document) + L" " + value_units(value, document, properties);
}

void draw_value(const Statistic::Value& value, const Document& document, const skinner::Properties& properties,
                const skinner::FontRef& font, skinner::Color colour, const skinner::Canvas& canvas,
                skinner::Point position, skinner::Point size) {
  font.draw_text(canvas, colour, value_line(value, document, properties), position, size,
                 skinner::HAlignment::RIGHT, skinner::VAlignment::VCENTER);
}

std::int32_t value_point(const Statistic::Value& value) {
  const std::int32_t count = value.point_index();
  // A count of 1 gives index 0; zero and negative counts give -1.
  return count > 0 ? count - 1 : -1;
}

}  // namespace document
