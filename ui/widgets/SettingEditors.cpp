// The settings editors' factory: editors by setting type, value painting and normalising.
#include "ui/widgets/SettingEditors.h"

#include "base/Finder.h"
#include "base/Path.h"
#include "base/Text.h"
#include "ui/Canvas.h"
#include "ui/Container.h"
#include "ui/Properties.h"
#include "ui/widgets/Look.h"

namespace skinner {

namespace {

// Every factory operation branches on the setting's type string: activation builds an editor or
// toggles the value, painting turns the stored text into shown text, and normalising replaces a
// value outside the allowed choices. The combo editors work by index between what the box shows
// and what is stored. Editors and normaliser take languages and skins from the same two listing
// functions, so a path the normaliser settles on is one that the editor can select.
const std::wstring default_edit_kind = L"Edit";
const std::wstring default_choice_kind = L"ComboBoxReadonly";

const std::wstring& kind_or(const std::wstring& kind, const std::wstring& fallback) {
  return kind.empty() ? fallback : kind;
}

// A check box's value: false when it does not read as a bool.
bool flag_of(const std::wstring& text) {
  bool on = false;
  // A failed parse returns a literal false, so the result does not depend on what from_string
  // leaves in the flag.
  if (!liba::from_string(text, on)) return false;
  return on;
}

// The first choice for which `same` holds, else the first choice; then the drop-down opens.
template <class Box, class Same>
void select_and_open(Box& box, std::int32_t count, Same same) {
  // Index 0 stands when nothing matches and also when count is 0. The box then gets an index with
  // no item behind it, which both get_value methods turn into an empty text.
  std::int32_t index = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (same(i)) {
      index = i;
      break;
    }
  }
  box.set_selected(index);
  box.show_dropdown();
}

// The stored text of the choice at `index`, empty when there is none.
std::wstring value_at(const std::vector<std::wstring>& values, std::int32_t index) {
  // The negative test comes first, so the cast to an unsigned index below cannot wrap.
  if (index < 0 || index >= static_cast<std::int32_t>(values.size())) return std::wstring();
  return values[static_cast<std::size_t>(index)];
}

void draw_value_text(const Look& look, Canvas& canvas, const std::wstring& text, Point position, Point size) {
  look.font.draw_text(canvas, look.colour, text, position, size, HAlignment::LEFT, VAlignment::VCENTER);
}

// Keeps the value when it is one of the paths; otherwise it becomes the last path that
// `is_default` picks, else the first path, else empty (which the default then fills).
template <class IsDefault>
void settle_path_choice(SettingNode& setting, const std::vector<std::wstring>& choices, IsDefault is_default) {
  const std::wstring v = setting.value();
  std::wstring fallback;
  for (const std::wstring& path : choices) {
    if (liba::is_same_path(path, v)) return;
    // The first path is taken without asking is_default. With paths A, B, C and a default that
    // picks B, the fallback goes A, B, B; if nothing is picked it stays A. The walk goes on after
    // a default is found, because a later path may still equal the stored value, and that leaves
    // the setting untouched.
    if (fallback.empty() || is_default(path)) fallback = path;
  }
  setting.set(fallback);
}

}  // namespace

// Nothing is sorted here: the order by name has to come from the collector, and the first-path
// fallback in normalising depends on it.
std::vector<std::wstring> language_files() {
  os::FilesCollector collector;
  collector.search(L"%app_path%", L"*.lng", L"*", false);
  return collector.files();
}

std::vector<SkinFinder::SkinDesc> installed_skins(const SettingNode& setting) {
  platform::gfx::Size resolution{0, 0};
  std::wstring width, height;
  // A half-read pair is reset. For "240 abc" the width is already 240 when the height fails, so
  // both go back to 0. When the split fails, no number is read and the initial 0 × 0 stays.
  if (liba::split_at(setting.schema_attribute(L"resolution"), L" ", width, height) &&
      !(liba::from_string(width, resolution.width) && liba::from_string(height, resolution.height)))
    resolution = platform::gfx::Size{0, 0};
  SkinFinder finder(setting.schema_attribute(L"skin_path"), setting.schema_attribute(L"version"), resolution,
                    setting.schema_attribute(L"skin_registry_key"));
  // A member of a local object is not moved on return by itself; without std::move the whole list
  // would be copied.
  return std::move(finder.skins);
}

// --- editors

IOEdit::IOEdit(Container& container, const std::wstring& kind)
    : m_edit(container, kind_or(kind, default_edit_kind), Control::with_kind_path) {}

// Leaves the choices empty; the delegating or derived constructor fills them through add.
IOComboBox::IOComboBox(Container& container, const std::wstring& kind, Match match)
    : m_box(container, kind_or(kind, default_choice_kind), Control::with_kind_path), m_match(match) {}

IOComboBox::IOComboBox(Container& container, const std::wstring& kind, const SettingNode& setting)
    : IOComboBox(container, kind, Match::text) {
  // The delegated constructor has finished by now, so m_box exists and can translate the names.
  for (const liba::SettingParam& param : liba::setting_params(setting)) add(m_box.translate(param.name, param.name), param.value);
}

// The two pushes keep item i of the box and m_values[i] the same choice. An item added to only one
// of them would make get_value return the text of a neighbour.
void IOComboBox::add(const std::wstring& shown, const std::wstring& stored) {
  m_box.items.push_back(shown);
  m_values.push_back(stored);
}

void IOComboBox::set_value(const std::wstring& text) {
  select_and_open(m_box, static_cast<std::int32_t>(m_values.size()), [&](std::int32_t i) {
    const std::wstring& stored = m_values[static_cast<std::size_t>(i)];
    // Param values must match exactly, so "a" does not select "A"; only path choices use the
    // looser path comparison.
    return m_match == Match::path ? liba::is_same_path(stored, text) : stored == text;
  });
}

std::wstring IOComboBox::get_value() { return value_at(m_values, m_box.get_selected()); }

IOComboBoxLanguage::IOComboBoxLanguage(Container& container, const std::wstring& kind)
    : IOComboBox(container, kind, Match::path) {
  for (const std::wstring& path : language_files()) {
    const std::wstring name = liba::get_base_name(path);
    // m_box is private to the base, so it is reached through control(). Within this constructor
    // the virtual call resolves to IOComboBox's version, whose box is already built.
    add(control().translate(name, name), path);
  }
}

IOComboBoxSkin::IOComboBoxSkin(Container& container, const std::wstring& kind, const SettingNode& setting)
    : m_box(container, kind_or(kind, default_choice_kind), Control::with_kind_path) {
  // The items are the skin descriptions themselves, so the path travels with its item and no
  // second list has to be kept in step.
  m_box.items = installed_skins(setting);
}

void IOComboBoxSkin::set_value(const std::wstring& text) {
  // The lambda indexes items directly, so item_count() must not exceed the size of that list.
  select_and_open(m_box, m_box.item_count(),
                  [&](std::int32_t i) { return liba::is_same_path(m_box.items[static_cast<std::size_t>(i)].path, text); });
}

std::wstring IOComboBoxSkin::get_value() {
  const SkinFinder::SkinDesc* skin = m_box.item_at(m_box.get_selected());
  return skin ? skin->path : std::wstring();
}

// --- factory

std::unique_ptr<IOControl> IOControlFactory::create_control(Container& container, SettingNode& setting,
                                                            std::int32_t column) {
  (void)column;
  return create_standard_control(container, setting);
}

void IOControlFactory::paint_value(Container& container, const Look& look, Canvas& canvas, Point position, Point size,
                                   const SettingNode& setting) {
  paint_standard_value(container, look, canvas, position, size, setting);
}

std::unique_ptr<IOControl> IOControlFactory::create_standard_control(Container& container, SettingNode& setting) {
  const std::wstring& type = setting.type();
  const std::wstring kind = setting.schema_attribute(L"kind");
  if (type == L"Edit") return std::make_unique<IOEdit>(container, kind);
  if (type == L"CheckBox") {
    // Text that does not read as a bool counts as false, so the first activation turns it into
    // true. The null that follows is the same result as for an unknown type: it does not tell the
    // caller whether the value changed.
    if (!setting.is_readonly()) setting.set(!flag_of(setting.value()));
    return nullptr;
  }
  if (type == L"ComboBox") return std::make_unique<IOComboBox>(container, kind, setting);
  if (type == L"ComboBoxSkin") return std::make_unique<IOComboBoxSkin>(container, kind, setting);
  if (type == L"ComboBoxLanguage") return std::make_unique<IOComboBoxLanguage>(container, kind);
  return nullptr;
}

void IOControlFactory::paint_standard_value(Container& container, const Look& look, Canvas& canvas, Point position,
                                            Point size, const SettingNode& setting) {
  const std::wstring& type = setting.type();
  const std::wstring v = setting.value();
  if (type == L"Edit") {
    draw_value_text(look, canvas, v, position, size);
  } else if (type == L"CheckBox") {
    const Properties& skin = container.properties();
    const ImageRef picture = skin.get_image(L"CheckBox", L"", L"", flag_of(v) ? L"CheckedNormal" : L"Normal", ImageRef());
    // The picture keeps the skin's "Size" at the cell's top-left corner; the cell's own size is
    // not used.
    picture.draw(canvas, position, skin.get_point(L"CheckBox", L"", L"", L"Size", Point{0, 0}));
  } else if (type == L"ComboBox") {
    for (const liba::SettingParam& param : liba::setting_params(setting)) {
      // Only the first choice with an equal value is drawn; going on after it would paint a
      // duplicate's name over the first. A value that matches no choice leaves the cell without
      // text.
      if (param.value != v) continue;
      draw_value_text(look, canvas, container.properties().translate(param.name, param.name), position, size);
      break;
    }
  } else if (type == L"ComboBoxSkin") {
    // The text comes from the stored path alone, so painting runs no skin search and still names a
    // skin that is no longer installed.
    draw_value_text(look, canvas, liba::get_base_name(v), position, size);
  } else if (type == L"ComboBoxLanguage") {
    const std::wstring name = liba::get_base_name(v);
    draw_value_text(look, canvas, container.properties().translate(name, name), position, size);
  }
}

void IOControlFactory::normalize(SettingNode& setting) {
  const std::wstring& type = setting.type();
  const std::wstring d = setting.schema_attribute(L"default");
  if (type == L"ComboBoxLanguage") {
    // A language default is a base name compared exactly, case included, whereas a skin default
    // below is compared as a path.
    settle_path_choice(setting, language_files(), [&](const std::wstring& path) { return liba::get_base_name(path) == d; });
  } else if (type == L"ComboBoxSkin") {
    std::vector<std::wstring> paths;
    for (const SkinFinder::SkinDesc& skin : installed_skins(setting)) paths.push_back(skin.path);
    settle_path_choice(setting, paths, [&](const std::wstring& path) { return liba::is_same_path(path, d); });
  }
  // Check boxes and Param choices, and the default for an empty value of every other type.
  liba::PlainSettingNormalizer().normalize(setting);
}

}  // namespace skinner
