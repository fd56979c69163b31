// The map-set folders of storage cards: for each card, its "Kelvora Maps" folder and the one in its
// documents folder are added to the map-set folder.
//
// On the device the second folder was the card root joined with the documents folder's own path
// ("\My Documents"). Joining this system's documents folder (an absolute path in the home folder)
// onto a card root names nothing, so the card's documents folder keeps the name it has on cards
// the device wrote, "My Documents", as in the trips folders of cards.
#pragma once

#include <string>

#include "base/Finder.h"
#include "maps/TerrumFolder.h"

class TerrumFinder : public os::Finder {
 public:
  static constexpr const wchar_t* maps_folder = L"Kelvora Maps";
  static constexpr const wchar_t* card_documents_folder = L"My Documents";

  explicit TerrumFinder(atlas::engine::TerrumFolder& folder) : m_folder(folder) {}

  // Called with the name of each storage card; adds the card's two map-set folders. Goes on.
  bool on_folder(const std::wstring& card) override;

 private:
  atlas::engine::TerrumFolder& m_folder;
};
