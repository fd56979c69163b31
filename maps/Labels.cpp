#include "maps/Labels.h"

#include <cmath>
#include <set>
#include <tuple>

#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"
#include "base/Stopwatch.h"
#include "base/Xml.h"

using liba::ComHolder;

bool operator==(const Label& a, const Label& b) {
  return GPSPoint::same_position(a.point, b.point) && a.name == b.name && a.icon == b.icon &&
         a.comment == b.comment;
}

namespace {

// The order of a set of labels that holds one of each group of equal labels. Doubles compare with
// '<', so -0 and +0 fall together as they do under '=='. A label with a NaN in its position equals
// no label, not even itself, and stays out of such a set (see has_nan).
struct LabelOrder {
  bool operator()(const Label* a, const Label* b) const {
    return std::tie(a->point.latitude, a->point.longitude, a->point.height, a->name, a->icon, a->comment) <
           std::tie(b->point.latitude, b->point.longitude, b->point.height, b->name, b->icon, b->comment);
  }
};

bool has_nan(const Label& l) {
  return std::isnan(l.point.latitude) || std::isnan(l.point.longitude) || std::isnan(l.point.height);
}

// False when the attribute is there but is no finite number within -limit..limit. A missing one is
// fine: the point keeps its default.
bool coordinate_is_sound(const ComHolder& point, const wchar_t* name, double limit) {
  std::wstring text;
  if (!liba::xml_get_attribute_text(point, name, text)) return true;
  double value = 0;
  return liba::xml_get_attribute(point, name, value) && std::isfinite(value) && std::fabs(value) <= limit;
}

// Reads one "Label" element; false with the reason when the label must be skipped.
bool read_label(const ComHolder& element, Label& label, std::wstring& why) {
  liba::xml_get_attribute_text(element, L"name", label.name);
  liba::xml_get_attribute_text(element, L"icon", label.icon);
  liba::xml_get_attribute_text(element, L"comment", label.comment);
  if (label.name.size() > Labels::max_text_length || label.icon.size() > Labels::max_text_length ||
      label.comment.size() > Labels::max_text_length) {
    why = L"a text is too long";
    return false;
  }
  const ComHolder point = liba::xml_find_child(element, L"GPSPoint");
  if (!coordinate_is_sound(point, L"altitude", 90.0) || !coordinate_is_sound(point, L"longitude", 180.0)) {
    why = L"its position is not a place on the earth";
    return false;
  }
  label.point.load(element);
  return true;
}

void write_label(const ComHolder& parent, const Label& label) {
  const ComHolder element = liba::xml_append_element(parent, L"Label");
  liba::xml_set_attribute(element, L"name", label.name);
  liba::xml_set_attribute(element, L"icon", label.icon);
  liba::xml_set_attribute(element, L"comment", label.comment);
  label.point.save(element);
}

bool file_exists(const std::wstring& path) {
  const os::FileInfo info(path);
  return info.attributes != os::FileInfo::not_found && !info.is_directory();
}

}  // namespace

Labels::Labels(const std::wstring& path) : m_path(path) {
  get_log() << seconds_since_startup() << L" WinMain: Labels::Labels() 1\n";
  if (!load(path) && file_exists(path)) {
    m_unreadable = liba::expand_path(path);
    get_log() << L"Labels: the labels file " + m_unreadable + L" cannot be read; it is kept as it is\n";
  }
  get_log() << seconds_since_startup() << L" WinMain: Labels::Labels() 2\n";
}

bool Labels::load(const std::wstring& path, int* skipped) {
  if (skipped) *skipped = 0;
  const ComHolder root = liba::xml_find_child(liba::xml_load_file(path), L"Labels");
  if (!root.is_element()) return false;
  std::vector<Label> incoming;
  for (int i = 0; i < liba::xml_child_count(root); ++i) {
    const ComHolder node = liba::xml_child_at(root, i);
    if (liba::xml_node_name(node) != L"Label") continue;
    Label label;
    std::wstring why;
    if (read_label(node, label, why)) {
      incoming.push_back(std::move(label));
    } else {
      get_log() << L"Labels::load: " + path + L": entry " + std::to_wstring(i) + L" skipped: " + why + L"\n";
      if (skipped) ++*skipped;
    }
  }
  add_all(std::move(incoming));
  return true;
}

bool Labels::save() { return save_file(m_path, {}); }

bool Labels::save_file(const std::wstring& path, const std::vector<int>& indexes) {
  if (path.empty()) return false;
  const ComHolder document = liba::xml_create_document();
  const ComHolder root = liba::xml_append_element(document, L"Labels");
  if (indexes.empty()) {
    for (const Label& label : m_labels) write_label(root, label);
  } else {
    for (const int index : indexes) {
      if (index >= 0 && index < size()) write_label(root, m_labels[static_cast<std::size_t>(index)]);
    }
  }
  if (!keep_unreadable_aside(liba::expand_path(path))) return false;
  if (!liba::xml_save_file(document, path)) {
    get_log() << L"Labels::save_file: " + path + L" could not be written\n";
    return false;
  }
  return true;
}

bool Labels::keep_unreadable_aside(const std::wstring& target) {
  if (m_unreadable.empty() || !liba::is_same_path(target, m_unreadable)) return true;
  os::FileInfo info(m_unreadable);
  if (info.attributes == os::FileInfo::not_found) {
    m_unreadable.clear();  // gone meanwhile: nothing left to keep
    return true;
  }
  // An older copy already kept aside is not replaced: the next free name is taken.
  for (int n = 0; n < 10; ++n) {
    const std::wstring aside = m_unreadable + L".bad" + (n == 0 ? std::wstring() : std::to_wstring(n));
    if (info.move_to(aside)) {
      get_log() << L"Labels: the unreadable labels file was kept as " + aside + L"\n";
      m_unreadable.clear();
      return true;
    }
  }
  get_log() << L"Labels: the unreadable labels file " + m_unreadable + L" could not be moved aside; not saved\n";
  return false;
}

void Labels::add(const Label& label) { add_all({label}); }

void Labels::add_all(std::vector<Label> incoming) {
  // Adding one after another keeps, of each group of equal labels, the one added last, at the
  // place of its adding, and drops every stored label equal to one of them. That is computed here
  // in one pass from the end, so a file of many labels loads in n log n rather than n^2.
  std::set<const Label*, LabelOrder> seen;
  std::vector<bool> keep(incoming.size(), true);
  for (std::size_t i = incoming.size(); i-- > 0;) {
    if (!has_nan(incoming[i])) keep[i] = seen.insert(&incoming[i]).second;
  }
  // A stored label that an incoming one replaces moves: the incoming one takes its id.
  std::vector<std::uint64_t> moved(incoming.size(), 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_labels.size(); ++i) {
    if (!has_nan(m_labels[i])) {
      const auto equal = seen.find(&m_labels[i]);
      if (equal != seen.end()) {
        std::uint64_t& id = moved[static_cast<std::size_t>(*equal - incoming.data())];
        if (id == 0) id = m_ids[i];
        continue;
      }
    }
    if (kept != i) {
      m_labels[kept] = std::move(m_labels[i]);
      m_ids[kept] = m_ids[i];
    }
    ++kept;
  }
  m_labels.resize(kept);
  m_ids.resize(kept);
  seen.clear();
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    if (!keep[i]) continue;
    push(std::move(incoming[i]));
    if (moved[i] != 0) m_ids.back() = moved[i];
  }
  ++m_changes;
}

void Labels::push(Label label) {
  m_labels.push_back(std::move(label));
  m_ids.push_back(m_next_id++);
}

void Labels::append(const Label& label) {
  push(label);
  ++m_changes;
}

void Labels::replace(int index, const Label& label) {
  if (index < 0 || index >= size()) return;
  m_labels[static_cast<std::size_t>(index)] = label;
  ++m_changes;
}

void Labels::remove(int index) {
  if (index < 0 || index >= size()) return;
  m_labels.erase(m_labels.begin() + index);
  m_ids.erase(m_ids.begin() + index);
  ++m_changes;
}

std::uint64_t Labels::id_at(int index) const {
  return index >= 0 && index < size() ? m_ids[static_cast<std::size_t>(index)] : 0;
}

int Labels::index_of(std::uint64_t id) const {
  for (std::size_t i = 0; i < m_ids.size(); ++i) {
    if (m_ids[i] == id) return static_cast<int>(i);
  }
  return -1;
}

std::int32_t Labels::find(const std::wstring& name) const {
  for (std::size_t i = 0; i < m_labels.size(); ++i) {
    if (m_labels[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}
