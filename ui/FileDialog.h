// The open and save file dialogs of the window system for the rest of the program: named filters,
// the dialog owned by a form while every form window is disabled, and the chosen path.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace skinner {

class Form;

class FileDialog {
 public:
  FileDialog(std::wstring title, bool save);
  virtual ~FileDialog() = default;

  // Appends the pattern ("*.lbl") to the description's list, which it creates when missing.
  void add_filter(const std::wstring& description, const std::wstring& pattern);

  // Shows the dialog with the filter of `initial_filter` chosen and answers the chosen path, of any
  // length; empty when the user cancels. Every enabled form window that is not a drop-down is
  // disabled meanwhile. Saving adds the initial filter's extension to a name typed without one and
  // asks before replacing an existing file.
  std::wstring show(Form& owner, const std::wstring& initial_filter);

 private:
  // What show asks the window system for: the filters as one text in the order of their
  // descriptions, the 1-based index of `initial_filter` (0 when no description equals it) and the
  // extension of its first pattern ("*.lbl" gives "lbl"; "*" and "*.*" give none).
  platform::window::FileDialogRequest request(platform::window::Hwnd owner, const std::wstring& initial_filter) const;

  std::map<std::wstring, std::vector<std::wstring>> m_filters;
  bool m_save;
  std::wstring m_title;
};

}  // namespace skinner
