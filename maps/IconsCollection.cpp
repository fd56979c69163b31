#include "maps/IconsCollection.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "base/Finder.h"
#include "base/Log.h"
#include "base/Path.h"
#include "base/Stopwatch.h"
#include "base/Text.h"

namespace {

// An integer at p: optional white space, an optional sign, at least one digit. Leaves p after
// the digits. False (p unchanged) when there is none or it does not fit 32 bits.
bool read_integer(const wchar_t*& p, const wchar_t* end, int& out) {
  const wchar_t* q = p;
  while (q != end && liba::is_space(*q)) ++q;
  bool negative = false;
  if (q != end && (*q == L'+' || *q == L'-')) negative = *q++ == L'-';
  if (q == end || !liba::is_digit(*q)) return false;
  std::int64_t value = 0;
  for (; q != end && liba::is_digit(*q); ++q) {
    value = value * 10 + (*q - L'0');
    if (value > std::int64_t{INT_MAX} + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  out = static_cast<int>(value);
  p = q;
  return true;
}

// The cell size of a sprite sheet's name; false when the name does not begin with two integers.
bool sheet_cell_size(const std::wstring& base, int& w, int& h) {
  const wchar_t* p = base.data();
  const wchar_t* end = p + base.size();
  return read_integer(p, end, w) && read_integer(p, end, h);
}

}  // namespace

IconsCollection::IconsCollection(const std::wstring& folder) {
  get_log() << seconds_since_startup() << L" IconsCollection::IconsCollection 1\n";
  os::FilesCollector collector;
  collector.search(folder, L"*.*", L"*", false);
  get_log() << seconds_since_startup() << L" IconsCollection::IconsCollection 2\n";
  for (const std::wstring& path : collector.files()) {
    get_log() << seconds_since_startup() << L" IconsCollection::IconsCollection {" + path + L"}\n";
    add_file(path);
  }
  get_log() << seconds_since_startup() << L" IconsCollection::IconsCollection 3\n";
}

void IconsCollection::add_file(const std::wstring& path) {
  if (skinner::is_mask_file_name(liba::get_file_name(path))) return;
  const std::wstring base = liba::get_base_name(path);
  // The file's own path locates the folder the loader reads the picture and its companions from.
  const skinner::ImageRef picture(path, base, true);
  const skinner::SkinImage* image = picture.get_image();
  if (!image || !image->is_loaded()) return;

  int w = 0, h = 0;
  if (!sheet_cell_size(base, w, h)) {
    m_icons.insert_or_assign(base, picture);
    return;
  }
  if (w < 1 || h < 1) return;
  const int rows = image->height() / h;
  const int columns = image->width() / w;
  if (rows < 1 || columns < 1) return;
  if (static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) > max_sheet_cells) {
    get_log() << L"IconsCollection: " + path + L" would make more than " + std::to_wstring(max_sheet_cells) +
                    L" icons; left out\n";
    return;
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      skinner::ImageRef cell = picture;
      const skinner::Point top_left{c * w, r * h};
      const skinner::Point bottom_right{c * w + w, r * h + h};
      cell.set_outer_top_left(top_left);
      cell.set_inner_top_left(top_left);
      cell.set_inner_bottom_right(bottom_right);
      cell.set_outer_bottom_right(bottom_right);
      m_icons.insert_or_assign(base + L" " + std::to_wstring(c) + L" " + std::to_wstring(r), std::move(cell));
    }
  }
}

const skinner::ImageRef* IconsCollection::find(const std::wstring& name) const {
  auto it = m_icons.find(name);
  if (it == m_icons.end()) it = m_icons.find(L"default");
  return it == m_icons.end() ? nullptr : &it->second;
}
