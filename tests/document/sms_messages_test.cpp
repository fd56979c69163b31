// Position and label message texts: what is written, what a reader accepts, and hostile texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/SmsMessages.h"
#include "platform/text/Text.h"

namespace {

// The tests pass texts, built by the writers or typed by hand, to the two parse functions and
// check both the returned flag and the outputs. Outputs are given known values beforehand, so a
// field the reader left alone can be told from one it wrote. Mind the order of arguments: latitude
// comes first here, while make_position_message and parse_position_message take longitude first.
Label make_label(double lat, double lon, std::wstring name, std::wstring icon) {
  Label label;
  label.point.latitude = lat;
  label.point.longitude = lon;
  label.name = std::move(name);
  label.icon = std::move(icon);
  return label;
}

// The state a label has before parsing: an empty name and the icon "default" show whether a reader
// touched them.
Label fresh() { return make_label(0, 0, L"", L"default"); }

TEST(SmsMessages, TextsAreWrittenCompactWithAttributesInOrder) {
  // Coordinates are written with six decimals, padded with zeros: 37.6176 becomes 37.617600.
  EXPECT_EQ(make_position_message(37.6176, 55.7558), L"<GPSPosition Lon=\"37.617600\" Lat=\"55.755800\"/>");
  // The name holds an ampersand and quotes, which must be escaped inside an attribute. Comment and
  // height are set only to show that they stay out of the text.
  Label label = make_label(-33.5, 151.25, L"Hut & \"Lodge\"", L"ski");
  label.comment = L"not sent";
  label.point.height = 1200;
  EXPECT_EQ(make_label_message(label),
            L"<GPSLabel Lon=\"151.250000\" Lat=\"-33.500000\" Name=\"Hut &amp; &quot;Lodge&quot;\" Icon=\"ski\"/>");
}

TEST(SmsMessages, WrittenTextsReadBack) {
  double lon = 0, lat = 0;
  // Six decimals in, six decimals written, so the value comes back equal; finer digits would be
  // lost in the text.
  ASSERT_TRUE(parse_position_message(lon, lat, make_position_message(-122.419416, 37.774929)));
  EXPECT_DOUBLE_EQ(lon, -122.419416);
  EXPECT_DOUBLE_EQ(lat, 37.774929);

  const Label sent = make_label(46.5, 7.25, L"Gipfel Über", L"flag");
  Label got = fresh();
  ASSERT_TRUE(parse_label_message(got, make_label_message(sent)));
  EXPECT_EQ(got.name, sent.name);
  EXPECT_EQ(got.icon, sent.icon);
  EXPECT_DOUBLE_EQ(got.point.latitude, 46.5);
  EXPECT_DOUBLE_EQ(got.point.longitude, 7.25);
}

TEST(SmsMessages, ReadersAcceptAnyWellFormedForm) {
  // Between them the texts have an XML declaration, single quotes, swapped attributes, an unknown
  // attribute, a child element, surrounding white space and a leading comment.
  const wchar_t* texts[] = {
      L"<?xml version=\"1.0\"?>\r\n<GPSPosition Lat='10.5' Lon='20.25'></GPSPosition>\r\n",
      L"  <GPSPosition Extra=\"x\" Lat=\"10.5\" Lon=\"20.25\"><Child/></GPSPosition>",
      L"<!-- sent by a peer --><GPSPosition Lon=\"20.25\" Lat=\"10.5\"/>",
  };
  for (const wchar_t* text : texts) {
    double lon = 0, lat = 0;
    EXPECT_TRUE(parse_position_message(lon, lat, text)) << text;
    EXPECT_DOUBLE_EQ(lon, 20.25) << text;
    EXPECT_DOUBLE_EQ(lat, 10.5) << text;
  }
}

TEST(SmsMessages, MissingAttributesLeaveFields) {
  double lon = 1, lat = 2;
  // Lat alone is present: lat becomes 5 and lon keeps the 1 it came with, so a caller has to
  // preset both.
  EXPECT_TRUE(parse_position_message(lon, lat, L"<GPSPosition Lat=\"5\"/>"));
  EXPECT_EQ(lon, 1);
  EXPECT_EQ(lat, 5);
  Label label = fresh();
  // A label may lack its coordinates and its icon, but not its name: a text without one is refused
  // further down.
  EXPECT_TRUE(parse_label_message(label, L"<GPSLabel Name=\"Only\"/>"));
  EXPECT_EQ(label.name, L"Only");
  EXPECT_EQ(label.icon, L"default");
  EXPECT_EQ(label.point.latitude, 0);
}

TEST(SmsMessages, OtherTextsAreNeitherKind) {
  const std::wstring texts[] = {
      L"See you at 5",
      L"",
      L"<GPSLabel Lon=\"1\" Lat=\"2\"/>",      // a label is not a position
      L"<Wrapper><GPSPosition Lon=\"1\" Lat=\"2\"/></Wrapper>",  // not at the root
      L"<GPSPosition Lon=\"1\" Lat=\"2\">",    // not well formed
      L"<gpsposition Lon=\"1\" Lat=\"2\"/>",   // names are exact
  };
  for (const std::wstring& text : texts) {
    // 7 and 8 occur in none of the texts, so a refused text that wrote to an output would show.
    double lon = 7, lat = 8;
    EXPECT_FALSE(parse_position_message(lon, lat, text)) << text;
    EXPECT_EQ(lon, 7);
    EXPECT_EQ(lat, 8);
  }
  Label label = fresh();
  EXPECT_FALSE(parse_label_message(label, L"<GPSPosition Lon=\"1\" Lat=\"2\"/>"));
}

// Texts anyone can send: refused whole, and nothing of them reaches the outputs.
TEST(SmsMessages, HostileTextsAreRefused) {
  // One character over the limit, which holds for the name and the icon alike.
  const std::wstring long_name(document::sms_max_name_length + 1, L'n');
  // 1 << 20 is 1,048,576 characters for the name alone.
  const std::wstring huge = L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"" + std::wstring(1 << 20, L'x') + L"\"/>";
  // Entity c stands for 6 times b and b for 6 times the ten letters of a, so the name would grow
  // to 360 characters.
  const std::wstring bomb =
      L"<?xml version=\"1.0\"?><!DOCTYPE GPSLabel [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
      L"<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><GPSLabel Lon=\"1\" Lat=\"2\" Name=\"&c;\"/>";
  // The entity names a file, whose content would become the label's name if the reader resolved
  // it.
  const std::wstring external =
      L"<!DOCTYPE GPSLabel [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><GPSLabel Lon=\"1\" Lat=\"2\" Name=\"&x;\"/>";
  // The single-fault entries are fine but for one field, so that field alone must cause the
  // refusal; 90.000001 is over the limit by the smallest step that six decimals can show.
  const std::wstring texts[] = {
      huge,
      bomb,
      external,
      L"<GPSLabel Lon=\"1\" Lat=\"1e999\" Name=\"a\"/>",
      L"<GPSLabel Lon=\"-1e999\" Lat=\"1\" Name=\"a\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"90.000001\" Name=\"a\"/>",
      L"<GPSLabel Lon=\"180.5\" Lat=\"1\" Name=\"a\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"" + long_name + L"\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\"" + long_name + L"\"/>",
  };
  for (const std::wstring& text : texts) {
    Label label = fresh();
    EXPECT_FALSE(parse_label_message(label, text)) << text.substr(0, 80);
    EXPECT_EQ(label.name, L"");
    EXPECT_EQ(label.icon, L"default");
    EXPECT_EQ(label.point.latitude, 0);
    // In several texts Lon is a valid 1 and stands before the bad field, yet longitude is still 0:
    // the label is filled only once the whole text has passed.
    EXPECT_EQ(label.point.longitude, 0);
  }
  double lon = 0, lat = 0;
  EXPECT_FALSE(parse_position_message(lon, lat, L"<GPSPosition Lon=\"1e999\" Lat=\"1\"/>"));
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);
}

TEST(SmsMessages, UnreadableNumbersLeaveTheirFields) {
  Label label = fresh();
  // Words such as nan and inf count as no number, so the field keeps its value and the message is
  // accepted; a number out of range, such as 1e999, refuses the whole message.
  EXPECT_TRUE(parse_label_message(label, L"<GPSLabel Lon=\"nan\" Lat=\"inf\" Name=\"a\"/>"));
  EXPECT_EQ(label.point.longitude, 0);
  EXPECT_EQ(label.point.latitude, 0);
}

TEST(SmsMessages, EdgeCoordinatesAreAccepted) {
  double lon = 0, lat = 0;
  // The limits themselves belong to the range: -180 and 90 pass, while 90.000001 is refused above.
  EXPECT_TRUE(parse_position_message(lon, lat, L"<GPSPosition Lon=\"-180\" Lat=\"90\"/>"));
  EXPECT_EQ(lon, -180);
  EXPECT_EQ(lat, 90);
}

TEST(SmsMessages, ControlCharactersAreDroppedFromNames) {
  Label label = fresh();
  // The characters are given as references because an XML parser turns a raw line feed or tab in
  // an attribute into a space. They are removed without a replacement, so the halves of "Home"
  // join up.
  ASSERT_TRUE(parse_label_message(label, L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"Ho&#10;me&#x202E;X\" Icon=\"a&#9;b\"/>"));
  EXPECT_EQ(label.name, L"HomeX");
  EXPECT_EQ(label.icon, L"ab");
}

TEST(SmsMessages, InvisibleFormatCharactersAreDroppedFromNames) {
  // Zero-width space, right-to-left mark, byte-order mark, soft hyphen, word joiner, a tag
  // character: a look-alike "Home" in each.
  for (const wchar_t* invisible : {L"\u200B", L"\u200F", L"\uFEFF", L"\u00AD", L"\u2060", L"\U000E0041", L"\u2067"}) {
    Label label = fresh();
    // Here the character stands in the text itself, not as a reference as in the test above, so
    // both ways into a name are covered.
    const std::wstring name = std::wstring(L"Ho") + invisible + L"me";
    ASSERT_TRUE(parse_label_message(label, L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"" + name + L"\" Icon=\"fl" + invisible + L"ag\"/>"))
        << platform::text::to_utf8(name);
    EXPECT_EQ(label.name, L"Home");
    EXPECT_EQ(label.icon, L"flag");
    EXPECT_EQ(document::strip_control_characters(name), L"Home");
  }
  // The filter goes by kind of character, not by ASCII: an umlaut, ideographs, spaces and an emoji
  // beyond the 16-bit range all stay.
  EXPECT_EQ(document::strip_control_characters(L"\u00C4rger \u65E5\u672C \U0001F600"), L"\u00C4rger \u65E5\u672C \U0001F600")
      << "visible characters stay";
}

TEST(SmsMessages, NamesThatCleanToNothingAndIconsThatAreNoPlainNameAreRefused) {
  // Both fields are judged after cleaning. An icon that cleans to nothing is refused, whereas a
  // missing Icon attribute is accepted and leaves "default". A leading dot is enough to refuse an
  // icon, which covers ".", ".." and hidden names.
  const std::wstring refused[] = {
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"&#x200B;&#x200F;&#xFEFF;&#10;\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Icon=\"flag\"/>",  // no name at all: the same empty label
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\"../../../../etc/passwd\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\"/etc/shadow\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\"..\\..\\win.ini\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\"..\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\".\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\".&#x200B;.\"/>",  // ".." once cleaned
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\".hidden\"/>",
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a\" Icon=\"&#x202E;\"/>",
  };
  for (const std::wstring& text : refused) {
    Label label = fresh();
    EXPECT_FALSE(parse_label_message(label, text)) << platform::text::to_utf8(text);
    EXPECT_EQ(label.name, L"");
    EXPECT_EQ(label.icon, L"default");
    EXPECT_EQ(label.point.longitude, 0);
  }
  Label label = fresh();
  // Dots, hyphens and underscores inside an icon name are fine; the slash is allowed in the name
  // only.
  EXPECT_TRUE(parse_label_message(label, L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"a/b\" Icon=\"flag-red_2.v1\"/>"));
  EXPECT_EQ(label.name, L"a/b") << "a name is shown, never looked up as a file";
  EXPECT_EQ(label.icon, L"flag-red_2.v1");
}

TEST(SmsMessages, LogTextsAreEscapedAndCut) {
  // The backslash is escaped as well, so a \x0A in the log can only stand for a line feed and not
  // for those four characters typed by a sender.
  EXPECT_EQ(document::escape_for_log(L"a\nb\\c"), L"a\\x0Ab\\x5Cc");
  // The limit counts the characters kept, and the dots come on top: a limit of 3 gives six
  // characters.
  EXPECT_EQ(document::escape_for_log(L"abcdef", 3), L"abc...");
  EXPECT_EQ(document::escape_for_log(L"+491701234567"), L"+491701234567");
}

}  // namespace
