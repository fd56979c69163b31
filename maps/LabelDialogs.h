// The label dialogs, skinned modal forms of the dialog skin that each return the name of the button
// that closed them:
// - DialogFindLabel: the labels of a store in a grid (tick box, icon, name), filtered by the text
//   of "edtFilter" (name or comment, case-blind). The map page picks a label with it; the import
//   of labels shows a file's labels in it with tick boxes.
// - DialogLabels: the same list with tick boxes and the buttons that edit the current label,
//   remove, export and import the ticked ones and tick or untick all.
// - DialogAddLabel: name, comment and icon of a new label at a position, or of a copy of a stored
//   one, with its position and time shown.
// - DialogSelectIcon: every icon of the icon collection as square cells; returns the chosen name.
//
// The store may change under an open dialog (labels arrive by SMS on the main form's timer, which
// keeps running during modal runs): the list holds labels by their store ids, rebuilds its rows
// when the store's change count moved, and bounds-checks every index it hands out.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "maps/Labels.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridSelection.h"
#include "ui/widgets/Picture.h"

namespace skinner {

// Saves the store to its file; a failure is shown in a "MessageOk" form over `parent`, naming the
// file. False when it failed.
bool save_labels(Form& parent, Labels& labels);

class DialogFindLabel : public Form {
 public:
  // The label list: column 0 the tick box (width 0 without tick boxes), column 1 the icon, column 2
  // the name. Skin keys after the grid's own: pictures "IconChecked" and "IconNormal", scaled
  // integers "CheckboxWidth" and "IconWidth".
  class ControlGridContainers : public ControlGrid, public GridSelectionStrategySingleRow {
   public:
    ControlGridContainers(Container& owner, const std::wstring& name, Kind kind, Labels* labels, bool show_checkboxes);
    ~ControlGridContainers() override;

    std::int32_t row_count() const override { return static_cast<std::int32_t>(rows().size()); }
    std::int32_t column_count() const override { return 3; }
    std::int32_t column_width(std::int32_t column) const override;
    void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size, bool selected,
                    bool highlighted) override;
    // A click on the tick box column ticks or unticks the row's label.
    void item_clicked(const CellInfo& cell) override;
    // Enter ticks or unticks the current row's label (with tick boxes); other keys go to the grid.
    bool on_key_down(KeyCode key) override;
    // Remembers which label is current, then reports the selection.
    void notify_selection_changed() override;
    // Follows changes of the store made meanwhile.
    void on_timer(std::uintptr_t id) override;
    void load() override;

    // Shows the labels whose name or comment contains the text, case-blind; all for "".
    void apply_filter(const std::wstring& text);
    // Rebuilds the rows when the store changed and keeps the current label current (no current
    // row when it is gone or filtered out).
    void follow_store();

    // The store index shown in each row, in store order.
    const std::vector<int>& rows() const;
    // The store index of the row, -1 outside the rows or for a label that is gone.
    int label_index(std::int32_t row) const;
    // The store indexes of the ticked labels that are still there, ascending; filtered-out ones
    // included.
    std::set<int> ticked() const;
    void toggle(int index);
    void tick_all();
    void clear_ticks();

   private:
    Labels* m_labels;
    mutable std::vector<int> m_rows;
    mutable std::uint64_t m_seen = 0;
    mutable bool m_built = false;
    std::wstring m_filter;  // lower case
    std::set<std::uint64_t> m_ticked;  // label ids
    std::uint64_t m_current = 0;       // id of the current row's label
    ImageRef m_ticked_picture;
    ImageRef m_unticked_picture;
    std::int32_t m_checkbox_width = -1;
    std::int32_t m_icon_width = -1;
    bool m_show_checkboxes;
  };

  DialogFindLabel(Form* owner, Properties& properties, const std::wstring& form_name, Labels* labels,
                  bool show_checkboxes);
  ~DialogFindLabel() override;

  // Runs the form; the name of the button that closed it, "" when it closed another way.
  std::wstring do_modal();
  bool has_current_row();
  // The label of the current row; ask has_current_row first.
  const Label& current_label();
  // The store index of the current row's label, -1 without one.
  int current_index();
  std::int32_t row_count() const { return m_grid.row_count(); }
  std::set<int> ticked() const { return m_grid.ticked(); }
  ControlGridContainers& grid() { return m_grid; }
  Labels& labels() const { return *m_labels; }

  // A button: its name becomes the result and the form closes.
  void on_click(Control* sender, const ClickInfo& info) override;
  void on_text_changed(Control* sender) override;

 protected:
  std::wstring m_result;

 private:
  ControlGridContainers m_grid;
  ControlButton m_cancel;
  ControlButton m_ok;
  ControlEdit m_filter;
  ControlMenuMain m_menu;
  Labels* m_labels;
};

class DialogLabels : public DialogFindLabel {
 public:
  DialogLabels(Form* owner, Properties& properties, const std::wstring& form_name, const std::wstring& edit_form,
               const std::wstring& icon_form, Labels* labels);
  ~DialogLabels() override;

  // The filter again, and "btnRemove", "btnClearSelection" and "btnExport" enabled exactly while a
  // label is ticked.
  void refresh();

  void on_click(Control* sender, const ClickInfo& info) override;
  void on_selection_changed(Control* sender) override;

  // The label the dialog closed for ("btnGoto", "btnShowDirection", "btnSend"), as it was edited.
  const Label& chosen() const { return m_chosen; }

 private:
  void edit();
  void remove_ticked();
  void import_labels();
  void export_labels();
  void save() { save_labels(*this, labels()); }
  void tell(const std::wstring& caption_key, const std::wstring& text);
  bool confirm(const std::wstring& caption_key, const std::wstring& text_key);

  ControlButton m_edit;
  ControlButton m_remove;
  ControlButton m_select_all;
  ControlButton m_clear_selection;
  ControlButton m_export;
  ControlButton m_import;
  std::wstring m_edit_form;
  std::wstring m_icon_form;
  Label m_chosen;
};

class DialogAddLabel : public Form {
 public:
  // Sends a label by SMS; the program sets it once the SMS dialog exists. Without one, "btnSend"
  // is hidden.
  using SendLabel = std::function<void(Form& parent, const Label& label)>;
  static void set_send_label(SendLabel send);
  static const SendLabel& send_label();

  DialogAddLabel(Form* owner, Properties& properties, const std::wstring& form_name, const std::wstring& icon_form);
  ~DialogAddLabel() override;

  // A new label at the point: icon "default", the translated default name selected.
  std::wstring do_modal_new(const GPSPoint& point);
  // A copy of the label.
  std::wstring do_modal_edit(const Label& label);
  Label label() const { return m_label; }
  void show_point(const GPSPoint& point);

  // The icon buttons open the icon picker; "btnDelete" asks first and closes only when the user
  // agrees; the edits do nothing; any other button takes the texts, becomes the result and closes.
  void on_click(Control* sender, const ClickInfo& info) override;

 private:
  std::wstring run();
  void show_icon();

  std::wstring m_icon_form;
  Label m_label;
  std::wstring m_result = L"btnOk";
  ControlEdit m_name;
  ControlEdit m_comment;
  ControlButton m_icon_button;
  ControlButton m_icon_rect;
  ControlButton m_goto;
  ControlButton m_show_direction;
  ControlButton m_delete;
  ControlButton m_send;
  ControlButton m_ok;
  ControlPicture m_icon;
  ControlFrame m_longitude;
  ControlFrame m_latitude;
  ControlFrame m_time;
  ControlMenuMain m_menu;
};

class DialogSelectIcon : public Form {
 public:
  // The icons in key order, c + r * columns in column c of row r; columns as many square cells
  // (a row height wide) as the grid's width holds beside its vertical bar, at least one.
  class ControlGridContainers : public ControlGrid, public GridSelectionStrategySingleCell {
   public:
    ControlGridContainers(Container& owner, const std::wstring& name, Kind kind);
    ~ControlGridContainers() override;

    std::int32_t row_count() const override;
    std::int32_t column_count() const override;
    std::int32_t column_width(std::int32_t column) const override { (void)column; return row_height(0); }
    void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size, bool selected,
                    bool highlighted) override;

    // Keeps the selected icon selected across a new layout (the column count may change).
    bool set_bounds(Point position, Point size) override;

    // The icon's cell, scrolled into view; the first cell for a name not in the list.
    void select_icon(const std::wstring& name);
    // "" when the selected cell lies past the last icon.
    std::wstring selected_icon() const;
    const std::vector<std::wstring>& names() const { return m_names; }

   private:
    std::vector<std::wstring> m_names;
  };

  DialogSelectIcon(Form* owner, Properties& properties, const std::wstring& form_name, const std::wstring& icon);
  ~DialogSelectIcon() override;

  // The chosen icon after "btnOk", else the one it opened with.
  std::wstring do_modal();
  void on_click(Control* sender, const ClickInfo& info) override;
  ControlGridContainers& grid() { return m_grid; }

 private:
  ControlButton m_ok;
  ControlGridContainers m_grid;
  std::wstring m_result;
  ControlMenuMain m_menu;
};

}  // namespace skinner
