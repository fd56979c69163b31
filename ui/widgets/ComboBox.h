// Combo boxes: one chosen item shown in a value field beside a drop button; the button (or Enter)
// opens a pop-up form below the box, or above it when there is no room below, holding a list of
// all items. Picking an item closes the pop-up and reports the choice to the box's owner, in this
// order: item clicked, pop-up closed, selection changed. While the pop-up is open, the list's
// selection is mirrored into the box without events.
//
// Decisions kept here:
// - The item-clicked event reaches the owner with the box as sender, like the box's other events.
// - Indices outside the items select nothing: the value text is empty and nothing reads an item.
// - A box destroyed while its drop-down is open closes the pop-up first, while it is still whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ComboInterface.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/List.h"
#include "ui/widgets/Panel.h"

namespace skinner {

class ControlComboBox : public ControlPanel {
 public:
  class Button : public ControlButton {
   public:
    Button(ControlComboBox& box, const std::wstring& kind);
    // Closes an open drop-down, else opens it.
    void click(const ClickInfo& info) override;

   private:
    ControlComboBox* m_box;
  };

  class CBForm : public FormCombo {
   public:
    CBForm(ControlComboBox& box, Point position, Point size);
    // Escape and Enter close the pop-up when nothing in it took them.
    bool on_key_down(KeyCode key) override;
  };

  ControlComboBox(Container& owner, const std::wstring& name, Kind kind);
  ~ControlComboBox() override;

  // Re-sent to the owner with the box as sender.
  void on_popup_closed(Control* sender) override;
  // Enter clicks the drop button.
  bool on_key_down(KeyCode key) override;
  bool set_bounds(Point position, Point size) override;

  virtual void open_dropdown();
  // Opens the drop-down unless it is open.
  virtual void show_dropdown();
  virtual Control* value_control() = 0;
  virtual Control* create_list(Form& dropdown) = 0;
  virtual void create_dropdown_form(Point position, Point size);

  bool dropdown_open() const { return m_form && m_form->has_window(); }
  CBForm* dropdown_form() const { return m_form.get(); }
  ControlButton& drop_button() { return m_button; }
  Point dropdown_size() const { return m_dropdown_size; }

 protected:
  // Deletes the drop-down form, closing an open pop-up without events. A box that implements
  // value_control runs this first in its destructor: closing re-activates the parent form, whose
  // layout reaches the box again, which must still be whole then.
  virtual void delete_dropdown() { m_form.reset(); }

 private:
  std::int32_t m_button_width = 0;
  std::unique_ptr<CBForm> m_form;
  Point m_dropdown_size;
  std::wstring m_form_name;
  Button m_button;
};

// The box over a vector of items V, its drop-down list built from the items.
template <class V>
class ControlComboBoxGenericBase : public ControlComboBoxGenericInterface, public ControlComboBox {
 public:
  ControlComboBoxGenericBase(Container& owner, const std::wstring& name, Kind kind) : ControlComboBox(owner, name, kind) {}
  ~ControlComboBoxGenericBase() override { m_list.reset(); }

  std::int32_t item_count() const override { return static_cast<std::int32_t>(items.size()); }
  std::int32_t get_selected() const override { return m_selected; }
  void set_selected(std::int32_t index) override {
    if (m_list) {
      m_selected = index;
      return;
    }
    if (index == m_selected) return;
    m_selected = index;
    on_selection_changed(this);
  }
  Control* create_list(Form& dropdown) override {
    m_list.reset();
    m_list = std::make_unique<List>(dropdown, get_string(L"ListKind", L""), with_kind_path, *this);
    m_list->set_selected(m_selected);
    return m_list.get();
  }
  const Look& item_look(bool selected, bool highlighted) const override {
    static const Look none;
    return m_list ? m_list->item_look(selected, highlighted) : none;
  }
  void on_selection_changed(Control* sender) override {
    if (sender != nullptr && sender == m_list.get()) return;
    ControlComboBox::on_selection_changed(sender);
  }
  void open_dropdown() override {
    m_selected_at_open = m_selected;
    ControlComboBox::open_dropdown();
  }
  void on_dropdown_closed() override {
    const auto life = this->life();
    ControlComboBox::on_popup_closed(this);
    if (life.expired()) return;  // the handler destroyed the box
    m_list.reset();
    if (m_selected != m_selected_at_open) {
      m_selected_at_open = -1;
      on_selection_changed(this);
    }
  }
  void on_popup_closed(Control* sender) override {
    (void)sender;
    on_dropdown_closed();
  }
  // The drop-down is asked to close and the owner hears of the click at once; the closing
  // events follow when the pop-up has closed.
  void on_item_clicked(Control* sender, const CellInfo& cell) override {
    (void)sender;
    if (dropdown_open()) dropdown_form()->close();
    ControlComboBox::on_item_clicked(this, cell);  // last: its handler may destroy the box
  }

  List* list() const { return m_list.get(); }
  // The item at `index`; null outside the items, so that nothing reads past them.
  const typename V::value_type* item_at(std::int32_t index) const {
    return index >= 0 && index < item_count() ? &items[static_cast<std::size_t>(index)] : nullptr;
  }

  V items;

 protected:
  // The list lives in the drop-down form's container: it goes first.
  void delete_dropdown() override {
    m_list.reset();
    ControlComboBox::delete_dropdown();
  }

 private:
  std::unique_ptr<List> m_list;
  std::int32_t m_selected = -1;
  std::int32_t m_selected_at_open = -1;
};

template <class V>
class ControlComboBoxGenericReadonly : public ControlComboBoxGenericBase<V> {
 public:
  ControlComboBoxGenericReadonly(Container& owner, const std::wstring& name, Control::Kind kind)
      : ControlComboBoxGenericBase<V>(owner, name, kind),
        m_frame(this->inner(), this->get_string(L"EditKind", L""), Control::with_kind_path) {}
  ~ControlComboBoxGenericReadonly() override { this->delete_dropdown(); }

  Control* value_control() override { return &m_frame; }
  ControlFrame& value_frame() { return m_frame; }

 private:
  ControlFrame m_frame;
};

// A drop-down cell of a read-only box: the look's picture nine-sliced over the cell, then `text`
// (when not null) in the look's font and colour, left-aligned and vertically centred within the
// list's cell borders, moved right by the list's indent when `indented`.
void paint_combo_item(const List* list, const Look& look, const std::wstring* text, bool indented, Canvas& canvas,
                      Point position, Point size);

class ControlComboBoxStringReadonly : public ControlComboBoxGenericReadonly<std::vector<std::wstring>> {
 public:
  using ControlComboBoxGenericReadonly::ControlComboBoxGenericReadonly;

  void paint_item(std::int32_t index, Canvas& canvas, Point position, Point size, bool selected,
                  bool highlighted) override;
  // The value text follows the selection; the owner hears unless the list was the sender.
  void on_selection_changed(Control* sender) override;
};

}  // namespace skinner
