// The menu model: priority order, the composition of the two soft keys, the menu controls, node
// indexes; and pop-up menus built from menu nodes.
#include <gtest/gtest.h>

#include "tests/ui/MenuTesting.h"
#include "ui/PopupMenu.h"

namespace montaro::testing {
namespace {

using skinner::MenuItem;
using skinner::MenuManager;

// A contributor with everything set by the test.
class FakeItem : public MenuManager::Item {
 public:
  // A non-empty children list alone turns the item into a sub-menu. The owner may stay null here
  // and be given later through set_owner, as the table of soft key cases does.
  FakeItem(std::wstring command, std::wstring caption, std::wstring placement, std::int32_t priority,
           std::vector<std::wstring> children = {}, skinner::Listener* owner = nullptr)
      : m_command(std::move(command)),
        m_caption(std::move(caption)),
        m_placement(std::move(placement)),
        m_children(std::move(children)),
        m_owner(owner),
        priority_value(priority) {}
  // Builds a new node on each call, so a changed owner shows at the next read. The node carries no
  // children: sub-entries reach it only when FillingOwner answers on_menu_popup.
  MenuItem describe() const override {
    MenuItem node(m_command, m_caption);
    node.owner = m_owner;
    return node;
  }
  bool is_submenu() const override { return !m_children.empty(); }
  std::wstring placement() const override { return m_placement; }
  std::int32_t priority() const override { return priority_value; }
  // What its owner puts into its sub-menu.
  const std::vector<std::wstring>& sub_entries() const { return m_children; }
  // The pointer is not owned and must outlive the nodes that describe hands out.
  void set_owner(skinner::Listener* owner) { m_owner = owner; }

 private:
  std::wstring m_command, m_caption, m_placement;
  std::vector<std::wstring> m_children;
  skinner::Listener* m_owner;

 public:
  // Public, so that a test can change the priority while the item is already in a manager.
  std::int32_t priority_value;
};

// Fills a FakeItem's sub-menu, as a page fills its menu when it opens.
class FillingOwner : public OwnerRecorder {
 public:
  // Not owned. A test whose items die before the fixture has to clear or replace this list first,
  // because on_menu_popup reads every pointer in it.
  std::vector<FakeItem*> items;
  // Finds the contributor by the command of the opening node and appends its entries. Nothing is
  // cleared first, so a node passed in twice would hold its entries twice. The new entries get no
  // owner here; the model has to supply it.
  void on_menu_popup(MenuItem* node, std::int32_t) override {
    for (FakeItem* item : items)
      if (item->describe().command == node->command)
        for (const auto& c : item->sub_entries()) node->children.push_back(MenuItem(c, c));
  }
};

// "command:caption[children...]" with "|" after an entry that has a separator after it.
std::wstring render(const MenuItem& node) {
  // Recurses through the children, so one string compares a whole tree. A node n:N with children a
  // and b and a separator after b gives n:N[a:A b:B|].
  std::wstring out = node.command + L":" + node.caption;
  // The mark comes before the bracket of the node's own children, so a sub-menu with a separator
  // after it reads s:S|[...].
  if (node.separator_after) out += L"|";
  if (!node.children.empty()) {
    out += L"[";
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (i) out += L" ";
      // The children are indexed by a signed type, which is what lets the death test below pass
      // -1; hence the cast from size_t.
      out += render(node.children[static_cast<std::ptrdiff_t>(i)]);
    }
    out += L"]";
  }
  return out;
}

// Only menuA has a ZOrder. It replaces the priority given to the constructor when the control
// loads, while menuB keeps its constructor's value.
const char* const menu_skin = R"(
<skin name="Menus">
  <resolution width="240" height="320"/>
  <form name="Host">
    <int key="StartPosition">3</int>
    <pair key="Size" x="240" y="200"/>
    <control name="menuA" type="Custom"><int key="ZOrder">7</int></control>
    <control name="menuB" type="Custom"/>
  </form>
</skin>)";

// Gives each test a loaded form with its own menu manager, and a listener that fills sub-menus.
class MenuModelTest : public FormTest {
 protected:
  MenuModelTest() : FormTest(pw::Config::pocket_pc()) {}
  void SetUp() override {
    // Entered before the skin is read, so that the dictionary already knows the name menuA when
    // the skin and form are loaded.
    host.default_language[L"menuA"] = L"Alpha";
    use_skin(menu_skin);
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"Host", &owner);
    form->load();
  }
  // Joins the commands in the order in which items() gives them, so an expected order is one short
  // string and a duplicate shows as a repeated letter.
  std::wstring order() {
    std::wstring out;
    for (auto* item : form->menu_manager().items()) out += item->describe().command;
    return out;
  }
  // Declared before the form, which holds its address: members are destroyed in reverse order, so
  // the form goes first.
  FillingOwner owner;
  std::unique_ptr<skinner::Form> form;
};

// Lower numbers come first. With a and c at 5 and b and d at 1 the order is b, d, a, c: each pair
// keeps its order of addition, although the pairs were added interleaved.
TEST_F(MenuModelTest, ContributorsFollowTheirPriorityWithTiesInOrderOfAddition) {
  FakeItem a(L"a", L"", L"", 5), b(L"b", L"", L"", 1), c(L"c", L"", L"", 5), d(L"d", L"", L"", 1);
  MenuManager& m = form->menu_manager();
  for (FakeItem* i : {&a, &b, &c, &d}) m.add_item(i);
  EXPECT_EQ(order(), L"bdac");
  // A priority that changes after the item joined is honoured at the next read.
  a.priority_value = 0;
  EXPECT_EQ(order(), L"abdc");
  a.priority_value = 5;
  EXPECT_EQ(order(), L"bdac");  // back among its ties in order of addition, not behind c
  // Now b is in the list twice. One removal has to take both out, or a pointer to b would stay
  // behind.
  m.add_item(&b);
  m.remove_item(&b);  // every occurrence
  EXPECT_EQ(order(), L"dac");
}

// Composes both keys from a list of contributors and compares the rendered trees. A key whose
// command is still the fake id has no direct action: it is either untouched or opens the menu in
// its brackets.
TEST_F(MenuModelTest, SoftKeysAreComposedFromThePlacements) {
  // The items are held by value, so every round can work on its own copies and the table stays as
  // written.
  struct Case {
    const char* what;
    std::vector<FakeItem> items;
    std::wstring left, right;
  };
  const std::wstring ok = skinner::placement_ok, menu = skinner::placement_menu, tab = skinner::placement_tab;
  // The group decides before the priority. In the fourth case cancel and tabs have priority 0 and
  // still follow plain with 9, because merged entries come after ordinary ones and tab entries
  // after those. Within a group the lower priority leads, so ok2 with 1 stands before ok1 with 2.
  // An empty placement, or one that is just a name such as menuView, ends at the right key.
  const std::vector<Case> cases = {
      {"nothing: both keys stay as they came", {}, L"#FakeId#:", L"#FakeId#:"},
      {"one entry: the key is that entry",
       {FakeItem(L"btnOk", L"OK", ok, 1), FakeItem(L"menuView", L"View", L"menuView", 1)},
       L"btnOk:OK",
       L"menuView:View"},
      {"several entries: the default captions",
       {FakeItem(L"ok1", L"One", ok, 2), FakeItem(L"ok2", L"Two", ok, 1), FakeItem(L"x", L"X", L"", 1),
        FakeItem(L"y", L"Y", L"", 0)},
       L"#FakeId#:Action[ok2:Two ok1:One]",
       L"#FakeId#:Menu[y:Y x:X]"},
      {"ordinary entries first, sub-menus kept; then merged ones; then tab entries between separators, whose sub-menu gives the caption",
       {FakeItem(L"tabs", L"Tabs", tab, 0, {L"t1", L"t2"}), FakeItem(L"cancel", L"Cancel", menu, 0),
        FakeItem(L"sub", L"Sub", L"", 5, {L"s1"}), FakeItem(L"plain", L"Plain", L"", 9)},
       L"#FakeId#:",
       L"#FakeId#:Tabs[sub:Sub[s1:s1] plain:Plain cancel:Cancel| t1:t1 t2:t2|]"},
      {"a merged sub-menu gives the key its caption",
       {FakeItem(L"page", L"Page", menu, 0, {L"p1", L"p2"})},
       L"#FakeId#:",
       L"#FakeId#:Page[p1:p1 p2:p2]"},
      {"a merged sub-menu of one entry makes the key act directly",
       {FakeItem(L"page", L"Page", ok, 0, {L"p1"})},
       L"p1:p1",
       L"#FakeId#:"},
  };
  for (const Case& c : cases) {
    // Copied because the table is const while the manager takes mutable pointers. Declared before
    // the manager, so the items outlive it.
    std::vector<FakeItem> items = c.items;
    MenuManager manager(*form);
    // The pointers of the previous round refer to a vector that no longer exists; they must go
    // before a sub-menu is filled again.
    owner.items.clear();
    for (FakeItem& i : items) {
      // Set on the copy that joins the manager. Without an owner no one would be asked to fill the
      // sub-menu.
      i.set_owner(&owner);
      manager.add_item(&i);
      owner.items.push_back(&i);
    }
    // Both keys start with a recognisable command and an empty caption, so a key that was left
    // alone can be told from one that was composed.
    MenuItem left(L"#FakeId#", L""), right(L"#FakeId#", L"");
    manager.left_soft_key(left);
    manager.right_soft_key(right);
    EXPECT_EQ(render(left), c.left) << c.what;
    EXPECT_EQ(render(right), c.right) << c.what;
  }
}

// The contributor's owner is the form, not the FillingOwner. The entries still come from
// FillingOwner, which is the form's own listener, and it leaves their owner empty; the form found
// there afterwards was put in by the model.
TEST_F(MenuModelTest, EntriesWithoutOwnerTakeTheContributorsOwner) {
  FakeItem page(L"page", L"Page", skinner::placement_menu, 0, {L"p1", L"p2"}, form.get());
  owner.items = {&page};
  form->menu_manager().add_item(&page);
  MenuItem right(L"#FakeId#", L"");
  form->menu_manager().right_soft_key(right);
  ASSERT_EQ(right.children.size(), 2u);
  EXPECT_EQ(right.children[1].owner, form.get());
  // Filling a drop-down before it opens: the contributor whose command it is.
  MenuItem dropdown(L"page", L"Page");
  // The drop-down has no owner of its own. Its command, page, leads to the contributor, whose
  // owner then fills it.
  form->menu_manager().fill_popup(dropdown);
  EXPECT_EQ(render(dropdown), L"page:Page[p1:p1 p2:p2]");
  EXPECT_EQ(dropdown.children[0].owner, form.get());
}

// The two controls join the menu on construction with priorities 3 and 5. Loading moves menuA to 7
// and so behind menuB.
TEST_F(MenuModelTest, MenuControlsJoinWhileVisibleAndTranslateTheirCaptionByName) {
  skinner::MenuMainButton a(*form, L"menuA", L"A", 3, L"");
  skinner::MenuMainSubMenu b(*form, L"menuB", L"B", 5, skinner::placement_menu);
  EXPECT_EQ(order(), L"menuAmenuB");
  a.load();  // its skin "ZOrder" 7 puts it after menuB; its caption is translated by its name
  b.load();
  EXPECT_EQ(order(), L"menuBmenuA");
  EXPECT_EQ(a.describe().caption, L"Alpha");
  EXPECT_EQ(a.placement(), L"menuA");  // an empty placement is the control's name
  EXPECT_TRUE(b.is_submenu());

  // A hidden control leaves the list altogether instead of being listed as disabled, which is a
  // separate state checked further down.
  a.set_visible(false);
  EXPECT_EQ(order(), L"menuB");
  a.set_visible(true);
  a.refresh_visible();  // told again that it is shown: it stays in the list once
  EXPECT_EQ(order(), L"menuBmenuA");

  a.set_enabled(false);
  EXPECT_EQ(a.describe().enabled, 0);
  a.set_position(1);
  a.set_check_mark(true);
  a.set_separator_after(true);
  // A snapshot of the control's present state. Its owner is the control itself, not the form.
  const MenuItem d = a.describe();
  EXPECT_EQ(d.command, L"menuA");
  EXPECT_EQ(d.owner, &a);
  EXPECT_EQ(d.position, 1);
  EXPECT_EQ(d.check_mark, 1);
  EXPECT_EQ(d.separator_after, 1);
}

// With one child, 0 is the only valid index. Both bounds are checked, since a signed index can
// also fall below zero.
TEST(MenuNodeDeathTest, AnIndexOutsideTheChildrenIsFatal) {
  MenuItem node(L"n", L"N");
  node.children.push_back(MenuItem(L"a", L"A"));
  EXPECT_EQ(node.children[0].command, L"a");
  EXPECT_DEATH((void)node.children[1], "pos is invalid");
  EXPECT_DEATH((void)node.children[-1], "pos is invalid");
}

// On a node without children the call does nothing; otherwise it marks the last child alone, here
// b and not a.
TEST(MenuNodeTest, SeparateLastMarksOnlyAnExistingLastChild) {
  MenuItem node(L"n", L"N");
  node.separate_last();
  EXPECT_EQ(render(node), L"n:N");
  node.children.push_back(MenuItem(L"a", L"A"));
  node.children.push_back(MenuItem(L"b", L"B"));
  node.separate_last();
  EXPECT_EQ(render(node), L"n:N[a:A b:B|]");
  const MenuItem copy = node;  // deep
  node.children[1].caption = L"changed";
  EXPECT_EQ(copy.children[1].caption, L"B");
}

// ---- Pop-up menus ---------------------------------------------------------------------------

class PopupMenuTest : public MenuModelTest {};

// Builds cut, a greyed entry and a sub-menu with one checked entry. Only cut and deep get the
// target, so an entry without one is covered too.
MenuItem sample_menu(skinner::Listener* target) {
  MenuItem root(L"", L"");
  MenuItem cut(L"cmdCut", L"Cu&t");
  cut.shortcut = L"Ctrl+X";
  cut.owner = target;
  cut.separator_after = 1;
  MenuItem grey(L"cmdGrey", L"Grey");
  grey.enabled = 0;
  MenuItem sub(L"sub", L"More");
  MenuItem deep(L"cmdDeep", L"Deep");
  deep.check_mark = 1;
  deep.owner = target;
  deep.separator_after = 1;  // the last of its menu: no separator
  // The push stores a copy. The sub-menu has to be complete before it is pushed into the root, or
  // the root's copy would lack this entry.
  sub.children.push_back(deep);
  root.children.push_back(cut);
  root.children.push_back(grey);
  root.children.push_back(sub);
  return root;
}

TEST_F(PopupMenuTest, EntriesShowShortcutsChecksGreyAndSeparatorsButNotAfterTheLast) {
  // A command's id is its index in names. The reserved entry takes index 0, so cmdCut becomes id
  // 1; targets runs in parallel and starts with a null for the same reason.
  skinner::CommandNames names{L"reserved"};
  skinner::CommandTargets targets{nullptr};
  const pw::MenuHandle menu = pw::create_popup_menu();
  skinner::fill_menu(sample_menu(form.get()), menu, names, &targets);
  EXPECT_EQ(names, (skinner::CommandNames{L"reserved", L"cmdCut", L"cmdGrey", L"cmdDeep"}));
  EXPECT_EQ(targets, (skinner::CommandTargets{nullptr, form.get(), nullptr, form.get()}));
  // Four items for three entries: cut, its separator, grey and the sub-menu. The sub-menu adds no
  // name of its own, but the entry inside it does.
  ASSERT_EQ(pw::menu_item_count(menu), 4);
  const auto cut = pw::menu_item(menu, 0);
  EXPECT_EQ(cut->text, L"Cu&t\tCtrl+X");
  EXPECT_EQ(cut->id, 1u);
  EXPECT_TRUE(pw::menu_item(menu, 1)->flags & pw::MF_SEPARATOR);
  EXPECT_TRUE(pw::menu_item(menu, 2)->flags & pw::MF_GRAYED);
  const auto sub = pw::menu_item(menu, 3);
  ASSERT_TRUE(sub->submenu);
  // One item only, although deep asks for a separator: it is the last of its menu.
  ASSERT_EQ(pw::menu_item_count(sub->submenu), 1);
  EXPECT_TRUE(pw::menu_item(sub->submenu, 0)->flags & pw::MF_CHECKED);
  pw::destroy_menu(menu);
}

TEST_F(PopupMenuTest, ShowingAnswersTheChosenCommandAndItsTargetOrNothing) {
  driver.run_until_idle();
  skinner::Listener* target = form.get();
  // The choice is queued before the menu is shown, because the call below returns only once the
  // menu has been answered.
  driver.choose_menu(L"Deep");
  EXPECT_EQ(skinner::show_popup_menu_at(*form, sample_menu(form.get()), Point{10, 10}, &target), L"cmdDeep");
  EXPECT_EQ(target, form.get());

  driver.choose_menu(L"Grey");  // greyed: cannot be chosen, so the step fails and the menu stays
  // Accepts the failure of the step without further action; it is still recorded and counted at
  // the end.
  driver.on_failure([](const std::string&) {});
  // Queued behind the choice that fails. It closes the menu, so that the call can return.
  driver.dismiss_menu();
  EXPECT_EQ(skinner::show_popup_menu_at(*form, sample_menu(form.get()), Point{10, 10}, &target), L"");
  // The target still held the form from the first showing, so null proves that it is overwritten
  // when nothing is chosen.
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(driver.failures().size(), 1u);
}

TEST_F(PopupMenuTest, MenusOpenAtThePointByTheirAlignmentAndStayOnTheScreen) {
  driver.run_until_idle();
  // The menu is asked for in client coordinates but its rectangle is recorded in screen
  // coordinates, so the form's origin has to be added.
  const gfx::Point origin = pw::client_to_screen(form->window(), gfx::Point{0, 0});
  // The flags name the menu edges expected at the point: with RIGHT and BOTTOM the menu extends
  // left and up from it.
  struct Case {
    Point at;
    skinner::HAlignment h;
    skinner::VAlignment v;
    bool right_at_point, bottom_at_point;
  };
  const Case cases[] = {{{20, 30}, skinner::HAlignment::LEFT, skinner::VAlignment::TOP, false, false},
                        {{200, 150}, skinner::HAlignment::RIGHT, skinner::VAlignment::BOTTOM, true, true}};
  for (const Case& c : cases) {
    // Each showing uses up one queued dismissal, so it is queued anew in every round.
    driver.dismiss_menu();
    (void)skinner::show_popup_menu(*form, sample_menu(nullptr), c.at, c.h, c.v, nullptr);
    const gfx::Rect r = driver.menus_shown().back().rect;
    const gfx::Point p{origin.x + c.at.x, origin.y + c.at.y};
    EXPECT_EQ(c.right_at_point ? r.right : r.left, p.x);
    EXPECT_EQ(c.bottom_at_point ? r.bottom : r.top, p.y);
  }
  // Far outside the screen: kept on it.
  driver.dismiss_menu();
  (void)skinner::show_popup_menu_at(*form, sample_menu(nullptr), Point{1000, 1000}, nullptr);
  // The point lies beyond the 240 x 320 screen in both directions. The menu has to be moved back
  // without passing the left or top edge.
  const gfx::Rect r = driver.menus_shown().back().rect;
  EXPECT_LE(r.right, 240);
  EXPECT_LE(r.bottom, 320);
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
}

}  // namespace
}  // namespace montaro::testing
