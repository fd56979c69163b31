// Page switching of tab controls.
#include "ui/widgets/TabPages.h"

#include <algorithm>

#include "ui/Control.h"
#include "ui/Menu.h"

namespace skinner {

// Keeps the registered pages as plain pointers and switches between them purely through each
// page's own visibility flag. No index of the current page is stored: shown_index() finds it by
// scanning in page order, and shown(), remove() and show_first_if_none() build on that scan. Every
// switch made here goes through show(), which raises one page and then hides the rest. Because
// add() hides what it appends, a new list shows nothing until a page is shown.
void TabPages::add(Control& page) {
  m_pages.push_back(&page);
  page.set_visible(false);
}

void TabPages::remove(Control& page) {
  // Erased before the check below, so a page that is still flagged visible no longer counts as
  // shown. With A, B, C and B shown, removing B shows C; removing A leaves B as it is.
  std::erase(m_pages, &page);
  if (shown() == nullptr && !m_pages.empty()) {
    show(*m_pages.back());
  }
}

void TabPages::show(Control& page) {
  page.set_visible(true);
  hide_others(page);
}

void TabPages::hide_others(const Control& page) {
  for (Control* p : m_pages) {
    // Pages that are already hidden get no set_visible() call, so only real changes reach them.
    if (p != &page && p->own_visible()) {
      p->set_visible(false);
    }
  }
}

void TabPages::show_first_if_none() {
  if (shown() == nullptr && !m_pages.empty()) {
    show(*m_pages.front());
  }
}

bool TabPages::show_named(std::wstring_view name) {
  // The match is exact, and with duplicate names the page registered first wins.
  const auto it = std::find_if(m_pages.begin(), m_pages.end(), [name](const Control* p) { return p->name() == name; });
  if (it == m_pages.end()) {
    return false;
  }
  show(**it);
  return true;
}

std::int32_t TabPages::shown_index() const {
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i]->own_visible()) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

Control* TabPages::shown() const {
  const std::int32_t i = shown_index();
  return i < 0 ? nullptr : m_pages[static_cast<std::size_t>(i)];
}

void TabPages::fill_menu(MenuItem& node, const std::function<std::wstring(const Control&)>& caption) const {
  for (const Control* p : m_pages) {
    MenuItem entry(p->name(), caption(*p));
    entry.check_mark = p->own_visible() ? 1 : 0;
    node.children.push_back(entry);
  }
}

}  // namespace skinner
