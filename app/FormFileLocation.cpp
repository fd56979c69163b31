/*
 * Asks for a trip's name and the storage place to keep it in, and builds the full path from both.
 * The constructor lists the places and selects the one holding the default path. place_folder()
 * turns the selected entry back into a folder each time it is asked, and path(), the free space
 * display and confirm() depend on it. OK closes the form only when both the name and the place
 * pass their checks.
 */
#include "app/FormFileLocation.h"

#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"
#include "base/Text.h"
#include "document/TripFinders.h"
#include "ui/FormMessage.h"
#include "ui/Properties.h"

namespace app {

namespace {

constexpr const wchar_t* my_documents = L"%my_documents%";

bool is_control_character(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The path itself when it exists, else its nearest parent that does ("" when none does).
std::wstring nearest_existing(std::wstring path) {
  // Each turn drops the last part of the path until a folder is found. A parent equal to its own
  // path means the top is reached, and the answer is then "/".
  while (!path.empty()) {
    if (os::FileInfo(path).is_directory()) return path;
    const std::wstring parent = liba::strip_separator(liba::get_parent_folder(path));
    if (parent == path) break;
    path = parent;
  }
  return L"/";
}

}  // namespace

bool is_acceptable_trip_name(std::wstring_view name) {
  // These two are refused because they would name the folder itself or its parent. A separator
  // would likewise lead the trip into another folder. An empty name or one of blanks fails at the
  // end.
  if (name == L"." || name == L"..") return false;
  bool blank = true;
  for (const wchar_t c : name) {
    if (c == L'/' || c == L'\\' || is_control_character(c)) return false;
    if (c != L' ' && c != L'\t') blank = false;
  }
  return !blank;
}

bool FolderFinder::on_folder(const std::wstring& name) {
  // Adds to the vector the finder was given, so that vector must outlive the finder.
  m_names->push_back(name);
  return true;
}

bool FolderFinder::on_file(const std::wstring&) { return true; }

FormFileLocation::FormFileLocation(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form,
                                   const std::wstring& default_path, const std::wstring& header)
    : Form(parent, properties, form, nullptr),
      m_name(*this, L"edtName", skinner::Control::from_skin),
      m_drives(*this, L"cmbDrives", skinner::Control::from_skin),
      m_cancel(*this, L"btnCancel", skinner::Control::from_skin),
      m_header(*this, L"frmHeader", skinner::Control::from_skin),
      m_free_space(*this, L"frmFreeSpace", skinner::Control::from_skin),
      m_ok(*this, L"btnOk", skinner::Control::from_skin),
      m_menu_main(*this, L"MenuMain") {
  m_header.set_text(header);

  std::vector<std::wstring> places;
  FolderFinder finder(places);
  os::enumerate_storage_cards(finder);

  const std::wstring documents = liba::expand_path(my_documents);
  get_log() << L"FormFileLocation::FormFileLocation mydoc=" << documents << L"\n";
  bool documents_on_card = false;
  // If the documents folder is itself the root of a card, no main memory entry is added, as the
  // same place would be listed twice.
  for (const std::wstring& card : places)
    if (liba::is_same_path(os::storage_card_root(card), documents)) documents_on_card = true;
  if (!documents_on_card) {
    // The entry has to be at index 0: together with m_main_memory, that position tells
    // place_folder() to use the documents folder. With one card, index 0 is main memory and index
    // 1 the card.
    places.insert(places.begin(), this->properties().translate_text(L"MainMemory"));
    m_main_memory = true;
  }
  m_drives.items = places;

  const std::wstring name = liba::get_base_name(default_path);
  m_name.set_text(name);
  m_name.set_selection(0, name.size());

  m_kept_folder = liba::get_file_name(liba::strip_separator(liba::get_parent_folder(default_path)));
  if (m_kept_folder != document::trips_folder_name) m_kept_folder = document::trips_folder_name;

  // The first place is chosen when none contains the default path.
  std::int32_t chosen = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    get_log() << L"FormFileLocation::FormFileLocation Checking {" << default_path << L"} and {" << places[i] << L"}\n";
    const std::wstring folder = i == 0 && m_main_memory ? documents : os::storage_card_root(places[i]);
    if (!folder.empty() && liba::is_inside_folder(default_path, folder)) {
      get_log() << L"FormFileLocation::FormFileLocation Found!\n";
      chosen = static_cast<std::int32_t>(i);
      break;
    }
  }
  // Passing through -1 makes the next call a real change even for index 0, so that
  // on_selection_changed() shows the free space.
  m_drives.set_selected(-1);
  m_drives.set_selected(chosen);
}

FormFileLocation::~FormFileLocation() { m_kept_folder.clear(); }

void FormFileLocation::load() {
  Form::load();
  show_skin_title(name());
  m_name.set_focus();
}

bool FormFileLocation::do_modal() {
  m_confirmed = false;
  show_modal();
  return m_confirmed;
}

std::wstring FormFileLocation::place_folder() const {
  const std::int32_t s = m_drives.get_selected();
  // An empty result means no usable place; path() passes it on and confirm() refuses it.
  if (s < 0 || static_cast<std::size_t>(s) >= m_drives.items.size()) return L"";
  if (s == 0 && m_main_memory) return liba::expand_path(my_documents);
  return os::storage_card_root(m_drives.items[static_cast<std::size_t>(s)]);
}

std::wstring FormFileLocation::path() const {
  const std::wstring place = place_folder();
  if (place.empty()) return L"";
  return liba::join_path(liba::join_path(place, m_kept_folder), m_name.get_text());
}

void FormFileLocation::show_free_space() {
  const std::wstring place = place_folder();
  // The trips folder may not exist yet, so the space is asked for its nearest existing parent.
  // Without a place it is shown as zero.
  const double free =
      place.empty() ? 0.0 : os::free_disk_space(nearest_existing(liba::join_path(place, m_kept_folder)));
  // 1048576 is 1024 * 1024, so 1572864 is shown as 1.500000.
  m_free_space.set_text(liba::format_fixed(free / 1048576.0, 6));  // "%f"
}

void FormFileLocation::on_selection_changed(skinner::Control* sender) {
  if (sender == &m_drives) show_free_space();
}

void FormFileLocation::show_refusal(const wchar_t* caption, const wchar_t* text, const std::wstring& detail) {
  skinner::show_message(*this, properties(), caption, text, L"MessageOk", detail);
}

void FormFileLocation::confirm() {
  // A refused name or place returns with the form still open and m_confirmed still false, so the
  // user can correct it.
  if (!is_acceptable_trip_name(m_name.get_text())) {
    show_refusal(L"INVALID_TRIP_NAME_CAPTION", L"INVALID_TRIP_NAME");
    return;
  }
  if (path().empty()) {
    // The place's folder is gone (a card taken out while the form was open, no documents
    // folder): say so and let the user choose another place.
    const std::wstring* place = m_drives.item_at(m_drives.get_selected());
    get_log() << L"FormFileLocation::confirm the place's folder cannot be found: " << (place ? *place : L"")
              << L"\n";
    show_refusal(L"PLACE_NOT_FOUND_CAPTION", L"PLACE_NOT_FOUND", place ? *place : L"");
    // Looks the place up again, so the figure shown does not stay from before its folder went.
    show_free_space();
    return;
  }
  m_confirmed = true;
  close();
}

void FormFileLocation::on_click(skinner::Control* sender, const skinner::ClickInfo&) {
  if (sender == &m_cancel) {
    m_confirmed = false;
    close();
  } else if (sender == &m_ok) {
    confirm();
  }
}

void FormFileLocation::on_command(const std::wstring& name) {
  // A command bearing a button's name acts like a click on that button, so OK passes the same
  // checks either way.
  if (name == m_cancel.name()) {
    m_confirmed = false;
    close();
  } else if (name == m_ok.name()) {
    confirm();
  }
}

}  // namespace app
