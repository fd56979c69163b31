/*
 * Collects named filters and turns them into a single request for the window system's file dialog.
 * The filters sit in a map, so they are listed sorted by description, not in the order they were
 * added. Showing the dialog builds the request first, then disables the form windows and waits for
 * the answer.
 */
#include "ui/FileDialog.h"

#include <utility>

#include "ui/Form.h"
#include "ui/FormWindow.h"

namespace skinner {
namespace {

// The extension a pattern stands for: the text after "*." when it holds no wildcard.
std::wstring extension_of(const std::wstring& pattern) {
  // "*." alone has no extension to give; "*.*" passes this test and is turned away by the wildcard
  // check below.
  if (pattern.size() <= 2 || pattern.compare(0, 2, L"*.") != 0) return {};
  std::wstring extension = pattern.substr(2);
  if (extension.find_first_of(L"*?") != std::wstring::npos) return {};
  return extension;
}

}  // namespace

FileDialog::FileDialog(std::wstring title, bool save) : m_save(save), m_title(std::move(title)) {}

void FileDialog::add_filter(const std::wstring& description, const std::wstring& pattern) {
  m_filters[description].push_back(pattern);
}

platform::window::FileDialogRequest FileDialog::request(platform::window::Hwnd owner,
                                                        const std::wstring& initial_filter) const {
  platform::window::FileDialogRequest r;
  r.owner = owner;
  r.save = m_save;
  r.title = m_title;
  r.overwrite_prompt = m_save;
  int index = 0;
  for (const auto& [description, patterns] : m_filters) {
    ++index;
    // Each filter is its description, a null, its patterns joined by semicolons and another null;
    // one more null ends the list. "Labels" with "*.lbl" and "*.lbx" becomes
    // Labels\0*.lbl;*.lbx\0\0.
    r.filter_text += description;
    r.filter_text += L'\0';
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (i > 0) r.filter_text += L';';
      r.filter_text += patterns[i];
    }
    r.filter_text += L'\0';
    if (description == initial_filter) {
      r.initial_filter = index;
      if (!patterns.empty()) r.default_extension = extension_of(patterns.front());
    }
  }
  r.filter_text += L'\0';
  return r;
}

std::wstring FileDialog::show(Form& owner, const std::wstring& initial_filter) {
  const platform::window::FileDialogRequest r = request(owner.window(), initial_filter);
  // Lives until the return, so it spans the whole dialog call.
  const ModalDisabler disabler;
  return platform::window::file_dialog(r).value_or(std::wstring());
}

}  // namespace skinner
