// The program's skinned message box: a modal form with a caption, a text and whatever buttons its
// skin form lists ("MessageOk": one confirming button; "MessageYesNo": "btnYes" and another). Any
// click but one on the caption closes it and names the control that was pressed; callers translate
// the caption and the text themselves and build it on the dialog skin.
#pragma once

#include <string>

#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Frame.h"

namespace skinner {

class FormMessage : public Form {
 public:
  FormMessage(Form* parent, Properties& properties, const std::wstring& caption, const std::wstring& text,
              const std::wstring& form);
  ~FormMessage() override;

  // Runs the form modally; the name of the control that closed it, or "" when it was closed
  // another way (by the window system, or by a close of the program).
  std::wstring do_modal();

  void on_click(Control* sender, const ClickInfo& info) override;

 private:
  ControlMenuMain m_menu_main;
  ControlButton m_caption;
  ControlFrame m_text;
  std::wstring m_pressed;
};

// A message over `parent`, made with `properties` on the skin form `form`: `caption` and `text`
// are translated by the parent's properties, and `detail` follows the text on a line of its own.
// The name of the control that closed it, as do_modal answers.
std::wstring show_message(Form& parent, Properties& properties, const std::wstring& caption, const std::wstring& text,
                          const std::wstring& form, const std::wstring& detail = L"");

}  // namespace skinner
