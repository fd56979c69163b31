// The program's value-editor factory: speeds and weights stored in SI units, shown and edited in
// the units Navigation/Units chooses; text that is not a number keeps the value; the other types
// as the built-in factory has them; and the program's settings walked in the dialog skin's tree
// with this factory, so that the weight is edited too.
#include "app/IOControlFactoryGPS.h"

#include "document/Document.h"
#include "tests/support/Surfaces.h"
#include "tests/ui/SchemaWalk.h"
#include "tests/ui/WidgetTesting.h"
#include "ui/Canvas.h"

namespace montaro::testing {
namespace {

// Builds a schema with the single setting "S", whose default is "1". `extra` goes into the tag as
// raw attribute text, so it must be complete attributes, such as kind="NumberEdit".
std::wstring schema_of(const std::wstring& type, const std::wstring& extra = L"") {
  return L"<Tree><Node name=\"S\" type=\"" + type + L"\" default=\"1\" " + extra + L"/></Tree>";
}

// Each test edits "S" in a small settings store of its own, while the units come from
// Navigation/Units of the whole document. So set_units changes what an editor shows without
// touching the setting being edited.
class QuantityEditorsTest : public WidgetFormTest {
 protected:
  void SetUp() override {
    // The paint test expects exactly these words after the number: the plain keys when Units is
    // "0", the _GB keys when it is "1".
    host.default_language = {{L"Speed_UNITS", L"km/h"},  {L"Speed_UNITS_GB", L"kn"},
                             {L"Weight_UNITS", L"kg"},   {L"Weight_UNITS_GB", L"lb"}};
    document = std::make_unique<Document>(host, std::make_unique<IOControlFactoryGPS>());
    open(settings_skin, [](skinner::Form&) {});
  }
  void widgets_gone() override { editor.reset(); }
  void set_units(const wchar_t* value) { document->settings()[L"Navigation"][L"Units"].set(value); }
  // An editor for "S" of `schema` holding `value`, opened on it.
  skinner::IOEdit& open_editor(const std::wstring& schema, const std::wstring& value) {
    settings = settings_of(schema, L"");
    (*settings)[L"S"].set(value);
    editor = factory.create_control(*form, (*settings)[L"S"], 1);
    EXPECT_NE(editor, nullptr);
    // The control is loaded before set_value gives it its text, which the cases then read back
    // through get_text.
    editor->control().load();
    editor->set_value(value);
    // A cast to a reference throws for an editor that is no IOEdit, which fails the test. The
    // returned reference is good only until the next call, which replaces `editor`.
    return dynamic_cast<skinner::IOEdit&>(*editor);
  }

  ProgramFolder program;
  std::unique_ptr<Document> document;
  // Called directly by the tests; the document owns a different instance.
  IOControlFactoryGPS factory;
  std::unique_ptr<Settings> settings;
  // Declared last so that it is destroyed first, before the settings and the document it works on.
  std::unique_ptr<skinner::IOControl> editor;
};

// The rows pin both directions of the conversion. 10 m/s is 10 * 3600 / 1852 = 19.44 knots, shown
// as 19.4; 19.5 typed over it is 19.5 * 1852 / 3600 = 10.031667 m/s. Results are compared as text,
// so the six decimals count too.
TEST_F(QuantityEditorsTest, SpeedsAndWeightsShowInTheChosenUnitsAndStoreSIUnits) {
  struct Case {
    const char* what;
    const wchar_t* type;
    const wchar_t* units;
    const wchar_t* stored;
    const wchar_t* shown;
    const wchar_t* typed;  // null: left as shown
    const wchar_t* result;
  };
  // Storing the shown text would lose precision: 70.123456 kg shows as 154.6 lb, which converts
  // back to about 70.125380 kg. That is why a field left as shown must return the stored text,
  // even an unreadable one such as "fast".
  const Case cases[] = {
      {"10 m/s in km/h", L"SpeedEdit", L"0", L"10", L"36.0", L"36", L"10.000000"},
      {"10 m/s in knots", L"SpeedEdit", L"1", L"10", L"19.4", L"19.5", L"10.031667"},
      {"knots typed", L"SpeedEdit", L"1", L"0", L"0.0", L"10", L"5.144444"},
      {"70 kg in kg", L"WeightEdit", L"0", L"70.000000", L"70.0", L"72.5", L"72.500000"},
      {"150 lb", L"WeightEdit", L"1", L"70.000000", L"154.3", L"150", L"68.038856"},
      {"blanks around the number", L"WeightEdit", L"0", L"70", L"70.0", L"  80 ", L"80.000000"},
      // Left as shown, the rounded text does not replace the exact value.
      {"weight left as shown", L"WeightEdit", L"1", L"70.123456", L"154.6", nullptr, L"70.123456"},
      {"speed left as shown", L"SpeedEdit", L"0", L"2.777778", L"10.0", nullptr, L"2.777778"},
      // Text that is not a number keeps the value the editor was opened on.
      {"letters", L"WeightEdit", L"0", L"70.000000", L"70.0", L"abc", L"70.000000"},
      {"empty", L"WeightEdit", L"1", L"65.000000", L"143.3", L"", L"65.000000"},
      {"a number with letters after it", L"SpeedEdit", L"0", L"10.000000", L"36.0", L"12abc", L"10.000000"},
      {"a decimal comma", L"SpeedEdit", L"0", L"10.000000", L"36.0", L"36,5", L"10.000000"},
      {"too large to hold", L"WeightEdit", L"0", L"70.000000", L"70.0", L"1e999", L"70.000000"},
      // Nor does a quantity below 0; minus zero is 0.
      {"a negative weight", L"WeightEdit", L"0", L"70.000000", L"70.0", L"-5", L"70.000000"},
      {"a negative weight in pounds", L"WeightEdit", L"1", L"70.000000", L"154.3", L"-0.5", L"70.000000"},
      {"a negative speed", L"SpeedEdit", L"0", L"10.000000", L"36.0", L"-36", L"10.000000"},
      {"minus zero", L"WeightEdit", L"0", L"70.000000", L"70.0", L"-0", L"0.000000"},
      {"an unreadable stored value shows 0", L"SpeedEdit", L"0", L"fast", L"0.0", nullptr, L"fast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The units are set before the editor opens, because opening fills the field with the
    // converted text.
    set_units(c.units);
    skinner::IOEdit& edit = open_editor(schema_of(c.type), c.stored);
    EXPECT_EQ(edit.edit().get_text(), c.shown);
    // An empty string is something typed, unlike null: it clears the field, and the value the
    // editor was opened on must still come back.
    if (c.typed != nullptr) edit.edit().set_text(c.typed);
    EXPECT_EQ(editor->get_value(), c.result);
  }
}

TEST_F(QuantityEditorsTest, EachTypeGetsItsEditorOfTheSchemasKind) {
  struct Case {
    const wchar_t* type;
    const wchar_t* extra;
    const char* editor;
    const wchar_t* kind_path;
  };
  // Without a kind attribute both quantity editors use the "Edit" kind; the third row shows that
  // the schema can choose another kind without changing the editor's type.
  const Case cases[] = {
      {L"SpeedEdit", L"", "speed", L"Edit"},
      {L"WeightEdit", L"", "weight", L"Edit"},
      {L"WeightEdit", L"kind=\"NumberEdit\"", "weight", L"NumberEdit"},
      {L"Edit", L"", "edit", L"Edit"},
      {L"weightedit", L"", nullptr, L""},  // types compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(c.type));
    settings = settings_of(schema_of(c.type, c.extra), L"");
    editor = factory.create_control(*form, (*settings)[L"S"], 1);
    if (c.editor == nullptr) {
      EXPECT_EQ(editor, nullptr);
      continue;
    }
    ASSERT_NE(editor, nullptr);
    // The quantity editors are IOEdit too, so they are tried first; with IOEdit in front, each of
    // them would be reported as "edit".
    const std::string got = dynamic_cast<IOControlSpeedEdit*>(editor.get())    ? "speed"
                            : dynamic_cast<IOControlWeightEdit*>(editor.get()) ? "weight"
                            : dynamic_cast<skinner::IOEdit*>(editor.get())     ? "edit"
                                                                                : "?";
    EXPECT_EQ(got, c.editor);
    editor->control().load();
    EXPECT_EQ(editor->control().kind_path(), c.kind_path);
  }
}

// What paint_value draws into a 120 x 20 cell, against the text drawn there directly.
TEST_F(QuantityEditorsTest, TheTreeShowsOneDecimalAndTheTranslatedUnit) {
  struct Case {
    const wchar_t* type;
    const wchar_t* units;
    const wchar_t* value;
    const wchar_t* text;
  };
  // The last row is a plain Edit: its text gets neither a conversion nor a unit, even with Units
  // at "1".
  const Case cases[] = {
      {L"SpeedEdit", L"0", L"10", L"36.0 km/h"},   {L"SpeedEdit", L"1", L"10", L"19.4 kn"},
      {L"WeightEdit", L"0", L"70", L"70.0 kg"},    {L"WeightEdit", L"1", L"70", L"154.3 lb"},
      {L"WeightEdit", L"0", L"heavy", L"0.0 kg"},  {L"Edit", L"1", L"10", L"10"},
  };
  // Both drawings share this font and colour, so a difference between the surfaces comes from the
  // text or its placement.
  skinner::Look look;
  look.font = properties->get_font(L"Base", L"", L"", L"Normal", skinner::FontRef());
  look.colour = skinner::Color{10, 20, 30, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(std::wstring(c.type) + L" " + c.value));
    set_units(c.units);
    settings = settings_of(schema_of(c.type), L"");
    (*settings)[L"S"].set(c.value);
    platform::gfx::Surface painted(120, 20, 0xffffffff), wanted(120, 20, 0xffffffff);
    skinner::CanvasImpl a(painted, Point{0, 0}, Point{120, 20}), b(wanted, Point{0, 0}, Point{120, 20});
    skinner::Canvas on_painted(a), on_wanted(b);
    factory.paint_value(*form, look, on_painted, Point{0, 0}, Point{120, 20}, (*settings)[L"S"]);
    look.font.draw_text(on_wanted, look.colour, c.text, Point{0, 0}, Point{120, 20}, skinner::HAlignment::LEFT,
                        skinner::VAlignment::VCENTER);
    EXPECT_TRUE(painted == wanted) << surface_difference(painted, wanted);
    // Guards the comparison above, which would also hold if neither drawing left a mark on the
    // white surface.
    EXPECT_FALSE(painted == platform::gfx::Surface(120, 20, 0xffffffff)) << "nothing painted";
  }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct Device {
  const char* name;
  pw::Config config;
};

// The program's settings in the dialog skin's tree with the program's factory, on both device
// kinds: the weight is edited in place in the chosen units, and a typo leaves it alone.
class ProgramSchemaWalkTest : public SchemaWalkFixture, public ::testing::WithParamInterface<Device> {
 protected:
  ProgramSchemaWalkTest() : SchemaWalkFixture(GetParam().config, std::make_unique<IOControlFactoryGPS>()) {
    document = std::make_unique<Document>(host, std::make_unique<IOControlFactoryGPS>());
    // Points the walk at the document's settings, so the row edited in the tree and the units set
    // by the test belong to the same store.
    branch = &document->settings();
  }
  // The document is a member of this class and would be destroyed before the base's form, whose
  // tree shows its settings; the form therefore goes first.
  ~ProgramSchemaWalkTest() override { form.reset(); }

  std::unique_ptr<Document> document;
};

TEST_P(ProgramSchemaWalkTest, TheWeightIsEditedInPlaceInKilogramsOrPounds) {
  open_page();
  expand_all(tree->root());
  struct Case {
    const wchar_t* units;
    const wchar_t* shown;
    const wchar_t* typed;
    const wchar_t* stored;
  };
  // The order matters, as each row starts from the value the one before it stored: 72.5 kg opens
  // as 159.8 lb, and the 150 lb typed there opens as 68.0 kg in the last row.
  const Case cases[] = {
      {L"0", L"70.0", L"72.5", L"72.500000"},
      {L"1", L"159.8", L"150", L"68.038856"},
      {L"1", L"150.0", L"heavy", L"68.038856"},
      {L"0", L"68.0", L"", L"68.038856"},
  };
  // Nothing runs until run(steps) at the end. The steps hold references to the rows of `cases`, so
  // they must run before this function returns.
  std::vector<std::function<void()>> steps;
  for (const Case& c : cases) {
    steps.push_back([this, &c] {
      document->settings()[L"Navigation"][L"Units"].set(c.units);
      tap_value(row_of(L"Statistic/Weight"));
    });
    steps.push_back([this, &c] {
      auto* weight = dynamic_cast<IOControlWeightEdit*>(tree->current_editor());
      // A failed assertion leaves only this step; the later ones still run.
      ASSERT_NE(weight, nullptr);
      EXPECT_EQ(weight->edit().get_text(), c.shown);
      // Clearing the field first makes the typed keys the whole text. The last row types nothing,
      // so Enter meets an empty field and the weight must stay.
      weight->edit().set_text(L"");
      if (*c.typed != 0) driver.type(c.typed);
    });
    steps.push_back([this] { driver.key(pw::vk::enter); });
    steps.push_back([this, &c] {
      EXPECT_EQ(tree->editor(), nullptr);
      EXPECT_EQ(at(L"Statistic/Weight").value(), c.stored) << walk_text(c.typed);
    });
  }
  // Escape leaves the value as it is, whatever was typed.
  steps.push_back([this] { tap_value(row_of(L"Statistic/Weight")); });
  // The units are kilograms by now, and a 9 accepted here would change the stored 68.038856.
  steps.push_back([this] { driver.type(L"9"); });
  steps.push_back([this] { driver.key(pw::vk::escape); });
  steps.push_back([this] { EXPECT_EQ(at(L"Statistic/Weight").value(), L"68.038856"); });
  run(steps);
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramSchemaWalkTest,
                         ::testing::Values(Device{"PocketPC", pw::Config::pocket_pc()},
                                           Device{"Smartphone", pw::Config::smartphone()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace montaro::testing
