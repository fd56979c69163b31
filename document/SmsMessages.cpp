// Position and label message texts: see SmsMessages.h.
#include "document/SmsMessages.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/Xml.h"
#include "platform/posix/PlainName.h"
#include "platform/text/Text.h"

namespace {

constexpr const wchar_t* position_element = L"GPSPosition";
constexpr const wchar_t* label_element = L"GPSLabel";
constexpr const wchar_t* lon_attribute = L"Lon";
constexpr const wchar_t* lat_attribute = L"Lat";
constexpr const wchar_t* name_attribute = L"Name";
constexpr const wchar_t* icon_attribute = L"Icon";

// The Unicode format characters (general category Cf): invisible, they make look-alike names, and
// some of them turn the direction of the text around them.
constexpr std::pair<char32_t, char32_t> format_ranges[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// Control characters (C0, DEL, C1) and format characters.
bool is_control(wchar_t c) {
  const auto u = static_cast<char32_t>(c);
  if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
  for (const auto& [first, last] : format_ranges) {
    if (u >= first && u <= last) return true;
  }
  return false;
}

// An icon name is looked up as a file of the icons folder: one plain name, never a path.
bool is_plain_icon_name(const std::wstring& icon) {
  return icon.find(L'\\') == std::wstring::npos && platform::posix::is_plain_name(platform::text::to_utf8(icon));
}

// The root-level element of that name of an acceptable text; empty otherwise.
liba::ComHolder find_root_element(std::wstring_view text, const wchar_t* name) {
  if (text.size() > document::sms_max_text_length) return {};
  liba::ComHolder document = liba::xml_load_string(std::wstring(text));
  if (document.empty()) return {};
  liba::ComHolder element = liba::xml_find_child(document, name);
  return element.is_element() ? element : liba::ComHolder();
}

// The coordinate attribute into `out` when it is there and readable; false when it is there,
// readable, and not a finite number within [-limit, limit].
bool read_coordinate(const liba::ComHolder& element, const wchar_t* name, double limit, double& out) {
  double value = 0;
  if (!liba::xml_get_attribute(element, name, value)) return true;
  if (!std::isfinite(value) || value < -limit || value > limit) return false;
  out = value;
  return true;
}

// Both coordinates or neither.
bool read_coordinates(const liba::ComHolder& element, double& longitude, double& latitude) {
  double lon = longitude;
  double lat = latitude;
  if (!read_coordinate(element, lon_attribute, 180.0, lon) || !read_coordinate(element, lat_attribute, 90.0, lat)) {
    return false;
  }
  longitude = lon;
  latitude = lat;
  return true;
}

// The name attribute, cleaned, into `out` when it is there; false when it is too long or nothing is
// left of it (a name made only of invisible characters).
bool read_name(const liba::ComHolder& element, const wchar_t* name, std::wstring& out) {
  std::wstring value;
  if (!liba::xml_get_attribute_text(element, name, value)) return true;
  if (value.size() > document::sms_max_name_length) return false;
  std::wstring cleaned = document::strip_control_characters(value);
  if (cleaned.empty()) return false;
  out = std::move(cleaned);
  return true;
}

std::wstring serialise(const liba::ComHolder& document) { return liba::xml_get_xml(document); }

}  // namespace

std::wstring make_position_message(double longitude, double latitude) {
  liba::ComHolder document = liba::xml_create_document();
  liba::ComHolder element = liba::xml_append_element(document, position_element);
  liba::xml_set_attribute(element, lon_attribute, longitude);
  liba::xml_set_attribute(element, lat_attribute, latitude);
  return serialise(document);
}

std::wstring make_label_message(const Label& label) {
  liba::ComHolder document = liba::xml_create_document();
  liba::ComHolder element = liba::xml_append_element(document, label_element);
  liba::xml_set_attribute(element, lon_attribute, label.point.longitude);
  liba::xml_set_attribute(element, lat_attribute, label.point.latitude);
  liba::xml_set_attribute(element, name_attribute, label.name);
  liba::xml_set_attribute(element, icon_attribute, label.icon);
  return serialise(document);
}

bool parse_position_message(double& longitude, double& latitude, std::wstring_view text) {
  liba::ComHolder element = find_root_element(text, position_element);
  return !element.empty() && read_coordinates(element, longitude, latitude);
}

bool parse_label_message(Label& label, std::wstring_view text) {
  liba::ComHolder element = find_root_element(text, label_element);
  if (element.empty()) return false;
  double longitude = label.point.longitude;
  double latitude = label.point.latitude;
  std::wstring name = label.name;
  std::wstring icon = label.icon;
  if (!read_coordinates(element, longitude, latitude) || !read_name(element, name_attribute, name) ||
      !read_name(element, icon_attribute, icon) || !is_plain_icon_name(icon)) {
    return false;
  }
  // A label without a name (none given, or one that cleaned to nothing) would be a blank pushpin
  // nobody could find, and its own message could not be sent on.
  if (name.empty()) return false;
  label.point.longitude = longitude;
  label.point.latitude = latitude;
  label.name = std::move(name);
  label.icon = std::move(icon);
  return true;
}

std::wstring document::strip_control_characters(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (!is_control(c)) out += c;
  }
  return out;
}

std::wstring document::escape_for_log(std::wstring_view text, std::size_t max_length) {
  std::wstring out;
  const std::size_t n = text.size() < max_length ? text.size() : max_length;
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    if (is_control(c) || c == L'\\') {
      wchar_t escaped[16];
      std::swprintf(escaped, 16, L"\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  if (text.size() > max_length) out += L"...";
  return out;
}
