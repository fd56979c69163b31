// The device's shell folders, mapped onto the XDG folders of the desktop user. Each is worked out
// from the environment at every call, so a test that changes HOME or XDG_* sees its own folders
// (the user-dirs file is read once for each value of the variables that locate it).
//
//   my_documents   $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
//                  $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Documents
//   windows        $XDG_DATA_HOME/montaro (else ~/.local/share/montaro): help pages, extra skins
//   startup        $XDG_CONFIG_HOME/autostart (else ~/.config/autostart)
//   programs       $XDG_DATA_HOME/applications (else ~/.local/share/applications)
//   start_menu     the same as programs
//   program_files  the folder above the program's folder
//
// As the XDG rules say, a variable that is empty or not an absolute path counts as unset. The home
// folder is $HOME when absolute, else the user database's entry. Paths use '/' and never end in one.
#pragma once

#include <string>

namespace platform::fs {

enum class SpecialFolder { my_documents, windows, startup, programs, start_menu, program_files };

// Empty when the folder cannot be worked out (no home folder, no module path).
std::wstring special_folder(SpecialFolder which);

// The user's home folder, empty when there is none.
std::wstring home_folder();

}  // namespace platform::fs
