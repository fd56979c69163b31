// The label dialogs over the program folder's own dialog skin, language, icons and labels file, run
// modally on each device kind: filtering, ticking, removing after the question, importing and
// exporting through the file dialog, editing and deleting from the edit form, the icon picker by
// keys, taps and across a resize, and a store that changes while a dialog is open. Each dialog is
// compared with a golden.
#include "maps/LabelDialogs.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/IOControlFactoryGPS.h"
#include "document/Document.h"
#include "tests/app/DialogTesting.h"
#include "maps/IconsCollection.h"
#include "platform/window/Overlays.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/FileContents.h"
#include "tests/support/Golden.h"
#include "tests/support/SkinPainting.h"
#include "tests/ui/FormTesting.h"
#include "ui/LanguageTranslator.h"
#include "ui/MenuBars.h"
#include "ui/WindowSkinHost.h"

namespace montaro::testing {
namespace {

using skinner::DialogAddLabel;
using skinner::DialogFindLabel;
using skinner::DialogLabels;
using skinner::DialogSelectIcon;

// Builds a label for the tests. Unless a test names an icon it gets "flag", the icon the import
// test's file also gives its "Home" entry.
Label make_label(const std::wstring& name, double lat, double lon, const std::wstring& comment = L"",
                 const std::wstring& icon = L"flag") {
  Label l;
  l.name = name;
  l.comment = comment;
  l.icon = icon;
  l.point.latitude = lat;
  l.point.longitude = lon;
  // The import test writes the same 1500 for its "Home" entry, so that entry agrees with
  // make_label(L"Home", 47, 11) in every field set here.
  l.point.height = 1500;
  return l;
}

// Keeps the store's order, because several tests check where a label moved to and not only that it
// is present.
std::vector<std::wstring> names_of(const Labels& labels) {
  std::vector<std::wstring> out;
  for (const Label& l : labels.labels()) out.push_back(l.name);
  return out;
}

// Fixture for all the modal tests. A test queues its actions with driver.step, or through the
// answer helpers, and only then calls do_modal, which blocks while the steps run one after another
// against whichever form is on top. The last step therefore has to close the dialog, and the order
// of the queued steps must follow the order in which forms open and close.
class LabelDialogsTest : public FormTest, public ::testing::WithParamInterface<Device> {
 protected:
  LabelDialogsTest() : FormTest(GetParam().config) {
    // The widget types and menu managers are set up before any dialog is built from the skin,
    // since the dialogs' controls are looked up by their concrete types.
    register_every_widget_type();
    skinner::install_menu_managers();
    icons = std::make_unique<IconsCollection>(ProgramFolder::wide(program / "icons"));
    document = std::make_unique<Document>(skin_host, std::make_unique<IOControlFactoryGPS>());
  }
  ~LabelDialogsTest() override {
    // The sender is static and outlives the fixture. Left set, it would make btnSend visible in a
    // later test that expects it hidden.
    DialogAddLabel::set_send_label({});
    document.reset();
    icons.reset();
  }

  // The document's translator doubles as the skin properties from which each dialog here is built.
  skinner::Properties& dialogs() { return document->translator(); }
  Labels& store() { return document->labels(); }
  void fill(std::initializer_list<Label> labels) {
    // Uses append and not add: add moves an equal label to the end, while the tests count on row
    // numbers that match the order given here.
    for (const Label& l : labels) store().append(l);
  }
  std::filesystem::path labels_file() const { return program / "labels.lbl"; }
  // The names in the labels file as it is on disc, in file order (read as text: loading would
  // fold equal labels together).
  std::vector<std::wstring> saved_names() const { return label_names_in(labels_file()); }

  // The innermost open modal form, so the same helpers reach the list, the edit form, the icon
  // picker or a message, depending on when the step runs. It is null when nothing runs modally.
  static skinner::Form* top() { return skinner::Form::current_modal(); }
  template <class T>
  static T& control(const wchar_t* name) {
    // A missing form, an unknown name and a control of another type all come out as null here and
    // report the same failure.
    auto* c = dynamic_cast<T*>(top() ? top()->find_control(name) : nullptr);
    if (!c) ADD_FAILURE() << "no control " << platform::text::to_utf8(name) << " on the top form";
    return *c;
  }
  // Takes the form as an argument instead of using top(), because it is called after do_modal has
  // returned and the form is no longer the current modal one.
  static Point control_icon_size(skinner::Form& form) {
    auto* icon = dynamic_cast<skinner::ControlPicture*>(form.find_control(L"Icon"));
    return icon ? icon->picture().size() : Point{};
  }
  static void click(const wchar_t* name) { control<skinner::ControlButton>(name).click_at_centre(); }
  // Taps the cell's centre on the screen.
  void tap_cell(skinner::ControlGrid& grid, std::int32_t column, std::int32_t row) {
    // Entries c and c + 1 of the offsets are the left and right edges of column c. With edges 20
    // and 60 the tap lands at x = 40. For row 3 with top row 1 and a height of 16, y is (3 - 1) *
    // 16 + 8 = 40, which takes the rows above to be as high as the tapped one.
    const auto& offsets = grid.column_offsets();
    const std::int32_t h = grid.row_height(row);
    const Point p = grid.painter().position() + Point{(offsets[static_cast<std::size_t>(column)] +
                                                       offsets[static_cast<std::size_t>(column) + 1]) / 2,
                                                      (row - grid.get_top_row()) * h + h / 2};
    // The point so far is relative to the form's window, while the driver taps in screen
    // coordinates.
    driver.tap(pw::client_to_screen(grid.get_form().window(), p));
  }
  // The label names the list shows, in row order.
  static std::vector<std::wstring> shown(DialogFindLabel& dialog) {
    // A row number is not a label index once a filter is set, so each row goes through label_index
    // before the label is read.
    std::vector<std::wstring> out;
    for (std::int32_t r = 0; r < dialog.row_count(); ++r) out.push_back(dialog.labels()[dialog.grid().label_index(r)].name);
    return out;
  }
  // ticked() yields label indices and not rows, so labels hidden by the filter are listed too.
  static std::vector<std::wstring> ticked_names(DialogFindLabel& dialog) {
    std::vector<std::wstring> out;
    for (int i : dialog.ticked()) out.push_back(dialog.labels()[i].name);
    return out;
  }
  platform::gfx::Surface screen() { return shown_screen(driver); }
  // One picture per dialog and device, since the layout differs between the devices.
  std::string golden(const char* dialog) const {
    return std::string("tests/app/golden/labels-") + dialog + "-" + GetParam().name + ".png";
  }
  // Answers the message form that is open with the button `name`, checking its caption.
  void answer_message(const std::wstring& caption, const wchar_t* name) {
    // The step runs after this helper has returned, so caption and name are captured by value.
    // Call it directly after the step whose click opens the message.
    driver.step([this, caption, name] {
      ASSERT_NE(top(), nullptr);
      EXPECT_EQ(control<skinner::ControlButton>(L"btnCaption").text(), caption);
      click(name);
    });
  }
  // Answers the open file dialog, and the question whether to replace a file when it comes.
  void answer_file(std::optional<std::wstring> path) { driver.answer_file_dialog(std::move(path)); }

  // Members are destroyed in reverse order, so the program folder and the skin host outlive the
  // icons and the document built on them.
  ProgramFolder program;
  LanguageSkinHost skin_host;
  std::unique_ptr<IconsCollection> icons;
  std::unique_ptr<Document> document;
};

// ---- The find-label list ------------------------------------------------------------------------

TEST_P(LabelDialogsTest, TheFilterMatchesNameOrCommentWhateverTheCaseAndTicksSurviveIt) {
  // Each label covers one way to match: Cab by its name, Hut only through its comment "ABC", Zed
  // by neither, and the Cyrillic one shows that case is ignored beyond ASCII as well.
  fill({make_label(L"Cab", 47, 11), make_label(L"Hut", 47.1, 11, L"ABC"), make_label(L"Zed", 47.2, 11),
        make_label(L"Кабина", 47.3, 11, L"Лифт")});
  DialogFindLabel dialog(nullptr, dialogs(), L"LabelsExport", &store(), true);
  // Fetched before the dialog runs and used inside the steps, which is possible because the dialog
  // outlives them all.
  auto& filter = *dynamic_cast<skinner::ControlEdit*>(dialog.find_control(L"edtFilter"));
  struct Case {
    std::wstring text;
    std::vector<std::wstring> rows;
  };
  // "ab" finds Cab in the name and Hut in the comment; "лифт" in small letters finds the comment
  // "Лифт".
  const Case cases[] = {
      {L"", {L"Cab", L"Hut", L"Zed", L"Кабина"}},
      {L"ab", {L"Cab", L"Hut"}},
      {L"AB", {L"Cab", L"Hut"}},
      {L"КАБ", {L"Кабина"}},
      {L"лифт", {L"Кабина"}},
      {L"nothing", {}},
  };
  driver.step([&] {
    for (const Case& c : cases) {
      filter.set_text(c.text);
      EXPECT_EQ(shown(dialog), c.rows) << platform::text::to_utf8(c.text);
    }
    // Tick Hut, filter it away, clear the filter: still ticked.
    filter.set_text(L"hut");
    // With the filter "hut" only one row is left, so row 0 is Hut; column 0 holds the tick boxes.
    // The outcome is read in the next step.
    tap_cell(dialog.grid(), 0, 0);
  });
  // Hut has index 1 in the store but row 0 under the filter. Had the tick been kept by row, it
  // would pass to Zed or Cab as the filter changes.
  driver.step([&] {
    EXPECT_EQ(ticked_names(dialog), std::vector<std::wstring>{L"Hut"});
    filter.set_text(L"zed");
    EXPECT_EQ(ticked_names(dialog), std::vector<std::wstring>{L"Hut"});
    filter.set_text(L"");
    EXPECT_EQ(ticked_names(dialog), std::vector<std::wstring>{L"Hut"});
    // Enter ticks the current row; a tap on the name column selects it without ticking.
    dialog.grid().set_selected(2);
    dialog.grid().set_focus();
    driver.key(pw::vk::enter);
  });
  driver.step([&] {
    EXPECT_EQ(ticked_names(dialog), (std::vector<std::wstring>{L"Hut", L"Zed"}));
    // Row 0 is Cab, which is not ticked, so a wrong tick would show up as a third name.
    tap_cell(dialog.grid(), 2, 0);
  });
  driver.step([&] {
    EXPECT_EQ(ticked_names(dialog), (std::vector<std::wstring>{L"Hut", L"Zed"}));
    ASSERT_TRUE(dialog.has_current_row());
    EXPECT_EQ(dialog.current_label().name, L"Cab");
    // Lets pending work finish before the screen is read, so that the picture shows the settled
    // state.
    driver.run_until_idle();
    EXPECT_TRUE(matches_golden(screen(), golden("find")));
    click(L"btnCancel");
  });
  EXPECT_EQ(dialog.do_modal(), L"btnCancel");
}

TEST_P(LabelDialogsTest, WithoutTickBoxesNothingTicksAndTheFormAnswersTheButtonThatClosedIt) {
  fill({make_label(L"A", 47, 11), make_label(L"B", 47.1, 11)});
  DialogFindLabel dialog(nullptr, dialogs(), L"LabelsExport", &store(), false);
  driver.step([&] {
    EXPECT_EQ(dialog.grid().column_offsets()[1], 0);  // the tick box column has no width
    // Row 1 is B. The tap has to make it the current row, which Enter in the next step then must
    // not tick.
    tap_cell(dialog.grid(), 1, 1);
  });
  driver.step([&] {
    dialog.grid().set_focus();
    driver.key(pw::vk::enter);
  });
  driver.step([&] {
    EXPECT_TRUE(dialog.ticked().empty());
    ASSERT_TRUE(dialog.has_current_row());
    EXPECT_EQ(dialog.current_label().name, L"B");
    click(L"btnOk");
  });
  EXPECT_EQ(dialog.do_modal(), L"btnOk");
  // Closed another way: no button's name.
  driver.step([&] { dialog.close(); });
  // The same dialog object is run a second time; the answer of the first run, "btnOk", must not
  // carry over.
  EXPECT_EQ(dialog.do_modal(), L"");
  // An empty store has no current row.
  Labels empty(L"");
  DialogFindLabel none(nullptr, dialogs(), L"LabelsExport", &empty, false);
  EXPECT_FALSE(none.has_current_row());
  // Callers have to check for -1, or ask has_current_row, before they read the current label.
  EXPECT_EQ(none.current_index(), -1);
}

// ---- The labels list ----------------------------------------------------------------------------

class LabelsListTest : public LabelDialogsTest {
 protected:
  // The digit in each name is its starting index, so the names left after a removal show directly
  // which indices were taken.
  void five() {
    fill({make_label(L"L0", 47, 11), make_label(L"L1", 47.1, 11), make_label(L"L2", 47.2, 11),
          make_label(L"L3", 47.3, 11), make_label(L"L4", 47.4, 11)});
  }
  // Only builds the list, together with the names of the edit form and the icon picker it opens.
  // The caller queues its steps and then runs it.
  std::unique_ptr<DialogLabels> open() {
    return std::make_unique<DialogLabels>(nullptr, dialogs(), L"LabelsDialog", L"AddLabelDialog", L"SelectIconDialog",
                                          &store());
  }
  static bool enabled(const wchar_t* name) { return control<skinner::ControlButton>(name).is_enabled(); }
  // The three buttons that make sense only with something ticked, in the order remove, clear,
  // export; the expected vectors follow that order.
  static std::vector<bool> ticked_buttons() {
    return {enabled(L"btnRemove"), enabled(L"btnClearSelection"), enabled(L"btnExport")};
  }
};

TEST_P(LabelsListTest, RemovesExactlyTheTickedLabelsAfterTheQuestionAndSaves) {
  five();
  auto dialog = open();
  driver.step([&] {
    EXPECT_FALSE(dialog->find_control(L"btnCancel")->is_visible());
    EXPECT_EQ(ticked_buttons(), (std::vector<bool>{false, false, false}));
    click(L"btnSelectAll");
    EXPECT_EQ(ticked_buttons(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(dialog->ticked().size(), 5u);
    click(L"btnClearSelection");
    EXPECT_EQ(ticked_buttons(), (std::vector<bool>{false, false, false}));
    // Without a filter rows equal label indices, so this ticks L1 and L3. Two labels that are not
    // neighbours are needed for the check after the removal.
    dialog->grid().toggle(1);
    dialog->grid().toggle(3);
    EXPECT_EQ(ticked_buttons(), (std::vector<bool>{true, true, true}));
    driver.run_until_idle();
    EXPECT_TRUE(matches_golden(screen(), golden("list")));
    // The click opens the question over the list, so the next queued step has to answer it.
    click(L"btnRemove");
  });
  // "No" keeps everything.
  answer_message(L"Delete labels", L"btnNo");
  driver.step([&] {
    EXPECT_EQ(store().size(), 5);
    click(L"btnRemove");
  });
  answer_message(L"Delete labels", L"btnYes");
  driver.step([&] {
    // Guards against indices that shift during the removal: taking out index 1 first leaves L0,
    // L2, L3, L4, where index 3 is L4, and the result would wrongly be L0, L2, L3.
    EXPECT_EQ(names_of(store()), (std::vector<std::wstring>{L"L0", L"L2", L"L4"}));
    // The file has been written by the time the question is answered, not only when the list
    // closes.
    EXPECT_EQ(saved_names(), (std::vector<std::wstring>{L"L0", L"L2", L"L4"}));
    EXPECT_TRUE(dialog->ticked().empty());
    EXPECT_EQ(ticked_buttons(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(shown(*dialog), (std::vector<std::wstring>{L"L0", L"L2", L"L4"}));
    click(L"btnOk");
  });
  // Unlike the plain find dialog, the labels list answers an empty name when it is closed with OK.
  EXPECT_EQ(dialog->do_modal(), L"");
}

TEST_P(LabelsListTest, AStoreChangedWhileTheListIsOpenLosesNoTickAndRemovesTheRightLabel) {
  five();
  auto dialog = open();
  driver.step([&] {
    dialog->grid().toggle(3);          // L3
    dialog->grid().set_selected(4);    // L4 current
    // What an SMS import does meanwhile: an equal label moves L0 to the end, another arrives,
    // and a label is removed.
    store().add(store()[0]);
    // The move has left L1, L2, L3, L4, L0. This append and the removal below make it L2, L3, L4,
    // L0, SMS, so the ticked L3 goes from index 3 to 1 and the current L4 from index 4 to 2. An
    // index kept as it was would now mean L0 or SMS.
    store().append(make_label(L"SMS", 46, 10));
    store().remove(0);  // L1
  });
  driver.step([&] {
    driver.advance(300);  // the list's check
    driver.run_until_idle();
    EXPECT_EQ(shown(*dialog), (std::vector<std::wstring>{L"L2", L"L3", L"L4", L"L0", L"SMS"}));
    // The tick has to follow the label, not the index 3 at which it was set.
    EXPECT_EQ(ticked_names(*dialog), std::vector<std::wstring>{L"L3"});
    ASSERT_TRUE(dialog->has_current_row());
    EXPECT_EQ(dialog->current_label().name, L"L4");
    click(L"btnRemove");
  });
  // Runs between the click on remove and the answer. L3 slides from index 1 to 0, so an index
  // noted when the question opened would delete L4.
  driver.step([&] {
    // While the question is open the store changes again.
    store().remove(0);  // L2
  });
  answer_message(L"Delete labels", L"btnYes");
  driver.step([&] {
    EXPECT_EQ(names_of(store()), (std::vector<std::wstring>{L"L4", L"L0", L"SMS"}));
    EXPECT_EQ(saved_names(), names_of(store()));
    EXPECT_EQ(dialog->current_label().name, L"L4");
    // Every row the list shows is a label that is there.
    for (std::int32_t r = 0; r < dialog->row_count(); ++r) EXPECT_GE(dialog->grid().label_index(r), 0);
    // One past the last row answers -1 instead of an index, which the loop above relies on to tell
    // real rows from missing ones.
    EXPECT_EQ(dialog->grid().label_index(dialog->row_count()), -1);
    click(L"btnOk");
  });
  dialog->do_modal();
}

TEST_P(LabelsListTest, EditsTheCurrentLabelAndDeletesItOnlyAfterTheQuestion) {
  // Two labels that differ in name, comment and icon, so an edit written to the wrong one is
  // noticed.
  fill({make_label(L"Hut", 47, 11, L"lunch", L"hut"), make_label(L"Lift", 47.1, 11, L"", L"lift")});
  auto dialog = open();
  driver.step([&] {
    dialog->grid().set_selected(0);
    click(L"btnEdit");
  });
  driver.step([&] {
    ASSERT_EQ(top()->name(), L"AddLabelDialog");
    EXPECT_EQ(control<skinner::ControlEdit>(L"edit_name").get_text(), L"Hut");
    EXPECT_EQ(control<skinner::ControlEdit>(L"edit_comment").get_text(), L"lunch");
    // Delete is offered here because the label is already stored; the form for a new label has it
    // switched off.
    EXPECT_TRUE(control<skinner::ControlButton>(L"btnDelete").is_enabled());
    control<skinner::ControlEdit>(L"edit_name").set_text(L"Upper hut");
    // While the edit form is open the label moves in the store.
    store().add(store()[0]);
    click(L"btnOk");
  });
  driver.step([&] {
    // The move put Hut behind Lift, so the edit has to land at index 1. Writing to the index at
    // which the form was opened would have overwritten Lift.
    EXPECT_EQ(names_of(store()), (std::vector<std::wstring>{L"Lift", L"Upper hut"}));
    // The comment was not touched in the form and must come through the edit unchanged.
    EXPECT_EQ(store()[1].comment, L"lunch");
    EXPECT_EQ(saved_names(), names_of(store()));
    // Row 0 is now Lift, the label the following steps delete.
    dialog->grid().set_selected(0);
    click(L"btnEdit");
  });
  driver.step([&] { click(L"btnDelete"); });
  answer_message(L"Delete labels", L"btnNo");
  driver.step([&] {
    // Still in the edit form after "No".
    ASSERT_EQ(top()->name(), L"AddLabelDialog");
    click(L"btnDelete");
  });
  answer_message(L"Delete labels", L"btnYes");
  driver.step([&] {
    // After "Yes" the edit form closes along with the message, and the list is on top again.
    EXPECT_EQ(top(), dialog.get());
    EXPECT_EQ(names_of(store()), std::vector<std::wstring>{L"Upper hut"});
    EXPECT_EQ(saved_names(), std::vector<std::wstring>{L"Upper hut"});
    dialog->grid().set_selected(0);
    click(L"btnEdit");
  });
  // "Go to" from the edit form closes the list with it, the label stored first.
  driver.step([&] {
    control<skinner::ControlEdit>(L"edit_comment").set_text(L"dinner");
    click(L"btnGoto");
  });
  // The button of the inner edit form becomes the answer of the list itself, and chosen() tells
  // the caller which label it was meant for.
  EXPECT_EQ(dialog->do_modal(), L"btnGoto");
  EXPECT_EQ(dialog->chosen().name, L"Upper hut");
  EXPECT_EQ(store()[0].comment, L"dinner");
}

TEST_P(LabelsListTest, ImportsTheTickedLabelsOfAFileAndRefusesOrFiltersUnsoundOnes) {
  // The stored label matches the file's first entry, so the import also shows what happens to a
  // duplicate.
  fill({make_label(L"Home", 47, 11)});
  const std::filesystem::path file = program / "trip.lbl";
  // The attribute called altitude holds the latitude: 91 lies beyond the pole and "nan" is no
  // number, so both entries are unsound. Peak has no height and is still accepted. The stream is a
  // temporary, closed at the end of the statement, so the file is complete before a dialog reads
  // it.
  std::ofstream(file) << "<Labels>"
                         "<Label name=\"Home\" icon=\"flag\" comment=\"\"><GPSPoint altitude=\"47.000000\" "
                         "longitude=\"11.000000\" height=\"1500.000000\"/></Label>"
                         "<Label name=\"Peak\" icon=\"summit\" comment=\"\"><GPSPoint altitude=\"47.500000\" "
                         "longitude=\"11.500000\"/></Label>"
                         "<Label name=\"Nowhere\" icon=\"flag\" comment=\"\"><GPSPoint altitude=\"91\" "
                         "longitude=\"11\"/></Label>"
                         "<Label name=\"Not a number\" icon=\"flag\" comment=\"\"><GPSPoint altitude=\"nan\" "
                         "longitude=\"11\"/></Label>"
                         "</Labels>";
  // Ends in the middle of a tag, so the file fails as a whole, unlike trip.lbl, which only loses
  // single entries.
  std::ofstream(program / "broken.lbl") << "<Labels><Label name=\"x\"";
  auto dialog = open();
  // Cancelled: nothing happens.
  driver.step([&] { click(L"btnImport"); });
  // An empty optional stands for cancelling the file dialog.
  answer_file(std::nullopt);
  driver.step([&] {
    ASSERT_FALSE(driver.file_dialogs().empty());
    EXPECT_EQ(driver.file_dialogs().back().title, L"Import labels");
    EXPECT_FALSE(driver.file_dialogs().back().save);
    EXPECT_EQ(store().size(), 1);
    click(L"btnImport");
  });
  // A file that cannot be read is refused with a message.
  answer_file(ProgramFolder::wide(program / "broken.lbl"));
  answer_message(L"Import labels", L"btnOk");
  driver.step([&] {
    EXPECT_EQ(names_of(store()), std::vector<std::wstring>{L"Home"});
    click(L"btnImport");
  });
  // The two unsound entries are left out with a message; the rest is offered, ticked ones taken.
  answer_file(ProgramFolder::wide(file));
  driver.step([&] {
    // The count of 2 covers "Nowhere" and "Not a number". This message has to be closed before the
    // pick list comes up.
    EXPECT_EQ(control<skinner::ControlFrame>(L"frmText").text(),
              L"Entries left out (no place on the earth, or a text too long): 2");
    click(L"btnOk");
  });
  driver.step([&] {
    // The pick list is a second dialog over the labels list, showing the file's labels and not the
    // store's.
    ASSERT_EQ(top()->name(), L"LabelsExport");
    auto& pick = *dynamic_cast<DialogFindLabel*>(top());
    EXPECT_EQ(shown(pick), (std::vector<std::wstring>{L"Home", L"Peak"}));
    // Nothing is taken unless it is ticked, so both rows are toggled before OK.
    pick.grid().toggle(0);
    pick.grid().toggle(1);
    click(L"btnOk");
  });
  driver.step([&] {
    // Appended as they are: a label already stored comes again.
    EXPECT_EQ(names_of(store()), (std::vector<std::wstring>{L"Home", L"Home", L"Peak"}));
    EXPECT_EQ(saved_names(), names_of(store()));
    click(L"btnOk");
  });
  dialog->do_modal();
}

TEST_P(LabelsListTest, ExportsEveryTickedLabelAsksBeforeReplacingAndAddsTheExtension) {
  five();
  const std::filesystem::path existing = program / "old.lbl";
  // A text that is no labels file, so any write to it is noticed when it is read back.
  std::ofstream(existing) << "keep me";
  auto dialog = open();
  // L1 and L4 are ticked first and the filter set afterwards, so L1 is ticked but hidden at the
  // time of the export.
  driver.step([&] {
    dialog->grid().toggle(1);
    dialog->grid().toggle(4);
    // A filter that hides one of them does not change what is exported.
    dynamic_cast<skinner::ControlEdit*>(dialog->find_control(L"edtFilter"))->set_text(L"L4");
    click(L"btnExport");
  });
  // A name without extension gets ".lbl".
  answer_file(ProgramFolder::wide(program / "out"));
  driver.step([&] {
    ASSERT_FALSE(driver.file_dialogs().empty());
    EXPECT_TRUE(driver.file_dialogs().back().save);
    // Reads the export back through a store of its own, which checks that the file can be loaded
    // as well as its contents.
    Labels written(ProgramFolder::wide(program / "out.lbl"));
    EXPECT_EQ(names_of(written), (std::vector<std::wstring>{L"L1", L"L4"}));
    click(L"btnExport");
  });
  // An existing file: asked; "No" brings the dialog back, which is then cancelled.
  answer_file(ProgramFolder::wide(existing));
  // The question about replacing comes as a message box of the platform and not as a skinned form,
  // so answer_message cannot reach it.
  driver.step([&] {
    auto* box = driver.open_message_box();
    ASSERT_NE(box, nullptr);
    box->press(pw::IDNO);
  });
  // Answers the file dialog that returns after "No"; without it the next step would run with that
  // dialog still open.
  answer_file(std::nullopt);
  driver.step([&] {
    EXPECT_EQ(read_file(existing), "keep me");
    click(L"btnExport");
  });
  answer_file(ProgramFolder::wide(existing));
  driver.step([&] {
    auto* box = driver.open_message_box();
    ASSERT_NE(box, nullptr);
    box->press(pw::IDYES);
  });
  driver.step([&] {
    Labels written(ProgramFolder::wide(existing));
    EXPECT_EQ(names_of(written), (std::vector<std::wstring>{L"L1", L"L4"}));
    // Exporting leaves the store as it was, with all five labels.
    EXPECT_EQ(store().size(), 5);
    click(L"btnOk");
  });
  dialog->do_modal();
}

TEST_P(LabelsListTest, AFailedSaveIsShownAndTheLabelsStayInMemory) {
  five();
  // A folder where the labels file should be: the save cannot replace it.
  std::filesystem::remove(labels_file());
  // The file has to be gone first, as no folder can be made at a path that a regular file holds.
  std::filesystem::create_directory(labels_file());
  auto dialog = open();
  driver.step([&] {
    dialog->grid().toggle(0);
    click(L"btnRemove");
  });
  answer_message(L"Delete labels", L"btnYes");
  driver.step([&] {
    // The removal goes ahead after "Yes", and only then does the failed save bring up this second
    // message, which needs its own OK.
    EXPECT_EQ(control<skinner::ControlButton>(L"btnCaption").text(), L"Labels not saved");
    click(L"btnOk");
  });
  driver.step([&] {
    // L0 stays removed in memory although the file could not be written; the removal is not rolled
    // back.
    EXPECT_EQ(names_of(store()), (std::vector<std::wstring>{L"L1", L"L2", L"L3", L"L4"}));
    click(L"btnOk");
  });
  dialog->do_modal();
}

// ---- The add/edit form --------------------------------------------------------------------------

TEST_P(LabelDialogsTest, ANewLabelStartsWithTheDefaultIconAndTheSelectedNameAndShowsItsPlace) {
  GPSPoint point;
  point.latitude = 47.2625;
  point.longitude = 11.3945;
  point.height = 1905;
  point.date.set_date(2026, 3, 14);
  point.date.set_time(11, 42, 17);
  DialogAddLabel form(nullptr, dialogs(), L"AddLabelDialog", L"SelectIconDialog");
  driver.step([&] {
    const auto& name = control<skinner::ControlEdit>(L"edit_name");
    EXPECT_EQ(name.get_text(), L"New pushpin");
    // An anchor of 0 and a caret at the end, 11 for "New pushpin", mean that the whole name is
    // selected. Together with the focus this lets the typing below replace it.
    EXPECT_EQ(name.anchor(), 0u);
    EXPECT_EQ(name.caret(), name.get_text().size());
    EXPECT_TRUE(name.has_focus());
    EXPECT_EQ(control<skinner::ControlFrame>(L"frmLat").text(), format_latitude(47.2625));
    EXPECT_EQ(control<skinner::ControlFrame>(L"frmLong").text(), format_longitude(11.3945));
    EXPECT_EQ(control<skinner::ControlFrame>(L"frmTime").text(),
              point.date.format_short_date() + L" " + point.date.format_time());
    // The comparison above would also pass if both sides were formatted wrongly in the same way,
    // so the hour and minute are checked as literal text.
    EXPECT_NE(control<skinner::ControlFrame>(L"frmTime").text().find(L"11:42"), std::wstring::npos);
    // These three act on a label that already exists, which a new one does not until the form has
    // been accepted.
    for (const wchar_t* off : {L"btnGoto", L"btnShowDirection", L"btnDelete"})
      EXPECT_FALSE(control<skinner::ControlButton>(off).is_enabled()) << platform::text::to_utf8(off);
    // No SMS sending set up: no send button.
    EXPECT_FALSE(control<skinner::ControlButton>(L"btnSend").is_visible());
    EXPECT_EQ(control<skinner::ControlPicture>(L"Icon").picture().size(), (Point{16, 16}));
    driver.run_until_idle();
    EXPECT_TRUE(matches_golden(screen(), golden("new")));
    // Typing replaces the selected name.
    driver.type(L"Car");
  });
  // A step of its own, so the typed "Car" has reached the name field before the form closes.
  driver.step([&] {
    control<skinner::ControlEdit>(L"edit_comment").set_text(L"row 4");
    click(L"btnCancel");
  });
  EXPECT_EQ(form.do_modal_new(point), L"btnCancel");
  // The form's label has the edits even so; the caller throws it away.
  EXPECT_EQ(form.label().name, L"Car");
  EXPECT_EQ(form.label().comment, L"row 4");
  EXPECT_EQ(form.label().icon, L"default");
  EXPECT_EQ(form.label().point.latitude, 47.2625);
}

TEST_P(LabelDialogsTest, TheSendButtonShowsOnceTheProgramCanSend) {
  // An empty function is enough, because the button depends on whether a sender is set. It has to
  // be set before the form is built.
  DialogAddLabel::set_send_label([](skinner::Form&, const Label&) {});
  DialogAddLabel form(nullptr, dialogs(), L"AddLabelDialog", L"SelectIconDialog");
  driver.step([&] {
    EXPECT_TRUE(control<skinner::ControlButton>(L"btnSend").is_visible());
    EXPECT_TRUE(control<skinner::ControlButton>(L"btnSend").is_enabled());
    click(L"btnSend");
  });
  EXPECT_EQ(form.do_modal_edit(make_label(L"Hut", 47, 11)), L"btnSend");
  EXPECT_EQ(form.label().name, L"Hut");
}

// ---- The icon picker ----------------------------------------------------------------------------

TEST_P(LabelDialogsTest, TheIconPickerChoosesByKeysAndTapsAndAnswersTheChosenName) {
  // The picker lays out its cells in the order of this collection, row by row, so cell (column,
  // row) is keys[row * columns + column].
  std::vector<std::wstring> keys;
  for (const auto& [key, picture] : icons->icons()) keys.push_back(key);
  // The keyboard step goes to index 1 + columns. Eight icons are enough for that with up to six
  // columns, where the index is 7.
  ASSERT_GE(keys.size(), 8u);
  DialogAddLabel form(nullptr, dialogs(), L"AddLabelDialog", L"SelectIconDialog");
  driver.step([&] { click(L"btnIcon"); });
  driver.step([&] {
    ASSERT_EQ(top()->name(), L"SelectIconDialog");
    auto& grid = dynamic_cast<DialogSelectIcon*>(top())->grid();
    // Opened on the label's icon.
    EXPECT_EQ(grid.selected_icon(), L"flag");
    const std::int32_t columns = grid.column_count();
    EXPECT_GE(columns, 2);
    // Rounds up so that a partly filled last row counts: 10 icons in 4 columns give (10 + 3) / 4 =
    // 3 rows.
    EXPECT_EQ(grid.row_count(), (static_cast<std::int32_t>(keys.size()) + columns - 1) / columns);
    driver.run_until_idle();
    EXPECT_TRUE(matches_golden(screen(), golden("icons")));
    // From the first cell, right and then down lead to column 1 of row 1, which is key 1 + columns
    // in the next step.
    grid.set_selected(0, 0);
    grid.set_focus();
    driver.key(pw::vk::right);
    driver.key(pw::vk::down);
  });
  driver.step([&] {
    auto& grid = dynamic_cast<DialogSelectIcon*>(top())->grid();
    const std::int32_t columns = grid.column_count();
    EXPECT_EQ(grid.selected_icon(), keys[static_cast<std::size_t>(1 + columns)]);
    tap_cell(grid, 0, 1);
  });
  // Declared outside the steps because it is filled in one of them and compared again after the
  // form has closed.
  std::wstring tapped;
  driver.step([&] {
    auto& grid = dynamic_cast<DialogSelectIcon*>(top())->grid();
    tapped = keys[static_cast<std::size_t>(grid.column_count())];
    EXPECT_EQ(grid.selected_icon(), tapped);
    click(L"btnOk");
  });
  // OK in the picker only returns to the label form, which needs its own OK to finish.
  driver.step([&] {
    ASSERT_EQ(top(), &form);
    click(L"btnOk");
  });
  EXPECT_EQ(form.do_modal_edit(make_label(L"Hut", 47, 11, L"", L"flag")), L"btnOk");
  EXPECT_EQ(form.label().icon, tapped);
  EXPECT_EQ(control_icon_size(form), (Point{16, 16}));
}

TEST_P(LabelDialogsTest, TheIconPickerKeepsItsIconAcrossAResizeAndAnswersEdgeCases) {
  std::vector<std::wstring> keys;
  for (const auto& [key, picture] : icons->icons()) keys.push_back(key);
  // The last icon is the strictest choice for a resize: its row and column change with the column
  // count.
  const std::wstring last = keys.back();
  DialogSelectIcon picker(nullptr, dialogs(), L"SelectIconDialog", last);
  driver.step([&] {
    auto& grid = picker.grid();
    EXPECT_EQ(grid.selected_icon(), last);
    const std::int32_t wide = grid.column_count();
    // Narrower than one cell: one column, the same icon still selected.
    grid.set_bounds(grid.position(), Point{10, grid.size().y});
    EXPECT_EQ(grid.column_count(), 1);
    EXPECT_EQ(grid.selected_icon(), last);
    // With a single column the row number is the icon's index itself.
    EXPECT_EQ(grid.get_selected_row(), static_cast<std::int32_t>(keys.size()) - 1);
    // Cells are as wide as a row is high, so this makes room for three of them, the scroll bar and
    // 2 spare pixels. With a row height of 20 and a bar of 12 that is 74.
    grid.set_bounds(grid.position(), Point{grid.row_height(0) * 3 + grid.scroll_width() + 2, grid.size().y});
    EXPECT_EQ(grid.column_count(), 3);
    EXPECT_EQ(grid.selected_icon(), last);
    EXPECT_GE(wide, 2);
    // A cell past the last icon answers nothing.
    const std::int32_t rows = grid.row_count();
    // A free cell exists only if the last row is not full. Ten icons in 3 columns make 4 rows, and
    // column 2 of the last one is index 11, past the last icon at 9. With a multiple of 3 there is
    // nothing to test.
    if (static_cast<std::int32_t>(keys.size()) % 3 != 0) {
      grid.set_selected(2, rows - 1);
      EXPECT_EQ(grid.selected_icon(), L"");
    }
    // Closes after the selection may have moved to an empty cell, so the answer below has to come
    // from the name passed in and not from the grid.
    picker.close();
  });
  // Closed without OK: the name it opened with.
  EXPECT_EQ(picker.do_modal(), last);
  // A name that is not there selects the first cell.
  DialogSelectIcon unknown(nullptr, dialogs(), L"SelectIconDialog", L"no such icon");
  // Checked without running the dialog, since the selection is already made when it has been
  // built.
  EXPECT_EQ(unknown.grid().selected_icon(), keys.front());
}

INSTANTIATE_TEST_SUITE_P(Devices, LabelDialogsTest,
                         ::testing::Values(Device{"pocketpc", pw::Config::pocket_pc()},
                                           Device{"smartphone", pw::Config::smartphone()}),
                         [](const auto& info) { return std::string(info.param.name); });
// The derived suite needs an instantiation of its own; the one above covers only the tests
// declared on LabelDialogsTest.
INSTANTIATE_TEST_SUITE_P(Devices, LabelsListTest,
                         ::testing::Values(Device{"pocketpc", pw::Config::pocket_pc()},
                                           Device{"smartphone", pw::Config::smartphone()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A skin whose icon grid has no usable row height still shows one column (no division by zero).
TEST(IconPickerSkin, ARowHeightBelowOneGivesOneColumn) {
  // Uses no fixture, because the skin is written inline and neither a program folder nor a
  // document is needed.
  pw::TestDriver driver;
  FakeSkinHost host;
  register_every_widget_type();
  host.screen = {240, 320};
  // Zero would be the divisor when the width is split into columns, and a negative height would
  // give a negative count; both have to end at one column.
  for (const char* height : {"0", "-5"}) {
    auto properties = skinner::Properties::create_from_image(
        host,
        compile_skin(std::string("<skin name=\"t\"><form name=\"Icons\"><pair key=\"Size\" x=\"200\" y=\"200\"/>"
                                 "<control name=\"btnOk\" type=\"Button\"/><control name=\"MenuMain\" type=\"Custom\"/>"
                                 "<control name=\"listPictures\" type=\"Custom\"><pair key=\"Size\" x=\"200\" y=\"200\"/>"
                                 "<int key=\"ItemHeight\">") +
                     height + "</int></control></form></skin>"),
        L"inline.skin", host.screen);
    DialogSelectIcon picker(nullptr, *properties, L"Icons", L"");
    // Loads the form without running it modally, so no step is needed to close it.
    picker.load();
    EXPECT_EQ(picker.grid().column_count(), 1) << height;
  }
}

}  // namespace
}  // namespace montaro::testing
