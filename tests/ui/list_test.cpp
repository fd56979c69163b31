// String lists and the combo drop-down list on both device kinds: rows from the items, single-row
// selection by keys and pointer, the indent, and the drop-down list telling its combo box before
// its owner.
#include "ui/widgets/List.h"

#include "tests/ui/FormTesting.h"
#include "ui/widgets/Look.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::Form;
namespace key = skinner::key;

// Calls the key and pointer methods of lists directly and compares rows, selection and the order
// of reports. Each list is a local of its test that gets its items, or its combo, before `place`
// lays it out. Its reports reach the fixture's owner, which writes down whatever the test's
// `describe` returns. For the drop-down list a fake combo supplies the rows and logs into the same
// journal as the owner, which makes their order visible.
const char* const list_skin = R"(
<skin name="Lists">
  <resolution width="240" height="320"/>
  <kind name="List">
    <int key="ItemHeight">20</int>
    <int key="Indent">10</int>
  </kind>
  <form name="Lists">
    <pair key="Size" x="176" y="160"/>
  </form>
</skin>
)";

// The owner at the top of the form, recording selection reports with the sender's selection.
class SelectionRecorder : public OwnerRecorder {
 public:
  // `describe` runs while the report is being made, so it sees the selection as it is at that
  // moment.
  void on_selection_changed(Control* sender) override { journal.push_back(L"selection " + describe(sender)); }
  std::function<std::wstring(Control*)> describe = [](Control*) { return L""; };
};

class FakeCombo : public skinner::ControlComboBoxGenericInterface {
 public:
  explicit FakeCombo(Journal& journal) : m_journal(&journal) {}
  void paint_item(std::int32_t index, skinner::Canvas&, Point, Point, bool, bool) override { painted.push_back(index); }
  std::int32_t item_count() const override { return count; }
  std::int32_t get_selected() const override { return selected; }
  // Logs each call, even one that sets the same index again, so a doubled report would show.
  void set_selected(std::int32_t index) override {
    selected = index;
    m_journal->push_back(L"combo " + std::to_wstring(index));
  }
  Control* create_list(Form&) override { return nullptr; }
  const skinner::Look& item_look(bool, bool) const override { return look; }
  void on_selection_changed(Control*) override {}
  void open_dropdown() override {}
  void on_dropdown_closed() override {}

  std::int32_t count = 0;
  std::int32_t selected = -1;
  std::vector<std::int32_t> painted;
  skinner::Look look;

 private:
  Journal* m_journal;
};

class ListTest : public FormTest, public ::testing::WithParamInterface<DeviceKind> {
 protected:
  ListTest() : FormTest(GetParam().config) {}
  void SetUp() override {
    host.smartphone = GetParam().config.is_smartphone();
    use_skin(list_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"Lists", &owner);
    form->load();
  }

  template <class L>
  void place(L& list) {
    list.load();
    // A height of 60 holds three rows of 20, so the list of five items below does not fit without
    // scrolling.
    list.set_bounds(Point{0, 0}, Point{200, 60});
    list.relayout();
  }

  SelectionRecorder owner;
  std::unique_ptr<Form> form;
};

TEST_P(ListTest, AnEmptyListHasNoRowsAndKeepsNoSelection) {
  skinner::ControlListStringSelectionStrategySingleRow list(*form, L"List", Control::with_kind_path);
  place(list);
  EXPECT_EQ(list.row_count(), 0);
  EXPECT_EQ(list.column_count(), 1);
  // With no rows the key is reported as not handled, and the selection stays at -1, which stands
  // for none.
  EXPECT_FALSE(list.on_key_down(key::down));
  list.painter().on_pointer_down(Point{20, 5}, false);
  EXPECT_EQ(list.get_selected(), -1);
  EXPECT_EQ(list.indent(), 10);
}

TEST_P(ListTest, KeysAndTapsMoveTheSingleSelectedRow) {
  skinner::ControlListStringSelectionStrategySingleRow list(*form, L"List", Control::with_kind_path);
  list.items = {L"COM1", L"COM2", L"COM3", L"COM4", L"COM5"};
  place(list);
  // -9 is no possible selection, so a report from any other sender would stand out in the journal.
  owner.describe = [&](Control* sender) { return std::to_wstring(sender == &list ? list.get_selected() : -9); };

  struct Step {
    skinner::KeyCode key;
    bool handled;
    std::int32_t selected;
  };
  // From no selection the first down goes to row 0. Down on the last row and up on the first are
  // not handled and report nothing, so these seven steps leave five entries in the journal.
  const std::vector<Step> steps = {
      {key::down, true, 0}, {key::down, true, 1}, {key::end, true, 4}, {key::down, false, 4},
      {key::page_up, true, 3}, {key::home, true, 0}, {key::up, false, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(list.on_key_down(s.key), s.handled) << s.key;
    EXPECT_EQ(list.get_selected(), s.selected) << s.key;
  }
  // Row 2 sits at y 40..59 with rows 20 high.
  list.painter().on_pointer_down(Point{30, 45}, false);
  EXPECT_EQ(list.get_selected(), 2);
  EXPECT_EQ(owner.journal, (Journal{L"selection 0", L"selection 1", L"selection 4", L"selection 3", L"selection 0",
                                    L"selection 2"}));
}

TEST_P(ListTest, TheDropDownListAsksItsComboForRowsAndTellsItFirst) {
  Journal order;
  // Made before the list, which is given a reference to it, and so destroyed after it.
  FakeCombo combo(order);
  combo.count = 3;
  skinner::List list(*form, L"List", Control::with_kind_path, combo);
  place(list);
  // Used for its side effect: it puts the owner's turn into the journal the combo writes to.
  owner.describe = [&](Control*) {
    order.push_back(L"owner");
    return L"";
  };
  EXPECT_EQ(list.row_count(), 3);
  EXPECT_EQ(list.indent(), 10);

  EXPECT_TRUE(list.on_key_down(key::down));
  EXPECT_TRUE(list.on_key_down(key::down));
  EXPECT_EQ(combo.selected, 1);
  EXPECT_EQ(order, (Journal{L"combo 0", L"owner", L"combo 1", L"owner"}));

  combo.count = 0;  // the items went away: no rows, and keys no longer select
  // The count is asked of the combo afresh, so it drops to 0 without another layout.
  EXPECT_EQ(list.row_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, ListTest, both_device_kinds(), device_kind_name);

}  // namespace
}  // namespace montaro::testing
