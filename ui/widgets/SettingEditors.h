// The editors of the settings tree: for a setting, the factory makes the control that edits its
// value in place (or changes the value at once, for a check box), paints the value into a cell,
// and normalises it, that is gives it a valid form for its type, with the schema's "default" where
// the value is missing or not one of the allowed choices. The settings store uses the same
// normaliser after loading, through the interface it declares (base/Settings.h).
//
// Setting types (the schema's "type", compared exactly):
//   "Edit"              a text field of the schema's "kind" (default "Edit");
//   "CheckBox"          no editor: activating the value toggles it between "true" and "false";
//   "ComboBox"          a read-only combo box of the "Param" children: their names (translated)
//                       are shown, their values stored;
//   "ComboBoxLanguage"  the "*.lng" files directly in the program's folder, stored as full paths;
//   "ComboBoxSkin"      the skins that the skin finder finds with the schema's "skin_path",
//                       "version", "resolution" ("W H") and "skin_registry_key", stored as paths.
// The combo editors use the kind "ComboBoxReadonly" when the schema names none. Any other type is
// shown without a value and is not edited (the program's own factory adds its types on top).
//
// Decisions kept here:
// - Read-only check boxes never toggle: read-only settings never change through the tree.
// - A combo editor over no choices selects nothing and gives an empty value, which normalising
//   then replaces.
// - Language and skin paths are compared as paths (path macros expanded, case ignored), both when
//   an editor selects the current value and when normalising, so a stored "%app_path%/..." value
//   or one that differs only in case is kept.
// - Language files are listed sorted by name, so the fallback language does not depend on the
//   order in which the folder happens to list its entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "ui/Point.h"
#include "ui/SkinFinder.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/ComboBoxSkins.h"
#include "ui/widgets/Edit.h"

namespace skinner {

class Canvas;
class Container;
struct Look;

// An editor of one setting's value, laid over the value cell by the settings tree.
class IOControl {
 public:
  virtual ~IOControl() = default;
  virtual void set_value(const std::wstring& text) = 0;
  virtual std::wstring get_value() = 0;
  // The control that sits in the value cell.
  virtual Control& control() = 0;
};

// The built-in factory; the program's own factory derives from it and falls back on the standard
// operations for the types it does not add.
class IOControlFactory : public liba::SettingNormalizer {
 public:
  // A new editor in `container` (the grid's inner container, whose skin handle gives its looks
  // and translations), or null when the setting is not edited through an editor.
  virtual std::unique_ptr<IOControl> create_control(Container& container, SettingNode& setting, std::int32_t column);
  // Draws the setting's value in the cell, in the look's font and colour.
  virtual void paint_value(Container& container, const Look& look, Canvas& canvas, Point position, Point size,
                           const SettingNode& setting);
  // The built-in rules of every type (above and in base/Settings.h).
  void normalize(SettingNode& setting) final;

  std::unique_ptr<IOControl> create_standard_control(Container& container, SettingNode& setting);
  void paint_standard_value(Container& container, const Look& look, Canvas& canvas, Point position, Point size,
                            const SettingNode& setting);
};

class IOEdit : public IOControl {
 public:
  // `kind` empty: "Edit".
  IOEdit(Container& container, const std::wstring& kind);

  void set_value(const std::wstring& text) override { m_edit.set_text(text); }
  std::wstring get_value() override { return m_edit.get_text(); }
  Control& control() override { return m_edit; }
  ControlEdit& edit() { return m_edit; }

 private:
  ControlEdit m_edit;
};

// A choice among shown texts, each standing for a stored text. set_value selects the first choice
// that stands for the text (the first choice when none does) and opens the drop-down at once.
class IOComboBox : public IOControl {
 public:
  // The "Param" children of the setting: names translated, values stored. `kind` empty:
  // "ComboBoxReadonly".
  IOComboBox(Container& container, const std::wstring& kind, const SettingNode& setting);

  void set_value(const std::wstring& text) override;
  // The stored text of the selected choice; empty when none is selected.
  std::wstring get_value() override;
  Control& control() override { return m_box; }
  ControlComboBoxStringReadonly& box() { return m_box; }
  const std::vector<std::wstring>& values() const { return m_values; }

 protected:
  enum class Match { text, path };
  IOComboBox(Container& container, const std::wstring& kind, Match match);
  // Adds one choice.
  void add(const std::wstring& shown, const std::wstring& stored);

 private:
  ControlComboBoxStringReadonly m_box;
  std::vector<std::wstring> m_values;
  Match m_match;
};

// The language files: their base names translated are shown, their full paths stored.
class IOComboBoxLanguage : public IOComboBox {
 public:
  IOComboBoxLanguage(Container& container, const std::wstring& kind);
};

// The installed skins the setting's schema asks for. set_value selects the first skin at the path
// (the first skin when none is there) and opens the drop-down at once.
class IOComboBoxSkin : public IOControl {
 public:
  // `kind` empty: "ComboBoxReadonly".
  IOComboBoxSkin(Container& container, const std::wstring& kind, const SettingNode& setting);

  void set_value(const std::wstring& text) override;
  // The selected skin's path; empty when none is selected.
  std::wstring get_value() override;
  Control& control() override { return m_box; }
  TabElementSettingsSkin::ControlComboBoxSkins& box() { return m_box; }

 private:
  TabElementSettingsSkin::ControlComboBoxSkins m_box;
};

// The skins the skin finder finds with the setting's "skin_path", "version", "resolution" and
// "skin_registry_key", in the finder's order. A "resolution" that is not two numbers is 0 × 0.
std::vector<SkinFinder::SkinDesc> installed_skins(const SettingNode& setting);

// The full paths of the "*.lng" files directly in the program's folder, sorted by name.
std::vector<std::wstring> language_files();

}  // namespace skinner
