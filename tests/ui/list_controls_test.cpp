// The item widgets' skin types: a form lists a string list, a read-only combo box, a tab with its
// pages in the page template, and a tree, and loading it makes each of them; the tab's skin-made
// pages register with it and leave it cleanly when the form goes. A page outside a tab is skipped.
#include "ui/widgets/ListControls.h"

#include "tests/ui/FormTesting.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/List.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Tree.h"

namespace montaro::testing {
namespace {

using skinner::Form;

const char* const lists_skin = R"(
<skin name="Lists">
  <resolution width="240" height="320"/>
  <kind name="Tab">
    <string key="FormTemplate">Pages</string>
    <int key="HeaderHeight">20</int>
  </kind>
  <form name="Pages">
    <control name="first" type="TabPage"><string key="Text">First</string></control>
    <control name="second" type="TabPage"><string key="Text">Second</string></control>
  </form>
  <form name="Lists">
    <pair key="Size" x="240" y="200"/>
    <control name="names" type="ListString"/>
    <control name="mode" type="ComboBoxReadonly"><pair key="Position" x="10" y="10"/><pair key="Size" x="80" y="20"/><int key="ButtonWidth">16</int></control>
    <control name="pages" type="Tab" kind="Tab"/>
    <control name="folders" type="Tree"/>
    <control name="stray" type="TabPage"/>
  </form>
</skin>
)";

class ListControlsTest : public FormTest {
 protected:
  void SetUp() override {
    skinner::register_list_controls();
    use_skin(lists_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"Lists", &owner);
    form->load();
  }

  OwnerRecorder owner;
  std::unique_ptr<Form> form;
};

TEST_F(ListControlsTest, EachSkinTypeMakesItsWidget) {
  EXPECT_NE(dynamic_cast<skinner::ControlListStringSelectionStrategySingleRow*>(form->find_control(L"names")), nullptr);
  EXPECT_NE(dynamic_cast<skinner::ControlComboBoxStringReadonly*>(form->find_control(L"mode")), nullptr);
  EXPECT_NE(dynamic_cast<skinner::ControlTree*>(form->find_control(L"folders")), nullptr);
  EXPECT_EQ(form->find_control(L"stray"), nullptr);
}

TEST_F(ListControlsTest, SkinMadePagesJoinTheirTabAndTheFirstIsShown) {
  auto* tab = dynamic_cast<skinner::ControlTab*>(form->find_control(L"pages"));
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(tab->pages().pages().size(), 2u);
  auto* first = dynamic_cast<skinner::ControlTabElement*>(tab->inner().find_control(L"first"));
  auto* second = dynamic_cast<skinner::ControlTabElement*>(tab->inner().find_control(L"second"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->caption(), L"Second");
  EXPECT_TRUE(first->own_visible());
  EXPECT_FALSE(second->own_visible());
  // The pages leave the tab before its page list goes (the sanitizer build checks the order).
  form.reset();
}

}  // namespace
}  // namespace montaro::testing
