// The skin compiler: source errors with their lines, the round trip source -> binary -> source ->
// binary (for the test skin and for random sources), zip packing, and lint.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/support/SkinSources.h"
#include "tests/support/TempDir.h"
#include "tools/skinc/Commands.h"
#include "tools/skinc/Lint.h"
#include "tools/skinc/SkinCompile.h"
#include "tools/skinc/SkinSource.h"
#include "tools/skinc/StoredZip.h"
#include "ui/CompiledSkin.h"

// Exercises the skin compiler from the outside: XML text goes in, and the tests look at the
// returned bytes, the collected diagnostics or the exit code. The round-trip tests turn bytes back
// into source and compile that again, so the compiler and the dumper have to agree on one
// byte-exact form. A seeded generator supplies random skins, and its model is compared with what
// the image reader finds in the binary. The zip, lint and command-line tests work with pictures
// and files in temporary folders of their own. Messages are mostly matched by substring, so their
// wording and line numbers are part of what is pinned here.
extern char** environ;

namespace {

using montaro::testing::read_test_file;
using montaro::testing::test_skins_dir;
using skinc::Diagnostics;
namespace fs = std::filesystem;

// Passes the text straight to the compiler, so the file named by source need not exist. The path
// still matters: its name begins each message, its folder is where pictures are looked for, and
// its stem names the skin entry of a zip. The result is empty when the source has errors.
std::optional<std::vector<std::uint8_t>> compile(const std::string& xml, Diagnostics& d, bool zip = false,
                                                 const fs::path& source = "inline.xml") {
  return skinc::compile_source(xml, source, zip, d);
}

// A failed dump is recorded as a test failure and gives an empty string, so the caller goes on and
// its own comparison then fails as well. The name "skin" would appear in the error text.
std::string dump(const std::vector<std::uint8_t>& file) {
  std::string error;
  const auto source = skinc::dump_skin(file, "skin", error);
  EXPECT_TRUE(source.has_value()) << error;
  return source.value_or("");
}

// Binary mode keeps line ends as written. The stream is a temporary that closes at the end of the
// statement, so the file is complete when the function returns.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// ---- errors in sources --------------------------------------------------------------------------

TEST(SkincErrors, NameTheFileAndLine) {
  // Line breaks in the sources are placed so that the faulty element stands on the line the
  // message names. The UTF-16 name case has 28 letters and two characters outside the basic plane:
  // 30 characters, but 28 + 2 * 2 = 32 code units, one over the limit of 31.
  struct Case {
    const char* what;
    std::string source;
    std::string message;  // the whole message must contain this
  } cases[] = {
      {"not XML", "<skin>\n<kind name=\"a\">\n</skin>", "inline.xml:3: error: not well-formed XML"},
      {"another root", "<theme/>", "inline.xml:1: error: the root element must be <skin>"},
      {"unknown element", "<skin>\n\n<kinds/>\n</skin>", "inline.xml:3: error: unknown element <kinds> in <skin>"},
      {"unknown attribute", "<skin>\n<kind name=\"a\" parent=\"b\"/>\n</skin>",
       "inline.xml:2: error: <kind> has no attribute \"parent\""},
      {"stray text", "<skin>\n<kind name=\"a\">oops</kind>\n</skin>", "inline.xml:2: error: text outside a value in <kind>"},
      {"missing key", "<skin>\n<kind name=\"a\">\n  <int>1</int>\n</kind>\n</skin>",
       "inline.xml:3: error: <int> needs the attribute \"key\""},
      {"bad integer", "<skin><kind name=\"a\">\n<int key=\"W\">12x</int></kind></skin>",
       "inline.xml:2: error: \"12x\" is not a 32-bit integer"},
      {"integer out of range", "<skin><kind name=\"a\">\n<pair key=\"P\" x=\"1\" y=\"2147483648\"/></kind></skin>",
       "inline.xml:2: error: \"2147483648\" is not a 32-bit integer"},
      {"bad boolean", "<skin><kind name=\"a\">\n<bool key=\"B\">yes</bool></kind></skin>",
       "inline.xml:2: error: \"yes\" is not a boolean"},
      {"colour out of range", "<skin><kind name=\"a\">\n<color key=\"C\" r=\"256\" g=\"0\" b=\"0\"/></kind></skin>",
       "inline.xml:2: error: colour channel 256 is outside 0 to 255"},
      {"element in a text", "<skin><kind name=\"a\">\n<string key=\"T\">x<b/></string></kind></skin>",
       "inline.xml:2: error: <b> cannot stand inside <string>"},
      {"a control in a kind", "<skin><kind name=\"a\">\n<control name=\"c\"/></kind></skin>",
       "inline.xml:2: error: unknown element <control>"},
      {"second kind", "<skin>\n<kind name=\"a\"/>\n<kind name=\"a\"/></skin>",
       "inline.xml:3: error: second kind \"a\" (the first is on line 2)"},
      {"second value", "<skin><kind name=\"a\">\n<int key=\"K\">1</int>\n<int key=\"K\">2</int></kind></skin>",
       "inline.xml:3: error: second int value \"K\" of kind \"a\" (the first is on line 2)"},
      {"second control", "<skin><form name=\"F\">\n<control name=\"c\"/>\n<control name=\"c\"/></form></skin>",
       "inline.xml:3: error: second control \"c\" of form \"F\""},
      {"unknown base", "<skin>\n<kind name=\"a\" base=\"b\"/></skin>",
       "inline.xml:2: error: kind \"a\" names the kind \"b\", which the skin does not define"},
      {"unknown kind of a control", "<skin><form name=\"F\">\n<control name=\"c\" kind=\"k\"/></form></skin>",
       "inline.xml:2: error: control \"c\" of form \"F\" names the kind \"k\""},
      {"loop of bases", "<skin>\n<kind name=\"a\" base=\"b\"/>\n<kind name=\"b\" base=\"a\"/></skin>",
       "inline.xml:2: error: the bases of kind \"a\" loop back to it"},
      {"chain of bases too deep", [] {
         std::string s = "<skin>";
         for (int i = 0; i < 100000; ++i)
           s += "\n<kind name=\"k" + std::to_string(i) + "\"" + (i + 1 < 100000 ? " base=\"k" + std::to_string(i + 1) + "\"" : "") + "/>";
         return s + "</skin>";
       }(),
       "inline.xml:2: error: the chain of bases of kind \"k0\" is deeper than 256 kinds"},
      {"name too long", "<skin>\n<kind name=\"" + std::string(32, 'k') + "\"/></skin>",
       "inline.xml:2: error: kind name \"" + std::string(32, 'k') + "\" is longer than 31 UTF-16 code units"},
      {"name too long in UTF-16", "<skin>\n<form name=\"" + std::string(28, 'f') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"/></skin>",
       "inline.xml:2: error: form name"},
      {"empty name", "<skin>\n<form name=\"\"/></skin>", "inline.xml:2: error: form name is empty"},
      {"one side zero", "<skin>\n<resolution width=\"240\" height=\"0\"/></skin>",
       "inline.xml:2: error: a resolution with one side 0"},
      {"any screen among others", "<skin><resolution width=\"240\" height=\"320\"/>\n<resolution width=\"0\" height=\"0\"/></skin>",
       "inline.xml:2: error: resolution 0 x 0 means any screen and must be the only one"},
      {"too many resolutions", [] {
         std::string s = "<skin>";
         for (int i = 1; i <= 17; ++i) s += "\n<resolution width=\"" + std::to_string(i) + "\" height=\"1\"/>";
         return s + "</skin>";
       }(),
       "inline.xml:18: error: more than 16 resolutions"},
      {"image text", "<skin><kind name=\"a\">\n<image key=\"Normal\">0 0 4 4 button</image></kind></skin>",
       "inline.xml:2: error: image \"Normal\": \"0 0 4 4 button\" is not eight integers"},
      {"font text", "<skin><kind name=\"a\">\n<font key=\"Normal\">Tahoma 12</font></kind></skin>",
       "inline.xml:2: error: font \"Normal\": \"Tahoma 12\" is not four integers and a face name"},
  };
  // The Diagnostics object is new for each case, so a message left by an earlier source cannot
  // satisfy a later one. The checks are EXPECTs, so one failing case does not hide the rest.
  for (const Case& c : cases) {
    Diagnostics d;
    EXPECT_FALSE(compile(c.source, d).has_value()) << c.what;
    EXPECT_NE(d.format().find(c.message), std::string::npos) << c.what << "\n" << d.format();
  }
}

TEST(SkincErrors, AcceptsTheLimitsAndWarnsAboutUnreachableNames) {
  Diagnostics d;
  // 31 code units is the longest name that compiles; the error cases above use 32. The kind also
  // holds an int and an image that are both called "Normal", which is allowed because a key has to
  // be unique only among values of one type.
  const std::string longest(31, 'n');
  const auto image = compile("<skin name=\"" + std::string(31, 's') + "\">\n<kind name=\"" + longest +
                                 "\">\n<int key=\"Normal\">1</int><image key=\"Normal\">0 0 0 0 1 1 1 1</image>"
                                 "<string key=\"a.b\">dotted</string></kind>\n<form name=\"F.G\"/></skin>",
                             d);
  // Warnings do not stop compilation: an image has to come back even though the three messages
  // below were issued.
  ASSERT_TRUE(image.has_value()) << d.format();
  const std::string messages = d.format();
  EXPECT_NE(messages.find("inline.xml:3: warning: image \"Normal\" names no picture"), std::string::npos) << messages;
  EXPECT_NE(messages.find("inline.xml:3: warning: key \"a.b\" holds a dot"), std::string::npos) << messages;
  EXPECT_NE(messages.find("inline.xml:4: warning: form \"F.G\" holds a dot in its name"), std::string::npos) << messages;
}

// ---- round trips --------------------------------------------------------------------------------

TEST(SkincRoundTrip, TheTestSkinCompilesBackToTheSameBytes) {
  const auto plain = read_test_file(test_skins_dir() / "test.skin");
  const auto zipped = read_test_file(test_skins_dir() / "test-zip.skin");
  std::string error;
  // This comes first because the loop below compares both files with the plain bytes. If the zip
  // held another skin, its failures there would be misleading.
  ASSERT_EQ(skinc::skin_image_of(zipped, error), plain) << error;

  for (const auto* file : {&plain, &zipped}) {
    // The dumper takes either form, a bare skin or an archive that holds one, so both passes
    // should give the same source.
    const std::string source = dump(*file);
    Diagnostics d;
    const auto again = compile(source, d);
    ASSERT_TRUE(again.has_value()) << d.format() << source;
    // The recompiled skin is compared with the plain file on both passes, since compiling without
    // the zip flag yields a bare image even when the source was dumped from an archive.
    EXPECT_EQ(*again, plain);
    // Dumping the new image must repeat the text exactly, so a source that came from the dumper is
    // stable from then on.
    EXPECT_EQ(dump(*again), source);
  }
}

TEST(SkincRoundTrip, TheOrderOfASourceDoesNotChangeTheBytes) {
  const char* a = R"(<skin name="S"><kind name="B"/><kind name="A" base="B"><int key="y">1</int><int key="x">2</int></kind>
      <form name="G"/><form name="F"><control name="c2"/><control name="c1"/></form></skin>)";
  // Against the first source, the kinds, the forms and the values of kind A trade places, while
  // the controls of F stay as they are. Kind A now stands before its base B, so bases have to be
  // resolved after all kinds are read.
  const char* b = R"(<skin name="S"><form name="F"><control name="c2"/><control name="c1"/></form><form name="G"/>
      <kind name="A" base="B"><int key="x">2</int><int key="y">1</int></kind><kind name="B"/></skin>)";
  Diagnostics d;
  const auto first = compile(a, d);
  const auto second = compile(b, d);
  ASSERT_TRUE(first && second) << d.format();
  EXPECT_EQ(*first, *second);
  // The controls keep their order, which is the order the container creates them in.
  Diagnostics e;
  // The 22 characters replaced run from the c of c2 to the 1 of c1, so the two names swap and the
  // markup between them stays. The position is found in one temporary string and used in another
  // with the same content.
  const auto swapped = compile(std::string(a).replace(std::string(a).find("c2\"/><control name=\"c1"), 22,
                                                      "c1\"/><control name=\"c2"),
                               e);
  ASSERT_TRUE(swapped) << e.format();
  EXPECT_NE(*swapped, *first);
}

// Random skins written as sources in a style of their own (shuffled, other quotes, hexadecimal
// character references, comments, CDATA), so that neither the compiler nor the dumper checks itself.
class RandomSkin {
 public:
  // The seed fixes every later choice, so a failing seed can be run again in the same build to get
  // the same skin and the same source text.
  explicit RandomSkin(unsigned seed) : m_random(seed) {}

  // Builds a skin that must compile without errors, so each choice stays inside the compiler's
  // limits. Kinds are made before forms because forms and controls pick their kinds from that
  // list.
  skinc::Skin model() {
    skinc::Skin skin;
    skin.name = name(0, 31);
    // Gives 0 to 16 resolutions, 16 being the most a skin may have. Both sides start at 1, since a
    // zero side is either an error or the "any screen" entry, which must stand alone.
    const std::size_t resolutions = below(17);
    for (std::size_t i = 0; i < resolutions; ++i)
      skin.resolutions.push_back({static_cast<std::int32_t>(1 + below(2000)), static_cast<std::int32_t>(1 + below(2000)), 0});
    std::set<std::wstring> used;
    const std::size_t kinds = below(12);
    for (std::size_t i = 0; i < kinds; ++i) {
      skinc::Object kind;
      kind.name = fresh_name(used);
      // A base is picked only from the kinds made earlier, so bases cannot form a loop. With at
      // most 11 kinds, the chain also stays far below the limit of 256.
      if (!skin.kinds.empty() && below(2)) kind.base = skin.kinds[below(skin.kinds.size())].name;
      kind.values = values();
      skin.kinds.push_back(std::move(kind));
    }
    // Kinds and forms have separate name spaces: after this, a form may get the same name as a
    // kind. Control names get a new set for each form, since they need to be unique only within
    // it.
    used.clear();
    const std::size_t forms = below(8);
    for (std::size_t i = 0; i < forms; ++i) {
      skinc::Form form;
      form.name = fresh_name(used);
      form.base = some_kind(skin);
      form.values = values();
      std::set<std::wstring> controls;
      const std::size_t count = below(6);
      for (std::size_t k = 0; k < count; ++k) {
        skinc::Control control;
        control.name = fresh_name(controls);
        // A type name is given in two cases out of three and may itself come out empty, which the
        // source then expresses by leaving the attribute out.
        control.type_name = below(3) ? name(0, 31) : L"";
        control.base = some_kind(skin);
        control.values = values();
        form.controls.push_back(std::move(control));
      }
      skin.forms.push_back(std::move(form));
    }
    return skin;
  }

  // Writes the model as XML that means the same but differs in layout from run to run. It draws
  // from the same generator as model(), so for a given seed the text depends on model() having run
  // first. The skin is taken by value, and the caller's model stays as the reference for the later
  // comparison.
  std::string source(skinc::Skin skin) {
    // An XML declaration may stand only at the very start of a document, so it is decided before
    // anything else is written.
    std::string out = below(2) ? "<?xml version='1.0' encoding='UTF-8'?>\n" : "";
    out += "<skin" + attribute("name", skin.name) + ">";
    for (const auto& r : skin.resolutions)
      out += "<resolution width='" + std::to_string(r.width) + "' height=\"" + std::to_string(r.height) + "\"/>";
    // Each kind and each form becomes one complete string, so they can be shuffled as units
    // without breaking the markup.
    std::vector<std::string> parts;
    for (auto& kind : skin.kinds)
      parts.push_back("<kind" + attribute("name", kind.name) + (kind.base.empty() ? "" : attribute("base", kind.base)) +
                      ">" + values_source(kind.values) + "</kind>\n");
    for (auto& form : skin.forms) {
      std::string f = "<form" + attribute("name", form.name) + (form.base.empty() ? "" : attribute("kind", form.base)) + ">";
      // Values and controls may mix; the controls keep their order.
      std::vector<std::string> items = value_items(form.values);
      // Puts one placeholder per control at a random place among the values, either end included:
      // with two values and no placeholder yet, below(3) gives 0, 1 or 2. Inserting the finished
      // controls this way would scramble their order, which the compiled skin has to keep.
      for (const auto& control : form.controls) {
        (void)control;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(below(items.size() + 1)), "<control");
      }
      // The placeholders, in their order, become the controls in theirs.
      std::size_t next = 0;
      // The n-th placeholder from the front becomes the n-th control, whatever order the
      // placeholders were inserted in. A real value item cannot be mistaken for one, as its text
      // begins with its own tag.
      for (auto& item : items)
        if (item == "<control") item = controls_in_order(form, next++);
      for (const auto& item : items) f += item;
      parts.push_back(f + "</form>\n");
    }
    // After this a kind may follow the forms and kinds that refer to it, and kinds and forms are
    // interleaved.
    std::shuffle(parts.begin(), parts.end(), m_random);
    // About one part in four gets an XML comment in front of it, which the compiler has to skip.
    for (const auto& p : parts) out += (below(4) == 0 ? "<!-- part -->" : "") + p;
    return out + "</skin>\n";
  }

 private:
  // Returns a number from 0 to n - 1. Zero is handled apart because n - 1 would wrap round to the
  // largest size_t and the result would be almost arbitrary.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }

  // Returns up to max_units UTF-16 units of text, possibly none. The alphabet mixes plain letters
  // with characters XML treats specially, white space that parsers normalise, and characters of
  // two to four bytes in UTF-8, one of which needs a surrogate pair in UTF-16.
  std::wstring text(std::size_t max_units) {
    static const wchar_t pieces[] = {L'a', L'Z', L'0', L' ', L'\t', L'\n', L'\r', L'&', L'<', L'>', L'"', L'\'',
                                     L'\\', L'.', L'@', L'_', 0xE9, 0x20AC, 0x4E2D, 0xFFFD, 0x1F600, L']'};
    std::wstring out;
    std::size_t units = 0;
    const std::size_t length = below(max_units + 1);
    while (units < length) {
      const wchar_t c = pieces[below(std::size(pieces))];
      const std::size_t n = c > 0xFFFF ? 2 : 1;
      // A character that needs two units is not split: with a length of 5 and 4 units used,
      // drawing one ends the text at 4. The result can therefore be shorter than the length drawn.
      if (units + n > length) break;
      out += c;
      units += n;
    }
    return out;
  }
  // With a minimum of 0, one text is drawn and accepted even if it is empty. Otherwise drawing
  // repeats until the text is not empty and has at least min_units units.
  std::wstring name(std::size_t min_units, std::size_t max_units) {
    std::wstring n;
    while (platform::text::utf16_length(n) < min_units || n.empty()) {
      n = text(max_units);
      if (min_units == 0) break;
    }
    return n;
  }
  // Returns a name that is not yet in the set and adds it there. It retries until the insertion
  // succeeds, so the names within one set are distinct, as the compiler requires of kinds, forms
  // and controls.
  std::wstring fresh_name(std::set<std::wstring>& used) {
    for (;;) {
      // Three names in four are kept to 8 units, so that there is usually room left to extend
      // them; the rest may use the full 31.
      std::wstring n = name(1, below(4) ? 8 : 31);
      // Names that begin with others, as form variants do.
      if (!used.empty() && below(3) == 0) {
        auto it = used.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(below(used.size())));
        // The joined name may be longer than 31 units and is then cut from the end, a whole
        // character at a time. If the first part already fills 31 units, the cut gives back that
        // same name; the insertion below refuses it and another is drawn.
        n = *it + n;
        while (platform::text::utf16_length(n) > 31) n.pop_back();
      }
      if (n.find(L'\0') == std::wstring::npos && used.insert(n).second) return n;
    }
  }
  // An empty string stands for no kind. It is returned a third of the time, and whenever the skin
  // has no kinds, so the reference is always to a kind that exists.
  std::wstring some_kind(const skinc::Skin& skin) {
    return skin.kinds.empty() || below(3) == 0 ? L"" : skin.kinds[below(skin.kinds.size())].name;
  }
  // Returns at most 9 values that differ in type or key. Those whose type and key were already
  // taken are dropped and not drawn again, so the count is an upper bound.
  std::vector<skinc::Value> values() {
    static const wchar_t* common[] = {L"Normal", L"Size", L"Text", L"Position", L"Orientation"};
    std::vector<skinc::Value> out;
    std::set<std::pair<int, std::wstring>> used;
    const std::size_t count = below(10);
    for (std::size_t i = 0; i < count; ++i) {
      skinc::Value v;
      v.type = skinner::format::all_value_types[below(6)];
      // Half of the keys come from a list of five, which makes it likely that one object holds the
      // same key under several types. Such values must stay apart in the image.
      v.key = below(2) ? std::wstring(common[below(5)]) : name(1, 31);
      // A second value with the same type and key would be a compile error, so it is skipped
      // before anything is drawn for its content.
      if (!used.insert({static_cast<int>(v.type), v.key}).second) continue;
      // One number in three is a boundary value; the rest are spread over the 32-bit range. The
      // smallest integer is written as a subtraction because 2147483648 does not fit in an int
      // before the minus sign is applied.
      const auto number = [&] {
        const std::int32_t special[] = {0, 1, -1, 2147483647, -2147483647 - 1};
        return below(3) == 0 ? special[below(5)] : static_cast<std::int32_t>(m_random());
      };
      switch (v.type) {
        case skinc::ValueType::integer: v.a = number(); break;
        case skinc::ValueType::pair: v.a = number(); v.b = number(); break;
        // Channels run from 0 to 255, the range the compiler accepts.
        case skinc::ValueType::colour:
          v.a = static_cast<std::int32_t>(below(256));
          v.b = static_cast<std::int32_t>(below(256));
          v.c = static_cast<std::int32_t>(below(256));
          break;
        // The text starts with the eight integers that the compiler demands, with a comma between
        // the first two to show that it separates as a space does. The rest is random, so the
        // picture it names will hardly exist; that is a warning as long as no zip is asked for.
        case skinc::ValueType::image:
          v.text = L"-1,2 3 4 5 6 7 8 t " + text(20);
          break;
        // Four integers and then a face name, which may be empty or hold any of the special
        // characters.
        case skinc::ValueType::font:
          v.text = L"12 0 1 0 " + text(20);
          break;
        case skinc::ValueType::string:
          // Strings are not bound by the 31-unit limit on names, so one in eight may run to 300
          // units.
          v.text = text(below(8) == 0 ? 300 : 12);
          break;
      }
      out.push_back(std::move(v));
    }
    return out;
  }

  // Turns text into UTF-8 that an XML parser reads back unchanged. A quote of 0 means element
  // content, where quotes may stand as they are; in an attribute, the enclosing quote is escaped
  // too. Control characters become references because a parser would otherwise turn a carriage
  // return into a line feed, and a tab or line feed in an attribute into a space.
  static std::string escaped(const std::wstring& text, char quote) {
    std::string out;
    for (wchar_t c : text) {
      if (c == L'&' || c == L'<' || c == L'>' || c < 0x20 || (quote != 0 && c == static_cast<wchar_t>(quote))) {
        // Everything escaped here has a code of at most two hexadecimal digits: "<" gives
        // "&#x3C;", six characters and the terminator, well within the buffer.
        char ref[16];
        std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(c));
        out += ref;
      } else {
        out += platform::text::to_utf8(std::wstring(1, c));
      }
    }
    return out;
  }
  // The quote is drawn first because the escaping depends on it. The result begins with a space,
  // so attributes can be joined directly behind a tag name or each other.
  std::string attribute(const char* name, const std::wstring& value) {
    const char quote = below(2) ? '"' : '\'';
    return std::string(" ") + name + "=" + quote + escaped(value, quote) + quote;
  }
  // Gives one complete element per value, in random order. They are returned as a list rather than
  // joined so that source() can place controls between them.
  std::vector<std::string> value_items(const std::vector<skinc::Value>& values) {
    std::vector<std::string> items;
    for (const skinc::Value& v : values) {
      const std::string key = attribute("key", v.key);
      switch (v.type) {
        case skinc::ValueType::integer:
          // A boolean is another spelling of the integers 0 and 1: the model says integer in both
          // cases, and the image has to read back as one. The int form below puts white space
          // round the number, which the compiler must ignore.
          if ((v.a == 0 || v.a == 1) && below(2)) items.push_back("<bool" + key + ">" + (v.a ? "true" : "false") + "</bool>");
          else items.push_back("<int" + key + "> " + std::to_string(v.a) + "\n</int>");
          break;
        case skinc::ValueType::pair:
          // The attributes stand in an unusual order here and in the colour below, so the compiler
          // has to find them by name and not by position.
          items.push_back("<pair" + key + " y='" + std::to_string(v.b) + "' x='" + std::to_string(v.a) + "'/>");
          break;
        case skinc::ValueType::colour:
          items.push_back("<color g='" + std::to_string(v.b) + "'" + key + " b='" + std::to_string(v.c) + "' r='" +
                          std::to_string(v.a) + "'/>");
          break;
        default: {
          const char* tag = v.type == skinc::ValueType::string ? "string" : v.type == skinc::ValueType::image ? "image" : "font";
          // Nothing can be escaped inside CDATA. A carriage return would be read back as a line
          // feed there, and "]]>" would end the section early, so a text with any such character
          // goes through escaped() instead.
          const bool plain = v.text.find_first_of(L"\r\n\t&<>]") == std::wstring::npos && !v.text.empty();
          const std::string body = plain && below(2) ? "<![CDATA[" + platform::text::to_utf8(v.text) + "]]>"
                                                     : escaped(v.text, 0);
          items.push_back(std::string("<") + tag + key + ">" + body + "</" + tag + ">");
        }
      }
    }
    // Values may be shuffled freely because the compiler puts them in an order of its own.
    std::shuffle(items.begin(), items.end(), m_random);
    return items;
  }
  // Used for kinds and controls, whose elements hold nothing but values. Forms take the separate
  // items, since their controls are mixed in.
  std::string values_source(const std::vector<skinc::Value>& values) {
    std::string out;
    for (const std::string& item : value_items(values)) out += item;
    return out;
  }
  // Writes the k-th control of the form; k must be less than the number of controls. An empty type
  // or base is left out altogether, and the reader must then give back an empty string for it.
  std::string controls_in_order(const skinc::Form& form, std::size_t k) {
    const skinc::Control& control = form.controls[k];
    return "<control" + attribute("name", control.name) +
           (control.type_name.empty() ? "" : attribute("type", control.type_name)) +
           (control.base.empty() ? "" : attribute("kind", control.base)) + ">" + values_source(control.values) +
           "</control>";
  }

  // Shared by model() and source(), so an additional draw anywhere changes all that follows for
  // the same seed.
  std::mt19937 m_random;
};

// The model with its kinds, forms and values in name order, as the image holds them.
skinc::Skin sorted(skinc::Skin skin) {
  const auto units = [](const std::wstring& s) { return platform::text::to_utf16le(s); };
  // Compares by UTF-16 code unit, which differs from comparing wide characters. U+1F600 is stored
  // as D83D DE00 and so sorts before U+FFFD, though its code point is larger. The generator uses
  // both characters, so a plain wstring comparison would put some names in the wrong order.
  const auto by_units = [&](const std::wstring& a, const std::wstring& b) {
    const std::string x = units(a), y = units(b);
    std::u16string ux(x.size() / 2, 0), uy(y.size() / 2, 0);
    // Joins two bytes into one unit, low byte first: 3D D8 becomes 0xD83D. Without the cast to
    // unsigned char, a byte above 0x7F could be sign-extended and spoil the other half.
    for (std::size_t i = 0; i < ux.size(); ++i) ux[i] = static_cast<char16_t>(static_cast<unsigned char>(x[2 * i]) | (static_cast<unsigned char>(x[2 * i + 1]) << 8));
    for (std::size_t i = 0; i < uy.size(); ++i) uy[i] = static_cast<char16_t>(static_cast<unsigned char>(y[2 * i]) | (static_cast<unsigned char>(y[2 * i + 1]) << 8));
    return ux < uy;
  };
  // Orders by the number of the type and then by key. No two values of one object share both, so
  // it does not matter that std::sort may reorder equal elements.
  const auto sort_values = [&](std::vector<skinc::Value>& values) {
    std::sort(values.begin(), values.end(), [&](const skinc::Value& a, const skinc::Value& b) {
      if (a.type != b.type) return static_cast<int>(a.type) < static_cast<int>(b.type);
      return by_units(a.key, b.key);
    });
  };
  std::sort(skin.kinds.begin(), skin.kinds.end(), [&](const auto& a, const auto& b) { return by_units(a.name, b.name); });
  std::sort(skin.forms.begin(), skin.forms.end(), [&](const auto& a, const auto& b) { return by_units(a.name, b.name); });
  for (auto& k : skin.kinds) sort_values(k.values);
  // Controls are not sorted, only the values inside each of them, because their order carries
  // meaning.
  for (auto& f : skin.forms) {
    sort_values(f.values);
    for (auto& c : f.controls) sort_values(c.values);
  }
  return skin;
}

void expect_same_values(const std::vector<skinc::Value>& got, const std::vector<skinc::Value>& want, const std::string& where) {
  // Protects the indexing below when the sizes differ. An ASSERT leaves just this helper, so the
  // calling test goes on with its next object.
  ASSERT_EQ(got.size(), want.size()) << where;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << where;
    EXPECT_EQ(got[i].key, want[i].key) << where;
    // Text and numbers are compared whatever the type, so the fields that a type does not use must
    // have the same default on both sides.
    EXPECT_EQ(got[i].text, want[i].text) << where;
    EXPECT_EQ(std::make_tuple(got[i].a, got[i].b, got[i].c), std::make_tuple(want[i].a, want[i].b, want[i].c)) << where;
  }
}

TEST(SkincRoundTrip, RandomSourcesCompileDumpAndCompileToTheSameBytes) {
  // A failed ASSERT ends the whole test at that seed, while a failed EXPECT lets the remaining
  // seeds run. The trace adds the seed to each failure message, which is enough to reproduce it.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSkin random(seed);
    const skinc::Skin model = random.model();
    const std::string source = random.source(model);
    Diagnostics d;
    const auto image = compile(source, d);
    ASSERT_TRUE(image.has_value()) << d.format() << source;

    // What the binary holds is what the source said.
    std::wstring error;
    // Reads the bytes with the program's own skin class, so a mistake shared by the compiler and
    // the dumper would still show against the model.
    const auto checked = skinner::CompiledSkin::create(*image, L"random", error);
    ASSERT_TRUE(checked.has_value());
    skinc::Skin back;
    std::string unused;
    ASSERT_TRUE(skinc::read_image(*checked, back, unused));
    // The image holds its entries in sorted order, so the model is sorted in the same way and the
    // two can be compared index by index.
    const skinc::Skin want = sorted(model);
    EXPECT_EQ(back.name, want.name);
    ASSERT_EQ(back.resolutions.size(), want.resolutions.size());
    ASSERT_EQ(back.kinds.size(), want.kinds.size());
    for (std::size_t i = 0; i < want.kinds.size(); ++i) {
      EXPECT_EQ(back.kinds[i].name, want.kinds[i].name);
      EXPECT_EQ(back.kinds[i].base, want.kinds[i].base);
      expect_same_values(back.kinds[i].values, want.kinds[i].values, "kind");
    }
    ASSERT_EQ(back.forms.size(), want.forms.size());
    for (std::size_t i = 0; i < want.forms.size(); ++i) {
      EXPECT_EQ(back.forms[i].base, want.forms[i].base);
      expect_same_values(back.forms[i].values, want.forms[i].values, "form");
      ASSERT_EQ(back.forms[i].controls.size(), want.forms[i].controls.size());
      // Controls are matched by position, without any sorting, which checks that they kept the
      // order of the source even with values scattered between them.
      for (std::size_t k = 0; k < want.forms[i].controls.size(); ++k) {
        EXPECT_EQ(back.forms[i].controls[k].name, want.forms[i].controls[k].name);
        EXPECT_EQ(back.forms[i].controls[k].type_name, want.forms[i].controls[k].type_name);
        EXPECT_EQ(back.forms[i].controls[k].base, want.forms[i].controls[k].base);
        expect_same_values(back.forms[i].controls[k].values, want.forms[i].controls[k].values, "control");
      }
    }

    // Dump and compile again: the same bytes.
    const std::string dumped = dump(*image);
    Diagnostics again_messages;
    const auto again = compile(dumped, again_messages);
    ASSERT_TRUE(again.has_value()) << again_messages.format() << dumped;
    // The first image came from the generator's style and this one from the dumper's, so equal
    // bytes mean that the style of a source leaves no trace in the binary.
    EXPECT_EQ(*again, *image);
  }
}

TEST(SkincDump, RefusesTextsThatASourceCannotHold) {
  Diagnostics d;
  // The image is not const because its bytes are edited below. The string is the only value, which
  // puts its text at the very end of the file.
  auto image = compile("<skin><kind name=\"K\"><string key=\"T\">ab</string></kind></skin>", d);
  ASSERT_TRUE(image.has_value());
  // The string's two units are the last four bytes; make the first a lone surrogate.
  (*image)[image->size() - 4] = 0x00;
  (*image)[image->size() - 3] = 0xD8;
  std::string error;
  EXPECT_FALSE(skinc::dump_skin(*image, "bad.skin", error).has_value());
  // A surrogate without its partner has no valid UTF-8 form, so the dumper must refuse it. The
  // message names the value and its kind, so that the place can be found in a binary without line
  // numbers.
  EXPECT_EQ(error, "bad.skin: string value \"T\" of kind \"K\" holds UTF-16 code units that are not text");

  std::vector<std::uint8_t> broken(*image);
  // Cuts off the four bytes of the string's text, so the value now points past the end of the
  // file. This fails while the image is being read, and the message has a different opening from
  // the one above.
  broken.resize(broken.size() - 4);
  EXPECT_FALSE(skinc::dump_skin(broken, "cut.skin", error).has_value());
  EXPECT_NE(error.find("skin [cut.skin]: string value \"T\" of kind \"K\""), std::string::npos) << error;
}

// ---- zip packing --------------------------------------------------------------------------------

int run(const std::vector<std::string>& args) {
  // The array has to end with a null pointer. Its entries point into args, which outlives the
  // call, and the const_cast is needed because the spawn interface takes pointers to non-const
  // char. At least the program name must be given.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program is looked up in PATH. A failure comes back as the return value, not through errno,
  // and -1 then tells the caller that nothing was run.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waits for the child to end, which also keeps it from remaining as a zombie. A child ended by a
  // signal has no exit status and is reported as -1 too.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SkincZip, PacksTheSkinFirstThenItsPicturesFoundWithoutRegardToCase) {
  montaro::testing::TempDir dir;
  const fs::path pictures = fs::path(MONTARO_SOURCE_DIR) / "tests/ui/skins/test";
  // The _1 and _8 files are not named by the source, but have to be packed along with button and
  // frame.
  for (const char* name : {"button.bmp", "button_1.bmp", "frame.bmp", "frame_8.bmp", "Check_On.bmp"})
    fs::copy_file(pictures / name, dir.path() / name);
  fs::create_directory(dir.path() / "Icons");
  fs::copy_file(pictures / "check.bmp", dir.path() / "Icons" / "Check.BMP");
  // In a raw string the backslash of icons\check is a plain character. It has to match the folder
  // "Icons" and the extension "BMP" in spite of the separator and the case. Images A and E name
  // the same picture, which must be packed once.
  const std::string source = R"(<skin name="Z"><kind name="K">
      <image key="A">0 0 0 0 1 1 1 1 s button</image>
      <image key="B">0 0 0 0 1 1 1 1 s FRAME</image>
      <image key="C">0 0 0 0 1 1 1 1 s check_on</image>
      <image key="D">0 0 0 0 1 1 1 1 s icons\check</image>
      <image key="E">0 0 0 0 1 1 1 1 s button</image>
    </kind></skin>)";
  Diagnostics d;
  // The source file is not on disk; its path supplies the folder to search for pictures and the
  // name of the first entry, "zipped.skin".
  const auto archive = compile(source, d, true, dir.path() / "zipped.xml");
  ASSERT_TRUE(archive.has_value()) << d.format();
  const std::vector<skinc::ZipEntry> entries = skinc::read_stored_zip(*archive);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // After the skin, the pictures stand in byte order: capitals come before small letters, and
  // "button.bmp" before "button_1.bmp" because a dot sorts before an underscore. The names keep
  // the spelling of the files on disk, with a forward slash as separator.
  EXPECT_EQ(names, (std::vector<std::string>{"zipped.skin", "Check_On.bmp", "Icons/Check.BMP", "button.bmp",
                                             "button_1.bmp", "frame.bmp", "frame_8.bmp"}));
  EXPECT_EQ(entries[3].data, read_test_file(pictures / "button.bmp"));

  // Deterministic, and a valid archive for other tools too.
  Diagnostics again;
  EXPECT_EQ(compile(source, again, true, dir.path() / "zipped.xml"), archive);
  const fs::path out = dir.path() / "out.skin";
  // The temporary stream is closed at the end of this statement, so the archive is complete on
  // disk before the tool opens it. A status of -1 or 127 below means the tool could not be
  // started, and the check is then skipped.
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(archive->data()),
                                             static_cast<std::streamsize>(archive->size()));
  // Info-ZIP's test of the archive, where that tool is installed.
  if (const int status = run({"unzip", "-tqq", out.string()}); status != -1 && status != 127) {
    EXPECT_EQ(status, 0);
  }
}

TEST(SkincZip, AMissingPictureFailsAZipAndWarnsAPlainSkin) {
  montaro::testing::TempDir dir;
  const std::string source = "<skin>\n<kind name=\"K\">\n<image key=\"A\">0 0 0 0 1 1 1 1 s gone</image></kind></skin>";
  Diagnostics zipped;
  EXPECT_FALSE(compile(source, zipped, true, dir.path() / "s.xml").has_value());
  EXPECT_NE(zipped.format().find("s.xml:3: error: picture \"gone.bmp\" is not in"), std::string::npos) << zipped.format();
  Diagnostics plain;
  // A plain skin holds no pictures, so it compiles without the file and the finding is just a
  // warning.
  EXPECT_TRUE(compile(source, plain, false, dir.path() / "s.xml").has_value());
  EXPECT_NE(plain.format().find("s.xml:3: warning: picture \"gone.bmp\""), std::string::npos) << plain.format();
}

// A plain skin finds its pictures in its own folder: compiled into another one, the compiler says
// where they are looked for and which are not there.
TEST(SkincCommandLine, ASkinCompiledIntoAnotherFolderSaysWhereItsPicturesAreLookedFor) {
  montaro::testing::TempDir dir;
  const fs::path pictures = fs::path(MONTARO_SOURCE_DIR) / "tests/ui/skins/test";
  fs::create_directory(dir.path() / "src");
  fs::create_directory(dir.path() / "out");
  fs::copy_file(pictures / "button.bmp", dir.path() / "src" / "button.bmp");
  fs::copy_file(pictures / "frame.bmp", dir.path() / "src" / "frame.bmp");
  // With frame in both folders and button only in src, the message has to tell the two apart: it
  // counts 2 pictures but lists button alone as missing.
  fs::copy_file(pictures / "frame.bmp", dir.path() / "out" / "frame.bmp");
  write_file(dir / "src/s.xml", R"(<skin name="P"><kind name="K">
      <image key="A">0 0 0 0 1 1 1 1 s button</image>
      <image key="B">0 0 0 0 1 1 1 1 s frame</image>
    </kind></skin>)");
  const std::string source = (dir / "src/s.xml").string();
  // Each run has its own error stream, so that its messages can be compared whole. Standard output
  // is shared, as this test does not look at it.
  std::ostringstream out, beside, elsewhere, zipped;
  EXPECT_EQ(skinc::run_command_line({"compile", source, "-o", (dir / "src/s.skin").string()}, out, beside), 0);
  EXPECT_EQ(beside.str(), "") << "beside its pictures, nothing to say";
  EXPECT_EQ(skinc::run_command_line({"compile", source, "-o", (dir / "out/s.skin").string()}, out, elsewhere), 0);
  // The missing picture does not change the exit code, which stays 0: the skin itself was written,
  // and the user can still copy the file.
  EXPECT_EQ(elsewhere.str(), (dir / "out/s.skin").string() + ": the compiled skin looks for its 2 pictures in " +
                                 (dir / "out").string() + "; missing there: \"button.bmp\" (copy them from " +
                                 (dir / "src").string() + ", or compile with --zip)\n");
  EXPECT_EQ(skinc::run_command_line({"compile", source, "-o", (dir / "out/z.skin").string(), "--zip"}, out, zipped), 0);
  EXPECT_EQ(zipped.str(), "") << "an archive holds its pictures";
}

TEST(SkincZip, TheArchiveReaderStopsAtTheFirstEntryItCannotRead) {
  std::vector<std::uint8_t> archive = skinc::write_stored_zip({{"a.txt", {1, 2}}, {"b.skin", {3}}, {"c.bmp", {4}}});
  std::string error;
  // The skin is found by its extension, not by its position: here it is the second of three
  // entries.
  EXPECT_EQ(skinc::skin_image_of(archive, error), (std::vector<std::uint8_t>{3}));
  // The second entry claims more data than the archive holds: it and all after it are hidden.
  archive[32 + 5 + 22] = 0xFF;
  // A local zip header is 30 bytes long, so the first entry takes 30 + 5 for its name + 2 of data,
  // and the second starts at 37. Offsets 18 and 22 in its header are the low bytes of the packed
  // and unpacked size. Both become 255, as they must agree for a stored entry.
  archive[32 + 5 + 18] = 0xFF;
  EXPECT_FALSE(skinc::skin_image_of(archive, error).has_value());
  EXPECT_EQ(error, "the archive holds no stored entry with the extension \"skin\"");
  // The nine digits are the customary check input for CRC-32, and this is its published result, so
  // the checksum is tied to the standard and not just to this program's own reader.
  EXPECT_EQ(skinc::crc32(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xCBF43926u);
}

// ---- lint ---------------------------------------------------------------------------------------

const char* const lint_source = R"(<skin name="L">
  <resolution width="240" height="320"/>
  <kind name="Combo"><string key="ButtonKind">Nope</string><string key="DropdownForm">Drop</string></kind>
  <kind name="Button"/>
  <form name="Map"><pair key="Size" x="240" y="266"/><control name="btnZoom"/></form>
  <form name="Map@VGA"><pair key="Size" x="240" y="266"/><control name="btnZoom"/></form>
  <form name="MapSettings"><pair key="Size" x="240" y="266"/></form>
  <form name="Main"><pair key="Size" x="240" y="266"/><string key="Devices">P</string></form>
  <form name="Drop"><pair key="Size" x="240" y="300"/></form>
</skin>)";

TEST(SkincLint, FindsWhatTheProgramWouldMiss) {
  Diagnostics compiled;
  const auto image = compile(lint_source, compiled);
  ASSERT_TRUE(image.has_value()) << compiled.format();
  skinc::NameList names;
  Diagnostics list;
  // The list asks for two things the skin lacks, the control btnPan and the kind Edit, and for
  // forms that it has. The first line shows that # starts a comment.
  ASSERT_TRUE(skinc::parse_name_list("# the program's names\nform Map\nform MapSettings\nform Main\n"
                                     "control Map btnZoom\ncontrol Map btnPan\nkind Button\nkind Edit\n",
                                     "names.txt", names, list));
  Diagnostics d;
  // Empty options leave the choice of devices and screens to lint, which then reports on both
  // kinds of device at the skin's own 240 x 320.
  skinc::lint_skin(*image, "l.skin", names, {}, d);
  const std::string out = d.format();
  // The sizes decide the last two findings. Main is 266 high and would fit both work areas, but
  // its "Devices" value restricts it to one kind of device. Drop is 300 high and exceeds 268. The
  // line break that ends the first btnPan message checks that no remark about variants follows it.
  const char* expected[] = {
      "l.skin: error: string \"ButtonKind\" of kind \"Combo\" names the kind \"Nope\", which the skin does not define",
      "l.skin: error: kind \"Edit\" is missing",
      "l.skin: warning: forms \"Map\" and \"Map@VGA\" are variants of \"Map\" with the same size and devices",
      "l.skin: error: control \"btnPan\" is missing from form \"Map\"\n",
      "l.skin: error: control \"btnPan\" is missing from form \"Map@VGA\" (a variant of \"Map\")",
      "l.skin: error: form \"Main\" has no variant for a 240 x 320 Smartphone screen (work area 240 x 266)",
      // The drop-down form that a kind names is asked for too, and is too tall for the work area.
      "l.skin: error: form \"Drop\" has no variant for a 240 x 320 Pocket PC screen (work area 240 x 268)",
  };
  for (const char* e : expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n---\n" << out;
  // "MapSettings" is asked for itself, so it is no variant of "Map"; but it still competes.
  EXPECT_NE(out.find("warning: form \"MapSettings\" begins with \"Map\", so it competes whenever \"Map\" is asked for"),
            std::string::npos) << out;
  // Main at 266 fits within 268, and Map fits both devices, so neither may be reported here.
  EXPECT_EQ(out.find("form \"Main\" has no variant for a 240 x 320 Pocket PC"), std::string::npos) << out;
  EXPECT_EQ(out.find("form \"Map\" has no variant"), std::string::npos) << out;

  Diagnostics pocket;
  skinc::LintOptions options;
  // With the touch device alone and a screen 400 high, the bars leave 400 - 52 = 348 pixels. That
  // is enough for Drop at 300, and Main is no longer asked for on the device it excludes.
  options.devices = {false};
  options.screens = {{240, 400}};
  skinc::lint_skin(*image, "l.skin", names, options, pocket);
  EXPECT_EQ(pocket.format().find("has no variant"), std::string::npos) << pocket.format();
}

// A landscape form as tall as a 320 x 240 screen less the Smartphone's (no) bars does not fit the
// touch screen's work area, which keeps 26 pixels for each bar.
TEST(SkincLint, ALandscapeFormTallerThanTheTouchScreensWorkAreaIsAnError) {
  Diagnostics compiled;
  const auto image = compile(R"(<skin name="W"><resolution width="320" height="240"/>
      <form name="Wide"><pair key="Size" x="320" y="200"/></form></skin>)",
                             compiled);
  ASSERT_TRUE(image.has_value()) << compiled.format();
  skinc::NameList names;
  // Only forms are asked for, so no finding about controls or kinds can appear among the messages.
  names.forms = {L"Wide"};
  Diagnostics d;
  skinc::lint_skin(*image, "w.skin", names, {}, d);
  // The work area is 240 - 2 * 26 = 188 pixels high, less than the form's 200.
  EXPECT_NE(d.format().find("w.skin: error: form \"Wide\" has no variant for a 320 x 240 Pocket PC screen (work area 320 x 188)"),
            std::string::npos)
      << d.format();
  EXPECT_EQ(d.format().find("Smartphone"), std::string::npos) << d.format();
}

TEST(SkincLint, NameListErrorsNameTheLine) {
  skinc::NameList names;
  Diagnostics d;
  EXPECT_FALSE(skinc::parse_name_list("form A\n\nforms B\ncontrol A\n", "names.txt", names, d));
  EXPECT_NE(d.format().find("names.txt:3: error:"), std::string::npos) << d.format();
  EXPECT_NE(d.format().find("names.txt:4: error:"), std::string::npos) << d.format();
}

TEST(SkincLint, TheTestSkinMeetsItsOwnNames) {
  skinc::NameList names;
  Diagnostics d;
  ASSERT_TRUE(skinc::parse_name_list(
      "form Main\ncontrol Main btnStart\ncontrol Main MapView\nform SettingsForm\ncontrol SettingsForm tabSettings\n"
      "control PageGeneral SettingsTree\nkind Edit\nkind ComboBoxReadonly\nkind CheckBox\n",
      "names.txt", names, d));
  skinc::lint_skin(read_test_file(test_skins_dir() / "test.skin"), "test.skin", names, {}, d);
  // Only errors fail this test; the skin may still give rise to warnings.
  EXPECT_FALSE(d.has_errors()) << d.format();
}

// ---- the command line ---------------------------------------------------------------------------

TEST(SkincCommandLine, CompilesDumpsAndLintsFiles) {
  montaro::testing::TempDir dir;
  write_file(dir / "s.xml", "<skin name=\"Cli\"><form name=\"F\"><control name=\"c\"/></form></skin>");
  // The form has no control "d", so this list must make lint fail. The second list, written
  // further down, leaves that line out and must pass.
  write_file(dir / "names.txt", "form F\ncontrol F c\ncontrol F d\n");
  std::ostringstream out, err;
  EXPECT_EQ(skinc::run_command_line({"compile", (dir / "s.xml").string(), "-o", (dir / "s.skin").string()}, out, err), 0)
      << err.str();
  EXPECT_TRUE(fs::exists(dir / "s.skin"));
  // No file with the extra ".part" ending may remain beside the finished skin.
  EXPECT_FALSE(fs::exists(dir / "s.skin.part"));

  EXPECT_EQ(skinc::run_command_line({"dump", (dir / "s.skin").string()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("<skin name=\"Cli\">"), std::string::npos);

  // Lint writes its findings to standard error, as compile does, and "ok" when there is no error.
  std::ostringstream lint, lint_errors;
  // The exit code is 1 when the input has errors, as against 0 for success and 2 for a wrong
  // command line. The skin lists no resolution, so the screen to check is given here.
  EXPECT_EQ(skinc::run_command_line({"lint", (dir / "s.skin").string(), "--names", (dir / "names.txt").string(),
                                     "--screen", "240x320"},
                                    lint, lint_errors),
            1);
  EXPECT_NE(lint_errors.str().find("control \"d\" is missing from form \"F\""), std::string::npos) << lint_errors.str();
  EXPECT_EQ(lint.str(), "");
  write_file(dir / "good.txt", "form F\ncontrol F c\n");
  std::ostringstream passed, passed_errors;
  EXPECT_EQ(skinc::run_command_line({"lint", (dir / "s.skin").string(), "--names", (dir / "good.txt").string(),
                                     "--screen", "240x320"},
                                    passed, passed_errors),
            0)
      << passed_errors.str();
  EXPECT_EQ(passed.str(), "ok\n");

  std::ostringstream quiet, usage;
  // Three wrong command lines: no output file, an unknown command and a screen that is not written
  // as width x height. Their messages collect in one stream, which is then searched for the usage
  // text.
  EXPECT_EQ(skinc::run_command_line({"compile", (dir / "s.xml").string()}, quiet, usage), 2);
  EXPECT_EQ(skinc::run_command_line({"frobnicate"}, quiet, usage), 2);
  EXPECT_EQ(skinc::run_command_line({"lint", (dir / "s.skin").string(), "--names", (dir / "names.txt").string(),
                                     "--screen", "240by320"},
                                    quiet, usage),
            2);
  EXPECT_NE(usage.str().find("usage: skinc compile SOURCE -o OUT [--zip]"), std::string::npos);

  // One run reports every error of a source: those of reading its values and those of checking it.
  std::ostringstream all_errors;
  write_file(dir / "errors.xml",
             "<skin>\n<kind name=\"a\"><int key=\"X\">abc</int></kind>\n<kind name=\"b\" base=\"b\"/>\n"
             "<form name=\"F\"><control name=\"c\"><bool key=\"V\">maybe</bool></control></form>\n"
             "<form name=\"F\"/></skin>");
  EXPECT_EQ(skinc::run_command_line({"compile", (dir / "errors.xml").string(), "-o", (dir / "e.skin").string()}, out,
                                    all_errors),
            1);
  for (const char* e : {"errors.xml:2: error: \"abc\" is not a 32-bit integer",
                        "errors.xml:3: error: the bases of kind \"b\" loop back to it",
                        "errors.xml:4: error: \"maybe\" is not a boolean", "errors.xml:5: error:"})
    EXPECT_NE(all_errors.str().find(e), std::string::npos) << e << "\n" << all_errors.str();

  std::ostringstream failed;
  write_file(dir / "bad.xml", "<skin>\n<kind name=\"a\" base=\"a\"/></skin>");
  EXPECT_EQ(skinc::run_command_line({"compile", (dir / "bad.xml").string(), "-o", (dir / "bad.skin").string()}, out, failed), 1);
  EXPECT_NE(failed.str().find("bad.xml:2: error: the bases of kind \"a\" loop back to it"), std::string::npos) << failed.str();
  // A compile that fails must not leave an output file behind, which a later step could take for a
  // finished skin.
  EXPECT_FALSE(fs::exists(dir / "bad.skin"));
}

}  // namespace
