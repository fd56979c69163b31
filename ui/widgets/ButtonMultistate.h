// A button that cycles through a number of states, each with its own four looks read under the
// prefix "State<i>". A click advances the state first, so the listener already sees the new one.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/widgets/Button.h"

namespace skinner {

class ControlButtonMultistate : public ControlButton {
 public:
  ControlButtonMultistate(std::int32_t states, Container& owner, const std::wstring& name, Kind kind);

  void click(const ClickInfo& info) override;
  // Nothing for an index out of range or the current one; else stores it and repaints.
  void set_state(std::int32_t state);
  std::int32_t get_state() const { return m_state; }
  std::int32_t state_count() const { return static_cast<std::int32_t>(m_states.size()); }
  const ButtonLooks& state_looks(std::int32_t state) const { return m_states.at(static_cast<std::size_t>(state)); }

 protected:
  void load_looks() override;

 private:
  // The button paints and hit-tests with the looks of the current state.
  void show_state();

  std::int32_t m_state = 0;
  std::vector<ButtonLooks> m_states;
};

}  // namespace skinner
