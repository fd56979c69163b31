// Tab pages: one shown at a time, switching by name, removal, and the page menu with its check
// mark.
#include "ui/widgets/TabPages.h"

#include "tests/ui/FormTesting.h"
#include "ui/Menu.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::Form;
using skinner::TabPages;

// Checks that TabPages keeps one of its controls visible while pages are shown, removed and listed
// in a menu. The skin supplies three plain probe controls in one form, the fixture loads that form
// and adds them in order, and the tests then drive TabPages directly, without a tab control around
// it. Results are read mostly from the controls' own visibility flags, so the test sees what
// really changed on them.
const char* const pages_skin = R"(
<skin name="Pages">
  <resolution width="240" height="320"/>
  <form name="Pages">
    <pair key="Size" x="240" y="100"/>
    <control name="general" type="Probe"><pair key="Size" x="10" y="10"/></control>
    <control name="about" type="Probe"><pair key="Size" x="10" y="10"/></control>
    <control name="extra" type="Probe"><pair key="Size" x="10" y="10"/></control>
  </form>
</skin>
)";

// Fixture whose pages object refers to controls found in the form, so the form must be loaded
// before anything is added.
class TabPagesTest : public FormTest {
 protected:
  void SetUp() override {
    use_skin(pages_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"Pages", &owner);
    form->load();
    // The order of adding matters: it decides which page counts as first or last, the indexes, and
    // the order of the menu.
    for (const wchar_t* name : {L"general", L"about", L"extra"}) pages.add(probe(*form, name));
  }

  // Reads each control's own flag, in page order, so two pages visible at once would show up as
  // two true values.
  std::vector<bool> shown_flags() const {
    std::vector<bool> flags;
    for (const Control* p : pages.pages()) flags.push_back(p->own_visible());
    return flags;
  }

  // Members are destroyed in reverse order, so pages goes before the form whose controls it points
  // to, and the form before the owner it was given.
  OwnerRecorder owner;
  std::unique_ptr<Form> form;
  TabPages pages;
};

TEST_F(TabPagesTest, PagesStartHiddenAndTheFirstIsShownWhenNoneIs) {
  EXPECT_EQ(shown_flags(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(pages.shown_index(), -1);
  pages.show_first_if_none();
  EXPECT_EQ(shown_flags(), (std::vector<bool>{true, false, false}));
  pages.show(probe(*form, L"extra"));
  pages.show_first_if_none();  // one is shown already
  EXPECT_EQ(shown_flags(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(pages.shown(), &probe(*form, L"extra"));
}

TEST_F(TabPagesTest, ShowingByNameHidesTheOthersAndUnknownNamesChangeNothing) {
  pages.show_first_if_none();
  EXPECT_TRUE(pages.show_named(L"about"));
  EXPECT_EQ(shown_flags(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(pages.show_named(L"nowhere"));
  // Names are matched with case, so this one is unknown too and the second page stays shown.
  EXPECT_FALSE(pages.show_named(L"About"));
  EXPECT_EQ(pages.shown_index(), 1);
}

TEST_F(TabPagesTest, APageShownFromOutsideHidesTheOthersThroughHideOthers) {
  pages.show_first_if_none();
  Control& about = probe(*form, L"about");
  // Setting the flag directly bypasses the page switch, which leaves two pages visible until
  // hide_others is called.
  about.set_visible(true);
  EXPECT_EQ(shown_flags(), (std::vector<bool>{true, true, false}));
  pages.hide_others(about);
  EXPECT_EQ(shown_flags(), (std::vector<bool>{false, true, false}));
}

TEST_F(TabPagesTest, RemovingTheShownPageShowsTheLastRemaining) {
  pages.show_first_if_none();
  pages.remove(probe(*form, L"general"));
  ASSERT_EQ(pages.pages().size(), 2u);
  // The last page is chosen, not the neighbour: without "general" the list is "about", "extra",
  // and "extra" appears.
  EXPECT_EQ(pages.shown(), &probe(*form, L"extra"));

  pages.show_named(L"about");
  pages.remove(probe(*form, L"extra"));  // a hidden page: the shown one stays
  EXPECT_EQ(pages.shown(), &probe(*form, L"about"));
  pages.remove(probe(*form, L"about"));
  EXPECT_TRUE(pages.pages().empty());
  EXPECT_EQ(pages.shown(), nullptr);
}

TEST_F(TabPagesTest, TheMenuListsEveryPageWithACheckOnTheShownOne) {
  pages.show_named(L"about");
  skinner::MenuItem node(skinner::placement_tab, L"");
  // The callback supplies the caption while the command stays the bare page name, so the prefix
  // reveals any mix-up of the two.
  pages.fill_menu(node, [](const Control& p) { return L"Caption " + p.name(); });
  ASSERT_EQ(node.children.size(), 3u);
  std::vector<std::wstring> entries;
  for (const auto& e : node.children) entries.push_back(e.command + L"|" + e.caption + L"|" + std::to_wstring(e.check_mark));
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"general|Caption general|0", L"about|Caption about|1",
                                                L"extra|Caption extra|0"}));
}

}  // namespace
}  // namespace montaro::testing
