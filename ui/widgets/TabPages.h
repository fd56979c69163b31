// The pages of a tab control, in the order they registered, of which one is shown at a time.
// The tab control owns this list; the pages are their form's and unregister when destroyed.
//
// Decisions kept here:
// - A page counts as shown by its own visibility flag, whatever its ancestors' state, so a tab
//   on a hidden panel still knows its current page.
// - Removing the shown page shows the last remaining page (not a neighbour).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skinner {

class Control;
class MenuItem;

class TabPages {
 public:
  // Appends `page` and hides it.
  void add(Control& page);
  // Takes `page` out; when no remaining page is shown and pages remain, the last one is shown.
  void remove(Control& page);
  // Shows `page` and hides every other page.
  void show(Control& page);
  // Hides every page but `page` (what a page does when it became visible).
  void hide_others(const Control& page);
  // Shows the first page when none is shown.
  void show_first_if_none();
  // Shows the page named `name`; whether there was one.
  bool show_named(std::wstring_view name);

  // Index of the first shown page, -1 when none is.
  std::int32_t shown_index() const;
  Control* shown() const;
  const std::vector<Control*>& pages() const { return m_pages; }

  // One entry per page into `node`, in page order: the page's name as command, its caption, and
  // a check mark on the shown page.
  void fill_menu(MenuItem& node, const std::function<std::wstring(const Control&)>& caption) const;

 private:
  std::vector<Control*> m_pages;
};

}  // namespace skinner
