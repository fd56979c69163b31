// The two unit systems in which quantities held in SI units (metres, metres per second, seconds,
// kilograms, radians) are shown, chosen by the setting Navigation/Units: 0 is metric, any other
// value nautical. The document's formatting operations (Document.h) use these factors; the
// settings editors and statistic values use the same ones.
#pragma once

namespace document::units {

// Display value = SI value × factor.
inline constexpr double kmh_per_mps = 3.6;
inline constexpr double knots_per_mps = 1.9438444924406049;  // 3600 / 1852
inline constexpr double pounds_per_kg = 2.20462262;
inline constexpr double km_per_m = 0.001;
inline constexpr double nautical_miles_per_m = 0.0005399568034557236;  // 1 / 1852
// One international foot is 0.3048 m.
inline constexpr double feet_per_m = 3.280839895013123;
inline constexpr double degrees_per_radian = 57.29577951308232;

// The other way, for values the user enters in display units.
inline constexpr double mps_per_kmh = 0.2777777777777778;
inline constexpr double mps_per_knot = 0.5144444444444445;
inline constexpr double kg_per_pound = 0.4535923703803783;

// The least minimum speed, in display units (km/h or knots).
inline constexpr double min_speed_floor = 0.138888889;

// The label keys, translated through the skin properties.
inline constexpr const wchar_t* speed_metric = L"Speed_UNITS";
inline constexpr const wchar_t* speed_nautical = L"Speed_UNITS_GB";
inline constexpr const wchar_t* weight_metric = L"Weight_UNITS";
inline constexpr const wchar_t* weight_nautical = L"Weight_UNITS_GB";
inline constexpr const wchar_t* distance_metric = L"Distance_UNITS";
inline constexpr const wchar_t* distance_nautical = L"Distance_UNITS_GB";
inline constexpr const wchar_t* short_distance_metric = L"ShortDistance_UNITS";
inline constexpr const wchar_t* short_distance_nautical = L"ShortDistance_UNITS_GB";
inline constexpr const wchar_t* time = L"Time_UNITS";
inline constexpr const wchar_t* angle = L"Slope_UNITS";
inline constexpr const wchar_t* calories = L"Calories_UNITS";

}  // namespace document::units
