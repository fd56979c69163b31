// Storage cards: the device showed each mounted card as a folder directly below the root. Here a
// card is a mounted removable volume, a folder directly under /media/$USER/ or /run/media/$USER/
// as the mount table (/proc/self/mounts) lists it, or one of the ':'-separated folders of the
// environment variable MONTARO_STORAGE_CARDS (tests and setups without removable media use it).
// A card is named by its folder's name; `storage_card_root` maps the name back to the folder, and
// code that on the device wrote "\" + card name calls it instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

inline constexpr const char* storage_cards_variable = "MONTARO_STORAGE_CARDS";

struct StorageCard {
  std::wstring name;  // the root folder's own name
  std::wstring root;  // absolute, '/' separated, no trailing separator
};

// Mounted cards in mount-table order, then the folders of MONTARO_STORAGE_CARDS that exist, in the
// order listed. Entries of that variable that are empty or not absolute are ignored. Names are
// unique: a later card whose name is already taken is left out, so every name maps to one root.
std::vector<StorageCard> storage_cards();

// The root folder of the card named `name` (exact match), empty when there is no such card.
std::wstring storage_card_root(std::wstring_view name);

// The mount points of `mounts` (text in the form of /proc/self/mounts, octal escapes decoded) that
// lie directly under /media/<user>/ or /run/media/<user>/, in the order listed, without repeats.
std::vector<std::string> removable_mount_points(std::string_view mounts, std::string_view user);

}  // namespace platform::fs
