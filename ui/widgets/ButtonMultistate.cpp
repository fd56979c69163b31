// The multistate button.
#include "ui/widgets/ButtonMultistate.h"

#include <algorithm>

namespace skinner {

// Keeps one set of looks per state and copies the current state's set into the button's own looks
// whenever the state or the skin changes. A count below 1 is raised to 1, so state 0 exists.
ControlButtonMultistate::ControlButtonMultistate(std::int32_t states, Container& owner, const std::wstring& name,
                                                 Kind kind)
    : ControlButton(owner, name, kind), m_states(static_cast<std::size_t>(std::max(states, 1))) {}

void ControlButtonMultistate::show_state() {
  if (m_state >= 0 && m_state < state_count()) m_looks = m_states[static_cast<std::size_t>(m_state)];
}

void ControlButtonMultistate::load_looks() {
  // The base loads first, so that show_state() has the last word on m_looks.
  ControlButton::load_looks();
  for (std::size_t i = 0; i < m_states.size(); ++i) m_states[i] = ButtonLooks(*this, L"State" + std::to_wstring(i));
  show_state();
}

void ControlButtonMultistate::click(const ClickInfo& info) {
  // With 3 states the index runs 0, 1, 2 and back to 0.
  m_state = m_state + 1 >= state_count() ? 0 : m_state + 1;
  show_state();
  invalidate();
  ControlButton::click(info);
}

void ControlButtonMultistate::set_state(std::int32_t state) {
  if (state < 0 || state >= state_count() || state == m_state) return;
  m_state = state;
  show_state();
  invalidate();
}

}  // namespace skinner
