// The Pocket PC menu bar (soft keys or toolbar) and the Smartphone soft-key bar.
#include "ui/MenuBars.h"

#include <algorithm>
#include <cwctype>

#include "base/Path.h"
#include "ui/Device.h"
#include "base/Log.h"
#include "ui/Form.h"
#include "ui/Log.h"
#include "ui/SkinImage.h"

namespace skinner {

namespace pw = platform::window;

namespace {

// Shown text beside the picture of a toolbar button.
constexpr std::uint8_t button_show_text = 0x80;
// The soft keys carry these commands only from build() until update() deletes them. The buttons
// that replace them are numbered from first_bar_command.
constexpr std::uint32_t soft_key_placeholder_left = 40000;
constexpr std::uint32_t soft_key_placeholder_right = 40001;

// Every bar takes its own id from the back of its style's pool and gives it back when it goes.
std::vector<int>& id_pool(bool soft_keys) {
  // Ids are taken from and returned to the back, so the first toolbar gets 121 and a returned id
  // is the next one handed out. Five bars of each style can hold an id at once.
  static std::vector<int> toolbar{117, 118, 119, 120, 121};
  static std::vector<int> soft{1117, 1118, 1119, 1120, 1121};
  return soft_keys ? soft : toolbar;
}

// Turns "&File" into "File". A caption made only of ampersands comes out empty, and add_button()
// then treats the button as having no text.
std::wstring without_ampersands(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  return out;
}

// The strip picture of the program folder, or null when it cannot be read.
const platform::gfx::Surface* load_strip(ImageRef& holder, int picture_size) {
  const std::wstring folder = liba::expand_path(L"%app_path%/menubar/menubar");
  // The returned surface belongs to the image that `holder` refers to, so the caller must keep
  // `holder` alive and unchanged for as long as it uses the pointer.
  holder = ImageRef(folder, picture_size == 32 ? L"toolbar32" : L"toolbar16", false);
  const SkinImage* image = holder.get_image();
  return image && image->is_loaded() ? &image->picture() : nullptr;
}

}  // namespace

// ---- Pocket PC ------------------------------------------------------------------------------

MenuManagerImplPocket::MenuManagerImplPocket(bool soft_keys) : m_soft_keys(soft_keys) {}

// The bar goes before the drop-down menus its buttons refer to. The id is returned only if build()
// ever took one, which 0 rules out.
MenuManagerImplPocket::~MenuManagerImplPocket() {
  if (m_bar) pw::destroy_menu_bar(m_bar);
  for (pw::MenuHandle menu : m_dropdowns) pw::destroy_menu(menu);
  if (m_resource_id != 0) {
    id_pool(m_soft_keys).push_back(m_resource_id);
    write_log(L"~MenuManagerImplPocket() returning id" + std::to_wstring(m_resource_id) + L"\n");
  }
}

// Both tables are indexed by command id, so they must always have the same length. on_command()
// checks its index against m_names alone.
void MenuManagerImplPocket::resize_command_tables(std::size_t count) {
  m_names.resize(count);
  m_targets.resize(count, nullptr);
}

// Makes the bar once; later calls return at the first test. Failure is reported only by m_bar
// staying null, which update() checks before it touches any button.
void MenuManagerImplPocket::build(Form& form) {
  if (m_bar || !pw::is_visible(form.window())) return;
  if (m_resource_id == 0) {
    std::vector<int>& pool = id_pool(m_soft_keys);
    if (pool.empty()) gluck(L"ControlMenuMainImpl", L"Add more tolbar ids to the resource file! :)");
    m_resource_id = pool.back();
    pool.pop_back();
  }
  write_log(L"MenuManagerImplPocket::build() creating " + std::to_wstring(m_resource_id) + L"\n");
  std::vector<pw::BarButton> placeholders;
  if (m_soft_keys) {
    placeholders.push_back(pw::BarButton{-1, soft_key_placeholder_left, true, false, std::nullopt, 0, {}});
    placeholders.push_back(pw::BarButton{-1, soft_key_placeholder_right, true, false, std::nullopt, 0, {}});
  }
  m_bar = pw::create_menu_bar(form.window(), m_soft_keys ? pw::BarStyle::soft_keys : pw::BarStyle::toolbar,
                              placeholders);
  if (!m_bar) {
    write_log(L"ERROR: SHCreateMenuBar failed\n");
    return;
  }
  // Soft keys load no picture strip, so m_first_image stays -1 and add_button() skips the picture
  // step for them. The early return also skips clear_buttons(), which update() calls itself
  // straight after build().
  if (m_soft_keys) {
    write_log(L"MenuManagerImplPocket::build() creating softbuttons\n");
    pw::bar_set_button(m_bar, soft_key_placeholder_left, std::wstring(), true, true);
    pw::bar_set_button(m_bar, soft_key_placeholder_right, std::wstring(), true, true);
    return;
  }
  write_log(L"MenuManagerImplPocket::build() loading bitmaps\n");
  ImageRef holder;
  int size = 16;
  const platform::gfx::Surface* strip = nullptr;
  // The large strip is tried only at 192 dpi. If it cannot be read, the 16-pixel strip serves
  // there too, and `size` is set back so that the picture count below matches the strip in use.
  if (pw::logical_dpi() == 192) {
    size = 32;
    strip = load_strip(holder, size);
  }
  if (!strip) {
    size = 16;
    strip = load_strip(holder, size);
  }
  if (!strip) write_log(L"ERROR: LoadBitmap failed\n");
  // A strip narrower than one picture would give a count of 0, so it is treated as a failed load.
  // A 48-pixel strip at size 16 gives three pictures, positions 0 to 2. Without a strip the bar
  // still works, with buttons that have no picture.
  if (strip && strip->width() >= size) {
    m_image_count = strip->width() / size;
    m_first_image = pw::bar_add_image_strip(m_bar, *strip, size);
  } else {
    write_log(L"ERROR: Toolbar image failed to load\n");
  }
  clear_buttons();
}

// Empties the bar and pads both tables with blank entries up to first_bar_command, so that a
// command id is also its table index. The next button added therefore gets id 100. The buttons are
// deleted before the menus they point to are destroyed.
void MenuManagerImplPocket::clear_buttons() {
  pw::bar_delete_all_buttons(m_bar);
  for (pw::MenuHandle menu : m_dropdowns) pw::destroy_menu(menu);
  m_dropdowns.clear();
  m_names.assign(first_bar_command, std::wstring());
  m_targets.assign(first_bar_command, nullptr);
  m_built_count = first_bar_command;
}

// Appends one button and, where asked, a separator. `counter` is the position in the bar and also
// counts separators, while command ids count buttons only: if the first of two buttons has a
// separator, the buttons stand at positions 0 and 2 but have commands 100 and 101. `last`
// suppresses a separator at the end of the bar.
void MenuManagerImplPocket::add_button(const MenuItem& node, bool dropdown, bool last, int& counter) {
  write_log(L"wince_bug_resource_id=" + std::to_wstring(node.position) + L" text=" + node.caption + L" id=" +
            node.command + L"\n");
  pw::BarButton button;
  if (node.position >= 0 && m_first_image >= 0) {
    // A position past the end of the strip is only logged; the button is still inserted, without a
    // picture.
    if (node.position < m_image_count) {
      button.image = m_first_image + node.position;
      write_log(L"Using bitmap with wince_bug_resource_id=" + std::to_wstring(node.position) + L"\n");
    } else {
      write_log(L"ERROR: invalid toolbar image requested. wince_bug_resource_id=" + std::to_wstring(node.position) +
                L"\n");
    }
  }
  // The id is the table size before the two pushes, which makes it the index of the entries they
  // add. The pushes must stay paired and directly after this line.
  button.command = static_cast<std::uint32_t>(m_names.size());
  m_names.push_back(node.command);
  m_targets.push_back(node.owner);
  button.enabled = node.enabled != 0;
  const std::wstring text = without_ampersands(node.caption);
  if (!text.empty()) button.text = text;
  if (dropdown) {
    // The menu starts empty and is filled by on_init_menu_popup() when it opens. m_dropdowns owns
    // the handle until clear_buttons() or the destructor destroys it.
    button.menu = pw::create_popup_menu();
    m_dropdowns.push_back(button.menu);
    button.style = pw::BTNS_DROPDOWN | pw::BTNS_AUTOSIZE | button_show_text;
    if (text.empty()) button.style = pw::BTNS_DROPDOWN | button_show_text;
  } else {
    button.style = text.empty() ? 0 : pw::BTNS_AUTOSIZE;
  }
  pw::bar_insert_button(m_bar, counter++, button);
  if (node.separator_after && !last) {
    pw::BarButton separator;
    separator.style = pw::BTNS_SEPARATOR;
    pw::bar_insert_button(m_bar, counter++, separator);
  }
}

// Rebuilds the whole bar after invalidate(). The mark is cleared only once a bar exists, and
// before the manager is asked for its items, so an invalidate() during the rebuild leads to
// another one.
void MenuManagerImplPocket::update(Form& form) {
  if (!m_dirty) return;
  build(form);
  if (!m_bar) return;  // still marked: the next rebuild tries again
  m_dirty = false;
  clear_buttons();
  int counter = 0;
  MenuManager& manager = form.menu_manager();
  if (m_soft_keys) {
    MenuItem left(L"#FakeId#", L"");
    manager.left_soft_key(left);
    MenuItem right(L"#FakeId#", L"");
    manager.right_soft_key(right);
    // The left key must be added first: it gets first_bar_command and the right key the id after
    // it, which is how on_init_menu_popup() tells them apart.
    add_button(left, !left.children.empty(), false, counter);
    add_button(right, !right.children.empty(), false, counter);
  } else {
    const std::vector<MenuManager::Item*> items = manager.items();
    for (std::size_t i = 0; i < items.size(); ++i)
      add_button(items[i]->describe(), items[i]->is_submenu(), i + 1 == items.size(), counter);
  }
  // Ids below this count belong to the bar's own buttons; table entries from here on belong to an
  // opened menu.
  m_built_count = m_names.size();
}

// Handles bar buttons and menu entries alike, since both use the same tables. The command is
// copied because the listener may cause a rebuild that reassigns m_names while the text is still
// in use.
void MenuManagerImplPocket::on_command(Form&, WParam wparam, LParam) {
  if (wparam < first_bar_command || wparam >= m_names.size()) return;
  Listener* target = m_targets[wparam];
  const std::wstring command = m_names[wparam];
  if (target) target->on_command(command);
}

// Fills a drop-down menu afresh as it opens, so it shows the manager's current state. The low word
// of `lparam` is taken as the command id of the button that owns the menu; ids outside the bar's
// own range are ignored.
void MenuManagerImplPocket::on_init_menu_popup(Form& form, WParam wparam, LParam lparam) {
  const std::size_t id = pw::low_word(static_cast<std::uintptr_t>(lparam));
  if (id < first_bar_command || id >= m_built_count) return;
  const pw::MenuHandle menu = pw::MenuHandle::from_wparam(wparam);
  // Drops the entries of the menu opened before, leaving the tables as update() left them.
  resize_command_tables(m_built_count);
  pw::delete_all_menu_items(menu);
  MenuManager& manager = form.menu_manager();
  MenuItem node(L"#FakeId#", L"");
  if (m_soft_keys) {
    if (id == first_bar_command)
      manager.left_soft_key(node);
    else
      manager.right_soft_key(node);
  } else {
    const std::vector<MenuManager::Item*> items = manager.items();
    // update() adds one button per item in order, so command 102 is item 2. The list is fetched
    // again here and may have become shorter since the bar was built, hence the bounds check.
    const std::size_t index = id - first_bar_command;
    if (index >= items.size()) return;
    node = items[index]->describe();
    manager.fill_popup(node);
  }
  fill_menu(node, menu, m_names, &m_targets);
}

// ---- Smartphone -----------------------------------------------------------------------------

MenuManagerImplSmartphone::~MenuManagerImplSmartphone() {
  if (m_bar) pw::destroy_menu_bar(m_bar);
}

void MenuManagerImplSmartphone::build(Form& form) {
  if (m_bar || !pw::is_visible(form.window())) return;
  std::vector<pw::BarButton> keys;
  // These keys keep their commands for the life of the bar, so update() only has to replace their
  // captions.
  keys.push_back(pw::BarButton{-1, smartphone_left_key, true, true, std::wstring(), 0, {}});
  keys.push_back(pw::BarButton{-1, smartphone_right_key, true, true, std::wstring(), 0, {}});
  m_bar = pw::create_menu_bar(form.window(), pw::BarStyle::soft_keys, keys);
  if (!m_bar) return;
  pw::bar_override_back_key(m_bar, true);
}

void MenuManagerImplSmartphone::update(Form& form) {
  if (!m_dirty) return;
  build(form);
  if (!m_bar) return;  // still marked: the next rebuild tries again
  m_dirty = false;
  MenuItem left(L"#FakeIdSoft1#", L"");
  form.menu_manager().left_soft_key(left);
  MenuItem right(L"#FakeIdSoft2#", L"");
  form.menu_manager().right_soft_key(right);
  pw::bar_set_button(m_bar, smartphone_left_key, left.caption, true, false);
  pw::bar_set_button(m_bar, smartphone_right_key, right.caption, true, false);
}

// Asks the manager for the key's node again at each press, so the command or menu is current even
// if the caption was set earlier. A node without children runs its command directly; one with
// children opens a menu.
void MenuManagerImplSmartphone::on_command(Form& form, WParam wparam, LParam) {
  const bool left_key = wparam == smartphone_left_key;
  if (!left_key && wparam != smartphone_right_key) return;
  MenuItem node(L"#FakeId#", L"");
  if (left_key)
    form.menu_manager().left_soft_key(node);
  else
    form.menu_manager().right_soft_key(node);
  if (node.children.empty()) {
    if (node.owner) node.owner->on_command(node.command);
    return;
  }
  const WorkArea work = get_work_area(true);
  // The menu's bottom edge sits one pixel below the work area's height, at the side of the pressed
  // key. For a work area of 176 by 180 the left key anchors at (0, 181) and the right key at (176,
  // 181).
  const Point anchor{left_key ? 0 : work.size.x, work.size.y + 1};
  Listener* target = nullptr;
  const std::wstring chosen =
      show_popup_menu(form, node, anchor, left_key ? HAlignment::LEFT : HAlignment::RIGHT, VAlignment::BOTTOM, &target);
  if (!chosen.empty() && target) target->on_command(chosen);
}

// The high word of `lparam` holds the key and the low word its flags, from which a release is told
// from a press.
void MenuManagerImplSmartphone::on_hotkey(Form& form, WParam wparam, LParam lparam) {
  const auto packed = static_cast<std::uintptr_t>(lparam);
  if (pw::high_word(packed) != pw::vk::escape) return;
  // Window class names ignore case, so the name is put in upper case before comparing. Cutting it
  // to nine characters cannot cause a false match, because the longest name compared has seven.
  std::wstring focus_class = pw::get_class_name(pw::get_focus()).substr(0, 9);
  std::transform(focus_class.begin(), focus_class.end(), focus_class.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); });
  if (focus_class == L"EDIT" || focus_class == L"CAPEDIT") {
    // The text field gets the original message, so Back can erase a character there instead of
    // acting as Escape on the form.
    pw::send_back_to_focus_window(pw::WM_HOTKEY, wparam, lparam);
    return;
  }
  if (pw::low_word(packed) == pw::HOTKEY_RELEASED)
    form.on_key_up(key::escape);
  else
    form.on_key_down(key::escape);
}

// ---- Choice ---------------------------------------------------------------------------------

void install_menu_managers() {
  set_menu_manager_factory([](MenuStyle style) -> std::unique_ptr<MenuManagerImpl> {
    // Both Pocket PC styles share one class and differ only in the flag. A value outside these
    // cases yields no manager.
    switch (style) {
      case MenuStyle::smartphone:
        return std::make_unique<MenuManagerImplSmartphone>();
      case MenuStyle::pocket_soft_keys:
        return std::make_unique<MenuManagerImplPocket>(true);
      case MenuStyle::pocket_toolbar:
        return std::make_unique<MenuManagerImplPocket>(false);
    }
    return nullptr;
  });
}

}  // namespace skinner
