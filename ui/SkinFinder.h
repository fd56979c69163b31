// The compiled skins installed for this program: every "*.skin" file (a skin image or a stored zip
// holding one) whose header names the expected skin and fits the expected screen, found in three
// places, in this order:
// - the given folder and every folder below it; a path that is no folder is one candidate file;
// - the %windows% folder itself, without its subfolders;
// - for each subkey of a registry key, the folder its default (unnamed) value names, searched like
//   the given folder. Other packages register their skin folders there.
// The file-system root is never searched. A file reached twice (a registered folder inside the given
// one, say) is listed once, where it was first found: a choice list must not offer one skin twice.
// Missing folders, keys and unreadable files only mean fewer skins. Folder walks follow no symbolic
// links to folders (base/Finder.h), so they always end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Finder.h"
#include "platform/graphics/Geometry.h"

namespace skinner {

class SkinFinder : public os::Finder {
 public:
  struct SkinDesc {
    std::wstring name;     // the file's base name: no folder, no extension
    std::wstring path;     // the file's path as found
    std::wstring version;  // the expected skin name that the header matched

    bool operator==(const SkinDesc&) const = default;
  };

  // Runs the whole search. `folder` may begin with a path macro; a resolution of 0 × 0 accepts a
  // skin for any screen.
  SkinFinder(std::wstring_view folder, std::wstring_view expected_name, platform::gfx::Size resolution,
             std::wstring_view registry_key);

  // Lists the file when its header passes the check and it is not listed yet.
  bool on_file(const std::wstring& path) override;

  // The given folder with its macros expanded.
  const std::wstring& folder() const { return m_folder; }
  const std::wstring& expected_name() const { return m_name; }
  platform::gfx::Size resolution() const { return m_resolution; }

  // The skins in the order found.
  std::vector<SkinDesc> skins;

 private:
  // A folder searched to any depth, or a single candidate file.
  void search_tree(std::wstring_view path);

  std::wstring m_folder;
  std::wstring m_name;
  platform::gfx::Size m_resolution;
};

// The finder that collects every file path it is shown (the language editor's search).
using FileFinder = os::FilesCollector;

}  // namespace skinner
