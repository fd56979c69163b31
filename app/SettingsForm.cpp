/*
 * Builds the settings dialog from skin parts, almost wholly in its constructors: the form makes
 * the tab control, and each page places its controls in its own inner container. The settings node
 * and the version come from the document singleton, which must exist before the form is made.
 */
#include "app/SettingsForm.h"

#include "document/Document.h"

namespace app {

// m_factory is declared before m_tree, so it is already built when the tree's constructor receives
// it; keep that order.
SettingsGeneral::SettingsGeneral(skinner::ControlTabBase& tab, const std::wstring& name, SettingNode& settings)
    : ControlTabElement(tab, name, skinner::Control::from_skin),
      m_tree(settings, m_factory, inner(), L"SettingsTree", skinner::Control::from_skin) {}

SettingsGeneral::~SettingsGeneral() = default;

SettingsAbout::SettingsAbout(skinner::ControlTabBase& tab, const std::wstring& name, const std::wstring& version)
    : ControlTabElement(tab, name, skinner::Control::from_skin),
      m_product(inner(), L"frmProduct", skinner::Control::from_skin),
      m_version(inner(), L"frmVersion", skinner::Control::from_skin) {
  m_product.set_text(get_properties().translate_text(L"RegisterProductName"));
  m_version.set_text(version);
}

SettingsAbout::~SettingsAbout() = default;

// m_tab has to stay declared ahead of both pages, whose constructors take it.
SettingsForm::SettingsForm(skinner::Form* parent, skinner::Properties& properties)
    : Form(parent, properties, L"SettingsForm", nullptr),
      m_help(*this, help_topic),
      m_tab(*this, L"tabSettings", skinner::Control::from_skin),
      m_general(m_tab, L"tabGeneral", Document::instance()->settings()),
      m_about(m_tab, L"tabAbout", Document::instance()->version()),
      m_menu(*this, L"MenuMain") {}

SettingsForm::~SettingsForm() = default;

void SettingsForm::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
  (void)info;
  if (sender != nullptr && sender->name() == L"btnOk") close();
}

}  // namespace app
