// Test view: records every hint it is told as "<name>:<flags>" in a log shared with other views,
// flags spelled A(ctivity) S(tatistics) W(indow) T (statistic) P(oint) L(abels), "-" for none.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "document/Hint.h"

namespace montaro::testing {

inline std::string hint_flags(const Hint& h) {
  std::string s;
  for (auto [on, c] : {std::pair{h.activity, 'A'}, {h.statistics, 'S'}, {h.window, 'W'}, {h.statistic, 'T'},
                       {h.point, 'P'}, {h.labels, 'L'}}) {
    if (on) s += c;
  }
  return s.empty() ? "-" : s;
}

template <class D>
class RecordingView : public D::View {
 public:
  RecordingView(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
  void update(const Hint& hint) override { m_log.push_back(m_name + ":" + hint_flags(hint)); }

 private:
  std::string m_name;
  std::vector<std::string>& m_log;
};

}  // namespace montaro::testing
