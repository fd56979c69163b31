// Property lookup on compiled skins: inheritance through kinds, scaled sizes, the choice of a
// form variant for the screen, translation by the loaded language, and the scale choice.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/SkinFakes.h"
#include "tests/support/SkinSources.h"
#include "tests/support/TempDir.h"
#include "tools/skinc/SkinCompile.h"
#include "tools/skinc/StoredZip.h"
#include "ui/LanguageTranslator.h"
#include "ui/Properties.h"
#include "ui/SkinFile.h"
#include "ui/SkinScale.h"

namespace {

using montaro::testing::compile_skin;
using montaro::testing::FakeSkinHost;
using platform::gfx::Point;
using platform::gfx::Size;
using skinner::Properties;

// Compiles the XML and loads the image from memory. The screen given here serves the choice of the
// scale; the choice of a form variant asks the host for its screen and work area, which the tests
// set separately.
std::unique_ptr<Properties> load(FakeSkinHost& host, const std::string& xml, Size screen = {240, 320}) {
  auto skin = Properties::create_from_image(host, compile_skin(xml), L"inline.skin", screen);
  EXPECT_TRUE(skin->has_skin());
  return skin;
}

// ---- the scale for a screen ---------------------------------------------------------------------

TEST(SkinScale, ChoosesExactFitThenBestFit) {
  using skinner::Resolutions;
  // Fills a table from the front and leaves the remaining slots at 0 x 0. Such a slot means any
  // screen only when it is the first one.
  const auto table = [](std::initializer_list<skinner::ResolutionEntry> entries) {
    Resolutions t{};
    std::size_t i = 0;
    for (const auto& e : entries) t[i++] = e;
    return t;
  };
  // An exact fit is a resolution times a whole factor: 176 x 220 times 3 is 528 x 660. Otherwise
  // the largest multiple that fits is taken, so 240 x 320 in 500 x 700 gives 2. Leftover width
  // counts first: on 300 x 400, 280 x 395 leaves 20 across, while 145 x 100 doubled leaves only 10
  // and wins despite 200 unused rows. With no fit the scale is 1.
  struct Case {
    const char* what;
    Resolutions table;
    Size screen;
    int scale;
  } cases[] = {
      {"any screen", table({{0, 0}}), {480, 640}, 1},
      {"a half-zero first entry counts as any screen", table({{240, 0}, {240, 320}}), {480, 640}, 1},
      {"no screen size", table({{240, 320}}), {0, 0}, 1},
      {"exact fit at factor 2", table({{240, 320}}), {480, 640}, 2},
      {"exact fit at factor 3 of a later entry", table({{320, 240}, {176, 220}}), {528, 660}, 3},
      {"factors before entries", table({{480, 640}, {240, 320}}), {480, 640}, 1},
      {"best fit at factor 2", table({{240, 320}}), {500, 700}, 2},
      {"width left over weighs more than height", table({{280, 395}, {145, 100}}), {300, 400}, 2},
      {"nothing fits", table({{300, 400}}), {240, 320}, 1},
      {"no 32-bit overflow in the best fit", table({{30000, 30000}}), {70000, 70000}, 2},
      {"hostile entries never win", table({{-1, -1}, {2147483647, 2147483647}, {100, 100}}), {250, 250}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(skinner::choose_scale(c.table, c.screen), c.scale) << c.what;
}

// Checks a skin by its header alone, without loading it. Unlike the choice of a scale, a best fit
// is not enough here.
TEST(SkinScale, HeaderCheckWantsAnExactFitOrAnyScreen) {
  skinc::Skin source;
  source.name = L"Outdoor";
  source.resolutions = {{240, 320, 0}};
  const std::vector<std::uint8_t> fitted = skinc::write_image(source);
  // Without resolutions the image is made for any screen. The name stays, so the two images differ
  // only in that.
  source.resolutions.clear();
  const std::vector<std::uint8_t> any = skinc::write_image(source);
  std::vector<std::uint8_t> unterminated = fitted;
  // The name is stored in 16-bit units at the start of the header. Writing a letter into the low
  // byte of each of its 32 units leaves no terminating zero, and such a name has to be refused
  // instead of being read on into the next field.
  for (int i = 0; i < 64; i += 2) unterminated[static_cast<std::size_t>(i)] = 'x';

  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* bytes;
    // Given apart from the bytes, so that a complete image can be presented as one that is too
    // short: 200 bytes are enough, 199 are not.
    std::size_t size;
    std::wstring expected;
    Size screen;
    bool matches;
  } cases[] = {
      {"exact fit", &fitted, 200, L"Outdoor", {480, 640}, true},
      {"best fit does not count", &fitted, 200, L"Outdoor", {500, 700}, false},
      {"no screen size", &fitted, 200, L"Outdoor", {0, 0}, true},
      {"any name", &fitted, 200, L"", {240, 320}, true},
      {"another name", &fitted, 200, L"Indoor", {240, 320}, false},
      {"any screen", &any, 200, L"Outdoor", {333, 444}, true},
      {"short header", &fitted, 199, L"", {0, 0}, false},
      {"unterminated name", &unterminated, 200, L"", {0, 0}, false},
  };
  for (const Case& c : cases) {
    skinner::ExactFit fit;
    EXPECT_EQ(skinner::header_matches(c.bytes->data(), c.size, c.expected, c.screen, &fit), c.matches) << c.what;
  }
  skinner::ExactFit fit;
  // 480 x 640 is the first resolution, 240 x 320, taken twice.
  ASSERT_TRUE(skinner::header_matches(fitted.data(), fitted.size(), L"", {480, 640}, &fit));
  EXPECT_EQ(fit.entry, 0);
  EXPECT_EQ(fit.factor, 2);
}

// ---- lookups --------------------------------------------------------------------------------------

const char* const chain_skin = R"(
<skin name="Chains">
  <kind name="Base">
    <image key="Normal">0 0 0 0 1 1 1 1 s base</image>
    <string key="Text">base text</string>
    <int key="Height">10</int>
    <color key="Normal" r="1" g="2" b="3"/>
  </kind>
  <kind name="Button" base="Base">
    <image key="Normal">0 0 0 0 1 1 1 1 s button</image>
    <font key="Normal">14 1 0 0 Sans</font>
  </kind>
  <kind name="ButtonBig" base="Button">
    <pair key="Size" x="50" y="-7"/>
  </kind>
  <kind name="FormKind">
    <string key="Title">kind title</string>
    <string key="Caption">kind caption</string>
  </kind>
  <form name="F" kind="FormKind">
    <string key="Title">form title</string>
    <control name="own" type="Button" kind="ButtonBig">
      <image key="Normal">0 0 0 0 1 1 1 1 s own</image>
      <string key="Text"></string>
      <color key="Normal" r="200" g="20" b="30"/>
    </control>
    <control name="inherits" type="Button" kind="ButtonBig"/>
    <control name="plain" type="Frame"/>
  </form>
</skin>)";

// The search goes from the control's own value to the kind and then up its bases: ButtonBig,
// Button, Base. It stops at the first one that has the key.
TEST(SkinLookup, OwnValuesWinOverTheKindsWhichWinOverTheirBases) {
  FakeSkinHost host;
  const auto skin = load(host, chain_skin);
  struct Case {
    const wchar_t* kind;
    const wchar_t* control;
    const wchar_t* form;
    const wchar_t* key;
    // Empty when no level has the key, which differs from finding an empty text.
    std::optional<std::wstring> image;
  } cases[] = {
      {L"ButtonBig", L"own", L"F", L"Normal", L"0 0 0 0 1 1 1 1 s own"},        // own value
      {L"ButtonBig", L"inherits", L"F", L"Normal", L"0 0 0 0 1 1 1 1 s button"},  // the kind's base
      {L"Base", L"inherits", L"F", L"Normal", L"0 0 0 0 1 1 1 1 s base"},       // the kind the caller names
      {L"ButtonBig", L"", L"F", L"Normal", L"0 0 0 0 1 1 1 1 s button"},        // no control: the kind only
      {L"", L"plain", L"F", L"Normal", std::nullopt},                           // no kind: own values only
      {L"", L"", L"F", L"Normal", std::nullopt},                                // nothing to read
      {L"ButtonBig", L"own", L"F", L"Missing", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skin->find_image_text(c.kind, c.control, c.form, c.key), c.image) << c.control << " " << c.kind;

  // Every value type, each in its own tree under the same key.
  EXPECT_EQ(skin->get_color(L"ButtonBig", L"own", L"F", L"Normal", {}), (skinner::Color{200, 20, 30, 255}));
  // Found two levels up, in Base. The skin gives no alpha, and the colour comes out opaque.
  EXPECT_EQ(skin->get_color(L"ButtonBig", L"inherits", L"F", L"Normal", {}), (skinner::Color{1, 2, 3, 255}));
  // The default comes back as passed, its alpha included.
  EXPECT_EQ(skin->get_color(L"", L"plain", L"F", L"Normal", {9, 9, 9, 9}), (skinner::Color{9, 9, 9, 9}));
  EXPECT_EQ(*skin->find_font_text(L"ButtonBig", L"own", L"F", L"Normal"), L"14 1 0 0 Sans");
  // Neither the control nor ButtonBig nor Button has a Height, so the 10 of Base is used.
  EXPECT_EQ(skin->get_int_raw(L"ButtonBig", L"own", L"F", L"Height", 0), 10);
  EXPECT_EQ(skin->get_point(L"ButtonBig", L"own", L"F", L"Size", {}), (Point{50, -7}));
  // An empty text is a value like any other, not the default.
  EXPECT_EQ(skin->get_string(L"ButtonBig", L"own", L"F", L"Text", L"default"), L"");
  EXPECT_EQ(skin->get_string(L"ButtonBig", L"inherits", L"F", L"Text", L"default"), L"base text");

  // A form reads its own values, then its kind's.
  EXPECT_EQ(skin->get_string(L"", L"F", L"F", L"Title", L""), L"form title");
  // For a form's own values the form's name is passed in place of the control too. Caption is
  // missing in the form itself and comes from FormKind.
  EXPECT_EQ(skin->get_string(L"", L"F", L"F", L"Caption", L""), L"kind caption");
  EXPECT_EQ(skin->get_kind(L"F", L"F"), L"FormKind");
  EXPECT_EQ(skin->get_kind(L"F", L"plain"), L"");
}

// Values from the skin are multiplied by the scale, but a default is returned as it is, so callers
// have to pass defaults already in screen pixels.
TEST(SkinLookup, SizesAreScaledAndDefaultsAreNot) {
  FakeSkinHost host;
  host.work_area = {480, 586};
  std::string xml = chain_skin;
  // The shared skin names no resolution and would stay at scale 1. The 20 characters replaced are
  // the whole opening tag; with 240 x 320 added, a screen of 480 x 640 gives scale 2.
  xml.replace(xml.find("<skin name=\"Chains\">"), 20, "<skin name=\"Chains\"><resolution width=\"240\" height=\"320\"/>");
  const auto skin = load(host, xml, {480, 640});
  EXPECT_EQ(skin->scale(), 2.0);
  EXPECT_EQ(skin->get_int(L"ButtonBig", L"own", L"F", L"Height", 0), 20);
  EXPECT_EQ(skin->get_int_raw(L"ButtonBig", L"own", L"F", L"Height", 0), 10);
  EXPECT_EQ(skin->get_int(L"ButtonBig", L"own", L"F", L"Absent", 7), 7);
  EXPECT_EQ(skin->get_point(L"ButtonBig", L"own", L"F", L"Size", {}), (Point{100, -14}));
  EXPECT_EQ(skin->get_point(L"ButtonBig", L"own", L"F", L"Absent", {3, 4}), (Point{3, 4}));
}

// Sizes, borders and offsets are summed and doubled while painting: beyond what a screen can use
// they are cut to it, so that no sum of them can overflow.
TEST(SkinLookup, ScaledValuesAreClampedToWhatAScreenCanUse) {
  // The scale is 960 / 240 = 4, so the limit of 16384 is reached by a stored value of 4096.
  FakeSkinHost host;
  host.work_area = {960, 1280};
  const auto skin = load(host, R"(<skin><resolution width="240" height="320"/>
      <kind name="K"><int key="Big">2000000000</int><int key="Small">-2000000000</int>
        <int key="Edge">4096</int><int key="Over">4097</int>
        <pair key="BorderMin" x="2147483647" y="-2147483648"/><pair key="Near" x="-4096" y="100"/></kind></skin>)",
                         {960, 1280});
  EXPECT_EQ(skin->scale(), 4.0);
  const int limit = skinner::skin_coordinate_limit;
  EXPECT_EQ(limit, 16384);
  EXPECT_EQ(skin->get_int(L"K", L"", L"", L"Big", 0), limit);
  EXPECT_EQ(skin->get_int(L"K", L"", L"", L"Small", 0), -limit);
  // 4096 times 4 is exactly the limit and passes unchanged; the next check, 4097 times 4 = 16388,
  // is cut.
  EXPECT_EQ(skin->get_int(L"K", L"", L"", L"Edge", 0), limit);
  EXPECT_EQ(skin->get_int(L"K", L"", L"", L"Over", 0), limit);
  // Each coordinate is cut by itself and keeps its sign. Multiplying these extremes as 32-bit
  // integers would overflow before any comparison with the limit.
  EXPECT_EQ(skin->get_point(L"K", L"", L"", L"BorderMin", {}), (Point{limit, -limit}));
  EXPECT_EQ(skin->get_point(L"K", L"", L"", L"Near", {}), (Point{-limit, 400}));
  // Raw values are no coordinates and stay as stored.
  EXPECT_EQ(skin->get_int_raw(L"K", L"", L"", L"Big", 0), 2000000000);
}

// The order is that of the controls in the skin's text. It must not follow the tree in which they
// are stored, since forms create their controls by these indexes.
TEST(SkinLookup, ChildQueriesFollowTheCreationOrder) {
  FakeSkinHost host;
  const auto skin = load(host, chain_skin);
  ASSERT_EQ(skin->child_count(L"F"), 3);
  // A control without a kind reports an empty kind name.
  const Properties::ChildEntry expected[] = {
      {L"own", L"Button", L"ButtonBig"}, {L"inherits", L"Button", L"ButtonBig"}, {L"plain", L"Frame", L""}};
  for (int i = 0; i < 3; ++i) {
    const Properties::ChildEntry e = skin->child_entry(L"F", i);
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_EQ(e.type_name, expected[i].type_name);
    EXPECT_EQ(e.kind_name, expected[i].kind_name);
  }
}

// ---- form variants ------------------------------------------------------------------------------

const char* const variant_skin = R"(
<skin name="Variants">
  <kind name="Vga"><pair key="Size" x="480" y="586"/></kind>
  <form name="Dlg"><pair key="Size" x="240" y="266"/><string key="Which">Dlg</string></form>
  <form name="Dlg@VGA" kind="Vga"><string key="Which">Dlg@VGA</string></form>
  <form name="Dlg@Wide"><pair key="Size" x="480" y="300"/><string key="Devices">P</string>
    <string key="Which">Dlg@Wide</string></form>
  <form name="Dlgbox"><pair key="Size" x="480" y="590"/><string key="Devices">S</string>
    <string key="Which">Dlgbox</string></form>
  <form name="Pop"><pair key="Size" x="240" y="266"/><string key="Which">Pop</string></form>
  <form name="Pop@Full"><pair key="Size" x="240" y="320"/><int key="Fullscreen">1</int>
    <string key="Which">Pop@Full</string></form>
</skin>)";

// Among the forms whose name begins with the requested one, those that do not fit or are meant for
// other devices drop out; then the greater width wins, and the greater height among equal widths.
TEST(SkinVariants, TheLargestDesignThatFitsWins) {
  // With a work area of 480 x 586 both Dlg@VGA and Dlg@Wide are 480 wide, and the taller Dlg@VGA
  // wins. At a height of 400 it no longer fits and Dlg@Wide remains. A Smartphone may not take
  // that one, and Dlgbox needs 590 rows, so Dlg is left; with 600 rows Dlgbox wins. Pop@Full needs
  // 320 rows and is measured against the screen, so a work area of 266 does not rule it out.
  struct Case {
    const char* what;
    const wchar_t* form;
    Size screen;
    Size work_area;
    bool smartphone;
    const wchar_t* chosen;
  } cases[] = {
      {"small work area", L"Dlg", {240, 320}, {240, 266}, false, L"Dlg"},
      {"the taller of equal widths, with a Size from the kind", L"Dlg", {480, 640}, {480, 586}, false, L"Dlg@VGA"},
      {"the wider design", L"Dlg", {480, 640}, {480, 400}, false, L"Dlg@Wide"},
      {"a Pocket PC variant is never chosen on a Smartphone", L"Dlg", {480, 640}, {480, 400}, true, L"Dlg"},
      {"any form beginning with the name competes", L"Dlg", {480, 640}, {480, 600}, true, L"Dlgbox"},
      {"a full-screen variant is compared with the screen", L"Pop", {240, 320}, {240, 266}, false, L"Pop@Full"},
      {"a full-screen variant that does not fit the screen", L"Pop", {240, 300}, {240, 266}, false, L"Pop"},
  };
  for (const Case& c : cases) {
    // A new host and skin for each case, because a skin keeps the variant it has chosen for a
    // form.
    FakeSkinHost host;
    host.screen = c.screen;
    host.work_area = c.work_area;
    host.smartphone = c.smartphone;
    const auto skin = load(host, variant_skin);
    // The request names the plain form. The Which text tells which variant answered.
    EXPECT_EQ(skin->get_string(L"", c.form, c.form, L"Which", L"none"), c.chosen) << c.what;
  }
}

TEST(SkinVariants, EqualSizesGoToTheFormMetLaterInTheTree) {
  // No form here has a Size, so size cannot decide between the two, and the later one in the walk
  // over the tree wins.
  FakeSkinHost host;
  // Two forms: the tree's root is "Tie2", so "Tie" is met later. With "A" added, "Tie" becomes
  // the root and "Tie2" is met later.
  const auto two = load(host, R"(<skin><form name="Tie"><string key="W">Tie</string></form>
      <form name="Tie2"><string key="W">Tie2</string></form></skin>)");
  EXPECT_EQ(two->get_string(L"", L"Tie", L"Tie", L"W", L""), L"Tie");
  const auto three = load(host, R"(<skin><form name="A"/><form name="Tie"><string key="W">Tie</string></form>
      <form name="Tie2"><string key="W">Tie2</string></form></skin>)");
  EXPECT_EQ(three->get_string(L"", L"Tie", L"Tie", L"W", L""), L"Tie2");
}

// The skin remembers the variant of the last form asked for, so that all reads for one form come
// from the same design.
TEST(SkinVariants, TheChoiceIsKeptUntilAnotherFormIsAskedFor) {
  FakeSkinHost host;
  host.work_area = {240, 266};
  const auto skin = load(host, variant_skin);
  EXPECT_EQ(skin->get_string(L"", L"Dlg", L"Dlg", L"Which", L""), L"Dlg");
  // The work area grows without the skin being told. The next read still gives Dlg, although
  // Dlg@VGA would now fit.
  host.work_area = {480, 586};
  EXPECT_EQ(skin->get_string(L"", L"Dlg", L"Dlg", L"Which", L""), L"Dlg");
  // Asking for another form replaces the remembered choice, so the following request for Dlg
  // chooses again with the new work area.
  EXPECT_EQ(skin->get_string(L"", L"Pop", L"Pop", L"Which", L""), L"Pop@Full");
  EXPECT_EQ(skin->get_string(L"", L"Dlg", L"Dlg", L"Which", L""), L"Dlg@VGA");
}

TEST(SkinVariantsDeathTest, AFormWithoutAFittingVariantIsFatal) {
  // In this style the child process starts the test program anew instead of carrying on from a
  // fork, which also works when other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeSkinHost host;
  // Narrower than every variant of Dlg, the narrowest of which is 240.
  host.work_area = {200, 200};
  const auto skin = load(host, variant_skin);
  // Even a count of the children first needs a variant. The pattern is a regular expression, so
  // the parentheses of the message are escaped.
  EXPECT_DEATH(skin->child_count(L"Dlg"), "Gluck: no variant of the form Dlg fits the screen in the skin .* "
               "\\(screen 240x320, work area 200x200, Pocket PC\\) @ find_in_tree_with_exception2");
}

// ---- translation --------------------------------------------------------------------------------

const char* const text_skin = R"(
<skin name="Texts">
  <kind name="Button"><string key="Text">Press</string></kind>
  <kind name="Label"/>
  <form name="F">
    <string key="Text">Window</string>
    <string key="Title">Main title</string>
    <control name="a" type="Button" kind="Button"><string key="Text">Hello</string></control>
    <control name="b" type="Button" kind="Button"/>
    <control name="c" type="Frame" kind="Label"><string key="Text">Hello</string></control>
    <control name="d" type="Frame"><string key="Text"></string></control>
  </form>
</skin>)";

// Reads a control's Text as a widget would: the kind is looked up first, because get_string uses
// only the kind it is given. The visible default shows up in a comparison if no value is found at
// all.
std::wstring text_of(const Properties& skin, const wchar_t* control) {
  const std::wstring kind = skin.get_kind(L"F", control);
  return skin.get_string(kind, control, L"F", L"Text", L"(default)");
}

// An entry can name a place, such as form.F.Title, or be the text itself. The log below leaves out
// a, which a keyed entry covers, but lists Hello for c and Press although the dictionary
// translates both by their text.
TEST(SkinTranslation, KeyedEntriesWinOverTextEntries) {
  FakeSkinHost host;
  // The last six entries point at nothing: an unknown form, control, kind or section, a text that
  // merely has a dot, and a key the form lacks. Loading has to pass over them without harm.
  host.default_language = {
      {L"Hello", L"Hallo"},         {L"Press", L"Drücken"},  {L"FORM.F.a.Text", L"Keyed a"},
      {L"form.F.Title", L"Titel"},  {L"form.Nope.Text", L"x"}, {L"form.F.nobody.Text", L"x"},
      {L"kind.Nope.Text", L"x"},    {L"other.F.Text", L"x"},  {L"one.dot", L"x"},
      {L"form.F.Missing", L"x"},
  };
  const auto skin = load(host, text_skin);
  EXPECT_EQ(text_of(*skin, L"a"), L"Keyed a");   // the keyed entry ("FORM" acts as "form")
  EXPECT_EQ(text_of(*skin, L"b"), L"Drücken");   // the kind's Text, translated by its text
  EXPECT_EQ(text_of(*skin, L"c"), L"Hallo");     // by its text
  EXPECT_EQ(text_of(*skin, L"d"), L"");          // empty: not the default, not translated
  EXPECT_EQ(skin->get_string(L"", L"F", L"F", L"Title", L""), L"Titel");
  // The dictionary has no entry for this text, so it stays as the skin has it.
  EXPECT_EQ(skin->get_string(L"", L"F", L"F", L"Text", L""), L"Window");
  // Every untranslated, non-empty Text is logged, in the order of the walk: forms with their
  // controls (the controls tree in pre-order: c, b, a, d), then kinds.
  EXPECT_EQ(host.lines_starting(L"Text="),
            (std::vector<std::wstring>{L"Text=Window\n", L"Text=Hello\n", L"Text=Press\n"}));
}

// The keyed entry changes the kind's Text, and b, which has none of its own, inherits Go instead
// of the translation of Press. Control a keeps Hello, since its own text wins over its kind.
TEST(SkinTranslation, AKindKeyReachesEveryControlWithoutItsOwnText) {
  FakeSkinHost host;
  host.default_language = {{L"kind.Button.Text", L"Go"}, {L"Press", L"Drücken"}};
  const auto skin = load(host, text_skin);
  EXPECT_EQ(text_of(*skin, L"b"), L"Go");
  EXPECT_EQ(text_of(*skin, L"a"), L"Hello");
}

TEST(SkinTranslation, LanguageFilesAddToTheDictionary) {
  FakeSkinHost host;
  host.default_language = {{L"Hello", L"Hallo"}};
  // Known to the host but not part of the dictionary until load_language asks for it.
  host.language_files[L"french.lng"] = {{L"Press", L"Appuyer"}, {L"form.F.c.Text", L"Bonjour"}};
  const auto skin = load(host, text_skin);
  EXPECT_EQ(skin->language_suffix(), L"");
  EXPECT_EQ(skin->translate(L"Hello", L"?"), L"Hallo");
  // translate falls back to the given default, while translate_text falls back to the text itself.
  EXPECT_EQ(skin->translate(L"Bye", L"?"), L"?");
  EXPECT_EQ(skin->translate_text(L"Bye"), L"Bye");

  // A language that cannot be loaded leaves everything as it was: the host is not told to reload,
  // and the texts do not change.
  EXPECT_FALSE(skin->load_language(L"missing.lng"));
  EXPECT_TRUE(host.reloads.empty());
  EXPECT_EQ(text_of(*skin, L"b"), L"Press");

  EXPECT_TRUE(skin->load_language(L"french.lng"));
  // The host is told once, with the skin concerned, so that it can refresh what shows the old
  // texts.
  EXPECT_EQ(host.reloads, (std::vector<Properties*>{skin.get()}));
  EXPECT_EQ(text_of(*skin, L"b"), L"Appuyer");
  EXPECT_EQ(text_of(*skin, L"c"), L"Bonjour");  // a keyed entry also replaces a translated text
  EXPECT_EQ(text_of(*skin, L"a"), L"Hallo");    // earlier translations stay valid
  // Texts that are not in the skin are looked up in the enlarged dictionary as well.
  EXPECT_EQ(skin->translate_text(L"Press"), L"Appuyer");
}

// ---- the test skin the build compiled -----------------------------------------------------------

TEST(TestSkin, LoadsPlainAndFromTheVariantsForEachScreen) {
  // start_width is the width of the start button after scaling: the vga design has 200, which
  // becomes 400 at scale 2. The 0 of the Smartphone case is the default point, as no size is found
  // there.
  struct Case {
    Size screen;
    Size work_area;
    bool smartphone;
    const wchar_t* which;
    std::int32_t start_width;
  } cases[] = {
      {{240, 320}, {240, 266}, false, L"portrait", 100},
      {{480, 640}, {480, 586}, false, L"vga", 200},
      {{960, 1280}, {960, 1172}, false, L"vga", 400},  // the 480 x 640 design at scale 2
      {{320, 240}, {320, 186}, false, L"landscape", 96},
      {{320, 240}, {320, 186}, true, L"landscape smartphone", 0},
  };
  // Read once. Every case loads the same bytes, so differences in the results come from the screen
  // and the device alone.
  const auto bytes = montaro::testing::read_test_file(montaro::testing::test_skins_dir() / "test.skin");
  for (const Case& c : cases) {
    FakeSkinHost host;
    host.screen = c.screen;
    host.work_area = c.work_area;
    host.smartphone = c.smartphone;
    // The screen is needed twice: here it sets the scale, and through the host it takes part in
    // the choice of the variant.
    const auto skin = Properties::create_from_image(host, bytes, L"test.skin", c.screen);
    ASSERT_TRUE(skin->has_skin());
    EXPECT_EQ(skin->impl().skin_name(), L"MontaroTest");
    EXPECT_EQ(skin->get_string(L"", L"Main", L"Main", L"Which", L""), c.which);
    EXPECT_EQ(skin->get_point(L"Button", L"btnStart", L"Main", L"Size", {}).x, c.start_width);
    EXPECT_EQ(skin->get_color(L"", L"Main", L"Main", L"Background", {}), (skinner::Color{240, 240, 240, 255}));
    EXPECT_EQ(skin->child_count(L"PageAbout"), 2);
  }
}

}  // namespace

namespace {

// A failed load must not cost the program the skin it already has.
TEST(SkinFile, LoadsAFileAndKeepsTheSkinWhenAnotherFails) {
  const std::wstring plain = (montaro::testing::test_skins_dir() / "test.skin").wstring();
  FakeSkinHost host;
  const auto skin = Properties::create(host, plain, {240, 320});
  ASSERT_TRUE(skin->has_skin());
  EXPECT_EQ(skin->skin_path(), plain);
  EXPECT_EQ(skin->get_string(L"", L"Main", L"Main", L"Which", L""), L"portrait");

  const std::wstring missing = (montaro::testing::test_skins_dir() / "missing.skin").wstring();
  // The failure is logged once, the old path stays, and no reload is announced because nothing has
  // changed.
  EXPECT_FALSE(skin->load_skin(missing, {240, 320}));
  EXPECT_EQ(host.lines_starting(L"Error: skin [" + missing + L"] failed to load\n").size(), 1u);
  EXPECT_EQ(skin->skin_path(), plain);
  EXPECT_TRUE(host.reloads.empty());

  // create returns an object even when the file is missing, so callers have to ask has_skin before
  // they rely on it.
  const auto absent = Properties::create(host, missing, {240, 320});
  EXPECT_FALSE(absent->has_skin());
}

TEST(SkinFile, AFileLargerThanASkinMayBeIsNotRead) {
  montaro::testing::TempDir dir;
  const std::filesystem::path huge = dir / "huge.skin";
  // The stream is a temporary that closes at the end of this statement, so the file is no longer
  // open when it is resized.
  std::ofstream(huge, std::ios::binary).put('x');
  // Just past the limit. Being sparse, the file takes hardly any room on a file system that
  // supports it.
  std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(skinner::max_skin_size) + 4);  // sparse
  FakeSkinHost host;
  const auto skin = Properties::create(host, huge.wstring(), {240, 320});
  EXPECT_FALSE(skin->has_skin());
  EXPECT_EQ(host.lines_starting(L"Error: skin [" + huge.wstring() + L"] failed to load\n").size(), 1u);
}

// The temporary stream is closed on return, so a caller may resize or read the file at once.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(SkinFile, AZippedSkinBringsItsPictures) {
  // Alone in a folder, so that its pictures can come only from the archive.
  montaro::testing::TempDir dir;
  const std::filesystem::path zipped = dir / "outdoor.skin";
  std::filesystem::copy_file(montaro::testing::test_skins_dir() / "test-zip.skin", zipped);
  FakeSkinHost host;
  const auto skin = Properties::create(host, zipped.wstring(), {240, 320});
  ASSERT_TRUE(skin->has_skin());
  EXPECT_EQ(skin->get_string(L"", L"Main", L"Main", L"Which", L""), L"portrait");
  // With no control and no form, the picture comes from the kind alone.
  const skinner::ImageRef check = skin->get_image(L"CheckBox", L"", L"", L"CheckedNormal", {});
  ASSERT_NE(check.get_image(), nullptr);
  EXPECT_TRUE(check.get_image()->is_loaded());
  // The header check has to look inside the archive too, and finds the same name and resolutions
  // there.
  EXPECT_TRUE(skinner::skin_file_matches(zipped.wstring(), L"MontaroTest", {640, 480}));
}

// The extension is compared without regard to case, and the first entry that has it is taken even
// if a later one has it too. An archive without such an entry is treated as a bare image, which
// fails to load.
TEST(SkinFile, TheFirstEntryWithTheExtensionSkinIsTheImage) {
  const std::vector<std::uint8_t> image = compile_skin(R"(<skin name="Z"><form name="F"/></skin>)");
  struct Case {
    const char* what;
    std::vector<skinc::ZipEntry> entries;
    bool first_compressed;  // its two sizes differ, as in an entry that is not stored
    bool loads;
  } cases[] = {
      {"a text file, then the skin in capitals", {{"readme.txt", {'h', 'i'}}, {"Main.SKIN", image}}, false, true},
      {"the first skin entry wins", {{"a.skin", image}, {"b.skin", {1, 2, 3, 4}}}, false, true},
      {"no skin entry: the archive's own bytes are the image", {{"readme.txt", {'h', 'i'}}}, false, false},
      {"an entry that is not stored hides the ones after it", {{"readme.txt", {'h', 'i'}}, {"z.skin", image}}, true,
       false},
  };
  for (Case& c : cases) {
    montaro::testing::TempDir dir;
    std::vector<std::uint8_t> archive = skinc::write_stored_zip(c.entries);
    // Offset 18 of a ZIP archive is the low byte of the first entry's compressed size. The readme
    // holds 2 bytes, so writing 1 makes the two sizes differ, and the search ends there without
    // reaching z.skin.
    if (c.first_compressed) archive[18] = 1;
    const std::filesystem::path path = dir / "s.skin";
    write_bytes(path, archive);
    FakeSkinHost host;
    const auto skin = Properties::create(host, path.wstring(), {240, 320});
    EXPECT_EQ(skin->has_skin(), c.loads) << c.what;
    if (!c.loads) {
      // The file itself could be read, so the message is the one that goes on to name a cause, not
      // the plain failure to load.
      EXPECT_EQ(host.lines_starting(L"Error: skin [" + path.wstring() + L"]: ").size(), 1u) << c.what;
    }
    // The header check has to accept and refuse the same archives as the loader. A screen of 0 x 0
    // leaves the resolution out of the comparison.
    EXPECT_EQ(skinner::skin_file_matches(path.wstring(), L"Z", {0, 0}), c.loads) << c.what;
  }
}

// The limit on the size has to hold for the length an archive entry states, not just for a file as
// a whole.
TEST(SkinFile, AnArchiveEntryLargerThanASkinMayBeIsNotRead) {
  montaro::testing::TempDir dir;
  const std::uint32_t size = static_cast<std::uint32_t>(skinner::max_skin_size) + 4;
  std::vector<std::uint8_t> header = skinc::write_stored_zip({{"big.skin", {}}});
  // 30 bytes of fixed local header and the 8 characters of big.skin. The central directory behind
  // them is cut off, so the entry's data can follow directly.
  header.resize(30 + 8);  // the local header and the name only
  // Writes the size with its low byte first into both size fields. They have to be equal, or the
  // entry would be refused as not stored before its size mattered.
  for (int k = 0; k < 4; ++k) header[18 + k] = header[22 + k] = static_cast<std::uint8_t>(size >> (8 * k));
  const std::filesystem::path path = dir / "big.skin";
  write_bytes(path, header);
  // The file really is as long as the header says, so the load fails because of the limit and not
  // because data is missing.
  std::filesystem::resize_file(path, header.size() + size);  // sparse
  FakeSkinHost host;
  EXPECT_FALSE(Properties::create(host, path.wstring(), {240, 320})->has_skin());
  EXPECT_EQ(host.lines_starting(L"Error: skin [" + path.wstring() + L"] failed to load from archive\n").size(), 1u);
}

TEST(SkinFile, HeaderCheckReadsTheFile) {
  const std::wstring plain = (montaro::testing::test_skins_dir() / "test.skin").wstring();
  skinner::ExactFit fit;
  // 640 x 480 has no exact fit in the first resolution. The second one, taken twice, fits, which
  // is why the entry is 1 and the factor 2.
  EXPECT_TRUE(skinner::skin_file_matches(plain, L"MontaroTest", {640, 480}, &fit));
  EXPECT_EQ(fit.entry, 1);
  EXPECT_EQ(fit.factor, 2);
  EXPECT_FALSE(skinner::skin_file_matches(plain, L"Other", {240, 320}));
  // The empty name would match any skin; the screen, which is no whole multiple of a resolution,
  // makes this fail.
  EXPECT_FALSE(skinner::skin_file_matches(plain, L"", {250, 330}));
  // Name and screen are both left open here, so the missing file is the only reason for the
  // answer.
  EXPECT_FALSE(skinner::skin_file_matches(plain + L".missing", L"", {0, 0}));
}

}  // namespace

namespace {

// What a skin hands out has to be ready for painting: pictures, their points and fonts already
// know the scale.
TEST(TestSkin, PicturesFontsAndCursorsCarryTheSkinsPathAndScale) {
  const std::wstring plain = (montaro::testing::test_skins_dir() / "test.skin").wstring();
  FakeSkinHost host;
  host.screen = {960, 1280};
  host.work_area = {960, 1172};
  const auto skin = Properties::create(host, plain, host.screen);
  // The 480 x 640 design on a screen of 960 x 1280. The values below rest on this, so the test
  // stops if it differs.
  ASSERT_EQ(skin->scale(), 2.0);

  const skinner::ImageRef button = skin->get_image(L"Button", L"btnStart", L"Main", L"Normal", {});
  ASSERT_NE(button.get_image(), nullptr);
  EXPECT_TRUE(button.get_image()->is_loaded());  // from the folder beside the skin
  // The width is that of the stored picture. The points below are in scaled pixels, so the right
  // edge at 16 appears there as 32.
  EXPECT_EQ(button.get_image()->width(), 16);
  EXPECT_EQ(button.get_image()->zoom(), 2.0);
  EXPECT_EQ(button.points().p2, (Point{8, 8}));
  EXPECT_EQ(button.points().p4, (Point{32, 32}));
  EXPECT_TRUE(button.stretch());
  EXPECT_FALSE(skin->get_image(L"ButtonSoft", L"btnMenu", L"Main", L"Normal", {}).stretch());
  // The default for a key the skin lacks. It comes back unchanged, with the same picture and its
  // own stretch setting.
  const skinner::ImageRef fallback(plain, L"frame", false);
  const skinner::ImageRef absent = skin->get_image(L"Button", L"btnStart", L"Main", L"Absent", fallback);
  EXPECT_EQ(absent.get_image(), fallback.get_image());
  EXPECT_FALSE(absent.stretch());

  // The default has scale 3, so a result of 2 shows that the font came from the skin.
  const skinner::FontRef font = skin->get_font(L"Button", L"btnStart", L"Main", L"Normal", skinner::FontRef(3.0));
  EXPECT_FALSE(font.empty());
  EXPECT_EQ(font.scale(), 2.0);
  EXPECT_EQ(skin->get_font(L"Button", L"btnStart", L"Main", L"Absent", skinner::FontRef(3.0)).scale(), 3.0);

  // A default that none of the kinds below names, so that a cursor found in the skin can be told
  // from the fallback.
  const skinner::Cursor wait = skinner::cursor_from_name(L"WAIT");
  EXPECT_EQ(skin->get_cursor(L"Edit", L"", L"", L"Cursor", wait), skinner::cursor_from_name(L"IBEAM"));
  EXPECT_EQ(skin->get_cursor(L"Frame", L"", L"", L"Cursor", wait), skinner::cursor_from_name(L"ARROW"));
  EXPECT_EQ(skin->get_cursor(L"CheckBox", L"", L"", L"Cursor", wait), wait);
}

// Cursor names are sensitive to case, so hand in small letters is no cursor name. The key does
// exist, however, and therefore the default HAND is not used.
TEST(SkinLookup, ACursorNameThatIsNoCursorGivesTheArrowNotTheDefault) {
  FakeSkinHost host;
  const auto skin = load(host, R"(<skin><kind name="K"><string key="Cursor">hand</string></kind></skin>)");
  EXPECT_EQ(skin->get_cursor(L"K", L"", L"", L"Cursor", skinner::cursor_from_name(L"HAND")), skinner::Cursor());
}

}  // namespace

namespace {

// A host whose dictionaries are the program's language files.
class LanguageFileHost : public FakeSkinHost {
 public:
  // Replaces the dictionaries held in memory by the translator that reads real files, so the test
  // below covers the way from the file to the text on a control.
  std::unique_ptr<skinner::Translator> make_translator(const std::wstring& suffix) override {
    return std::make_unique<skinner::LanguageTranslator>(suffix);
  }
};

TEST(SkinTranslation, TheProgramsLanguageFilesTranslateTheSkin) {
  montaro::testing::TempDir folder;
  // Makes the temporary folder the program's folder, where montaro.lng is looked for. It has to be
  // set before the skin is loaded, and it ends before the folder is removed.
  montaro::testing::ScopedEnv module("MONTARO_MODULE_PATH", (folder / "montaro").string());
  // Written and closed before the load, since the texts of the skin are translated while it is
  // being loaded.
  std::ofstream(folder / "montaro.lng", std::ios::binary) << "Hello Hallo\r\nform.F.Title Titel\r\n";
  std::ofstream(folder / "french.lng", std::ios::binary) << "Press Appuyer\r\nHello Bonjour\r\n";
  LanguageFileHost host;
  const auto skin = load(host, text_skin);
  EXPECT_EQ(skin->language_suffix(), L"");
  EXPECT_EQ(text_of(*skin, L"c"), L"Hallo");
  EXPECT_EQ(skin->get_string(L"", L"F", L"F", L"Title", L""), L"Titel");
  // The program's language file has no entry for Press, so the kind's text stays until the French
  // file brings one.
  EXPECT_EQ(text_of(*skin, L"b"), L"Press");

  // The failed attempt comes first, so the second call also shows that a missing file does not
  // prevent a later load.
  EXPECT_FALSE(skin->load_language((folder / "missing.lng").wstring()));
  ASSERT_TRUE(skin->load_language((folder / "french.lng").wstring()));
  EXPECT_EQ(text_of(*skin, L"b"), L"Appuyer");
  EXPECT_EQ(text_of(*skin, L"c"), L"Hallo");  // translated at load; a new language comes with a new skin load
  // A direct lookup uses the newest entry, and so differs from the text of c, which was already
  // replaced when the skin was loaded.
  EXPECT_EQ(skin->translate_text(L"Hello"), L"Bonjour");
}

}  // namespace
