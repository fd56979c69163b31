/*
 * Turns a card's name into its root path and registers two folders below it, without checking here
 * that either exists.
 */
#include "document/TerrumFinder.h"

#include "base/File.h"
#include "base/Path.h"

bool TerrumFinder::on_folder(const std::wstring& card) {
  const std::wstring root = os::storage_card_root(card);
  if (root.empty()) return true;
  m_folder.add_folder(liba::join_path(root, maps_folder));
  m_folder.add_folder(liba::join_path(liba::join_path(root, card_documents_folder), maps_folder));
  return true;
}
