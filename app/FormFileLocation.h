// The modal form in which the user chooses where a trip's file goes: the storage place (the main
// memory's documents folder or one of the storage cards) and the file name. The folder below the
// place is kept from the default path the caller gives; the caller adds the extension. The free
// space of the chosen place is shown in megabytes.
//
// Decisions kept here:
// - A name typed into the form never reaches outside the chosen folder: an empty name, "." or "..",
//   a separator or a control character is refused with a message when OK is pressed, and the form
//   stays open.
// - The kept folder is the default path's own folder name only when it is the trips folder ("My
//   Montaro"): a trip put anywhere else below a place would not be found again at the next start.
// - The free space is that of the chosen place's nearest folder that exists (the trips folder is
//   made only when the trip is).
// - A place whose folder cannot be told (a card that went, no documents folder) gives no path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Finder.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Frame.h"

namespace app {

// Whether a typed trip name stays a plain file name inside its folder: not empty nor blank, not "."
// or "..", no '/' or '\', no control character.
bool is_acceptable_trip_name(std::wstring_view name);

// Collects the names of the storage cards it is shown.
class FolderFinder : public os::Finder {
 public:
  explicit FolderFinder(std::vector<std::wstring>& names) : m_names(&names) {}
  bool on_folder(const std::wstring& name) override;
  bool on_file(const std::wstring& path) override;

 private:
  std::vector<std::wstring>* m_names;
};

class FormFileLocation : public skinner::Form {
 public:
  FormFileLocation(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form,
                   const std::wstring& default_path, const std::wstring& header);
  ~FormFileLocation() override;

  // Also names the window after the form's skin text.
  void load() override;

  // Runs the form modally; true when it was closed by confirming.
  bool do_modal();
  // The chosen place's folder, the kept folder and the typed name (no extension); empty when no
  // place is selected or its folder cannot be told.
  std::wstring path() const;
  // The folder of the selected place ("" for none).
  std::wstring place_folder() const;

  void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
  void on_command(const std::wstring& name) override;
  void on_selection_changed(skinner::Control* sender) override;

  const skinner::ControlEdit& name_edit() const { return m_name; }
  const std::vector<std::wstring>& places() const { return m_drives.items; }
  bool has_main_memory() const { return m_main_memory; }
  const std::wstring& kept_folder() const { return m_kept_folder; }

 private:
  void show_free_space();
  void confirm();
  // A "MessageOk" with the translated caption and text, `detail` on a line of its own.
  void show_refusal(const wchar_t* caption, const wchar_t* text, const std::wstring& detail = L"");

  skinner::ControlEdit m_name;
  skinner::ControlComboBoxStringReadonly m_drives;
  skinner::ControlButton m_cancel;
  skinner::ControlFrame m_header;
  skinner::ControlFrame m_free_space;
  skinner::ControlButton m_ok;
  skinner::ControlMenuMain m_menu_main;
  bool m_main_memory = false;
  bool m_confirmed = false;
  std::wstring m_kept_folder;
};

}  // namespace app
