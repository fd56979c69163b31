// What changed in the document: the flags every view is told with, after each change.
#pragma once

struct Hint {
  bool activity = false;    // the current activity may have changed
  bool statistics = false;  // the set of trips may have changed
  bool window = false;      // the visible point window changed
  bool statistic = false;   // the current trip changed
  bool point = false;       // the current point changed
  bool labels = false;      // the label store changed

  static constexpr Hint all() { return Hint{true, true, true, true, true, true}; }
};
