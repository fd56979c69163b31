// Shared pieces of the settings editor and settings tree tests: a skin with the kinds the editors
// use, a settings tree made from a schema text, and a program folder of language files that
// "%app_path%" names.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/Settings.h"
#include "base/Xml.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WidgetTesting.h"

namespace montaro::testing {

// Pictures from the test skin's folder (WidgetFormTest places the skin there).
inline const char* const settings_skin = R"(
<skin name="SettingsParts">
  <resolution width="240" height="320"/>
  <kind name="Base">
    <font key="Normal">12 0 0 0 DejaVu Sans</font>
    <color key="Normal" r="10" g="20" b="30"/>
  </kind>
  <kind name="Edit" base="Base"/>
  <kind name="NumberEdit" base="Base"/>
  <kind name="Button" base="Base"/>
  <kind name="ComboBoxReadonly" base="Base">
    <string key="ButtonKind">Button</string>
    <string key="EditKind">Base</string>
    <string key="ListKind">DropList</string>
    <string key="DropdownForm">Dropdown</string>
    <int key="ButtonWidth">16</int>
    <pair key="DropdownSize" x="0" y="80"/>
  </kind>
  <kind name="DropList" base="Base">
    <int key="ItemHeight">16</int>
    <pair key="Size" x="100" y="80"/>
    <string key="AnchorX">BOTH_SIDE</string>
    <string key="AnchorY">BOTH_SIDE</string>
  </kind>
  <kind name="CheckBox">
    <image key="Normal">0 0 0 0 12 12 12 12 s check</image>
    <image key="CheckedNormal">0 0 0 0 12 12 12 12 s check_on</image>
    <pair key="Size" x="12" y="12"/>
  </kind>
  <kind name="SettingsTree" base="Base">
    <image key="ItemSelection">0 0 3 3 13 13 16 16 s btn_hot</image>
    <int key="ItemHeight">20</int>
    <int key="BranchWidth">12</int>
    <int key="ColumnTreeSize">100</int>
    <pair key="Size" x="240" y="200"/>
  </kind>
  <form name="F"><pair key="Size" x="240" y="266"/><int key="StartPosition">3</int></form>
  <form name="Dropdown"><pair key="Size" x="100" y="80"/></form>
</skin>
)";

// A settings tree of the schema text with the values text (either may be empty), normalised by
// `normalizer`.
inline std::unique_ptr<Settings> settings_of(const std::wstring& schema, const std::wstring& values,
                                             std::unique_ptr<liba::SettingNormalizer> normalizer = nullptr) {
  auto settings = std::make_unique<Settings>(std::move(normalizer));
  const bool loaded = settings->load_documents(liba::xml_load_string(schema),
                                               values.empty() ? liba::ComHolder() : liba::xml_load_string(values));
  EXPECT_TRUE(loaded);
  return settings;
}

// A temporary program folder that "%app_path%" names while the object lives; the data folder
// ("%windows%", where the skin finder also looks) is inside it too.
class LanguageFolder {
 public:
  LanguageFolder()
      : m_module("MONTARO_MODULE_PATH", (m_dir / "montaro").string()), m_data("XDG_DATA_HOME", (m_dir / "data").string()) {}

  // An empty file: the editors only list the files.
  std::wstring add(const std::string& name) const {
    std::ofstream(m_dir / name).put('\n');
    return path(name);
  }
  std::wstring path(const std::string& name) const { return platform::text::from_utf8((m_dir / name).string()); }
  const std::filesystem::path& folder() const { return m_dir.path(); }

 private:
  TempDir m_dir;
  ScopedEnv m_module;
  ScopedEnv m_data;
};

}  // namespace montaro::testing
