// The store of labels (pushpins): named points with an icon name and a comment, kept in insertion
// order, loaded from and saved to labels files. The program's own store lives in
// "%app_path%/labels.lbl"; exported and imported label files share its format:
//
//   <Labels>
//     <Label name="Home" icon="default" comment="front door">
//       <GPSPoint longitude="82.920430" altitude="55.030199" height="150.000000" .../>
//     </Label>
//   </Labels>
//
// "Label" carries the attributes "name", "icon" and "comment" (written in that order; a missing one
// reads as empty) and one "GPSPoint" child, the point's own element (gps/GPSPoint.h; its "altitude"
// holds the latitude). Other children of "Labels" are passed over.
//
// Label files come from elsewhere, so loading checks what it takes: a label whose latitude or
// longitude is not a finite number within -90..90 or -180..180, or whose texts are longer than
// max_text_length, is skipped and logged. Saving replaces the file in one step (the old file
// stays whole when it fails), a failed save is logged and answered false, and a store file that was
// there but could not be read is moved aside to "<file>.bad" before the first save would write
// over it.
//
// Each label also carries an id of this run (never saved) and the store counts its changes, so that
// a dialog holding labels across a change it did not make (an SMS import during its modal run)
// finds them again by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gps/GPSPoint.h"

class Label {
 public:
  GPSPoint point;
  std::wstring name;
  std::wstring icon;     // a key of the icon collection
  std::wstring comment;

  // The same position (latitude, longitude and height exactly equal) and the same three texts,
  // compared exactly; the other fields of the point do not count.
  friend bool operator==(const Label& a, const Label& b);
};

class Labels {
 public:
  // Longest name, icon name or comment, in characters, that a file may give a label.
  static constexpr std::size_t max_text_length = 4096;

  // Keeps the path and loads its file; a missing or unreadable file leaves the store empty.
  explicit Labels(const std::wstring& path);
  Labels(const Labels&) = delete;
  Labels& operator=(const Labels&) = delete;

  // Adds the labels of a labels file (path macros allowed) as `add` does, one after another. False
  // when the file cannot be loaded or has no "Labels" element; the store is then unchanged.
  // `skipped`, when given, gets the number of entries left out as unsound.
  bool load(const std::wstring& path, int* skipped = nullptr);
  // save_file(path(), all labels).
  [[nodiscard]] bool save();
  // Writes a labels file of all labels (an empty list) or of those at the listed indexes, in the
  // list's order; indexes outside the store are passed over. False, writing nothing, when the path
  // is empty or the file could not be written (logged).
  [[nodiscard]] bool save_file(const std::wstring& path, const std::vector<int>& indexes);

  // Removes every label equal to `label`, then appends it: a stored label moves to the end.
  void add(const Label& label);
  // Appends without looking for equal labels.
  void append(const Label& label);
  // An index outside 0..size()-1 changes nothing.
  void replace(int index, const Label& label);
  void remove(int index);
  // The index of the first label with exactly this name, -1 when none.
  std::int32_t find(const std::wstring& name) const;

  int size() const { return static_cast<int>(m_labels.size()); }
  const Label& operator[](int index) const { return m_labels[static_cast<std::size_t>(index)]; }
  const std::vector<Label>& labels() const { return m_labels; }
  const std::wstring& path() const { return m_path; }

  // Grows with every change of the labels (add, append, replace, remove, load).
  std::uint64_t change_count() const { return m_changes; }
  // The id of the label at the index (0 outside the store). Ids are never given twice within a run;
  // replace keeps the id of the label it assigns, and a label that add moves to the end keeps its
  // id.
  std::uint64_t id_at(int index) const;
  // The index of the label with the id, -1 when it is gone.
  int index_of(std::uint64_t id) const;

 private:
  // The same as add for each label in turn, without the quadratic walk.
  void add_all(std::vector<Label> incoming);
  // Moves the unreadable store file aside when `target` is that file; false when it stays.
  bool keep_unreadable_aside(const std::wstring& target);

  void push(Label label);

  std::vector<Label> m_labels;
  std::vector<std::uint64_t> m_ids;  // beside m_labels
  std::uint64_t m_next_id = 1;
  std::uint64_t m_changes = 0;
  std::wstring m_path;
  // The expanded path of the store's own file when it was there but could not be read.
  std::wstring m_unreadable;
};
