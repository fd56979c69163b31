// The texts of the position and label messages that devices running the program exchange by SMS:
// small XML documents whose root is one empty element,
//
//   <GPSPosition Lon="37.617600" Lat="55.755800"/>
//   <GPSLabel Lon="37.617600" Lat="55.755800" Name="Red Square" Icon="default"/>
//
// written without declaration or white space (an SMS is short), attributes in that order, numbers
// "%f" in the C locale. Readers find attributes by name and accept any well-formed XML text with
// the element at the root.
//
// Received texts come from anyone, so reading is defensive: a text longer than
// sms_max_text_length is not parsed, a document type declaration (and with it every entity
// definition) makes the text unreadable, coordinates must be finite and on the globe, and a name or
// icon name longer than sms_max_name_length refuses the message; control and format characters
// (the invisible ones, text-direction controls among them) are dropped from both before they can
// reach the labels, the log or the screen, and a name or icon name with nothing left refuses it. An
// icon name is one plain file name (no '/' or '\\', not "." or "..", not hidden): a path refuses
// the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "maps/Labels.h"

namespace document {
// Longest received text that is parsed, in characters; a label message with a name of the longest
// accepted length is far shorter.
inline constexpr std::size_t sms_max_text_length = 2048;
// Longest name or icon name, in characters, that a received message may give a label.
inline constexpr std::size_t sms_max_name_length = 64;
}  // namespace document

std::wstring make_position_message(double longitude, double latitude);
// Only latitude and longitude of the label's point, its name and its icon travel.
std::wstring make_label_message(const Label& label);

// Reads a "GPSPosition" text into the two out-arguments. True when the text is acceptable XML with
// a root-level "GPSPosition" element whose coordinates, where given, are on the globe; a missing or
// unreadable attribute leaves its argument as it was. On false both are unchanged.
bool parse_position_message(double& longitude, double& latitude, std::wstring_view text);
// Reads a "GPSLabel" text into the label's latitude, longitude, name and icon, by the same rules;
// also false when the name or the icon name is too long or empty once cleaned, or the icon name is
// not a plain name. On false the label is unchanged.
bool parse_label_message(Label& label, std::wstring_view text);

namespace document {

// The text with control characters (C0, DEL, C1) and format characters (Unicode category Cf:
// U+200B to U+200F, the text-direction controls, U+FEFF, ...) removed.
std::wstring strip_control_characters(std::wstring_view text);
// A text fit for one log line: control characters and '\\' written as "\\xHH" escapes (so a
// message cannot forge log lines), cut after `max_length` characters with "..." appended.
std::wstring escape_for_log(std::wstring_view text, std::size_t max_length = 80);

}  // namespace document
