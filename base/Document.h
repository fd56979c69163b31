// The document/view template: the document is the program's one model object, and everything that
// shows it is a View that registers itself on construction and is told of every change by a hint.
#pragma once

#include <algorithm>
#include <vector>

#include "base/Singleton.h"

namespace liba {

template <class D, class H>
class Document : public Singleton<D> {
 public:
  class View {
   public:
    // Registers with the program's document; a view made while there is none stays unregistered.
    View() {
      if (Document* d = Singleton<D>::instance()) d->m_views.push_back({this, ++d->m_registrations});
    }
    // Removes every registration of this view.
    virtual ~View() {
      if (Document* d = Singleton<D>::instance()) {
        std::erase_if(d->m_views, [this](const Registration& r) { return r.view == this; });
      }
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void update(const H& hint) { static_cast<void>(hint); }
  };

  // Calls update on every view, in registration order. An update may open or close views (a
  // dialog shown from a view): views made meanwhile are told from the next change on, and views
  // destroyed meanwhile are not called.
  void notify_views(const H& hint) {
    const std::vector<Registration> views = m_views;
    for (const Registration& r : views) {
      // Compared with the registration number too: a view made meanwhile may have the address of
      // one destroyed meanwhile.
      if (std::find(m_views.begin(), m_views.end(), r) != m_views.end()) r.view->update(hint);
    }
  }

 protected:
  Document() = default;
  ~Document() = default;

 private:
  struct Registration {
    View* view;
    unsigned long long number;
    bool operator==(const Registration&) const = default;
  };
  std::vector<Registration> m_views;
  unsigned long long m_registrations = 0;
};

}  // namespace liba
