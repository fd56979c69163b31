// The file dialog: the filters as the window system gets them (sorted by description, the initial
// one by its 1-based index, the default extension of its first pattern), the forms disabled while
// it runs and enabled as before afterwards, and the answer with a save's checks.
#include "ui/FileDialog.h"

#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"
#include "tests/ui/FormTesting.h"

namespace montaro::testing {
namespace {

using namespace std::string_literals;
using skinner::FileDialog;
using skinner::Form;

// Two forms, so that the tests can tell disabling every form from disabling just the one that
// shows the dialog.
const char* const dialog_skin = R"(
<skin name="Dialogs">
  <resolution width="240" height="320"/>
  <form name="Main"><pair key="Size" x="240" y="240"/></form>
  <form name="Other"><pair key="Size" x="200" y="100"/></form>
</skin>
)";

class FileDialogTest : public FormTest {
 protected:
  void SetUp() override {
    use_skin(dialog_skin);
    main = std::make_unique<Form>(nullptr, *properties, L"Main", &owner);
    main->load();
    // Created with the main form as its parent, which is why that one is built and loaded first.
    other = std::make_unique<Form>(main.get(), *properties, L"Other", &owner);
    other->load();
    driver.run_until_idle();
  }

  // The labels dialog's filter plus two more, added out of order.
  static FileDialog labels_dialog(bool save) {
    // "labels files" is added twice on purpose: both patterns end up in one entry, and the first
    // of them, "*.lbl", supplies the default extension.
    FileDialog dialog(L"Export", save);
    dialog.add_filter(L"labels files", L"*.lbl");
    dialog.add_filter(L"all files", L"*");
    dialog.add_filter(L"labels files", L"*.txt");
    dialog.add_filter(L"Text", L"*.log");
    return dialog;
  }

  // Members are destroyed in reverse order: the second form goes before its parent, and both
  // before the recorder they point to.
  OwnerRecorder owner;
  std::unique_ptr<Form> main, other;
};

// Sorting compares character codes, so the capital in "Text" puts it before "all files" and
// "labels files", which gives the indexes 1, 2 and 3. A description that matches none, such as
// "labels", gives index 0 and no extension.
TEST_F(FileDialogTest, FiltersGoSortedByDescriptionWithTheInitialOnesIndexAndExtension) {
  struct Case {
    std::wstring initial;
    int index;
    std::wstring extension;
  } cases[] = {{L"labels files", 3, L"lbl"}, {L"Text", 1, L"log"}, {L"all files", 2, L""}, {L"labels", 0, L""}};
  for (const Case& c : cases) {
    driver.answer_file_dialog(std::nullopt);
    EXPECT_EQ(labels_dialog(true).show(*main, c.initial), L"");
    const pw::FileDialogRequest& r = driver.file_dialogs().back();
    // Descriptions and patterns are each closed by a zero and one more zero ends the list. The s
    // suffix keeps the full length; a plain literal would be cut at the first zero.
    EXPECT_EQ(r.filter_text, L"Text\0*.log\0all files\0*\0labels files\0*.lbl;*.txt\0\0"s);
    EXPECT_EQ(r.initial_filter, c.index) << c.initial;
    EXPECT_EQ(r.default_extension, c.extension) << c.initial;
    EXPECT_EQ(r.owner, main->window());
    EXPECT_EQ(r.title, L"Export");
    EXPECT_TRUE(r.save);
    EXPECT_TRUE(r.overwrite_prompt);
  }
  driver.answer_file_dialog(std::nullopt);
  // With no filters added the list is its closing zero alone, and the requested description finds
  // nothing to select.
  EXPECT_EQ(FileDialog(L"Import", false).show(*main, L"labels files"), L"");
  EXPECT_EQ(driver.file_dialogs().back().filter_text, L"\0"s);
  EXPECT_EQ(driver.file_dialogs().back().initial_filter, 0);
  EXPECT_FALSE(driver.file_dialogs().back().overwrite_prompt);
}

TEST_F(FileDialogTest, OnlyAPlainExtensionPatternGivesTheDefaultExtension) {
  struct Case {
    std::wstring pattern;
    std::wstring extension;
  } cases[] = {{L"*.lbl", L"lbl"}, {L"*.tar.gz", L"tar.gz"}, {L"*", L""},        {L"*.*", L""},
               {L"*.l?l", L""},    {L"labels.lbl", L""},    {L"*.", L""}};
  for (const Case& c : cases) {
    FileDialog dialog(L"Export", true);
    dialog.add_filter(L"files", c.pattern);
    // A second pattern under the same description, whose extension must not step in when the first
    // pattern yields none.
    dialog.add_filter(L"files", L"*.second");
    driver.answer_file_dialog(std::nullopt);
    dialog.show(*main, L"files");
    EXPECT_EQ(driver.file_dialogs().back().default_extension, c.extension) << c.pattern;
  }
}

TEST_F(FileDialogTest, EveryFormIsDisabledWhileItRunsAndAfterwardsAsBefore) {
  for (bool cancel : {true, false}) {
    pw::enable_window(other->window(), false);  // disabled before: stays so
    // Runs while the dialog is open, the one moment at which the disabled state can be seen.
    driver.step([&] {
      EXPECT_FALSE(pw::is_enabled(main->window()));
      EXPECT_FALSE(pw::is_enabled(other->window()));
    });
    driver.answer_file_dialog(cancel ? std::nullopt : std::optional<std::wstring>(L"/home/user/a.lbl"));
    EXPECT_EQ(labels_dialog(false).show(*other, L"labels files"), cancel ? L"" : L"/home/user/a.lbl");
    EXPECT_TRUE(pw::is_enabled(main->window())) << cancel;
    EXPECT_FALSE(pw::is_enabled(other->window())) << cancel;
    pw::enable_window(other->window(), true);
  }
  // Shows that the queued checks really ran; had a dialog skipped its step, the expectations
  // inside would have gone untested.
  EXPECT_EQ(driver.steps_left(), 0u);
}

TEST_F(FileDialogTest, SavingAddsTheExtensionAndAsksBeforeReplacing) {
  TempDir dir;
  // The file that typing "trip" runs into once the extension has been added, so the question is
  // asked for the completed name.
  std::ofstream(dir / "trip.lbl") << "old";
  // Longer than the device's 260-character buffer.
  const std::wstring part(100, L'd');
  const std::wstring deep = dir.path().wstring() + L"/" + part + L"/" + part + L"/" + part;
  struct Case {
    std::wstring typed;
    std::optional<int> question;  // the button pressed when asked
    std::wstring result;
  } cases[] = {
      {dir.path().wstring() + L"/new", std::nullopt, dir.path().wstring() + L"/new.lbl"},
      {dir.path().wstring() + L"/trip", pw::IDYES, dir.path().wstring() + L"/trip.lbl"},
      {deep + L"/x", std::nullopt, deep + L"/x.lbl"},
  };
  for (const Case& c : cases) {
    const std::size_t boxes = driver.message_boxes().size();
    driver.answer_file_dialog(c.typed);
    if (c.question) driver.press_message_box(*c.question);
    EXPECT_EQ(labels_dialog(true).show(*main, L"labels files"), c.result);
    // The driver keeps the boxes of earlier cases, so the difference tells whether this one asked.
    EXPECT_EQ(driver.message_boxes().size() - boxes, c.question ? 1u : 0u);
  }
  // No, then cancel: nothing is chosen and the file stays.
  driver.answer_file_dialog(dir.path().wstring() + L"/trip");
  // Answering No brings the dialog up again, which uses the second answer, the cancel.
  driver.press_message_box(pw::IDNO);
  driver.answer_file_dialog(std::nullopt);
  EXPECT_EQ(labels_dialog(true).show(*main, L"labels files"), L"");
  // Nothing left in the queue means the dialog was shown twice and the question asked in between.
  EXPECT_EQ(driver.steps_left(), 0u);
  EXPECT_TRUE(pw::is_enabled(main->window()));
}

}  // namespace
}  // namespace montaro::testing
