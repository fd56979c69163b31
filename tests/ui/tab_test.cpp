// Tab controls on both device kinds: the first page shown at load, header taps and page commands
// switching pages, the header row's layout and scrolling, the bottom orientation, removal of the
// shown page, and the Smartphone's page menu in place of the header row.
#include "ui/widgets/Tab.h"

#include "tests/ui/FormTesting.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::ControlTab;
using skinner::ControlTabElement;
using skinner::Form;

// Runs a whole tab control built from a skin: its header grid, its two scroll buttons and its
// pages. The fixture creates the tab and its pages, loads them and sets the bounds; the tests then
// act through header selection, button clicks or page commands and check that page visibility, the
// selected header and the layout agree. The same fixture is run again with a Smartphone
// configuration, where the pages are offered through the form's menu manager.
const char* const tab_skin = R"(
<skin name="Tabs">
  <resolution width="240" height="320"/>
  <kind name="Tab">
    <string key="FormTemplate">TabPages</string>
    <string key="KindGrid">TabHeader</string>
    <string key="KindMin">TabButton</string>
    <string key="KindMax">TabButton</string>
    <int key="HeaderHeight">20</int>
    <int key="ButtonWidth">16</int>
    <int key="TextBorder">4</int>
  </kind>
  <kind name="TabBottom" base="Tab">
    <string key="Orientation">BOTTOM</string>
  </kind>
  <kind name="TabHeader">
    <font key="ItemNormal">10 1 0 0 DejaVu Sans</font>
    <font key="ItemSelection">12 1 0 0 DejaVu Sans</font>
  </kind>
  <kind name="TabButton"><int key="ZOrder">1</int></kind>
  <form name="TabHeader"><pair key="Size" x="100" y="20"/></form>
  <form name="TabPages">
    <pair key="Size" x="200" y="120"/>
    <control name="general" type="TabPage"><string key="Text">General settings</string></control>
    <control name="about" type="TabPage"><string key="Text">About this program</string></control>
    <control name="extra" type="TabPage"><string key="Text">Extra</string></control>
  </form>
  <form name="Tabs"><pair key="Size" x="240" y="200"/></form>
</skin>
)";

// Fixture that loads an empty form for each test; the tab is added later by make, so every test
// picks its own kind and width.
class TabTest : public FormTest {
 protected:
  // The configuration goes to the base class at construction, before SetUp runs, which lets a
  // derived fixture choose the device kind.
  explicit TabTest(const pw::Config& config = pw::Config{}) : FormTest(config) {}
  void SetUp() override {
    use_skin(tab_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"Tabs", &owner);
    form->load();
  }

  // A tab of `kind` with the three pages, loaded and placed at (x, 30).
  void make(const wchar_t* kind, int x = 0, int width = 240) {
    tab = std::make_unique<ControlTab>(*form, kind, Control::with_kind_path);
    // The pages take the tab as their parent and their names from the "TabPages" form, which the
    // kind's FormTemplate names, so the tab must exist first.
    for (const wchar_t* name : {L"general", L"about", L"extra"})
      pages.push_back(std::make_unique<ControlTabElement>(*tab, name, Control::from_skin));
    tab->load();
    for (auto& p : pages) p->load();
    // The bounds come last, once the captions are loaded, and the height is always 120: with a
    // 20-high header row the pages get 100.
    tab->set_bounds(Point{x, 30}, Point{width, 120});
  }

  // Needs every page alive, as it dereferences each pointer; a test that destroys a page has to
  // ask the remaining ones one by one.
  std::vector<bool> shown() const {
    std::vector<bool> flags;
    for (const auto& p : pages) flags.push_back(p->own_visible());
    return flags;
  }

  // Measures the caption in all four combinations of the two look flags and keeps the largest
  // width, since a column must hold its caption whichever look is drawn.
  std::int32_t widest(const std::wstring& caption) {
    std::int32_t w = 0;
    for (bool s : {false, true})
      for (bool h : {false, true}) w = std::max(w, tab->header_grid().item_look(s, h).font.text_extent(caption).x);
    return w;
  }

  // The declaration order is also a lifetime rule: destruction runs backwards, so pages go before
  // their tab, the tab before the form, and the form before its owner.
  OwnerRecorder owner;
  std::unique_ptr<Form> form;
  std::unique_ptr<ControlTab> tab;
  std::vector<std::unique_ptr<ControlTabElement>> pages;
};

TEST_F(TabTest, LoadShowsTheFirstPageAndSelectsItsHeader) {
  make(L"Tab");
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  // Showing the page at load must also move the header selection, or the highlighted header and
  // the visible page would disagree.
  EXPECT_EQ(tab->header_grid().get_selected(), 0);
  EXPECT_EQ(pages[1]->caption(), L"About this program");
  EXPECT_TRUE(tab->header_grid().is_visible());
}

TEST_F(TabTest, HeaderColumnsFitTheWidestCaptionFontAndOverflowBringsTheButtons) {
  make(L"Tab", 10, 120);
  const auto& grid = tab->header_grid();
  ASSERT_EQ(grid.widths.size(), 3u);
  // The 8 is the text border of 4 on both sides of the caption.
  EXPECT_EQ(grid.widths[0], widest(L"General settings") + 8);
  // The selected look's larger font is the one measured.
  EXPECT_GT(widest(L"Extra"), tab->header_grid().item_look(false, false).font.text_extent(L"Extra").x);
  const std::int32_t total = grid.widths[0] + grid.widths[1] + grid.widths[2];
  // The furthest scroll position is total - 88, with 88 = 120 - 32 as the grid's width. It must
  // exceed 44, or the first click below would be cut short and not show the full half-width step.
  ASSERT_GT(total, 88 + 44) << "the captions must overflow by more than half the grid for this case";
  EXPECT_EQ(tab->scroll_left().size(), (Point{16, 20}));
  EXPECT_EQ(tab->scroll_left().position(), (Point{10 + 120 - 32, 30}));
  EXPECT_EQ(tab->scroll_right().position(), (Point{10 + 120 - 16, 30}));
  EXPECT_EQ(grid.size(), (Point{120 - 32, 20}));
  // The page area keeps the tab's full width of 120; the buttons take room from the header row
  // only.
  EXPECT_EQ(pages[0]->position(), (Point{10, 50}));
  EXPECT_EQ(pages[0]->size(), (Point{120, 100}));

  // The right button scrolls by half the grid's width, the left one back; the grid keeps the
  // position within its columns.
  tab->scroll_right().click_at_centre();
  EXPECT_EQ(tab->header_grid().get_horizontal_position(), 44);
  for (int i = 0; i < 10; ++i) tab->scroll_right().click_at_centre();
  // Eleven clicks ask for 11 * 44 = 484, but the position stops where the last column ends at the
  // grid's right edge.
  EXPECT_EQ(tab->header_grid().get_horizontal_position(), total - 88);
  for (int i = 0; i < 10; ++i) tab->scroll_left().click_at_centre();
  tab->scroll_left().click_at_centre();
  EXPECT_EQ(tab->header_grid().get_horizontal_position(), 0);
}

TEST_F(TabTest, WideTabsNeedNoButtons) {
  make(L"Tab", 0, 2000);
  EXPECT_EQ(tab->scroll_left().size().x, 0);
  EXPECT_EQ(tab->header_grid().size(), (Point{2000, 20}));
}

TEST_F(TabTest, BottomOrientationPutsTheHeadersUnderThePages) {
  make(L"TabBottom");
  EXPECT_TRUE(tab->metrics().bottom);
  // The header row starts at 30 + 120 - 20 = 130, and the pages move up to the tab's own top.
  EXPECT_EQ(tab->header_grid().position(), (Point{0, 130}));
  // This page is hidden, yet it is placed like the shown one, so switching to it needs no new
  // layout.
  EXPECT_EQ(pages[2]->position(), (Point{0, 30}));
}

TEST_F(TabTest, HeaderTapsAndPageCommandsSwitchPagesAndOtherCommandsGoOn) {
  make(L"Tab");
  tab->header_grid().set_selected(2);  // what a tap or Right key on the third header does
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
  tab->on_command(L"about");
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  // A page command also moves the header selection, the reverse of the header tap above.
  EXPECT_EQ(tab->header_grid().get_selected(), 1);
  // Cleared so that the comparison below sees only what the unknown command causes.
  owner.journal.clear();
  tab->on_command(L"unknown");
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  // A command that names no page is passed on and reaches the form's owner, with the shown page
  // left alone.
  EXPECT_EQ(owner.journal, (Journal{L"command unknown"}));
}

TEST_F(TabTest, DestroyingTheShownPageShowsTheLastRemaining) {
  make(L"Tab");
  // Destroying a page is enough to take it out of the tab. The vector keeps an empty slot, so the
  // other pages stay at indexes 1 and 2.
  pages[0].reset();
  EXPECT_TRUE(pages[2]->own_visible());
  EXPECT_FALSE(pages[1]->own_visible());
  EXPECT_EQ(tab->header_grid().get_selected(), 1);  // "extra" is now the second column
}

// Repeats the fixture on the Smartphone configuration, with a screen of the same 240 by 320 as the
// skin's resolution.
class SmartphoneTabTest : public TabTest {
 protected:
  SmartphoneTabTest() : TabTest(pw::Config::smartphone().with_screen(240, 320)) {}
};

TEST_F(SmartphoneTabTest, PagesAreListedInTheSoftKeyMenuInsteadOfHeaders) {
  make(L"Tab");
  EXPECT_FALSE(tab->header_grid().own_visible());
  EXPECT_FALSE(tab->scroll_left().own_visible());
  EXPECT_FALSE(tab->scroll_right().own_visible());
  EXPECT_EQ(pages[0]->position(), (Point{0, 30}));
  // With no header row the page gets the tab's whole area, 120 high instead of 100.
  EXPECT_EQ(pages[0]->size(), (Point{240, 120}));

  // The tab contributes one submenu for all its pages rather than an item for each page.
  const auto items = form->menu_manager().items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->placement(), skinner::placement_tab);
  EXPECT_EQ(items[0]->priority(), -10);
  EXPECT_TRUE(items[0]->is_submenu());

  // Page commands work without visible headers, and the check mark in the menu filled afterwards
  // follows the switch.
  tab->on_command(L"extra");
  skinner::MenuItem node(skinner::placement_tab, L"");
  form->menu_manager().fill_popup(node);
  std::vector<std::wstring> entries;
  for (const auto& e : node.children) entries.push_back(e.command + L"|" + e.caption + L"|" + std::to_wstring(e.check_mark));
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"general|General settings|0", L"about|About this program|0",
                                                L"extra|Extra|1"}));
  pages.clear();  // pages go before their tab, as in a form
  tab.reset();
  // The list is fetched again here, which shows that destroying the tab withdraws its submenu from
  // the form.
  EXPECT_TRUE(form->menu_manager().items().empty());
}

}  // namespace
}  // namespace montaro::testing
