// How a trip's value is shown on the pages: its number as text in the user's units, its unit
// label, and both drawn into a grid cell. A value says what it measures (Statistic::Value::Kind);
// the document's unit formatting turns that into text.
//   speed           format_speed, 1 decimal             speed_units
//   distance        format_distance, 1 decimal          distance_units
//   short distance  format_short_distance, 1 decimal    short_distance_units
//   time            format_time (h:mm:ss)               time_units
//   angle           format_angle (whole degrees)        angle_units
//   calories        the number, 1 decimal               "Calories_UNITS", translated
//   count           the number, whole                   none
// A value also keeps where it was reached: the track's record count at that moment, one past the
// index of the point; value_point turns it into the point's index.
#pragma once

#include <cstdint>
#include <string>

#include "document/Document.h"
#include "document/Statistic.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace document {

std::wstring value_text(const Statistic::Value& value, const Document& document);
std::wstring value_units(const Statistic::Value& value, const Document& document,
                         const skinner::Properties& properties);
// The text, a blank and the units.
std::wstring value_line(const Statistic::Value& value, const Document& document,
                        const skinner::Properties& properties);
// value_line on one line, right-aligned and vertically centred.
void draw_value(const Statistic::Value& value, const Document& document, const skinner::Properties& properties,
                const skinner::FontRef& font, skinner::Color colour, const skinner::Canvas& canvas,
                skinner::Point position, skinner::Point size);

// The index of the track point at which the value was reached; -1 when it has none (never reached,
// or reached before the track stored a point).
std::int32_t value_point(const Statistic::Value& value);

}  // namespace document
