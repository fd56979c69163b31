// The events a widget raises (a click, an item clicked, a changed selection, a command by name...)
// and that travel from the control through the containers that hold it up to the form, where the
// program's forms handle them. Every control and every container is a Listener; the default of
// each operation is to pass the event on unchanged to the next one up.
#pragma once

#include <cstdint>
#include <string>

#include "ui/Point.h"

namespace skinner {

class Control;
class MenuItem;

struct ClickInfo {
  bool double_click = false;
  Point point;
};

// A grid cell under the pointer: column, row, the offset of the point inside the cell.
struct CellInfo {
  int column = -1;
  int row = -1;
  Point offset;
  Point point;
  bool double_click = false;
};

struct EditEndInfo {
  int column = -1;
  int row = -1;
  bool commit = false;
};

struct HeaderInfo {
  int column = -1;
  Point offset;
  Point point;
  bool double_click = false;
};

// The fifteen events. A null sender is allowed where an event has no control behind it (a drop-down
// form raises on_popup_closed on itself).
class Listener {
 public:
  virtual ~Listener() = default;

  virtual void on_click(Control* sender, const ClickInfo& info) = 0;
  virtual void on_item_clicked(Control* sender, const CellInfo& cell) = 0;
  virtual void on_item_context(Control* sender, const CellInfo& cell) = 0;
  virtual void on_inplace_edit_end(Control* sender, const EditEndInfo& info) = 0;
  virtual void on_scroll(Control* sender) = 0;
  virtual void on_command(const std::wstring& command) = 0;
  virtual void on_value_changing(Control* sender, double proposed) = 0;
  virtual void on_value_changed(Control* sender) = 0;
  virtual void on_text_changed(Control* sender) = 0;
  virtual void on_header_clicked(Control* sender, const HeaderInfo& header) = 0;
  virtual void on_header_context(Control* sender, const HeaderInfo& header) = 0;
  virtual void on_selection_changed(Control* sender) = 0;
  virtual void on_focus_changed() = 0;
  virtual void on_menu_popup(MenuItem* item, std::int32_t argument) = 0;
  virtual void on_popup_closed(Control* sender) = 0;
};

// A listener that passes every event to `next()` (nothing when that is null). Controls and
// containers both forward this way; the two differ only in where "next" is.
class ForwardingListener : public Listener {
 public:
  void on_click(Control* sender, const ClickInfo& info) override {
    if (auto* n = next()) n->on_click(sender, info);
  }
  void on_item_clicked(Control* sender, const CellInfo& cell) override {
    if (auto* n = next()) n->on_item_clicked(sender, cell);
  }
  void on_item_context(Control* sender, const CellInfo& cell) override {
    if (auto* n = next()) n->on_item_context(sender, cell);
  }
  void on_inplace_edit_end(Control* sender, const EditEndInfo& info) override {
    if (auto* n = next()) n->on_inplace_edit_end(sender, info);
  }
  void on_scroll(Control* sender) override {
    if (auto* n = next()) n->on_scroll(sender);
  }
  void on_command(const std::wstring& command) override {
    if (auto* n = next()) n->on_command(command);
  }
  void on_value_changing(Control* sender, double proposed) override {
    if (auto* n = next()) n->on_value_changing(sender, proposed);
  }
  void on_value_changed(Control* sender) override {
    if (auto* n = next()) n->on_value_changed(sender);
  }
  void on_text_changed(Control* sender) override {
    if (auto* n = next()) n->on_text_changed(sender);
  }
  void on_header_clicked(Control* sender, const HeaderInfo& header) override {
    if (auto* n = next()) n->on_header_clicked(sender, header);
  }
  void on_header_context(Control* sender, const HeaderInfo& header) override {
    if (auto* n = next()) n->on_header_context(sender, header);
  }
  void on_selection_changed(Control* sender) override {
    if (auto* n = next()) n->on_selection_changed(sender);
  }
  void on_focus_changed() override {
    if (auto* n = next()) n->on_focus_changed();
  }
  void on_menu_popup(MenuItem* item, std::int32_t argument) override {
    if (auto* n = next()) n->on_menu_popup(item, argument);
  }
  void on_popup_closed(Control* sender) override {
    if (auto* n = next()) n->on_popup_closed(sender);
  }

 protected:
  // Where events go next; null drops them.
  virtual Listener* next() const = 0;
};

}  // namespace skinner
