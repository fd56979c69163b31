// The settings tree: rows of the visible settings, taps on name and value cells, editing in place
// with commit and cancel, the keys Left, Right and Enter, the hidden root, read-only settings,
// the hand-over from one editor to the next and the combo editor's drop-down ending the edit.
#include "ui/widgets/UniversalSettings.h"

#include "tests/ui/SettingsTesting.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::ControlUniversalSettings;
using skinner::IOControl;
using skinner::IOControlFactory;
namespace key = skinner::key;

// Among the visible top-level nodes View is row 3, after Name, Nick and Units, and the key test
// relies on that number; a new visible node above it shifts the expected rows. Hidden and Secret
// each have a child of their own, so a hidden branch is tested to take its children with it.
const std::wstring schema = LR"(<Tree>
  <Node name="Name" type="Edit" default="Rider"/>
  <Node name="Nick" type="Edit" default=""/>
  <Node name="Units" type="ComboBox" default="METRIC">
    <Param name="METRIC" value="0"/><Param name="NAUTICAL" value="1"/>
  </Node>
  <Node name="View">
    <Node name="Grid" type="CheckBox" default="true"/>
    <Node name="Fixed" type="CheckBox" readonly="true" default="false"/>
    <Node name="Hidden" type="Edit" visible="false"><Node name="Below" type="Edit"/></Node>
    <Node name="Serial" type="Edit" readonly="true" default="A1"/>
  </Node>
  <Node name="Secret" visible="false"><Node name="Inner" type="Edit"/></Node>
  <Node name="Empty"/>
  <Node name="Weight" type="WeightEdit" default="70"/>
</Tree>)";

// An editor that notes what is asked of it; its control is a plain control of the kind "Base".
class FakeEditor : public IOControl {
 public:
  FakeEditor(skinner::Container& container, Journal& journal, std::wstring label)
      : m_control(container, L"Base", Control::with_kind_path), m_journal(&journal), m_label(std::move(label)) {}
  // The entry shows when the tree lets go of an editor, so the journal has to outlive each editor.
  ~FakeEditor() override { m_journal->push_back(L"delete " + m_label); }

  void set_value(const std::wstring& text) override {
    m_journal->push_back(L"set " + m_label + L" " + text);
    this->text = text;
  }
  // A get entry is the sign of a commit: the tests tell a stored edit from a dropped one by its
  // presence.
  std::wstring get_value() override {
    m_journal->push_back(L"get " + m_label);
    return text;
  }
  Control& control() override { return m_control; }

  // Tests write here directly in place of typing, which leaves no entry in the journal.
  std::wstring text;

 private:
  Control m_control;
  Journal* m_journal;
  std::wstring m_label;
};

// Edit settings get fake editors; the other types are served as the built-in factory serves them.
class FakeFactory : public IOControlFactory {
 public:
  explicit FakeFactory(Journal& journal) : m_journal(&journal) {}
  std::unique_ptr<IOControl> create_control(skinner::Container& container, SettingNode& setting,
                                            std::int32_t column) override {
    m_journal->push_back(L"create " + setting.name() + L" " + std::to_wstring(column));
    if (setting.type() != L"Edit") return create_standard_control(container, setting);
    auto editor = std::make_unique<FakeEditor>(container, *m_journal, setting.name());
    // The caller owns the editor; this pointer only borrows it and holds good until the tree
    // deletes the editor, which the hand-over test shows to happen after the next one is created.
    last = editor.get();
    return editor;
  }
  FakeEditor* last = nullptr;

 private:
  Journal* m_journal;
};

class TreeOwner : public WidgetOwner {
 public:
  void on_item_clicked(Control*, const skinner::CellInfo& cell) override {
    journal.push_back(L"item " + std::to_wstring(cell.row));
  }
  void on_selection_changed(Control*) override { journal.push_back(L"selection"); }
};

class SettingsTreeTest : public FormTest {
 protected:
  void SetUp() override {
    // The translation differs from the setting's name, while rows() and the journal are still
    // expected to say Name.
    host.default_language = {{L"Name", L"Your name"}};
    settings = settings_of(schema, L"");
    open(*settings, fake);
  }
  ~SettingsTreeTest() override {
    // The tree is built on the form, so it goes first, and both go while the settings and the
    // factory they use are alive.
    tree.reset();
    form.reset();
  }

  // Builds a new form and tree for the branch, and may be called again within a test. The old pair
  // is dropped before the properties are replaced, because the form was built from them.
  void open(SettingNode& branch, IOControlFactory& factory) {
    tree.reset();
    form.reset();
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    properties = skinner::Properties::create_from_image(host, compile_skin(settings_skin),
                                                        (test_skins_dir() / "settings.skin").wstring(), host.screen);
    ASSERT_TRUE(properties && properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", &owner);
    tree = std::make_unique<ControlUniversalSettings>(branch, factory, *form, L"SettingsTree", Control::with_kind_path);
    form->load();
    driver.run_until_idle();
    // Reports raised by loading are dropped here. The factory's journal is left as it is, so a
    // test that reopens the tree after an edit calls take() before it compares.
    owner.journal.clear();
  }

  // The names of the settings in the rows.
  std::vector<std::wstring> rows() {
    std::vector<std::wstring> names;
    for (std::int32_t r = 0; r < tree->row_count(); ++r) names.push_back(tree->settings_node_at_row(r)->setting()->name());
    return names;
  }
  std::int32_t row_of(const std::wstring& name) {
    for (std::int32_t r = 0; r < tree->row_count(); ++r)
      if (tree->settings_node_at_row(r)->setting()->name() == name) return r;
    ADD_FAILURE() << "no row";
    return -1;
  }
  // A tap in the middle of a cell of the row.
  void tap_cell(std::int32_t column, std::int32_t row) {
    const auto& offsets = tree->column_offsets();
    // Rows are 20 pixels high and counted from the painter's top, so row 1 is hit at y = 1 * 20 +
    // 10 = 30. Column c lies between offsets c and c + 1, which is why the offsets have one entry
    // more than there are columns.
    const Point at = tree->painter().position() +
                     Point{(offsets[column] + offsets[column + 1]) / 2, row * 20 + 10};
    driver.tap(pw::client_to_screen(form->window(), at));
    driver.run_until_idle();
  }
  SettingNode& setting(const std::wstring& top, const std::wstring& child = L"") {
    return child.empty() ? (*settings)[top] : (*settings)[top][child];
  }
  void expand_view() { tree->settings_node_at_row(row_of(L"View"))->set_expanded(true); }

  TreeOwner owner;
  std::unique_ptr<Settings> settings;
  FakeFactory fake{journal};
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<ControlUniversalSettings> tree;
};

TEST_F(SettingsTreeTest, OnlyVisibleSettingsHaveRowsInTheirOrder) {
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Name", L"Nick", L"Units", L"View", L"Empty", L"Weight"}));
  expand_view();
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Name", L"Nick", L"Units", L"View", L"Grid", L"Fixed", L"Serial",
                                               L"Empty", L"Weight"}));
  EXPECT_EQ(tree->column_count(), 2);
  EXPECT_EQ(tree->column_offsets()[1], 100);  // ColumnTreeSize; the values take the rest
  EXPECT_EQ(tree->column_offsets()[2], tree->painter().size().x);
}

TEST_F(SettingsTreeTest, ATapOnANameSelectsAndRaisesNothingATapOnAValueEditsIt) {
  tap_cell(0, 1);
  EXPECT_EQ(tree->get_selected(), 1);
  EXPECT_EQ(take(), Journal{});
  EXPECT_EQ(owner.journal, Journal{L"selection"});  // the selection strategy's own report only
  owner.journal.clear();

  // Set after the tree was opened: the editor must be given the setting's value at the time of the
  // tap.
  setting(L"Name").set(L"Ann");
  tap_cell(1, 0);
  EXPECT_EQ(take(), (Journal{L"create Name 1", L"set Name Ann"}));
  ASSERT_NE(fake.last, nullptr);
  Control& editor = fake.last->control();
  EXPECT_EQ(tree->editor(), &editor);
  EXPECT_TRUE(editor.is_visible());
  EXPECT_EQ(editor.position(), (tree->painter().position() + Point{100, 0}));
  EXPECT_EQ(editor.size(), (Point{tree->painter().size().x - 100, 20}));
  EXPECT_EQ(tree->inner().focused(), &editor);
  EXPECT_EQ(owner.journal, Journal{L"selection"});
}

TEST_F(SettingsTreeTest, EnterStoresAndNormalisesEscapeLeavesTheSettingAlone) {
  struct Case {
    skinner::KeyCode end;
    std::wstring typed;
    std::wstring stored;
  };
  const Case cases[] = {
      {key::enter, L"Bea", L"Bea"},
      {key::enter, L"", L"Rider"},  // empty: the default
      {key::escape, L"Cid", L"Ann"},
  };
  for (const Case& c : cases) {
    // Put back for each round, or the Rider stored by the second round would hide whether Escape
    // kept the old value.
    setting(L"Name").set(L"Ann");
    tap_cell(1, 0);
    fake.last->text = c.typed;
    EXPECT_TRUE(tree->on_key_down(c.end));
    EXPECT_EQ(setting(L"Name").value(), c.stored) << platform::text::to_utf8(c.typed);
    EXPECT_EQ(tree->editor(), nullptr);
    // The ended editor is hidden but not yet deleted, so fake.last may still be read here.
    EXPECT_FALSE(fake.last->control().own_visible());
  }
}

TEST_F(SettingsTreeTest, ANewEditCommitsThePreviousOneBeforeItsEditorIsDeleted) {
  tap_cell(1, 0);
  fake.last->text = L"Zed";
  // Drops the entries of the first edit's start, leaving the hand-over alone to compare.
  take();
  tap_cell(1, 1);
  // The old text is read before the new editor exists, and the old editor is deleted after that.
  // Nick's default is empty, hence the blank at the end of its set entry.
  EXPECT_EQ(take(), (Journal{L"get Name", L"create Nick 1", L"delete Name", L"set Nick "}));
  EXPECT_EQ(setting(L"Name").value(), L"Zed");
  EXPECT_EQ(tree->editor(), &fake.last->control());
}

TEST_F(SettingsTreeTest, ReadOnlySettingsOpenButNeverChange) {
  expand_view();
  tap_cell(1, row_of(L"Serial"));
  ASSERT_NE(tree->editor(), nullptr);
  fake.last->text = L"B2";
  EXPECT_TRUE(tree->on_key_down(key::enter));
  EXPECT_EQ(setting(L"View", L"Serial").value(), L"A1");

  // Fixed is a check box like Grid, which a tap would toggle; being read-only it keeps its value.
  tap_cell(1, row_of(L"Fixed"));
  EXPECT_EQ(tree->current_editor(), nullptr);
  EXPECT_EQ(setting(L"View", L"Fixed").value(), L"false");
}

TEST_F(SettingsTreeTest, ACheckBoxTogglesInPlaceWithoutAnEditor) {
  expand_view();
  tap_cell(1, row_of(L"Grid"));
  EXPECT_EQ(setting(L"View", L"Grid").value(), L"false");
  EXPECT_EQ(tree->current_editor(), nullptr);
  EXPECT_EQ(tree->editor(), nullptr);
  tap_cell(1, row_of(L"Grid"));
  EXPECT_EQ(setting(L"View", L"Grid").value(), L"true");
}

TEST_F(SettingsTreeTest, LeftRightAndEnter) {
  struct Case {
    const char* what;
    bool view_expanded;
    std::wstring selected;  // empty: no selection
    skinner::KeyCode key;
    bool consumed;
    std::int32_t selected_after;
    bool view_expanded_after;
    Journal factory;
  };
  const Case cases[] = {
      {"Left on an expanded branch collapses it and keeps it", true, L"View", key::left, true, 3, false, {}},
      {"Left on a leaf collapses its parent and selects it", true, L"Serial", key::left, true, 3, false, {}},
      {"Left on a collapsed top-level branch clears the selection", false, L"View", key::left, true, -1, false, {}},
      {"Left on a top-level leaf clears the selection", false, L"Nick", key::left, true, -1, false, {}},
      {"Right expands a branch", false, L"View", key::right, true, 3, true, {}},
      {"Right on a leaf is not taken", false, L"Nick", key::right, false, 1, false, {}},
      {"Enter on a branch does nothing", false, L"View", key::enter, true, 3, false, {}},
      {"Enter on a leaf edits it", false, L"Nick", key::enter, true, 1, false, {L"create Nick 1", L"set Nick "}},
      {"without a selection the keys act on row 0", false, L"", key::enter, true, -1, false,
       {L"create Name 1", L"set Name Rider"}},
      {"other keys are not taken", false, L"Nick", key::space, false, 1, false, {}},
  };
  for (const Case& c : cases) {
    // A new tree for each case, so View is collapsed again and no editor or selection is carried
    // over.
    open(*settings, fake);
    if (c.view_expanded) expand_view();
    // The row is looked up after the expansion, as it depends on it: Serial is row 6 with View
    // expanded and has no row otherwise.
    tree->set_selected(c.selected.empty() ? -1 : row_of(c.selected));
    // Reopening deletes the editor that an earlier case left behind; its delete entry must not
    // count here.
    take();
    EXPECT_EQ(tree->on_key_down(c.key), c.consumed) << c.what;
    EXPECT_EQ(tree->get_selected(), c.selected_after) << c.what;
    // Only View can have changed its rows and they lie below it, so View is row 3 in each case.
    EXPECT_EQ(tree->settings_node_at_row(3)->expanded(), c.view_expanded_after) << c.what;
    EXPECT_EQ(take(), c.factory) << c.what;
  }
}

TEST_F(SettingsTreeTest, LeftDuringAnEditCommitsIt) {
  tap_cell(1, 0);
  fake.last->text = L"Lu";
  // The grid passes Left to the editor, which does not take it.
  EXPECT_TRUE(tree->on_key_down(key::left));
  // Left differs from Escape here: the typed text is kept. Name is a top-level leaf, so the
  // selection is cleared as well.
  EXPECT_EQ(setting(L"Name").value(), L"Lu");
  EXPECT_EQ(tree->editor(), nullptr);
  EXPECT_EQ(tree->get_selected(), -1);
}

TEST_F(SettingsTreeTest, TheHiddenRootIsNoNode) {
  open(setting(L"Empty"), fake);
  EXPECT_EQ(tree->row_count(), 0);
  EXPECT_EQ(tree->settings_node_at_row(0), nullptr);
  // Without a row 0 to act on, even Enter is not taken.
  for (const skinner::KeyCode k : {key::enter, key::left, key::right}) EXPECT_FALSE(tree->on_key_down(k));
  // Called directly, since no tap can reach a cell in an empty tree.
  tree->start_edit(&tree->root(), -1, 1);
  tree->item_clicked(skinner::CellInfo{1, 0, Point{}, Point{}, false});
  EXPECT_EQ(take(), Journal{});
  EXPECT_EQ(tree->editor(), nullptr);
}

TEST_F(SettingsTreeTest, TheComboEditorOpensOnTheValueAndItsDropDownEndsTheEdit) {
  IOControlFactory factory;
  open(*settings, factory);
  // The setting stores a Param's value and not its name: 0 is METRIC, the list's entry 0, and 1 is
  // NAUTICAL.
  setting(L"Units").set(L"0");
  tap_cell(1, row_of(L"Units"));
  auto* combo = dynamic_cast<skinner::IOComboBox*>(tree->current_editor());
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->box().dropdown_open());
  EXPECT_EQ(combo->box().list()->get_selected(), 0);
  EXPECT_TRUE(combo->box().dropdown_form()->on_key_down(key::down));
  EXPECT_TRUE(combo->box().dropdown_form()->on_key_down(key::enter));
  // The messages queued by closing must run before the end of the edit can be checked.
  driver.run_until_idle();
  EXPECT_FALSE(combo->box().dropdown_open());
  EXPECT_EQ(setting(L"Units").value(), L"1");
  EXPECT_EQ(tree->editor(), nullptr);
  EXPECT_FALSE(combo->control().own_visible());
}

TEST_F(SettingsTreeTest, DestroyingTheTreeDuringAnEditChangesNothing) {
  setting(L"Name").set(L"Ann");
  tap_cell(1, 0);
  fake.last->text = L"Never";
  take();
  tree.reset();
  // There is no get entry: the tree goes without reading the editor, so nothing is stored.
  EXPECT_EQ(take(), Journal{L"delete Name"});
  EXPECT_EQ(setting(L"Name").value(), L"Ann");
}

}  // namespace
}  // namespace montaro::testing
