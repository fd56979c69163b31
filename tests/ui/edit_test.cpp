// Edit fields on both device kinds: skin values, typing (single and composed text), the keys
// (caret and word moves with and without Shift, Backspace and Delete, the clipboard keys) in and
// out of read-only, the text-changed event, pointer and double-tap selection, scrolling, the caret
// blink, focus and the input panel, hit testing, and the context menu's entries and commands.
#include <functional>

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/support/Golden.h"
#include "tests/ui/LogRecorder.h"
#include "tests/ui/WidgetTesting.h"
#include "ui/widgets/Edit.h"

namespace montaro::testing {
namespace {

using skinner::ControlEdit;
namespace key = skinner::key;

// The two Edit fields share one kind, so they differ just in what they set themselves: "locked"
// adds Readonly and a BorderMax of its own, while "edit" sets no BorderMax and shows the fallback.
// The sizes feed the scrolling test: a width of 100 less 3 on either side and one for the caret
// leaves 93 for text. "other" is there to take the focus away from a field.
const char* const edit_skin = R"(
<skin name="Edits">
  <resolution width="240" height="320"/>
  <kind name="Field">
    <image key="Normal">0 0 3 3 13 13 16 16 s btn_normal</image>
    <image key="Readonly">0 0 1 1 11 11 12 12 stretch frame</image>
    <image key="Selection">0 0 0 0 16 16 16 16 s btn_pressed</image>
    <font key="Normal">12 0 0 0 DejaVu Sans</font>
    <color key="Normal" r="10" g="20" b="30"/>
    <color key="Selection" r="255" g="255" b="255"/>
    <pair key="BorderMin" x="3" y="2"/>
  </kind>
  <form name="F">
    <int key="StartPosition">3</int>
    <pair key="Size" x="200" y="120"/>
    <color key="Background" r="240" g="240" b="240"/>
    <control name="edit" type="Edit" kind="Field">
      <pair key="Position" x="10" y="10"/><pair key="Size" x="100" y="20"/>
      <string key="Text">hello world</string>
      <string key="InputMode">Numbers</string>
      <int key="TabOrder">1</int>
    </control>
    <control name="locked" type="Edit" kind="Field">
      <pair key="Position" x="10" y="40"/><pair key="Size" x="100" y="20"/>
      <pair key="BorderMax" x="5" y="4"/>
      <string key="Text">fixed text</string>
      <int key="Readonly">1</int>
      <int key="TabOrder">2</int>
    </control>
    <control name="other" type="Probe">
      <pair key="Position" x="10" y="80"/><pair key="Size" x="20" y="20"/>
      <int key="TabOrder">3</int>
    </control>
  </form>
</skin>)";

// One run of the suite. The name also ends up in the test's name, where gtest accepts letters,
// digits and underscores, so keep it free of spaces and unique.
struct Device {
  const char* name;
  pw::Config config;
};

// gtest finds this by argument-dependent lookup and uses it wherever it prints the parameter.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

// Opens the skin on the device given by the parameter and adds the helpers that put a field into a
// known state, press keys with modifiers, and turn character positions into pixels. Most tests
// start from prepared(), then act, then compare the text, the two selection ends and the owner's
// journal.
class EditTest : public WidgetFormTest, public ::testing::WithParamInterface<Device> {
 protected:
  EditTest() : WidgetFormTest(GetParam().config) {
    // Has to come before SetUp() opens the skin, which asks for controls of type "Edit".
    skinner::register_edit_control();
    host.default_language = {{L"menuPaste", L"Einf\u00fcgen"}};  // menu captions are translated by command
  }
  // Puts an empty entry in place of the one the constructor registered, so that the type does not
  // stay behind for whichever test runs next.
  ~EditTest() override { skinner::register_skin_control_type(L"Edit", {}); }
  void SetUp() override {
    open(edit_skin, [](skinner::Form&) {});
    form->set_active(true);  // as when its window is in front
    driver.run_until_idle();
    // Must stay the same font text and scale as the kind's Normal font in the skin. x_at() and the
    // scrolling test measure with it and expect the field to have laid out its text with equal
    // widths.
    font = skinner::FontRef(properties->scale());
    font.parse(L"12 0 0 0 DejaVu Sans");
  }

  // The name must belong to an Edit control of the skin, "edit" or "locked"; "other" is of another
  // type and fails the cast.
  ControlEdit& edit(const wchar_t* name = L"edit") {
    auto* e = dynamic_cast<ControlEdit*>(form->find_control(name));
    EXPECT_NE(e, nullptr);
    return *e;
  }
  // Focused, with `text` and the selection, painted, and the events forgotten.
  ControlEdit& prepared(const wchar_t* name, const std::wstring& text, std::size_t anchor, std::size_t caret) {
    ControlEdit& e = edit(name);
    // Moving the focus resets the selection of the field that loses it, so a test that prepares
    // both fields has to set the first one's selection again afterwards.
    e.set_focus();
    e.set_text(text);
    // Comes after set_text(), since positions are clamped to the text the field holds at that
    // moment: selecting 6..11 while the text is still "hi" would end up as 2..2.
    e.set_selection(anchor, caret);
    driver.run_until_idle();
    // Last, once the loop is idle: set_text() raises a text event of its own when the text
    // differs, and that must not count among the changes the test causes.
    owner.journal.clear();
    return e;
  }
  // Counts the journal entries that begin with "text ", whichever field raised them, since the
  // journal was last cleared. Searching backwards from position 0 can match at the very start
  // alone, so "click edit" is not counted.
  int text_changes() {
    int n = 0;
    for (const auto& e : owner.journal) n += e.rfind(L"text ", 0) == 0;
    return n;
  }
  // The key with the modifiers held down meanwhile (1 Shift, 2 Control).
  bool press_key(ControlEdit& e, skinner::KeyCode code, int modifiers) {
    if (modifiers & 1) driver.key_down(pw::vk::shift);
    if (modifiers & 2) driver.key_down(pw::vk::control);
    // on_key_down() is given the key code and no modifiers, so the field has to learn of Shift and
    // Control from the device. The loop therefore handles their presses before the key is passed
    // on, and their releases before the next case begins.
    driver.run_until_idle();
    const bool handled = e.on_key_down(code);
    if (modifiers & 1) driver.key_up(pw::vk::shift);
    if (modifiers & 2) driver.key_up(pw::vk::control);
    driver.run_until_idle();
    return handled;
  }
  // The client x where the text's character boundary `n` lies (no scroll).
  int x_at(const ControlEdit& e, std::wstring_view text, std::size_t n) const {
    // The field's left edge, its left border, then the width of the first n characters. With the
    // skin's numbers boundary 0 lies at 10 + 3 = 13. Any scrolling shifts the text away from this
    // result, so use it with texts that fit.
    return e.position().x + e.border_min().x + font.text_extent(text.substr(0, n)).x;
  }
  // Takes the vertical middle of the field, which leaves x as the one coordinate a pointer test
  // has to think about.
  Point on_text(const ControlEdit& e, int x) const { return Point{x, e.position().y + e.size().y / 2}; }
  // Runs the form modally, each action once the loop has handled everything before it.
  void run_modal(std::vector<std::function<void()>> actions) {
    for (auto& a : actions) driver.step(std::move(a));
    // Queued behind the actions, as show_modal() returns when the form closes; without this step
    // the test would stay in the modal loop.
    driver.step([this] { form->close(); });
    form->show_modal();
  }
  std::wstring clipboard() const { return pw::get_clipboard_text().value_or(L"<none>"); }
  // One number for each entry of the latest menu, 1 when greyed, with separators left out so that
  // positions match the list of commands. At least one menu must have been shown before.
  std::vector<std::uint32_t> greyed_in_last_menu() const {
    std::vector<std::uint32_t> out;
    for (const auto& item : driver.menus_shown().back().items)
      if (!(item.info.flags & pw::MF_SEPARATOR)) out.push_back(item.info.flags & pw::MF_GRAYED ? 1u : 0u);
    return out;
  }

  skinner::FontRef font;
};

// The lambda below turns the device's name into the suffix of the test's name, so a failure tells
// which kind of device it happened on.
const Device devices[] = {{"PocketPC", pw::Config::pocket_pc(5)}, {"Smartphone", pw::Config::smartphone()}};
INSTANTIATE_TEST_SUITE_P(Devices, EditTest, ::testing::ValuesIn(devices),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks at both fields just as the skin set them up, before any test code sets a text or a
// selection. The caret and anchor at 0 are therefore the starting values, although the text is not
// empty.
TEST_P(EditTest, SkinValuesAndTheSelfDrawnBackEnd) {
  const ControlEdit& e = edit();
  EXPECT_EQ(e.get_text(), L"hello world");
  EXPECT_EQ(e.input_mode(), L"Numbers");
  EXPECT_EQ(e.border_min(), (Point{3, 2}));
  EXPECT_EQ(e.border_max(), (Point{3, 2}));  // BorderMin's
  EXPECT_EQ(edit(L"locked").border_max(), (Point{5, 4}));
  EXPECT_FALSE(e.read_only());
  EXPECT_TRUE(edit(L"locked").read_only());
  EXPECT_TRUE(e.wants_gestures());
  ASSERT_NE(e.back_end(), nullptr);
  EXPECT_TRUE(e.back_end()->self_drawn());  // on both device kinds
  EXPECT_EQ(e.anchor(), 0u);
  EXPECT_EQ(e.caret(), 0u);
  EXPECT_NE(e.timer_id(), 0u);
}

// Every row gives the full state before one key press and the full state after it, so rows can be
// added or reordered freely. A key at its limit, such as Left at 0 or Backspace in a read-only
// field, still counts as handled: the field keeps it instead of passing it on.
TEST_P(EditTest, KeysMoveTheCaretEditAndUseTheClipboard) {
  struct Case {
    std::wstring text;
    // The anchor is the end of the selection that stays put and the caret the end that moves, so
    // the anchor may be the larger one. Equal values mean nothing is selected.
    std::size_t anchor, caret;
    skinner::KeyCode key;
    int modifiers;  // 1 Shift, 2 Control
    bool read_only;
    std::wstring result;
    std::size_t result_anchor, result_caret;
    bool handled;
    int changes;
    std::wstring clipboard;  // "clip" when untouched
  };
  const std::wstring hw = L"hello world";
  // Letter codes run on from letter_a in alphabetical order, so C is 2 further, V 21 and X 23.
  const skinner::KeyCode c = key::letter_a + 2, v = key::letter_a + 21, x = key::letter_a + 23;
  // Without Shift a move starts from the caret and drops the selection: from 2..5 Left gives 4,
  // one before the caret, and not the selection's start. Word moves stop at the starts of words,
  // so in "a  b" Control and Right pass both spaces and reach 3. Pasting "clip" at 5 leaves the
  // caret at 5 + 4 = 9, and over 0..5 at 0 + 4 = 4.
  const std::vector<Case> cases = {
      // Moves.
      {hw, 8, 8, key::left, 0, false, hw, 7, 7, true, 0, L"clip"},
      {hw, 0, 0, key::left, 0, false, hw, 0, 0, true, 0, L"clip"},
      {hw, 2, 5, key::left, 0, false, hw, 4, 4, true, 0, L"clip"},
      {hw, 8, 8, key::left, 1, false, hw, 8, 7, true, 0, L"clip"},
      {hw, 3, 0, key::left, 1, false, hw, 3, 0, true, 0, L"clip"},
      {hw, 8, 8, key::left, 2, false, hw, 6, 6, true, 0, L"clip"},   // to the start of its word
      {hw, 6, 6, key::left, 2, false, hw, 0, 0, true, 0, L"clip"},   // then of the word before
      {hw, 11, 11, key::left, 3, false, hw, 11, 6, true, 0, L"clip"},
      {hw, 3, 3, key::right, 0, false, hw, 4, 4, true, 0, L"clip"},
      {hw, 11, 11, key::right, 0, false, hw, 11, 11, true, 0, L"clip"},
      {hw, 3, 3, key::right, 1, false, hw, 3, 4, true, 0, L"clip"},
      {hw, 0, 0, key::right, 2, false, hw, 6, 6, true, 0, L"clip"},
      {hw, 5, 5, key::right, 2, false, hw, 6, 6, true, 0, L"clip"},  // from a word's end: the next word
      {hw, 6, 6, key::right, 2, false, hw, 11, 11, true, 0, L"clip"},
      {L"a  b", 0, 0, key::right, 3, false, L"a  b", 0, 3, true, 0, L"clip"},
      {hw, 5, 5, key::home, 0, false, hw, 0, 0, true, 0, L"clip"},
      {hw, 5, 5, key::home, 1, false, hw, 5, 0, true, 0, L"clip"},
      {hw, 5, 5, key::end, 0, false, hw, 11, 11, true, 0, L"clip"},
      {hw, 5, 5, key::end, 1, false, hw, 5, 11, true, 0, L"clip"},
      // Deleting.
      {hw, 5, 5, key::backspace, 0, false, L"hell world", 4, 4, true, 1, L"clip"},
      {hw, 0, 0, key::backspace, 0, false, hw, 0, 0, true, 0, L"clip"},
      {hw, 2, 5, key::backspace, 0, false, L"he world", 2, 2, true, 1, L"clip"},
      {hw, 5, 2, key::backspace, 0, false, L"he world", 2, 2, true, 1, L"clip"},
      {hw, 5, 5, key::del, 0, false, L"helloworld", 5, 5, true, 1, L"clip"},
      {hw, 11, 11, key::del, 0, false, hw, 11, 11, true, 0, L"clip"},
      {hw, 6, 0, key::del, 0, false, L"world", 0, 0, true, 1, L"clip"},
      // The clipboard.
      {hw, 0, 5, c, 2, false, hw, 0, 5, true, 0, L"hello"},
      {hw, 5, 0, key::insert, 2, false, hw, 5, 0, true, 0, L"hello"},
      {hw, 6, 11, x, 2, false, L"hello ", 6, 6, true, 1, L"world"},
      {hw, 6, 11, key::del, 1, false, L"hello ", 6, 6, true, 1, L"world"},
      {hw, 5, 5, v, 2, false, L"helloclip world", 9, 9, true, 1, L"clip"},
      {hw, 0, 5, key::insert, 1, false, L"clip world", 4, 4, true, 1, L"clip"},
      // Read-only: moving, selecting and copying only.
      {hw, 5, 5, key::backspace, 0, true, hw, 5, 5, true, 0, L"clip"},
      {hw, 5, 5, key::del, 0, true, hw, 5, 5, true, 0, L"clip"},
      {hw, 0, 5, x, 2, true, hw, 0, 5, true, 0, L"clip"},
      {hw, 0, 5, key::del, 1, true, hw, 0, 5, true, 0, L"clip"},
      {hw, 0, 5, v, 2, true, hw, 0, 5, true, 0, L"clip"},
      {hw, 0, 5, key::insert, 1, true, hw, 0, 5, true, 0, L"clip"},
      {hw, 0, 5, c, 2, true, hw, 0, 5, true, 0, L"hello"},
      {hw, 8, 8, key::left, 3, true, hw, 8, 6, true, 0, L"clip"},
      // Keys the field leaves to others.
      {hw, 5, 5, key::insert, 0, false, hw, 5, 5, false, 0, L"clip"},
      {hw, 5, 5, c, 0, false, hw, 5, 5, false, 0, L"clip"},
      {hw, 5, 5, key::letter_a, 2, false, hw, 5, 5, false, 0, L"clip"},
      {hw, 5, 5, key::enter, 0, false, hw, 5, 5, false, 0, L"clip"},
      {hw, 5, 5, key::up, 0, false, hw, 5, 5, false, 0, L"clip"},
  };
  for (const Case& k : cases) {
    // The rows have no names, so the message spells out the starting state and the key to show
    // which one failed.
    const std::string what = platform::text::to_utf8(k.text) + " " + std::to_string(k.anchor) + ".." +
                             std::to_string(k.caret) + " key " + std::to_string(k.key) + " modifiers " +
                             std::to_string(k.modifiers) + (k.read_only ? " read-only" : "");
    // Read-only rows use the other field. set_text() works there too, as being read-only holds
    // back the user's edits and not the program's.
    ControlEdit& e = prepared(k.read_only ? L"locked" : L"edit", k.text, k.anchor, k.caret);
    // Set again for every row, because the clipboard outlasts a row: a "hello" copied by one would
    // otherwise show up in the next row that expects "clip".
    pw::set_clipboard_text(L"clip");
    EXPECT_EQ(press_key(e, k.key, k.modifiers), k.handled) << what;
    EXPECT_EQ(e.get_text(), k.result) << what;
    EXPECT_EQ(e.anchor(), k.result_anchor) << what;
    EXPECT_EQ(e.caret(), k.result_caret) << what;
    EXPECT_EQ(text_changes(), k.changes) << what;
    EXPECT_EQ(clipboard(), k.clipboard) << what;
  }
}

// Text of several characters arriving at once is one edit, so it raises one event and moves the
// caret by its whole length: three characters typed at 11 put it at 14. Over 6..11 the direction
// of the selection does not matter, and one character leaves the caret at 7. An empty composition
// is refused and leaves the selection's text in place.
TEST_P(EditTest, TypedTextReplacesTheSelectionAndRaisesOneTextChange) {
  struct Case {
    const char* what;
    std::size_t anchor, caret;
    std::function<void()> type;
    std::wstring result;
    std::size_t caret_after;
    int changes;
  };
  const std::vector<Case> cases = {
      {"one character", 5, 5, [&] { driver.type(L","); }, L"hello, world", 6, 1},
      {"a key press with its character", 5, 5, [&] { driver.key(pw::vk::letter_a + 23, L"x"); }, L"hellox world", 6, 1},
      {"composed text at once", 11, 11, [&] { driver.type(L"\u00e9t\u00e9"); }, L"hello world\u00e9t\u00e9", 14, 1},
      {"over a selection", 0, 5, [&] { driver.type(L"bye"); }, L"bye world", 3, 1},
      {"over a reversed selection", 11, 6, [&] { driver.type(L"x"); }, L"hello x", 7, 1},
      {"an empty composition", 0, 5, [&] { EXPECT_FALSE(edit().on_char(L"")); }, L"hello world", 5, 0},
  };
  // Typing goes through the form's own loop, which joins a key press and its character.
  std::vector<std::function<void()>> steps;
  // One step more than there are cases. Step i checks case i - 1 and then starts case i, because
  // typed input is handled by the loop between two steps and its result cannot be read in the step
  // that sent it.
  for (std::size_t i = 0; i <= cases.size(); ++i) {
    // The index is captured by value since the steps run after this loop has ended. The references
    // stay valid, as run_modal() returns before the function's locals go.
    steps.push_back([&, i] {
      if (i > 0) {
        const Case& c = cases[i - 1];
        EXPECT_EQ(edit().get_text(), c.result) << c.what;
        EXPECT_EQ(edit().caret(), c.caret_after) << c.what;
        EXPECT_EQ(text_changes(), c.changes) << c.what;
      }
      // The extra last step has a case to check and none to start.
      if (i == cases.size()) return;
      prepared(L"edit", L"hello world", cases[i].anchor, cases[i].caret);
      cases[i].type();
    });
  }
  run_modal(steps);

  // From here on the field gets its text by direct calls, with no loop in between. The log
  // recorder is created after the preparation so that it holds nothing but the line from
  // on_char().
  ControlEdit& e = prepared(L"edit", L"abc", 3, 3);
  LogRecorder log;
  EXPECT_TRUE(e.on_char(L"d"));
  // The logged line is the method's name with the typed text straight after it, without a space.
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"on_textd\n"}));
  // Replacing a selection by the same text changes nothing and raises nothing.
  e.set_selection(1, 2);
  // Handled and changed are separate answers: the character is used up, so the result is true,
  // while the text stays "abcd" and no event is raised.
  EXPECT_TRUE(e.on_char(L"b"));
  EXPECT_EQ(e.get_text(), L"abcd");
  // The one change is the "d" typed above; the journal has not been cleared since.
  EXPECT_EQ(text_changes(), 1);
}

// Two refusals with different answers. A read-only field returns false for typed text, leaving it
// to others, while a field being dragged in returns true and drops the text. Keys pressed during
// the drag are not handled at all.
TEST_P(EditTest, ReadOnlyFieldsAndDragsRefuseTypedText) {
  ControlEdit& locked = prepared(L"locked", L"fixed", 0, 5);
  EXPECT_FALSE(locked.on_char(L"x"));
  EXPECT_EQ(locked.get_text(), L"fixed");
  ControlEdit& e = prepared(L"edit", L"abc", 1, 1);
  // Called on the control directly, so the drag begins at once and lasts until on_pointer_up()
  // below.
  e.on_pointer_down(on_text(e, x_at(e, L"abc", 1)), false);
  EXPECT_TRUE(e.on_char(L"x"));  // swallowed while dragging
  EXPECT_FALSE(e.on_key_down(key::backspace));
  EXPECT_EQ(e.get_text(), L"abc");
  e.on_pointer_up(on_text(e, x_at(e, L"abc", 1)), false);
  // Covers what happened since the second prepared(), which emptied the journal. The read-only
  // field's refusal is shown by its unchanged text instead.
  EXPECT_EQ(text_changes(), 0);
}

TEST_P(EditTest, SetTextSelectionAndInputModeKeepTheCaretInTheText) {
  ControlEdit& e = prepared(L"edit", L"hello world", 2, 4);
  // The new text has 2 characters, so the caret is pulled back from 4 to 2, while the anchor at 2
  // is just within range and stays.
  e.set_text(L"hi");
  EXPECT_EQ(e.get_text(), L"hi");
  EXPECT_EQ(e.anchor(), 2u);
  EXPECT_EQ(e.caret(), 2u);
  // A text set by the program raises the same event as one typed by the user.
  EXPECT_EQ(owner.journal, (Journal{L"text edit"}));
  e.set_text(L"hi");  // the same text: nothing
  EXPECT_EQ(text_changes(), 1);
  // Both positions lie past the end and are clamped to 2, which is a caret after the last
  // character with nothing selected.
  e.set_selection(7, 99);
  EXPECT_EQ(e.anchor(), 2u);
  EXPECT_EQ(e.caret(), 2u);
  e.set_input_mode(L"TextDefault");
  EXPECT_EQ(e.input_mode(), L"TextDefault");
}

TEST_P(EditTest, PastingFiltersControlCharactersAndIgnoresAnEmptyOrOddClipboard) {
  struct Case {
    const char* what;
    std::optional<std::string> block;  // UTF-16LE octets; none: an empty clipboard
    std::wstring result;
    int changes;
  };
  // Text on the clipboard is UTF-16 closed by a zero character, hence the two zero octets added
  // here.
  const auto utf16 = [](const std::wstring& s) { return platform::text::to_utf16le(s) + std::string(2, '\0'); };
  // Of "a\tb\r\nc" the three control characters are dropped and the letters kept. The character
  // beyond the basic plane takes two UTF-16 units and must come back as one character. The block
  // of odd size is built with an explicit length, as its zero octet would otherwise end the string
  // after "a". Blocks that yield no text raise no event.
  const std::vector<Case> cases = {
      {"tabs and line breaks", utf16(L"a\tb\r\nc"), L"<abc>", 1},
      {"a character beyond the basic plane", utf16(L"\U0001F600"), L"<\U0001F600>", 1},
      {"only the terminator", utf16(L""), L"<>", 0},
      {"one octet", std::string(1, 'a'), L"<>", 0},
      {"an odd size", std::string("a\0b", 3), L"<>", 0},
      {"nothing", std::nullopt, L"<>", 0},
  };
  for (const Case& c : cases) {
    // The caret stands between the two brackets, so the result shows where the text went in as
    // well as what it was.
    ControlEdit& e = prepared(L"edit", L"<>", 1, 1);
    // Needed for the row without a block, which would otherwise paste whatever the row before it
    // left behind.
    pw::empty_clipboard();
    if (c.block) pw::set_clipboard_data(13, *c.block);
    e.paste();
    EXPECT_EQ(e.get_text(), c.result) << c.what;
    EXPECT_EQ(text_changes(), c.changes) << c.what;
  }
  // Copying nothing puts one terminating zero on the clipboard.
  prepared(L"edit", L"abc", 1, 1).copy_selection();
  // Two zero octets are an empty text with its terminator, which is not the same as the empty
  // clipboard that the last row above left.
  EXPECT_EQ(pw::get_clipboard_data(13), std::optional<std::string>(std::string(2, '\0')));
}

TEST_P(EditTest, PressesPutTheCaretAtTheNearestBoundaryAndDoubleTapsSelectAWord) {
  const std::wstring text = L"one two  three";
  ControlEdit& e = prepared(L"edit", text, 0, 0);
  // Half the width of the "t" that follows boundary 4. The cases press one pixel to either side of
  // that point, so that rounding an odd width cannot decide the outcome.
  const int half_of_t = font.text_extent(L"t").x / 2;
  struct Case {
    const char* what;
    int x;
    bool double_click;
    std::size_t anchor, caret;
  };
  // A press before the middle of a character takes the boundary on its left, one past the middle
  // that on its right. For a double tap a word reaches to the start of the next one: "two" begins
  // at 4 and its two spaces end at 9, so tapping a letter or a space gives the same 4..9.
  const std::vector<Case> cases = {
      {"left of the text", e.position().x, false, 0, 0},
      {"just left of the middle of 't'", x_at(e, text, 4) + half_of_t - 1, false, 4, 4},
      {"at the middle of 't'", x_at(e, text, 4) + half_of_t + 1, false, 5, 5},
      {"right of the text", e.position().x + e.size().x - 4, false, 14, 14},
      {"double tap in a word", x_at(e, text, 5), true, 4, 9},  // "two" and its two spaces
      {"double tap in the spaces", x_at(e, text, 8), true, 4, 9},
      {"double tap in the last word", x_at(e, text, 11), true, 9, 14},
  };
  for (const Case& c : cases) {
    const Point p = on_text(e, c.x);
    e.on_pointer_down(p, c.double_click);
    // The release has to follow before the next case, as the field would otherwise still be
    // dragging. The field is not prepared again between cases; each press sets both ends afresh.
    e.on_pointer_up(p, c.double_click);
    EXPECT_EQ(e.anchor(), c.anchor) << c.what;
    EXPECT_EQ(e.caret(), c.caret) << c.what;
  }
  EXPECT_EQ(owner.journal.size(), cases.size());  // one click each
  EXPECT_EQ(owner.journal.front(), L"click edit");
}

// Sends the pointer through the driver and the loop, unlike the tests that call the field
// directly, so positions have to be converted to screen coordinates first.
TEST_P(EditTest, DraggingThePointerSelects) {
  const std::wstring text = L"hello world";
  ControlEdit& e = prepared(L"edit", text, 0, 0);
  // A move right after the press tells it from a tap-and-hold at once.
  driver.pointer_down(screen(on_text(e, x_at(e, text, 1))));
  driver.pointer_move(screen(on_text(e, x_at(e, text, 7))));
  driver.run_until_idle();
  // The pointer is still down, so the drag goes on and the selection already reaches to the last
  // move.
  EXPECT_TRUE(e.dragging());
  EXPECT_EQ(e.anchor(), 1u);
  EXPECT_EQ(e.caret(), 7u);
  driver.pointer_up(screen(on_text(e, x_at(e, text, 8))));
  driver.run_until_idle();
  EXPECT_FALSE(e.dragging());
  EXPECT_EQ(e.anchor(), 1u);
  // The release point counts as well: it lies one character beyond the last move and takes the
  // caret from 7 to 8.
  EXPECT_EQ(e.caret(), 8u);
  EXPECT_EQ(owner.journal, (Journal{L"click edit"}));
}

TEST_P(EditTest, ACaretBeforeThePaintAndOnAnEmptyFieldGoesToTheStart) {
  ControlEdit& e = edit();
  e.set_text(L"");
  driver.run_until_idle();
  // A text without characters has one boundary, so even a point 50 to the right of the field's
  // edge gives 0.
  EXPECT_EQ(e.caret_from_x(on_text(e, e.position().x + 50)), 0u);
}

// The scroll is the offset added to the text's x: 0 while the text starts at the left border,
// negative once it has moved left. With 93 for the text, one that is 150 wide and has its caret at
// the end would scroll to 93 - 150 = -57.
TEST_P(EditTest, AWideTextScrollsToKeepTheCaretInSightAndScrollsBackWhenShortened) {
  const std::wstring text = L"abcdefghijklmnopqrstuvwxyz0123";
  ControlEdit& e = prepared(L"edit", text, 30, 30);
  const int room = e.size().x - e.border_min().x - e.border_max().x - 1;  // less the caret
  const int whole = font.text_extent(text).x;
  // If the text fitted, the scroll would be 0 throughout and the expectations below would not test
  // scrolling.
  ASSERT_GT(whole, room + 20);
  EXPECT_EQ(e.scroll(), room - whole);  // the end is in sight
  press_key(e, key::home, 0);
  driver.run_until_idle();
  EXPECT_EQ(e.scroll(), 0);
  press_key(e, key::end, 0);
  driver.run_until_idle();
  EXPECT_EQ(e.scroll(), room - whole);
  // Deleting at the end takes the text back to the right edge: no empty room on the right.
  for (int i = 0; i < 3; ++i) press_key(e, key::backspace, 0);
  driver.run_until_idle();
  // 27 of the 30 characters are left. The offset is worked out anew from the shorter width, where
  // keeping the old one would leave a gap as wide as the three deleted characters.
  EXPECT_EQ(e.scroll(), room - font.text_extent(text.substr(0, 27)).x);
  // A caret left of the area moves it right until the caret is at its left edge.
  e.set_selection(27, 2);
  driver.run_until_idle();
  EXPECT_EQ(e.scroll(), -font.text_extent(text.substr(0, 2)).x);
  // Short enough to fit: no scroll.
  e.set_text(L"abc");
  driver.run_until_idle();
  EXPECT_EQ(e.scroll(), 0);
}

// The blink counter runs from 0 to 9, one tick every 50 milliseconds, with the caret shown from 0
// to 4 and hidden from 5 to 9. The test reads one screen pixel in the caret's column and compares
// it over time with what it was just after the field was prepared.
TEST_P(EditTest, TheCaretBlinksWhileFocusedAndFocusRaisesTheInputPanel) {
  ControlEdit& e = prepared(L"edit", L"ab", 2, 2);
  const bool pocket = !driver.session().config().is_smartphone();
  // The panel comes up with the focus on the Pocket PC and stays down on the Smartphone.
  EXPECT_EQ(driver.input_panel_up(), pocket);
  const gfx::Point caret = screen(Point{x_at(e, L"ab", 2), e.position().y + e.size().y / 2});
  const gfx::Pixel shown = driver.screen().at(caret.x, caret.y);
  const int before = e.blink();
  pass(50);
  // Taken modulo the period because the counter may stand at 9, from where the next tick leads to
  // 0.
  EXPECT_EQ(e.blink(), (before + 1) % ControlEdit::blink_period);
  // The caret is off during the second half of the ten ticks.
  for (int i = 0; i < 20 && e.blink() != 5; ++i) pass(50);
  ASSERT_EQ(e.blink(), 5);
  EXPECT_NE(driver.screen().at(caret.x, caret.y), shown);
  for (int i = 0; i < 20 && e.blink() != 0; ++i) pass(50);
  ASSERT_EQ(e.blink(), 0);
  EXPECT_EQ(driver.screen().at(caret.x, caret.y), shown);
  // Typing shows it at once.
  pass(300);
  // Six ticks after 0 the counter is in its hidden half, so the reset to 0 caused by typing can be
  // told from a caret that was visible anyway.
  ASSERT_GE(e.blink(), 5);
  EXPECT_TRUE(e.on_char(L"c"));
  EXPECT_EQ(e.blink(), 0);

  // Losing the focus: caret and anchor to 0, no blinking, the panel down.
  e.set_selection(1, 3);
  probe(*form, L"other").set_focus();
  driver.run_until_idle();
  EXPECT_EQ(e.anchor(), 0u);
  EXPECT_EQ(e.caret(), 0u);
  EXPECT_FALSE(driver.input_panel_up());
  pass(100);
  // Two ticks' worth of time has passed, so a counter still running would have left 0.
  EXPECT_EQ(e.blink(), 0);
  // A read-only field does not raise the panel.
  edit(L"locked").set_focus();
  driver.run_until_idle();
  // The panel is already down when the read-only field takes the focus; what is checked is that it
  // stays so on both devices.
  EXPECT_FALSE(driver.input_panel_up());
}

// The selection box under the selected characters, which are drawn in the selection colour; with
// the caret at the selection's start the box leaves the caret's column unhighlighted. A read-only
// field shows its selection without a caret, in its own picture.
TEST_P(EditTest, PaintsTheSelectionAndTheCaret) {
  ControlEdit& locked = prepared(L"locked", L"read only", 0, 4);
  ControlEdit& e = prepared(L"edit", L"hello world", 8, 2);
  // Set a second time because preparing "edit" took the focus from this field, which put its
  // anchor and caret back to 0.
  locked.set_selection(0, 4);
  platform::gfx::Surface surface(120, 70);
  // Filled with 240 in all three channels, the form's background in the skin, since the fields are
  // painted here without their form. The surface of 120 by 70 is just large enough to hold both
  // fields with a margin of 10.
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 120; ++x) surface.at(x, y) = 0x00F0F0F0;
  skinner::CanvasImpl impl(surface, Point{0, 0}, Point{120, 70});
  skinner::Canvas canvas(impl);
  e.paint(canvas, Point{0, 0}, Point{120, 70});
  locked.paint(canvas, Point{0, 0}, Point{120, 70});
  EXPECT_TRUE(matches_golden(surface, "tests/ui/golden/edit_selection.png"));  // alike on both kinds
}

TEST_P(EditTest, HitsWhereTheStatesPictureIsOpaqueOrAllOverWithoutAPicture) {
  const ControlEdit& e = edit();
  const Point middle = e.position() + Point{e.size().x / 2, e.size().y / 2};
  EXPECT_FALSE(e.hit_test(e.position()));  // the picture's transparent corner
  EXPECT_TRUE(e.hit_test(middle));
  // The far corner is already outside: the right and bottom edges do not belong to the field.
  EXPECT_FALSE(e.hit_test(e.position() + e.size()));
  // Created without a kind, so it has no picture to consult and the whole rectangle counts,
  // including the corner that misses in the field above.
  ControlEdit bare(*form, L"", skinner::Control::without_kind);
  bare.set_bounds(e.position(), e.size());
  bare.load();
  EXPECT_TRUE(bare.hit_test(e.position()));
  EXPECT_TRUE(bare.hit_test(middle));
  EXPECT_FALSE(bare.hit_test(e.position() + e.size()));
}

// Cut, Copy and Delete need a selection, and Cut, Paste and Delete a field that is not read-only.
// Select All is greyed once the selection covers the whole text, in either direction, which an
// empty text fulfils from the start.
TEST_P(EditTest, TheContextMenuEnablesWhatTheSelectionAllows) {
  struct Case {
    const wchar_t* name;
    std::wstring text;
    std::size_t anchor, caret;
    std::vector<std::uint32_t> greyed;  // Cut, Copy, Paste, Delete, Select All
  };
  const std::vector<Case> cases = {
      {L"edit", L"hello", 1, 3, {0, 0, 0, 0, 0}},
      {L"edit", L"hello", 2, 2, {1, 1, 0, 1, 0}},
      {L"edit", L"hello", 5, 0, {0, 0, 0, 0, 1}},  // everything selected
      {L"edit", L"", 0, 0, {1, 1, 0, 1, 1}},
      {L"locked", L"hello", 1, 3, {1, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    ControlEdit& e = prepared(c.name, c.text, c.anchor, c.caret);
    // Queued before the menu opens, as on_context_up() comes back when the menu has been answered.
    driver.dismiss_menu();
    e.on_context_up(Point{20, 20}, false);
    EXPECT_EQ(greyed_in_last_menu(), c.greyed) << platform::text::to_utf8(c.name) << " " << c.anchor << ".." << c.caret;
    EXPECT_EQ(e.get_text(), c.text);
  }
  std::vector<std::wstring> texts;
  for (const auto& item : driver.menus_shown().back().items)
    texts.push_back(item.info.flags & pw::MF_SEPARATOR ? L"-" : item.info.text);
  // The fixture translates menuPaste and nothing else, so one caption changes and the others keep
  // their English text. The menu read here is the read-only field's; greyed entries are still
  // listed.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Cut", L"Copy", L"Einf\u00fcgen", L"Delete", L"-", L"Select All"}));
}

TEST_P(EditTest, TheContextMenuCommandsEditTheField) {
  struct Case {
    const wchar_t* caption;
    std::wstring result;
    std::size_t anchor, caret;
    std::wstring clipboard;
    int changes;
  };
  // The selection 1..4 is "ell". Pasting replaces it, giving "h", "clip" and "o" with the caret at
  // 1 + 4 = 5. Cut and Delete leave the same text and differ in what the clipboard holds
  // afterwards.
  const std::vector<Case> cases = {
      {L"Cut", L"ho", 1, 1, L"ell", 1},
      {L"Copy", L"hello", 1, 4, L"ell", 0},
      {L"Einf\u00fcgen", L"hclipo", 5, 5, L"clip", 1},
      {L"Delete", L"ho", 1, 1, L"clip", 1},
      {L"Select All", L"hello", 0, 5, L"clip", 0},
  };
  for (const Case& c : cases) {
    ControlEdit& e = prepared(L"edit", L"hello", 1, 4);
    pw::set_clipboard_text(L"clip");
    // Chosen in advance and by the caption as shown, hence the translated one for pasting. The
    // command has run by the time on_context_up() returns, so the results can be read at once.
    driver.choose_menu(c.caption);
    e.on_context_up(Point{20, 20}, false);
    EXPECT_EQ(e.get_text(), c.result) << platform::text::to_utf8(c.caption);
    EXPECT_EQ(e.anchor(), c.anchor) << platform::text::to_utf8(c.caption);
    EXPECT_EQ(e.caret(), c.caret) << platform::text::to_utf8(c.caption);
    EXPECT_EQ(clipboard(), c.clipboard) << platform::text::to_utf8(c.caption);
    EXPECT_EQ(text_changes(), c.changes) << platform::text::to_utf8(c.caption);
  }
}

TEST_P(EditTest, TapAndHoldOpensTheContextMenu) {
  ControlEdit& e = prepared(L"edit", L"hello", 1, 3);
  // Earlier menus stay in the driver's list, so the test compares counts to see that the hold
  // opened exactly one.
  const std::size_t menus = driver.menus_shown().size();
  driver.pointer_down(centre_of(e));
  // Lets the time pass as a step of the loop while the pointer is held still, where
  // DraggingThePointerSelects moves it at once. The menu's dismissal is queued next, ready for
  // when it opens.
  driver.step([&] { driver.advance(600); });
  driver.dismiss_menu();
  driver.run_until_idle();
  driver.pointer_up(centre_of(e));
  driver.run_until_idle();
  ASSERT_EQ(driver.menus_shown().size(), menus + 1);
  EXPECT_FALSE(e.dragging());
  EXPECT_EQ(e.anchor(), 1u);  // the hold moved no caret
  EXPECT_EQ(e.caret(), 3u);
}

TEST_P(EditTest, TheApplicationKeyOpensTheMenuAtTheCaret) {
  ControlEdit& e = prepared(L"edit", L"hello", 2, 2);
  driver.choose_menu(L"Select All");
  EXPECT_TRUE(press_key(e, key::apps, 0));
  EXPECT_EQ(e.anchor(), 0u);
  EXPECT_EQ(e.caret(), 5u);
  // Uses boundary 2, where the caret stood when the key was pressed; Select All has since moved it
  // to 5. Vertically the menu opens in the middle of the area between the borders: 10 + 2 + (20 -
  // 2 - 2) / 2 = 20.
  const gfx::Point at = screen(Point{x_at(e, L"hello", 2), e.position().y + e.border_min().y +
                                                              (e.size().y - e.border_min().y - e.border_max().y) / 2});
  EXPECT_EQ(driver.menus_shown().back().rect.left, at.x);
  EXPECT_EQ(driver.menus_shown().back().rect.top, at.y);
}

// Back arrives as the escape key. A phone treats it as Backspace as long as the field can delete
// something, and the false result otherwise lets the key go on. On the Pocket PC it is not handled
// even with text before the caret.
TEST_P(EditTest, TheBackKeyDeletesBackwardsOnAPhoneWhileThereIsSomethingToDelete) {
  const bool phone = driver.session().config().is_smartphone();
  ControlEdit& e = prepared(L"edit", L"ab", 2, 2);
  EXPECT_EQ(e.on_key_down(key::escape), phone);
  EXPECT_EQ(e.get_text(), phone ? L"a" : L"ab");
  e.set_text(L"");
  EXPECT_FALSE(e.on_key_down(key::escape));  // nothing left: Back goes on to the form
  ControlEdit& locked = prepared(L"locked", L"ab", 2, 2);
  // Holds on the phone as well: a read-only field has nothing it may delete, although its text is
  // not empty.
  EXPECT_FALSE(locked.on_key_down(key::escape));
  EXPECT_EQ(locked.get_text(), L"ab");
}

}  // namespace
}  // namespace montaro::testing
