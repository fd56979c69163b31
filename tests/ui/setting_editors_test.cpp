// The settings editors' factory: normalising every built-in type, the editor each type gets, the
// check box toggling in place, the combo editors' choices and their drop-down, and value painting.
#include "ui/widgets/SettingEditors.h"

#include "tests/support/Surfaces.h"
#include "tests/ui/SettingsTesting.h"
#include "ui/Canvas.h"

namespace montaro::testing {
namespace {

using skinner::IOComboBox;
using skinner::IOComboBoxLanguage;
using skinner::IOControlFactory;
using skinner::IOEdit;

// One setting "S" of the type and default, with the Params given as XML.
std::wstring schema_of(const std::wstring& type, const std::wstring& default_value, const std::wstring& params = L"",
                       const std::wstring& extra = L"") {
  // The pieces are joined as raw XML with no escaping, so arguments must already be valid markup:
  // `extra` lands among the attributes of the start tag and `params` becomes the element's
  // content. For example, type "Edit" with default "Rider" gives a Node with default="Rider" and
  // nothing inside it.
  return L"<Tree><Node name=\"S\" type=\"" + type + L"\" default=\"" + default_value + L"\" " + extra + L">" + params +
         L"</Node></Tree>";
}

// The name and the value of a Param play different parts: a setting's default refers to the name,
// while the stored value is the number. The default NAUTICAL therefore normalises to "1", not to
// "NAUTICAL".
const std::wstring two_units = L"<Param name=\"METRIC\" value=\"0\"/><Param name=\"NAUTICAL\" value=\"1\"/>";

// Normalises "S" holding `value` (the plain store keeps loaded values as they are).
std::wstring normalized(const std::wstring& schema, const std::wstring& value) {
  // No factory is handed to the store here, so the only normalisation is the explicit call below
  // and `value` reaches it exactly as the case spells it.
  auto settings = settings_of(schema, L"");
  SettingNode& s = (*settings)[L"S"];
  s.set(value);
  IOControlFactory().normalize(s);
  return s.value();
}

// A check box that is empty takes the default, but any other text is read as a boolean and written
// back as "true" or "false", so "maybe" ends as "false" even where the default is "true". A choice
// is compared with the Param values first; only when none matches is the default looked up among
// the Param names.
TEST(SettingNormalize, EachTypeFallsBackAsItsRulesSay) {
  struct Case {
    const char* what;
    std::wstring schema;
    std::wstring value;
    std::wstring expected;
  };
  // Here the default "C" is neither of the names A and B, so the value of the first Param, "a", is
  // expected.
  const std::wstring no_default_match = L"<Param name=\"A\" value=\"a\"/><Param name=\"B\" value=\"b\"/>";
  const Case cases[] = {
      {"check box kept", schema_of(L"CheckBox", L"true"), L"false", L"false"},
      {"empty check box takes the default", schema_of(L"CheckBox", L"true"), L"", L"true"},
      {"check box in another spelling", schema_of(L"CheckBox", L"false"), L"TRUE", L"true"},
      {"unreadable check box is false", schema_of(L"CheckBox", L"true"), L"maybe", L"false"},
      {"invalid choice takes the Param the default names", schema_of(L"ComboBox", L"NAUTICAL", two_units), L"7", L"1"},
      {"valid choice kept", schema_of(L"ComboBox", L"NAUTICAL", two_units), L"0", L"0"},
      {"default naming no Param gives the first", schema_of(L"ComboBox", L"C", no_default_match), L"x", L"a"},
      {"choice without Params becomes empty", schema_of(L"ComboBox", L"A"), L"x", L""},
      {"empty edit takes its default", schema_of(L"Edit", L"Rider"), L"", L"Rider"},
      {"edit kept", schema_of(L"Edit", L"Rider"), L"Me", L"Me"},
      {"unknown type: empty takes the default", schema_of(L"WeightEdit", L"70.000000"), L"", L"70.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalized(c.schema, c.value), c.expected) << c.what;
}

// The stored value is a path while the default is a bare name, so "English" has to be matched
// against the base names of the files found. With "Suomi" as the default no file matches, and
// Deutsch.lng wins because it sorts before English.lng.
TEST(SettingNormalize, TheLanguageFallsBackByBaseNameThenToTheFirstFileByName) {
  LanguageFolder folder;
  const std::wstring deutsch = folder.add("Deutsch.lng");
  const std::wstring english = folder.add("English.lng");
  folder.add("notes.txt");
  struct Case {
    const char* what;
    std::wstring default_value;
    std::wstring value;
    std::wstring expected;
  };
  // A value that matches a listed file is left in its own spelling: the macro and the upper case
  // survive, because the comparison expands and folds them without rewriting the setting.
  const Case cases[] = {
      {"a removed file becomes the default's file", L"English", folder.path("Francais.lng"), english},
      {"no default file: the first by name", L"Suomi", folder.path("Francais.lng"), deutsch},
      {"a listed file stays", L"English", deutsch, deutsch},
      {"the same path with the macro and in other case stays", L"English", L"%app_path%/ENGLISH.LNG",
       L"%app_path%/ENGLISH.LNG"},
      {"empty takes the default's file", L"English", L"", english},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalized(schema_of(L"ComboBoxLanguage", c.default_value), c.value), c.expected) << c.what;
}

// With nothing to choose from, the default's text itself is stored instead of a path, both for an
// empty value and for one naming a file that does not exist. This differs from a plain ComboBox
// without Params, which becomes empty.
TEST(SettingNormalize, WithoutLanguageFilesAnEmptyLanguageTakesTheDefaultText) {
  LanguageFolder folder;
  EXPECT_EQ(normalized(schema_of(L"ComboBoxLanguage", L"English"), L""), L"English");
  EXPECT_EQ(normalized(schema_of(L"ComboBoxLanguage", L"English"), folder.path("Gone.lng")), L"English");
}

TEST(SettingNormalize, TheStoreUsesTheFactoryAfterLoading) {
  LanguageFolder folder;
  const std::wstring english = folder.add("English.lng");
  // Giving the factory to the store is what triggers the normalisation, as normalize is not called
  // here. The loaded "old.lng" matches no file, so the default "English" picks English.lng by its
  // base name.
  auto settings = settings_of(schema_of(L"ComboBoxLanguage", L"English"), L"<Settings><S value=\"old.lng\"/></Settings>",
                              std::make_unique<IOControlFactory>());
  EXPECT_EQ((*settings)[L"S"].value(), english);
}

// Compiled skins in "%app_path%/skins": A and B are main skins for any screen, Small is one for
// 176 x 220 only, Other is another program's.
class SkinsFolder : public LanguageFolder {
 public:
  SkinsFolder() {
    // Creating "deep" also creates "skins" above it. Both must exist before the first write, since
    // an output stream does not create directories.
    std::filesystem::create_directories(folder() / "skins" / "deep");
    write("skins/B.skin", "Montaro", "");
    write("skins/deep/A.skin", "Montaro", "");
    write("skins/Small.skin", "Montaro", R"(<resolution width="176" height="220"/>)");
    write("skins/Other.skin", "Elsewhere", "");
  }
  // The version attribute is matched against the name inside the skin, which is what keeps
  // Other.skin out of the list. An empty `resolution` omits the attribute altogether, so that a
  // missing resolution and an unreadable one can be tested as separate cases.
  static std::wstring schema(const std::wstring& default_value, const std::wstring& resolution = L"") {
    return schema_of(L"ComboBoxSkin", default_value, L"",
                     L"skin_path=\"%app_path%/skins\" version=\"Montaro\"" +
                         (resolution.empty() ? L"" : L" resolution=\"" + resolution + L"\""));
  }

 private:
  void write(const std::string& name, const std::string& skin_name, const std::string& resolution) const {
    // The file gets a compiled image, not the XML text. Binary mode keeps its bytes unaltered on
    // platforms that translate line ends, and the stream closes on return, so the file is complete
    // before a test lists the folder.
    const auto image = compile_skin("<skin name=\"" + skin_name + "\">" + resolution + "<form name=\"F\"/></skin>");
    std::ofstream out(folder() / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
};

TEST(SettingNormalize, TheSkinFallsBackToTheDefaultsPathThenToTheFirstSkinFound) {
  SkinsFolder folder;
  const std::wstring b = folder.path("skins/B.skin");
  struct Case {
    const char* what;
    std::wstring schema;
    std::wstring value;
    std::wstring expected;
  };
  // The first skin found is B although A sorts before it by name, because files directly in the
  // folder come before those of its subfolders. Small.skin is kept or dropped purely by the
  // resolution: "240 320" does not fit its 176 x 220, while no resolution, or one that cannot be
  // read, lets it in.
  const Case cases[] = {
      {"a removed skin becomes the default's", SkinsFolder::schema(L"%app_path%/skins/b.SKIN"), folder.path("skins/Gone.skin"), b},
      {"another program's skin is not listed", SkinsFolder::schema(L"%app_path%/skins/B.skin"), folder.path("skins/Other.skin"), b},
      {"no default skin: the first found", SkinsFolder::schema(L"%app_path%/skins/Gone.skin"), L"x.skin", b},
      {"a listed skin stays, in any spelling", SkinsFolder::schema(L""), L"%app_path%/SKINS/deep/a.skin", L"%app_path%/SKINS/deep/a.skin"},
      {"a skin for another screen is not listed", SkinsFolder::schema(L"", L"240 320"), folder.path("skins/Small.skin"), b},
      {"any screen without a resolution", SkinsFolder::schema(L""), folder.path("skins/Small.skin"), folder.path("skins/Small.skin")},
      {"an unreadable resolution is any screen", SkinsFolder::schema(L"", L"wide tall"), folder.path("skins/Small.skin"), folder.path("skins/Small.skin")},
      {"no skins and no value: the default text", schema_of(L"ComboBoxSkin", L"%app_path%/skins/main/main.skin"), L"",
       L"%app_path%/skins/main/main.skin"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalized(c.schema, c.value), c.expected) << c.what;
}

// Runs the factory against a real form. A test gets its editor from editor_for, drives it through
// set_value and get_value, and lets the driver run until idle before looking at a drop-down.
class SettingEditorsTest : public WidgetFormTest {
 protected:
  void SetUp() override {
    // These translations supply the texts the tests expect for Param names and language files.
    // Deutsch has no entry on purpose of the lookup, so it is shown by its plain base name.
    host.default_language = {{L"METRIC", L"Metric"}, {L"NAUTICAL", L"Nautical"}, {L"English", L"English (UK)"}};
    open(settings_skin, [](skinner::Form&) {});
  }
  // The editor for "S" of `schema`, made in the form.
  std::unique_ptr<skinner::IOControl> editor_for(const std::wstring& schema, const std::wstring& value = L"") {
    // Each call replaces the tree held by the fixture, so an editor or node reference from an
    // earlier call must not be used afterwards. Keeping the tree in a member lets the setting
    // outlive this function along with the returned editor.
    settings = settings_of(schema, L"");
    (*settings)[L"S"].set(value);
    // The value has to be set before this call, because for a check box creating the control is
    // itself the edit: it changes the setting and returns null.
    auto editor = factory.create_control(*form, (*settings)[L"S"], 1);
    if (editor) {
      editor->control().load();
      editor->control().set_bounds(Point{10, 10}, Point{120, 20});
    }
    return editor;
  }

  IOControlFactory factory;
  std::unique_ptr<Settings> settings;
};

TEST_F(SettingEditorsTest, EachTypeGetsItsEditorOfTheSchemasKind) {
  struct Case {
    std::wstring type;
    std::wstring kind;
    const wchar_t* editor;  // null: no editor
    std::wstring kind_path;
  };
  // The schema's kind attribute, where given, replaces the editor's own kind, as NumberEdit does
  // for Edit. Without it an edit uses "Edit" and the three combo editors share "ComboBoxReadonly".
  const Case cases[] = {
      {L"Edit", L"", L"edit", L"Edit"},
      {L"Edit", L"NumberEdit", L"edit", L"NumberEdit"},
      {L"ComboBox", L"", L"combo", L"ComboBoxReadonly"},
      {L"ComboBoxLanguage", L"", L"language", L"ComboBoxReadonly"},
      {L"ComboBoxSkin", L"", L"skin", L"ComboBoxReadonly"},
      {L"CheckBox", L"", nullptr, L""},
      {L"WeightEdit", L"", nullptr, L""},
      {L"edit", L"", nullptr, L""},  // types compare exactly
  };
  LanguageFolder folder;
  for (const Case& c : cases) {
    auto editor = editor_for(schema_of(c.type, L"", two_units, c.kind.empty() ? L"" : L"kind=\"" + c.kind + L"\""));
    const std::string what = platform::text::to_utf8(c.type + L"/" + c.kind);
    if (c.editor == nullptr) {
      EXPECT_EQ(editor, nullptr) << what;
      continue;
    }
    // A fatal assertion is needed here, since the lines below dereference the editor.
    ASSERT_NE(editor, nullptr) << what;
    // The order of the casts matters: a language editor is also an IOComboBox, so testing for the
    // plain combo first would report "combo" for it.
    const std::wstring got = dynamic_cast<skinner::IOComboBoxSkin*>(editor.get())   ? L"skin"
                             : dynamic_cast<IOComboBoxLanguage*>(editor.get()) ? L"language"
                             : dynamic_cast<IOComboBox*>(editor.get()) ? L"combo"
                             : dynamic_cast<IOEdit*>(editor.get())     ? L"edit"
                                                                       : L"?";
    EXPECT_EQ(got, c.editor) << what;
    EXPECT_EQ(editor->control().kind_path(), c.kind_path) << what;
  }
}

// No editor ever appears for a check box: create_control flips the stored value and returns null.
// The readonly attribute stops the flip but still gives null, so the result alone does not tell
// whether anything changed.
TEST_F(SettingEditorsTest, ACheckBoxTogglesAtOnceUnlessItIsReadOnly) {
  struct Case {
    std::wstring extra;
    std::wstring value;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"", L"false", L"true"},
      {L"", L"true", L"false"},
      {L"", L"junk", L"true"},  // unreadable counts as false
      {L"readonly=\"true\"", L"false", L"false"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor_for(schema_of(L"CheckBox", L"false", L"", c.extra), c.value), nullptr);
    EXPECT_EQ((*settings)[L"S"].value(), c.expected) << platform::text::to_utf8(c.extra + L" " + c.value);
  }
}

// Text passes through unformatted in both directions: "56" comes back as typed and is not padded
// to "56.000000".
TEST_F(SettingEditorsTest, AnEditShowsAndGivesBackItsText) {
  auto editor = editor_for(schema_of(L"Edit", L""));
  editor->set_value(L"55.000000");
  EXPECT_EQ(dynamic_cast<IOEdit&>(*editor).edit().get_text(), L"55.000000");
  dynamic_cast<IOEdit&>(*editor).edit().set_text(L"56");
  EXPECT_EQ(editor->get_value(), L"56");
}

// The shown items and the stored values are parallel lists, so one index links them: value "1" is
// at index 1, which selects "Nautical", and get_value turns the selection back into "1".
TEST_F(SettingEditorsTest, AComboEditorShowsTranslatedNamesAndOpensAtOnceOnTheValue) {
  auto editor = editor_for(schema_of(L"ComboBox", L"METRIC", two_units));
  auto& combo = dynamic_cast<IOComboBox&>(*editor);
  EXPECT_EQ(combo.box().items, (std::vector<std::wstring>{L"Metric", L"Nautical"}));
  EXPECT_EQ(combo.values(), (std::vector<std::wstring>{L"0", L"1"}));
  editor->set_value(L"1");
  // The queued work has to run before the drop-down is examined.
  driver.run_until_idle();
  ASSERT_TRUE(combo.box().dropdown_open());
  ASSERT_NE(combo.box().list(), nullptr);
  EXPECT_EQ(combo.box().list()->get_selected(), 1);
  EXPECT_EQ(combo.box().value_frame().text(), L"Nautical");
  EXPECT_EQ(editor->get_value(), L"1");
  // The drop-down is closed and the queue drained before the next set_value, so that the second
  // value starts from a closed box.
  combo.box().dropdown_form()->close();
  driver.run_until_idle();

  editor->set_value(L"9");  // no such value: the first choice
  driver.run_until_idle();
  EXPECT_EQ(editor->get_value(), L"0");
  combo.box().dropdown_form()->close();
  driver.run_until_idle();
}

// An empty list has no first choice to fall back on, so the "0" handed in is dropped and not
// echoed back.
TEST_F(SettingEditorsTest, AComboEditorWithoutChoicesGivesAnEmptyValue) {
  LanguageFolder folder;  // no language files
  for (const std::wstring& type : {std::wstring(L"ComboBox"), std::wstring(L"ComboBoxLanguage")}) {
    auto editor = editor_for(schema_of(type, L"A"));
    editor->set_value(L"0");
    driver.run_until_idle();
    EXPECT_EQ(editor->get_value(), L"") << platform::text::to_utf8(type);
    EXPECT_EQ(dynamic_cast<IOComboBox&>(*editor).box().value_frame().text(), L"");
    dynamic_cast<IOComboBox&>(*editor).box().dropdown_form()->close();
    driver.run_until_idle();
  }
}

// The files are added with English first, yet Deutsch is expected first, so the order comes from
// the names and not from creation. Unlike normalisation, which keeps a matching spelling, the
// editor gives back the listed path: "%app_path%/english.LNG" selects index 1 and returns the full
// path of English.lng.
TEST_F(SettingEditorsTest, TheLanguageEditorListsTheFilesByTranslatedBaseNameAndMatchesPaths) {
  LanguageFolder folder;
  const std::wstring english = folder.add("English.lng");
  const std::wstring deutsch = folder.add("Deutsch.lng");
  std::filesystem::create_directory(folder.folder() / "more");
  std::ofstream(folder.folder() / "more" / "Suomi.lng").put('\n');  // not directly in the folder
  auto editor = editor_for(schema_of(L"ComboBoxLanguage", L"English"));
  auto& combo = dynamic_cast<IOComboBox&>(*editor);
  EXPECT_EQ(combo.box().items, (std::vector<std::wstring>{L"Deutsch", L"English (UK)"}));
  EXPECT_EQ(combo.values(), (std::vector<std::wstring>{deutsch, english}));
  editor->set_value(L"%app_path%/english.LNG");
  driver.run_until_idle();
  EXPECT_EQ(combo.box().list()->get_selected(), 1);
  EXPECT_EQ(editor->get_value(), english);
  combo.box().dropdown_form()->close();
  driver.run_until_idle();
}

TEST_F(SettingEditorsTest, TheSkinEditorListsTheInstalledSkinsAndOpensOnTheValue) {
  SkinsFolder folder;
  auto editor = editor_for(SkinsFolder::schema(L"", L"240 320"));
  auto& skin = dynamic_cast<skinner::IOComboBoxSkin&>(*editor);
  // The skin box holds records instead of strings, so their names are gathered for the comparison.
  // They are the file names without extension; the name inside both skins is "Montaro".
  std::vector<std::wstring> names;
  for (const auto& d : skin.box().items) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"B", L"A"}));  // the folder's own files, then its subfolders
  editor->set_value(L"%app_path%/skins/DEEP/a.skin");
  driver.run_until_idle();
  ASSERT_TRUE(skin.box().dropdown_open());
  // B is at index 0 and A at index 1, so the differently spelled path to deep/A.skin must select
  // 1.
  EXPECT_EQ(skin.box().list()->get_selected(), 1);
  EXPECT_EQ(skin.box().value_frame().text(), L"A");
  EXPECT_EQ(editor->get_value(), folder.path("skins/deep/A.skin"));
  skin.box().dropdown_form()->close();
  driver.run_until_idle();
}

// Here the editor and normalisation differ: normalising an empty value without skins stores the
// default's text, whereas the editor can only return a listed skin and so gives an empty string.
TEST_F(SettingEditorsTest, TheSkinEditorWithoutSkinsGivesAnEmptyValue) {
  LanguageFolder folder;
  auto editor = editor_for(SkinsFolder::schema(L""));
  editor->set_value(L"%app_path%/skins/main/main.skin");
  driver.run_until_idle();
  EXPECT_EQ(editor->get_value(), L"");
  dynamic_cast<skinner::IOComboBoxSkin&>(*editor).box().dropdown_form()->close();
  driver.run_until_idle();
}

// What paint_value draws into a fresh 120 x 20 cell, beside what `expected` draws there.
class ValuePaintTest : public SettingEditorsTest {
 protected:
  // Both surfaces start out equally white and receive the same look, so any pixel that differs
  // comes from the drawing. An `expected` that draws nothing therefore asserts that paint_value
  // leaves the cell untouched.
  template <class Draw>
  void expect_paints(const std::wstring& schema, const std::wstring& value, Draw expected) {
    // The value is not normalised, which is how "junk" or a choice outside the Params can reach
    // the painter.
    settings = settings_of(schema, L"");
    (*settings)[L"S"].set(value);
    skinner::Look look;
    look.font = properties->get_font(L"Base", L"", L"", L"Normal", skinner::FontRef());
    look.colour = skinner::Color{10, 20, 30, 255};
    platform::gfx::Surface painted(120, 20, 0xffffffff), wanted(120, 20, 0xffffffff);
    skinner::CanvasImpl a(painted, Point{0, 0}, Point{120, 20}), b(wanted, Point{0, 0}, Point{120, 20});
    skinner::Canvas on_painted(a), on_wanted(b);
    factory.paint_value(*form, look, on_painted, Point{0, 0}, Point{120, 20}, (*settings)[L"S"]);
    expected(look, on_wanted);
    EXPECT_TRUE(painted == wanted) << platform::text::to_utf8(schema + L" " + value) << "\n"
                                   << surface_difference(painted, wanted);
  }
  // Draws as a text value should appear: left-aligned and vertically centred over the whole cell,
  // in the look's font and colour. The string is copied into the lambda so that it does not depend
  // on the caller's argument.
  auto text(const std::wstring& t) {
    return [t](const skinner::Look& look, skinner::Canvas& canvas) {
      look.font.draw_text(canvas, look.colour, t, Point{0, 0}, Point{120, 20}, skinner::HAlignment::LEFT,
                          skinner::VAlignment::VCENTER);
    };
  }
  auto picture(const wchar_t* key) {
    return [this, key](const skinner::Look&, skinner::Canvas& canvas) {
      // The picture takes 12 x 12 at the cell's top left corner; stretching it over the 120 x 20
      // cell or centring it would fail the comparison.
      properties->get_image(L"CheckBox", L"", L"", key, skinner::ImageRef()).draw(canvas, Point{0, 0}, Point{12, 12});
    };
  }
};

// A choice is painted by its translated Param name, and "5", which matches no Param, paints
// nothing. Skin and language texts come from the path alone, as no such files are created here:
// the base name is taken and, for English, translated. An unknown type such as WeightEdit also
// leaves the cell blank.
TEST_F(ValuePaintTest, EachTypePaintsItsValue) {
  expect_paints(schema_of(L"Edit", L""), L"55.5", text(L"55.5"));
  expect_paints(schema_of(L"ComboBox", L"", two_units), L"0", text(L"Metric"));
  expect_paints(schema_of(L"ComboBox", L"", two_units), L"5", [](const skinner::Look&, skinner::Canvas&) {});
  expect_paints(schema_of(L"ComboBoxSkin", L""), L"%app_path%/skins/Night/Night.skin", text(L"Night"));
  expect_paints(schema_of(L"ComboBoxLanguage", L""), L"%app_path%/English.lng", text(L"English (UK)"));
  expect_paints(schema_of(L"WeightEdit", L""), L"70", [](const skinner::Look&, skinner::Canvas&) {});
}

// An unreadable value is painted unchecked, in line with the toggle, which also treats it as false
// and turns it into "true".
TEST_F(ValuePaintTest, ACheckBoxPaintsItsPictureAtTheSkinsSize) {
  expect_paints(schema_of(L"CheckBox", L""), L"true", picture(L"CheckedNormal"));
  expect_paints(schema_of(L"CheckBox", L""), L"false", picture(L"Normal"));
  expect_paints(schema_of(L"CheckBox", L""), L"junk", picture(L"Normal"));
}

}  // namespace
}  // namespace montaro::testing
