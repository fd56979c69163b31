#include "ui/SkinFinder.h"

#include "base/File.h"
#include "base/Path.h"
#include "base/Registry.h"
#include "ui/SkinFile.h"

namespace skinner {

SkinFinder::SkinFinder(std::wstring_view folder, std::wstring_view expected_name, platform::gfx::Size resolution,
                       std::wstring_view registry_key)
    : m_folder(liba::expand_path(folder)), m_name(expected_name), m_resolution(resolution) {
  search_tree(m_folder);

  // Only the files of the Windows folder itself: the folder mask matches no name. Without a home
  // folder it cannot be worked out, and an empty path would search the current folder instead.
  if (!liba::get_special_folder(liba::csidl_windows).empty()) search(L"%windows%", L"*.skin", L"find.nothing", false);

  for (const std::wstring& subkey : os::registry_enum_subkeys(registry_key)) {
    std::wstring registered;
    if (!os::registry_read_string(std::wstring(registry_key) + L"\\" + subkey, L"", registered)) continue;
    search_tree(registered);
  }
}

bool SkinFinder::on_file(const std::wstring& path) {
  for (const SkinDesc& skin : skins)
    if (liba::is_same_path(skin.path, path)) return true;
  if (skin_file_matches(path, m_name, m_resolution)) skins.push_back(SkinDesc{liba::get_base_name(path), path, m_name});
  return true;
}

void SkinFinder::search_tree(std::wstring_view path) {
  const std::wstring expanded = liba::expand_path(path);
  // The file-system root ("\" of a device entry) would mean a walk over the whole machine.
  if (expanded.find_first_not_of(L'/') == std::wstring::npos) return;
  if (os::FileInfo(expanded).is_directory()) search(expanded, L"*.skin", L"*", true);
  else on_file(expanded);
}

}  // namespace skinner
