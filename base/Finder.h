// Folder searches: a walk over a folder that calls back for every file and folder it finds, and the
// listing of the storage cards. Callers derive from Finder and override the callbacks.
//
// Masks are wildcard patterns of the device: '*' stands for any run of characters, '?' for one
// character, letter case is ignored, and "*.*" matches every name (also one without a dot).
// Entries come sorted by name. Only regular files count as files (a link to one too); devices,
// pipes and links that lead nowhere are skipped. Symbolic links to folders are neither reported nor
// followed, and a folder that is already on the way down (a bind mount of a parent) is reported but
// not entered again, so a recursive search always ends. Names with a '\' are left out: expanding the
// reported path would turn it into a separator and so name another file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

class Finder {
 public:
  virtual ~Finder() = default;

  // Return false to end the walk of the folder in which the callback was called; an enclosing level
  // of a recursive search goes on with its next folder.
  virtual bool on_file(const std::wstring& path);
  virtual bool on_folder(const std::wstring& path);

  // Expands `folder` (base/Path.h), then reports the files of `folder` that match `file_mask`, then
  // its folders that match `folder_mask`, each as the folder joined with the entry's name; with
  // `recursive` set, searches every reported folder the same way right after reporting it. A missing
  // folder reports nothing. Always true.
  bool search(std::wstring_view folder, std::wstring_view file_mask, std::wstring_view folder_mask, bool recursive);
};

// A finder that collects the paths of the files it is shown.
class FilesCollector : public Finder {
 public:
  bool on_file(const std::wstring& path) override;
  const std::vector<std::wstring>& files() const { return m_files; }

 private:
  std::vector<std::wstring> m_files;
};

// Calls finder.on_folder with the name of each storage card (platform/fs/StorageCards.h) until it
// returns false; os::storage_card_root maps a name to its folder. Always true.
bool enumerate_storage_cards(Finder& finder);

// Whether `name` matches the wildcard `mask` (the rules above).
bool matches_mask(std::wstring_view name, std::wstring_view mask);

}  // namespace os
