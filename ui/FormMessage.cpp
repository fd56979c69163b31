/*
 * Runs the message box: the constructor fills the caption and text controls, on_click stores the
 * pressed control's name before it asks for the close, and do_modal hands that name back once
 * show_modal has returned.
 */
#include "ui/FormMessage.h"

#include "ui/Properties.h"

namespace skinner {

FormMessage::FormMessage(Form* parent, Properties& properties, const std::wstring& caption, const std::wstring& text,
                         const std::wstring& form)
    : Form(parent, properties, form, nullptr),
      m_menu_main(*this, L"MenuMain"),
      m_caption(*this, L"btnCaption", Control::from_skin),
      m_text(*this, L"frmText", Control::from_skin) {
  m_caption.set_text(caption);
  m_text.set_text(text);
}

FormMessage::~FormMessage() { m_pressed.clear(); }

std::wstring FormMessage::do_modal() {
  // Cleared so that a run closed without a click answers an empty string, not the button of the
  // run before.
  m_pressed.clear();
  show_modal();
  return m_pressed;
}

void FormMessage::on_click(Control* sender, const ClickInfo&) {
  if (!sender || sender == &m_caption) return;
  m_pressed = sender->name();
  close();
}

std::wstring show_message(Form& parent, Properties& properties, const std::wstring& caption, const std::wstring& text,
                          const std::wstring& form, const std::wstring& detail) {
  Properties& texts = parent.properties();
  std::wstring body = texts.translate_text(text);
  if (!detail.empty()) body += L"\n" + detail;
  FormMessage message(&parent, properties, texts.translate_text(caption), body, form);
  return message.do_modal();
}

}  // namespace skinner
