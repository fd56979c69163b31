// SMS texts come from anyone. Reading one must never crash, and whatever a reader accepts must be
// on the globe, short, free of control characters, and survive being sent on again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/SmsMessages.h"
#include "fuzz/support/Fuzzing.h"
#include "platform/text/Text.h"

namespace {

using montaro::fuzzing::check;

bool on_globe(double longitude, double latitude) {
  return std::isfinite(longitude) && std::isfinite(latitude) && longitude >= -180 && longitude <= 180 &&
         latitude >= -90 && latitude <= 90;
}

bool clean(const std::wstring& text) {
  // Text that stripping leaves unchanged held no control characters.
  return text.size() <= document::sms_max_name_length && document::strip_control_characters(text) == text;
}

// Absolute tolerance in degrees, about 0.11 m of latitude. It does not wrap, so 180 and -180 count
// as different.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-6; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = platform::text::from_utf8(std::string_view(reinterpret_cast<const char*>(data), size));

  double longitude = 0;
  double latitude = 0;
  if (parse_position_message(longitude, latitude, text)) {
    check(on_globe(longitude, latitude));
    double lon2 = 0;
    double lat2 = 0;
    // Whatever was accepted must be accepted again after being written out, within the tolerance.
    check(parse_position_message(lon2, lat2, make_position_message(longitude, latitude)));
    check(near(lon2, longitude) && near(lat2, latitude));
  }

  Label label;
  // Set before parsing because an accepted label must have a non-empty icon, even if the parser
  // leaves this field alone.
  label.icon = L"default";
  if (parse_label_message(label, text)) {
    check(on_globe(label.point.longitude, label.point.latitude));
    check(clean(label.name) && clean(label.icon));
    // Used as a file name, an icon with a slash or equal to ".." would lead out of its folder.
    check(!label.icon.empty() && label.icon.find(L'/') == std::wstring::npos && label.icon != L"..");
    // No icon is preset here, so the comparison cannot pass merely because of the "default" given
    // to the first label.
    Label again;
    check(parse_label_message(again, make_label_message(label)));
    check(again.name == label.name && again.icon == label.icon);
    check(near(again.point.longitude, label.point.longitude) && near(again.point.latitude, label.point.latitude));
  }
  // Runs for every input, accepted or not; the result is dropped, as only a crash matters.
  document::escape_for_log(text);
  return 0;
}
