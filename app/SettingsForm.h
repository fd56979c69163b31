// The settings dialog: a tab control with the General page (every visible setting in one tree,
// edited in place with the program's value editors) and the About page (the product's name and
// version), and a menu whose "btnOk" closes the dialog. There is no cancel: each in-place edit
// goes into the settings store as it ends; the dialog does not save the store.
//
// Skin (the dialog skin's form "SettingsForm"): "tabSettings" (a tab whose inner template lists
// "tabGeneral" and "tabAbout", each with its own "FormTemplate"), "MenuMain" and the button
// "btnOk". The General template holds "SettingsTree"; the About template "frmProduct" and
// "frmVersion".
#pragma once

#include <string>

#include "app/IOControlFactoryGPS.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/Power.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/UniversalSettings.h"

class Settings;

namespace app {

// The tree over the whole settings store.
class SettingsGeneral : public skinner::ControlTabElement {
 public:
  SettingsGeneral(skinner::ControlTabBase& tab, const std::wstring& name, SettingNode& settings);
  ~SettingsGeneral() override;

  skinner::ControlUniversalSettings& tree() { return m_tree; }

 private:
  IOControlFactoryGPS m_factory;
  skinner::ControlUniversalSettings m_tree;
};

// "frmProduct" shows the translation of "RegisterProductName", "frmVersion" the program's version.
class SettingsAbout : public skinner::ControlTabElement {
 public:
  SettingsAbout(skinner::ControlTabBase& tab, const std::wstring& name, const std::wstring& version);
  ~SettingsAbout() override;

  skinner::ControlFrame& product() { return m_product; }
  skinner::ControlFrame& version() { return m_version; }

 private:
  skinner::ControlFrame m_product;
  skinner::ControlFrame m_version;
};

class SettingsForm : public skinner::Form {
 public:
  static constexpr const wchar_t* help_topic = L"Calindo_help.htm";

  // Over the document's settings and version.
  SettingsForm(skinner::Form* parent, skinner::Properties& properties);
  ~SettingsForm() override;

  // "btnOk" closes the dialog, which ends its modal run; other clicks do nothing.
  void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
  bool can_close() override { return true; }

  skinner::ControlTab& tab() { return m_tab; }
  SettingsGeneral& general() { return m_general; }
  SettingsAbout& about() { return m_about; }

 private:
  skinner::ControlHelp m_help;
  skinner::ControlTab m_tab;
  SettingsGeneral m_general;
  SettingsAbout m_about;
  skinner::ControlMenuMain m_menu;
};

}  // namespace app
