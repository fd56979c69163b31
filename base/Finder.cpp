/*
 * Walks folders, reports what it finds through virtual callbacks, and decides by wildcard which
 * names count. Finder::search expands the start folder once and hands it to search_level, which
 * calls itself for subfolders when the search is recursive. All levels share one stack of folder
 * identities, the way down, which keeps a folder from being entered inside itself.
 */
#include "base/Finder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/Path.h"
#include "base/Text.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/StorageCards.h"

namespace os {
namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// Expects an already expanded folder and leaves way_down as it found it. A false from on_file also
// skips this level's folders.
void search_level(Finder& finder, const std::wstring& folder, std::wstring_view file_mask,
                  std::wstring_view folder_mask, bool recursive, std::vector<Identity>& way_down) {
  std::vector<platform::fs::FolderEntry> entries;
  // A regular file whose name the file mask refuses is neither reported nor searched.
  const auto keep_file = [file_mask](std::wstring_view name) { return matches_mask(name, file_mask); };
  // An empty folder is listed as the current one. A listing that fails ends this level silently,
  // and the enclosing level goes on.
  if (platform::fs::list_folder(folder.empty() ? std::wstring(L".") : folder, entries, keep_file)) return;
  // Path expansion turns '\' into '/', so such a name would lead elsewhere when opened (a name
  // "..\..\x.stat" on a card would point outside it): those entries are left out.
  std::erase_if(entries, [](const platform::fs::FolderEntry& e) { return e.name.find(L'\\') != std::wstring::npos; });

  for (const auto& entry : entries) {
    if (entry.info.kind != platform::fs::EntryKind::file || !matches_mask(entry.name, file_mask)) continue;
    if (!finder.on_file(liba::join_path(folder, entry.name))) return;
  }
  for (const auto& entry : entries) {
    if (entry.info.kind != platform::fs::EntryKind::folder || entry.info.is_link) continue;
    if (!matches_mask(entry.name, folder_mask)) continue;
    const std::wstring path = liba::join_path(folder, entry.name);
    if (!finder.on_folder(path)) return;
    // Only the folders above this one are on the stack, so a folder reachable through two separate
    // branches is searched in both.
    const Identity identity{entry.info.device, entry.info.inode};
    if (recursive && std::find(way_down.begin(), way_down.end(), identity) == way_down.end()) {
      way_down.push_back(identity);
      search_level(finder, path, file_mask, folder_mask, recursive, way_down);
      way_down.pop_back();
    }
  }
}

}  // namespace

bool Finder::on_file(const std::wstring&) { return true; }
bool Finder::on_folder(const std::wstring&) { return true; }

bool Finder::search(std::wstring_view folder, std::wstring_view file_mask, std::wstring_view folder_mask,
                    bool recursive) {
  const std::wstring start = liba::expand_path(folder);
  std::vector<Identity> way_down;
  platform::fs::EntryInfo info;
  // Without the start on the stack, a mount of it further down would be entered once before being
  // recognised.
  if (!platform::fs::entry_info(start.empty() ? std::wstring(L".") : start, info)) {
    way_down.emplace_back(info.device, info.inode);
  }
  search_level(*this, start, file_mask, folder_mask, recursive, way_down);
  return true;
}

bool FilesCollector::on_file(const std::wstring& path) {
  m_files.push_back(path);
  return true;
}

bool enumerate_storage_cards(Finder& finder) {
  for (const auto& card : platform::fs::storage_cards()) {
    if (!finder.on_folder(card.name)) break;
  }
  return true;
}

bool matches_mask(std::wstring_view name, std::wstring_view mask) {
  // Only the whole mask is replaced: "a*.*" still demands a dot.
  if (mask == L"*.*") mask = L"*";
  // Iterative wildcard match with one back-tracking point: the position after the last '*'.
  std::size_t n = 0, m = 0;
  std::size_t star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so a '*' in the name cannot use up the mask's '*' as
    // an ordinary character.
    if (m < mask.size() && mask[m] == L'*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == L'?' || liba::to_lower(mask[m]) == liba::to_lower(name[n]))) {
      ++n;
      ++m;
    } else if (star != std::wstring_view::npos) {
      // Lets the latest '*' take one more character and retries from there. With "aab" and "*ab",
      // 'b' fails against the second 'a', so resume becomes 1 and "ab" then matches. Since resume
      // only grows, the loop ends.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == L'*') ++m;
  // Mask left over means the name was too short: "a" fails "a?" but matches "a*".
  return m == mask.size();
}

}  // namespace os
