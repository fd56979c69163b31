// The pictures that labels use as icons, keyed by name, built once at start-up from the picture
// files of the icons folder ("%app_path%/icons") and read-only afterwards. A label names its icon
// by key; a key that is not there falls back to the picture "default".
//
// Keys: a plain picture file gives its base name. A file whose base name begins with two integers
// "w h" (each after optional blanks, with an optional sign; whatever follows is ignored, as in
// "16 16 pins") is a sprite sheet: it is cut into cells w wide and h high, stored under the base
// name, a blank, the column and a blank and the row ("16 16 pins 1 0" is the second cell of the
// first row), and the sheet itself is not stored. All cells share the one decoded picture. A sheet
// with a cell size below 1, no whole cell, or more than max_sheet_cells cells stores nothing.
// Mask and alpha companions ("pin_1.bmp", "pin_8.bmp") are read by the picture loader with their
// picture and are not keys. Pictures load through the skin picture loader, which reads the file
// of the base name with ".bmp" (any picture format inside), so icons are named "*.bmp".
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "base/Singleton.h"
#include "ui/SkinImage.h"

class IconsCollection : public Singleton<IconsCollection> {
 public:
  static constexpr std::size_t max_sheet_cells = 65536;

  // Becomes the one collection (a second one is fatal) and reads the folder (path macros
  // allowed). A missing folder gives an empty collection.
  explicit IconsCollection(const std::wstring& folder);
  IconsCollection(const IconsCollection&) = delete;
  IconsCollection& operator=(const IconsCollection&) = delete;

  // The picture of the key, else the picture "default", else null. The pointer stays valid while
  // the collection lives.
  const skinner::ImageRef* find(const std::wstring& name) const;

  // Every key in ascending order, with its picture.
  const std::map<std::wstring, skinner::ImageRef>& icons() const { return m_icons; }

 private:
  void add_file(const std::wstring& path);

  std::map<std::wstring, skinner::ImageRef> m_icons;
};
