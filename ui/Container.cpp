// Children made from the skin, anchor layout, focus by tab order, key and pointer routing with
// capture, hover, painting and timer fan-out.
#include "ui/Container.h"

#include <algorithm>
#include <map>

#include "ui/Canvas.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Log.h"
#include "ui/Properties.h"

namespace skinner {
namespace {

// A static inside the function is built on the first call, so a type can be registered from
// another file's static initialiser, whatever order the files are initialised in.
std::map<std::wstring, SkinControlFactory>& factories() {
  static std::map<std::wstring, SkinControlFactory> table;
  return table;
}

using PointerEntry = void (Control::*)(Point, bool);
// Press and release entries by pointer button: primary, middle, context.
constexpr PointerEntry press_entry[3] = {&Control::on_pointer_down, &Control::on_middle_down,
                                         &Control::on_context_down};
constexpr PointerEntry release_entry[3] = {&Control::on_pointer_up, &Control::on_middle_up,
                                           &Control::on_context_up};

// One axis of the anchor layout: the child's start and extent for a container at `pos` of extent
// `extent` designed at `design`.
std::pair<int, int> place_axis(AnchorMode mode, int pos, int extent, int design, int start, int length) {
  if (mode == AnchorMode::RATIO && design == 0) mode = AnchorMode::MIN_SIDE;
  switch (mode) {
    // Keeps the gap to the far edge: with design 200 and extent 260, a child at 150 of length 40
    // moves to 210, still 10 short of the end.
    case AnchorMode::MAX_SIDE: return {pos + start + (extent - design), length};
    // Keeps both gaps, so the length takes up the whole change: with design 200 and extent 260, a
    // length of 180 becomes 240.
    case AnchorMode::BOTH_SIDE: return {pos + start, length + (extent - design)};
    case AnchorMode::RATIO: {
      // Both edges are truncated and the extent is their difference, so neighbours share edges.
      const auto lo = static_cast<std::int64_t>(start) * extent / design;
      // The products are formed in 64 bits so that they cannot overflow an int. With design 100
      // and extent 150, a child at 33 of length 34 runs from 49 to 100, and its neighbour designed
      // at 67 starts at 100 too.
      const auto hi = static_cast<std::int64_t>(start + length) * extent / design;
      return {pos + static_cast<int>(lo), static_cast<int>(hi - lo)};
    }
    case AnchorMode::MIN_SIDE: break;
  }
  return {pos + start, length};
}

// Guards the indexing of m_button_down and of the two entry tables, which hold three elements
// each.
bool valid_button(int b) { return b >= 0 && b < 3; }

// The forms whose controls are being made now, outermost first: a form that holds itself through
// the templates of its panels would make controls without end.
std::vector<std::wstring>& forms_loading() {
  // Used as a stack that all containers share: load() pushes its name before loading the children
  // and pops it afterwards.
  static std::vector<std::wstring> names;
  return names;
}

}  // namespace

// Registering a type again replaces its earlier factory.
void register_skin_control_type(const std::wstring& type, SkinControlFactory factory) {
  factories()[type] = std::move(factory);
}

std::unique_ptr<Control> create_skin_control(Container& owner, const std::wstring& type, const std::wstring& name) {
  const auto it = factories().find(type);
  // An empty std::function counts as no factory, because calling one would throw.
  if (it == factories().end() || !it->second) return nullptr;
  return it->second(owner, name);
}

Container::Container(Form& form, Properties& properties, const std::wstring& name, Listener* owner)
    : m_properties(&properties), m_name(name), m_owner(owner), m_form(&form) {
  // Looked up here so that load_image can use the section before load() has run; load_children
  // looks it up again.
  if (!m_name.empty()) m_section = m_properties->get_kind(m_name, m_name);
}

// The children go while the container's members still exist, because each control's destructor
// calls back into remove_control.
Container::~Container() { delete_skin_children(); }

void Container::delete_skin_children() {
  while (!m_skin_children.empty()) {
    // The control leaves the vector before it is destroyed, so code run by its destructor never
    // meets a half-dead entry. The loop tests for empty afresh each time, since one destructor may
    // take other children with it.
    std::unique_ptr<Control> last = std::move(m_skin_children.back());
    m_skin_children.pop_back();
    last.reset();  // removes itself from the children
  }
}

void Container::add_control(Control& control) {
  // A control made by code replaces the skin-made control of its name.
  if (!control.name().empty()) {
    // A skin-made control calls this from its constructor, before load_children has stored it in
    // m_skin_children, so it cannot find and delete itself here. The index stays put after an
    // erase because the next element has moved into its place.
    for (std::size_t i = 0; i < m_skin_children.size();) {
      if (m_skin_children[i] && m_skin_children[i]->name() == control.name()) {
        std::unique_ptr<Control> old = std::move(m_skin_children[i]);
        m_skin_children.erase(m_skin_children.begin() + static_cast<std::ptrdiff_t>(i));
        old.reset();
      } else {
        ++i;
      }
    }
  }
  // Sorting is put off until sort_children, which set_bounds calls; until then the newcomer is
  // last, and so on top.
  m_children.push_back(&control);
  m_order_dirty = true;
}

// Clears the pointers directly instead of through set_focused or set_hovered, because those would
// call back into a control that is being destroyed. on_pointer_down relies on m_captured becoming
// null here to notice that its target has gone.
void Container::remove_control(Control& control) {
  if (m_focused == &control) m_focused = nullptr;
  if (m_hovered == &control) m_hovered = nullptr;
  if (m_captured == &control) {
    m_captured = nullptr;
    std::fill(std::begin(m_button_down), std::end(m_button_down), false);
  }
  control.stop_timer();
  std::erase(m_children, &control);
}

void Container::sort_children() {
  if (!m_order_dirty) return;
  m_order_dirty = false;
  // A stable sort, so that children of equal order keep the sequence in which they were added.
  std::stable_sort(m_children.begin(), m_children.end(), Control::by_z_order);
}

Control* Container::find_control(std::wstring_view name) const {
  for (Control* c : m_children)
    if (c->name() == name) return c;
  return nullptr;
}

ImageRef Container::load_image(std::wstring_view key, std::wstring_view fallback) {
  const auto text = m_properties->find_image_text(m_section, m_name, m_name, key);
  ImageRef image;
  // A property that is present but empty still wins over the fallback, and the image then stays
  // unparsed.
  const std::wstring_view chosen = text ? std::wstring_view(*text) : fallback;
  if (!chosen.empty()) (void)image.parse(chosen, m_properties->skin_path(), m_properties->scale());
  m_form->check_picture(image);
  return image;
}

// While the container is inactive this just records the control; set_active(true) tells it of the
// focus later. The old control hears of the loss while it is still m_focused, the new one once it
// has taken its place.
void Container::set_focused(Control* control) {
  if (control == m_focused) return;
  if (m_active && m_focused) m_focused->on_focus_lost();
  m_focused = control;
  if (m_active && m_focused) m_focused->on_focus_gained();
}

bool Container::is_focused(const Control* control) const { return m_active && control == m_focused; }

void Container::set_active(bool active) {
  if (active == m_active) return;
  m_active = active;
  if (!active) {
    // m_focused is kept, so activating the container again gives the focus back to the same
    // control. is_focused already answers false during this call, because m_active was cleared
    // first.
    if (m_focused) m_focused->on_focus_lost();
    return;
  }
  // Focusing the first candidate tells it of the focus already (set_focused runs while active).
  if (!m_focused) {
    focus_next(true);
    return;
  }
  m_focused->on_focus_gained();
}

// The focus moves even when the answer is false for a wrap. With tab order A, B, C and the focus
// on C, going forward focuses A and answers false; with nothing focused it focuses A and answers
// true. A focused control that is now hidden or disabled is not among the candidates, so it counts
// as nothing focused.
bool Container::focus_next(bool forward) {
  std::vector<Control*> candidates;
  for (Control* c : m_children)
    if (c->want_focus() && c->is_visible() && c->is_enabled()) candidates.push_back(c);
  if (candidates.empty()) return false;
  std::stable_sort(candidates.begin(), candidates.end(), Control::by_tab_order);
  const auto it = std::find(candidates.begin(), candidates.end(), m_focused);
  Control* target = nullptr;
  bool answer = true;
  if (forward) {
    if (it == candidates.end()) {
      target = candidates.front();
    } else if (it + 1 == candidates.end()) {
      target = candidates.front();
      answer = false;
    } else {
      target = *(it + 1);
    }
  } else {
    // The list is not empty here, so begin and end differ and this cannot be mistaken for the case
    // of nothing focused.
    if (it == candidates.begin()) {
      target = candidates.back();
      answer = false;
    } else if (it == candidates.end()) {
      target = candidates.back();
    } else {
      target = *(it - 1);
    }
  }
  target->set_focus();
  return answer;
}

bool Container::on_char(const std::wstring& text) {
  if (m_focused && m_focused->is_enabled()) return m_focused->on_char(text);
  return false;
}

bool Container::on_key_down(KeyCode key) {
  // The focused child has first refusal; tab and the arrows move the focus only if it leaves the
  // key unhandled. When the move wraps, the key is reported as unhandled although the focus has
  // moved.
  if (m_focused && m_focused->is_enabled() && m_focused->on_key_down(key)) return true;
  if (key == key::tab && !is_modifier_down(2) && !is_modifier_down(3)) return focus_next(!is_modifier_down(1));
  if (key == key::down) return focus_next(true);
  if (key == key::up) return focus_next(false);
  return false;
}

bool Container::on_key_up(KeyCode key) {
  if (m_focused && m_focused->is_enabled()) return m_focused->on_key_up(key);
  return false;
}

Control* Container::child_at(Point p) const {
  // Goes backwards through the paint order, so the child painted last is found first. Disabled
  // children are found as well, and so shield whatever lies beneath them from the pointer.
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    if ((*it)->is_visible() && (*it)->hit_test(p)) return *it;
  return nullptr;
}

// Answers true only when a new child has been entered, not when the hover is merely cleared.
// m_hovered changes before the old child is told, so its handler already sees the new state.
bool Container::set_hovered(Control* control) {
  if (control == m_hovered) return false;
  Control* old = m_hovered;
  m_hovered = control;
  if (old) {
    old->on_pointer_leave();
    old->invalidate();
  }
  (control ? control->get_cursor() : Cursor()).apply();
  return control != nullptr;
}

void Container::clear_hover() {
  if (!m_captured) set_hovered(nullptr);
}

void Container::on_pointer_move(Point p) {
  m_last_pointer = p;
  // A captured child gets the moves even when the pointer is outside it, and the hover stays as it
  // was.
  if (m_captured) {
    m_captured->on_pointer_move(p);
    return;
  }
  Control* child = child_at(p);
  if (!child) {
    set_hovered(nullptr);
    return;
  }
  if (!child->is_enabled()) {
    set_hovered(nullptr);
    return;
  }
  const bool entered = set_hovered(child);
  child->on_pointer_move(p);
  // Repaints on entry alone, not on each move, and after the child has handled the move.
  if (entered) child->invalidate();
}

void Container::on_pointer_down(int button, Point p, bool double_click) {
  if (!valid_button(button)) return;
  m_last_pointer = p;
  // The first press picks the child and captures it; a further button pressed during the capture
  // goes to that same child, wherever the pointer is.
  if (!m_captured) {
    Control* child = child_at(p);
    if (!child) return;
    if (!child->is_enabled()) {
      set_hovered(nullptr);
      return;
    }
    set_hovered(child);
    m_captured = child;
    if (child->want_focus()) child->set_focus();
    // Focusing may have run code that removed the child.
    if (!m_captured) return;
  }
  Control* target = m_captured;
  m_button_down[button] = true;
  (target->*press_entry[button])(p, double_click);
}

void Container::on_pointer_up(int button, Point p, bool double_click) {
  if (!valid_button(button)) return;
  m_last_pointer = p;
  if (!m_captured) return;
  Control* target = m_captured;
  m_button_down[button] = false;
  // The capture lasts until the last button is up: after primary and context are pressed,
  // releasing primary keeps it and releasing context ends it. It is dropped before the handler
  // runs, so the handler may delete the control or start something new.
  if (!m_button_down[0] && !m_button_down[1] && !m_button_down[2]) m_captured = nullptr;
  (target->*release_entry[button])(p, double_click);
}

bool Container::on_wheel(Point p, int steps) {
  Control* target = m_captured ? m_captured : child_at(p);
  return target ? target->on_wheel(p, steps) : false;
}

bool Container::wants_gestures_at(Point p) const {
  const Control* child = child_at(p);
  return child ? child->wants_gestures() : false;
}

bool Container::hit_any(Point p) const { return child_at(p) != nullptr; }

void Container::set_bounds(Point position, Point size) {
  // Puts the children in paint order before layout, so paint and child_at, which do not sort, can
  // rely on it.
  sort_children();
  m_position = position;
  m_size = size;
  const Point d = m_design_size;
  // A child may remove others while it is placed; walk a copy and skip the ones that left.
  const std::vector<Control*> children = m_children;
  for (Control* c : children) {
    // Compares addresses alone, so a child that was deleted meanwhile is never dereferenced.
    if (std::find(m_children.begin(), m_children.end(), c) == m_children.end()) continue;
    const Point p0 = c->design_position();
    const Point s0 = c->design_size();
    const auto [x, w] = place_axis(c->anchor_x(), position.x, size.x, d.x, p0.x, s0.x);
    const auto [y, h] = place_axis(c->anchor_y(), position.y, size.y, d.y, p0.y, s0.y);
    c->set_bounds(Point{x, y}, Point{w, h});
  }
}

// Only children anchored to both sides can ask for more than the design size, since the others do
// not grow by the full change of the container. With design 200, a child designed at 180 that
// prefers 220 needs 240, which keeps its margins of 20.
Point Container::needed_size() const {
  Point needed = m_design_size;
  for (const Control* c : m_children) {
    const Point preferred = c->preferred_size();
    const Point s0 = c->design_size();
    if (c->anchor_x() == AnchorMode::BOTH_SIDE) needed.x = std::max(needed.x, m_design_size.x + preferred.x - s0.x);
    if (c->anchor_y() == AnchorMode::BOTH_SIDE) needed.y = std::max(needed.y, m_design_size.y + preferred.y - s0.y);
  }
  return needed;
}

void Container::paint(Canvas& canvas, Point origin, Point size) {
  for (Control* c : m_children) {
    if (!c->is_visible()) continue;
    const Point p = c->position();
    const Point s = c->size();
    // The comparisons are strict, so a child that merely touches the dirty area is skipped: with
    // origin 0 and size 100, one starting at 100 is not painted.
    if (p.x < origin.x + size.x && p.y < origin.y + size.y && origin.x < p.x + s.x && origin.y < p.y + s.y)
      c->paint(canvas, origin, size);
  }
}

void Container::on_timer(std::uintptr_t id) {
  // A tick may run code that adds or removes children, so the loop walks a copy and passes over
  // those that have left.
  const std::vector<Control*> children = m_children;
  for (Control* c : children)
    if (std::find(m_children.begin(), m_children.end(), c) != m_children.end()) c->dispatch_timer(id);
}

void Container::end_capture_with_releases() {
  Control* target = m_captured;
  if (!target) return;
  // The flags and the capture are cleared before the handlers run, so that they find the container
  // at rest. The child gets a release for each of the three buttons, whether or not it was down,
  // at the last known pointer position.
  std::fill(std::begin(m_button_down), std::end(m_button_down), false);
  m_captured = nullptr;
  for (const PointerEntry release : release_entry) (target->*release)(m_last_pointer, false);
}

void Container::set_enabled(bool flag) {
  if (flag == m_enabled) return;
  m_enabled = flag;
  if (!flag) {
    // Hover and capture end before the children are told, so a child held down gets its releases
    // first. The focus is left alone; the key routines check for a disabled child themselves.
    set_hovered(nullptr);
    end_capture_with_releases();
  }
  const std::vector<Control*> children = m_children;
  for (Control* c : children) c->refresh_enabled();
}

void Container::set_visible(bool flag) {
  if (flag == m_visible) return;
  m_visible = flag;
  const std::vector<Control*> children = m_children;
  for (Control* c : children) c->refresh_visible();
}

void Container::load() {
  auto& loading = forms_loading();
  if (!m_name.empty() && std::find(loading.begin(), loading.end(), m_name) != loading.end()) {
    write_log(L"skin: form " + m_name + L" holds itself through the templates of its panels; left empty\n");
    return;
  }
  // Unnamed containers are pushed too, so that the pop below stays matched, but the test above
  // never matches an empty name. If form A holds a panel of B and B holds a panel of A, the inner
  // A is stopped there.
  loading.push_back(m_name);
  load_children();
  loading.pop_back();
}

void Container::load_children() {
  if (!m_name.empty()) {
    m_section = m_properties->get_kind(m_name, m_name);
    m_design_size = m_properties->get_point(m_section, m_name, m_name, L"Size", Point{});
    // The size just read serves as the default, so a skin without the second entry keeps it.
    if (is_smartphone())
      m_design_size = m_properties->get_point(m_section, m_name, m_name, L"SizeNoButtons", m_design_size);

    // Ownership waits in `previous` while m_skin_children is rebuilt in the order of the skin
    // entries; whatever is not claimed back is deleted below.
    std::vector<std::unique_ptr<Control>> previous = std::move(m_skin_children);
    m_skin_children.clear();
    const std::int32_t count = m_properties->child_count(m_name);
    for (std::int32_t i = 0; i < count; ++i) {
      const Properties::ChildEntry entry = m_properties->child_entry(m_name, i);
      // An existing control of that name is kept, not made again, so a reload preserves it, and a
      // second entry of the same name makes nothing.
      Control* existing = find_control(entry.name);
      if (!existing) {
        if (auto made = create_skin_control(*this, entry.type_name, entry.name))
          m_skin_children.push_back(std::move(made));
        continue;
      }
      const auto it = std::find_if(previous.begin(), previous.end(),
                                   [&](const std::unique_ptr<Control>& c) { return c.get() == existing; });
      // A control made by code is not in `previous`, so the container does not take ownership of
      // it.
      if (it != previous.end()) {
        m_skin_children.push_back(std::move(*it));
        previous.erase(it);
      }
    }
    // Made by an earlier load and no longer listed.
    while (!previous.empty()) {
      // Destroyed before the loop below, so that controls dropped from the skin are no longer
      // children when loading begins.
      std::unique_ptr<Control> gone = std::move(previous.back());
      previous.pop_back();
      gone.reset();
    }
  }
  // Loads children made by code as well as by the skin. One that is added during the loop is not
  // in the copy, so it is not loaded here.
  const std::vector<Control*> children = m_children;
  for (Control* c : children)
    if (std::find(m_children.begin(), m_children.end(), c) != m_children.end()) c->load();
}

}  // namespace skinner
