/*
 * Lets the user filter, tick, edit, remove, import and export labels, and pick a label's icon, in
 * modal forms that mostly report the name of the button that closed them. The label grid turns
 * rows into store indexes through a cached, filtered list, but keeps the current label and the
 * ticks by id, since indexes shift when the store changes. Code that needs the current row first
 * brings the grid up to date with the store, and a timer does the same while the list is open. The
 * form for one label works on its own copy; the list dialog writes that copy back and saves it.
 */
#include "maps/LabelDialogs.h"

#include <algorithm>
#include <utility>

#include "base/Log.h"
#include "base/Path.h"
#include "base/Text.h"
#include "maps/IconsCollection.h"
#include "ui/Canvas.h"
#include "ui/FileDialog.h"
#include "ui/FormMessage.h"
#include "ui/Properties.h"

namespace skinner {
namespace {

// How often an open list looks whether the store changed under it.
constexpr double store_check_seconds = 0.25;

const wchar_t* const labels_filter = L"labels files";

// The picture at its own size in the middle of the rectangle.
void draw_in_middle(Canvas& canvas, const ImageRef& picture, Point position, Point size) {
  // Half the spare room goes before the picture: 16 pixels in a 24-pixel cell start 4 in. A
  // picture larger than the cell gets a negative offset and sticks out on both sides.
  const Point own = picture.size();
  picture.draw(canvas, position + point_divide(size - own, 2), own);
}

// Null when there is no collection yet, or when it holds neither the name nor "default"; callers
// then leave the picture out.
const ImageRef* icon_of(const std::wstring& name) {
  const IconsCollection* icons = IconsCollection::instance();
  return icons ? icons->find(name) : nullptr;
}

bool is_button(const Control* sender) { return dynamic_cast<const ControlButton*>(sender) != nullptr; }

}  // namespace

// ---- DialogFindLabel::ControlGridContainers ------------------------------------------------------

DialogFindLabel::ControlGridContainers::ControlGridContainers(Container& owner, const std::wstring& name, Kind kind,
                                                              Labels* labels, bool show_checkboxes)
    : ControlGrid(owner, name, kind), m_labels(labels), m_show_checkboxes(show_checkboxes) {}

DialogFindLabel::ControlGridContainers::~ControlGridContainers() = default;

void DialogFindLabel::ControlGridContainers::load() {
  ControlGrid::load();
  m_ticked_picture = get_image(L"IconChecked", L"");
  m_unticked_picture = get_image(L"IconNormal", L"");
  m_checkbox_width = get_scaled_int(L"CheckboxWidth", m_checkbox_width);
  m_icon_width = get_scaled_int(L"IconWidth", m_icon_width);
  // The grid gets no call when the store changes, so it polls the change count.
  start_timer(store_check_seconds);
}

// The cached list is good while the filter and the store's change count are unchanged; otherwise
// it is rebuilt here on demand. Indexes are added in ascending order, which the binary search in
// follow_store relies on. The returned reference is to the cache itself, so its contents change
// with the next rebuild.
const std::vector<int>& DialogFindLabel::ControlGridContainers::rows() const {
  if (m_built && m_seen == m_labels->change_count()) return m_rows;
  m_rows.clear();
  m_rows.reserve(static_cast<std::size_t>(m_labels->size()));
  for (int i = 0; i < m_labels->size(); ++i) {
    const Label& label = (*m_labels)[i];
    // m_filter is already in lower case, so the label's texts are lowered to match: "cam" finds
    // "Campsite" in either the name or the comment.
    if (m_filter.empty() || liba::to_lower(label.comment).find(m_filter) != std::wstring::npos ||
        liba::to_lower(label.name).find(m_filter) != std::wstring::npos)
      m_rows.push_back(i);
  }
  m_seen = m_labels->change_count();
  m_built = true;
  return m_rows;
}

// Gives -1 for a row outside the filtered list, including -1 for no selection, so callers can pass
// the selected row unchecked.
int DialogFindLabel::ControlGridContainers::label_index(std::int32_t row) const {
  const std::vector<int>& shown = rows();
  if (row < 0 || row >= static_cast<std::int32_t>(shown.size())) return -1;
  const int index = shown[static_cast<std::size_t>(row)];
  return index < m_labels->size() ? index : -1;
}

void DialogFindLabel::ControlGridContainers::apply_filter(const std::wstring& text) {
  m_filter = liba::to_lower(text);
  // A new filter does not alter the store's change count, so the cached rows have to be dropped
  // explicitly.
  m_built = false;
  follow_store();
  relayout();
}

void DialogFindLabel::ControlGridContainers::follow_store() {
  // Must be read before rows(), which brings m_seen and m_built up to date and would hide the
  // change.
  const bool changed = !m_built || m_seen != m_labels->change_count();
  const std::vector<int>& shown = rows();
  const int index = m_labels->index_of(m_current);
  std::int32_t row = -1;
  if (index >= 0) {
    // Finds the current label's row in the sorted list. With rows {2, 5, 9}, a label at index 5 is
    // row 1, while one at index 6 is filtered out and leaves row at -1, no selection.
    const auto it = std::lower_bound(shown.begin(), shown.end(), index);
    if (it != shown.end() && *it == index) row = static_cast<std::int32_t>(it - shown.begin());
  }
  // The layout comes first, so that the selection is set on a grid that already knows its new
  // number of rows.
  if (changed) relayout();
  if (row != get_selected()) set_selected(row);
}

void DialogFindLabel::ControlGridContainers::on_timer(std::uintptr_t id) {
  (void)id;
  if (m_seen != m_labels->change_count()) follow_store();
}

void DialogFindLabel::ControlGridContainers::notify_selection_changed() {
  // Stored before the base class passes the change on, and by id, so that follow_store can find
  // the same label again after rows have moved.
  m_current = m_labels->id_at(label_index(get_selected()));
  ControlGrid::notify_selection_changed();
}

// Walks the store and not m_ticked, so ids whose labels are gone drop out, while ticked labels
// hidden by the filter are included. The indexes come out in ascending order and hold only until
// the store next changes.
std::set<int> DialogFindLabel::ControlGridContainers::ticked() const {
  std::set<int> out;
  if (m_ticked.empty()) return out;
  for (int i = 0; i < m_labels->size(); ++i)
    if (m_ticked.count(m_labels->id_at(i)) != 0) out.insert(i);
  return out;
}

void DialogFindLabel::ControlGridContainers::toggle(int index) {
  const std::uint64_t id = m_labels->id_at(index);
  if (id == 0) return;
  // erase returns 0 when the id was not ticked; only then is it inserted, which makes the call a
  // toggle.
  if (!m_ticked.erase(id)) m_ticked.insert(id);
  invalidate();
  on_selection_changed(this);  // last: its handler may act on the dialog
}

void DialogFindLabel::ControlGridContainers::tick_all() {
  // Goes over the whole store and not over rows(), so labels hidden by the filter are ticked as
  // well.
  for (int i = 0; i < m_labels->size(); ++i) m_ticked.insert(m_labels->id_at(i));
  invalidate();
}

void DialogFindLabel::ControlGridContainers::clear_ticks() {
  m_ticked.clear();
  invalidate();
}

std::int32_t DialogFindLabel::ControlGridContainers::column_width(std::int32_t column) const {
  switch (column) {
    case 0:
      // A width of 0 keeps the column in place when there are no checkboxes, so the icon stays
      // column 1 and the name column 2 for paint_cell.
      return m_show_checkboxes ? m_checkbox_width : 0;
    case 1:
      return m_icon_width;
    default:
      return -1;
  }
}

void DialogFindLabel::ControlGridContainers::paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas,
                                                        Point position, Point size, bool selected, bool highlighted) {
  const Look& look = item_look(selected, highlighted);
  // Drawn before the row is checked, so a row without a label still gets its background.
  look.picture.draw(canvas, position, size);
  const int index = label_index(row);
  if (index < 0) return;
  const Label& label = (*m_labels)[index];
  if (column == 0) {
    if (m_show_checkboxes)
      draw_in_middle(canvas, m_ticked.count(m_labels->id_at(index)) ? m_ticked_picture : m_unticked_picture, position,
                     size);
  } else if (column == 1) {
    if (const ImageRef* icon = icon_of(label.icon)) draw_in_middle(canvas, *icon, position, size);
  } else {
    const Point min = cell_border_min();
    const Point inner = size - min - cell_border_max();
    // Borders wider than the cell would make the inner size negative; point_max holds it at zero.
    look.font.draw_text_ellipsis(canvas, look.colour, label.name, position + min, point_max(inner, Point{0, 0}),
                                 HAlignment::LEFT, VAlignment::VCENTER);
  }
}

void DialogFindLabel::ControlGridContainers::item_clicked(const CellInfo& cell) {
  if (m_show_checkboxes && cell.column == 0) {
    // The handler that toggle calls may close and destroy the dialog, and this grid with it. The
    // weak pointer tells whether the grid still exists; if not, no member may be touched, the base
    // class call included.
    const std::weak_ptr<const bool> alive = life();
    toggle(label_index(cell.row));
    if (alive.expired()) return;
  }
  ControlGrid::item_clicked(cell);
}

bool DialogFindLabel::ControlGridContainers::on_key_down(KeyCode key) {
  if (key == key::enter && m_show_checkboxes) {
    // The selected row is matched to the store first, so that Enter ticks the label the user
    // selected even if the store changed since the last timer call. Without a current label the
    // key goes to the base class.
    follow_store();
    const int index = label_index(get_selected());
    if (index >= 0) {
      toggle(index);
      return true;
    }
  }
  return ControlGrid::on_key_down(key);
}

// ---- DialogFindLabel ---------------------------------------------------------------------------

DialogFindLabel::DialogFindLabel(Form* owner, Properties& properties, const std::wstring& form_name, Labels* labels,
                                 bool show_checkboxes)
    : Form(owner, properties, form_name, nullptr),
      m_grid(*this, L"gridLabels", Control::from_skin, labels, show_checkboxes),
      m_cancel(*this, L"btnCancel", Control::from_skin),
      m_ok(*this, L"btnOk", Control::from_skin),
      m_filter(*this, L"edtFilter", Control::from_skin),
      m_menu(*this, L"MenuMain"),
      m_labels(labels) {}

DialogFindLabel::~DialogFindLabel() = default;

std::wstring DialogFindLabel::do_modal() {
  // Cleared so that a form closed without a button returns an empty text, not the answer of an
  // earlier run.
  m_result.clear();
  show_modal();
  return m_result;
}

bool DialogFindLabel::has_current_row() { return current_index() >= 0; }

int DialogFindLabel::current_index() {
  // The store may have changed since the last timer call, and the selected row would then point at
  // another label.
  m_grid.follow_store();
  return m_grid.label_index(m_grid.get_selected());
}

const Label& DialogFindLabel::current_label() {
  const int index = current_index();
  // A current row is a precondition here; callers ask has_current_row first.
  if (index < 0) gluck(L"DialogFindLabel::current_label", L"no current row");
  return (*m_labels)[index];
}

void DialogFindLabel::on_click(Control* sender, const ClickInfo& info) {
  (void)info;
  // Clicks on the grid or the filter field arrive here too and must not close the form. A click on
  // a button does, with its skin name as the result.
  if (!is_button(sender)) return;
  m_result = sender->name();
  close();
}

void DialogFindLabel::on_text_changed(Control* sender) {
  if (sender == &m_filter) m_grid.apply_filter(m_filter.get_text());
}

// ---- DialogLabels ------------------------------------------------------------------------------

DialogLabels::DialogLabels(Form* owner, Properties& properties, const std::wstring& form_name,
                           const std::wstring& edit_form, const std::wstring& icon_form, Labels* labels)
    : DialogFindLabel(owner, properties, form_name, labels, true),
      m_edit(*this, L"btnEdit", Control::from_skin),
      m_remove(*this, L"btnRemove", Control::from_skin),
      m_select_all(*this, L"btnSelectAll", Control::from_skin),
      m_clear_selection(*this, L"btnClearSelection", Control::from_skin),
      m_export(*this, L"btnExport", Control::from_skin),
      m_import(*this, L"btnImport", Control::from_skin),
      m_edit_form(edit_form),
      m_icon_form(icon_form) {
  // The button comes with the base class. Edits, removals and imports are saved as they happen, so
  // this form has nothing to cancel.
  if (Control* cancel = find_control(L"btnCancel")) cancel->set_visible(false);
  refresh();
}

DialogLabels::~DialogLabels() = default;

// Applying the filter again forces the rows to be rebuilt from the store. The three buttons that
// need ticks follow ticked(), so ticks left from removed labels do not enable them.
void DialogLabels::refresh() {
  if (auto* filter = dynamic_cast<ControlEdit*>(find_control(L"edtFilter"))) grid().apply_filter(filter->get_text());
  const bool any = !ticked().empty();
  m_remove.set_enabled(any);
  m_clear_selection.set_enabled(any);
  m_export.set_enabled(any);
}

// Reached from the grid's toggle, so the buttons follow each tick the user sets or clears.
void DialogLabels::on_selection_changed(Control* sender) {
  (void)sender;
  refresh();
}

// Replaces the base handler, under which every button closes the form. Here btnOk closes without
// setting m_result, so do_modal returns an empty text unless edit() closed the form with a result
// of its own.
void DialogLabels::on_click(Control* sender, const ClickInfo& info) {
  (void)info;
  if (sender == &m_edit) {
    edit();
  } else if (sender == &m_remove) {
    remove_ticked();
  } else if (sender == &m_select_all) {
    grid().tick_all();
    refresh();
  } else if (sender == &m_clear_selection) {
    grid().clear_ticks();
    refresh();
  } else if (sender == &m_import) {
    import_labels();
  } else if (sender == &m_export) {
    export_labels();
  } else if (sender != nullptr && sender->name() == L"btnOk") {
    close();
  }
}

void DialogLabels::edit() {
  if (!has_current_row()) return;
  // Held by id: the store may change while the edit form runs.
  const std::uint64_t id = labels().id_at(current_index());
  DialogAddLabel form(this, properties(), m_edit_form, m_icon_form);
  const std::wstring result = form.do_modal_edit(current_label());
  // Looked up only after the form has closed, since labels added or removed meanwhile may have
  // moved this one.
  const int index = labels().index_of(id);
  if (result == L"btnDelete") {
    labels().remove(index);
    save();
    refresh();
    return;
  }
  if (result == L"btnCancel") {
    refresh();
    return;
  }
  // Kept as a member so that the label is still at hand after this form closes.
  m_chosen = form.label();
  // A label removed meanwhile is added again rather than losing the edit.
  if (index >= 0)
    labels().replace(index, m_chosen);
  else
    labels().append(m_chosen);
  save();
  // These three actions belong to whoever opened the list: the result is passed on and the list
  // closes. The edit has been saved by then, so the store and m_chosen agree.
  if (result == L"btnGoto" || result == L"btnShowDirection" || result == L"btnSend") {
    m_result = result;
    close();
    return;
  }
  refresh();
}

void DialogLabels::remove_ticked() {
  if (!confirm(L"DELETE_LABEL_CAPTION", L"DELETE_LABEL_TEXT")) return;
  // Taken after the question: the store may have changed while it was open.
  int removed = 0;
  // ticked() returns its own set in ascending order, so removing does not disturb the loop. Each
  // removal moves the later labels down by one, which the running count makes up for: {2, 5, 6}
  // removes at 2, 4 and 4.
  for (const int index : ticked()) labels().remove(index - removed++);
  grid().clear_ticks();
  save();
  refresh();
}

void DialogLabels::import_labels() {
  FileDialog dialog(properties().translate_text(L"IMPORT_LABELS"), false);
  dialog.add_filter(labels_filter, L"*.lbl");
  const std::wstring path = dialog.show(*this, labels_filter);
  if (path.empty()) return;
  // A separate list takes the file's labels, so the user's own store stays untouched until the
  // choice is confirmed. It is declared before the picking form, whose grid holds a pointer to it,
  // and so outlives that form.
  Labels incoming(L"");
  int skipped = 0;
  if (!incoming.load(path, &skipped)) {
    tell(L"IMPORT_LABELS", properties().translate_text(L"IMPORT_LABELS_FAILED") + L"\n" + path);
    refresh();
    return;
  }
  if (skipped > 0)
    tell(L"IMPORT_LABELS", properties().translate_text(L"IMPORT_LABELS_SKIPPED") + L" " + std::to_wstring(skipped));
  DialogFindLabel pick(this, properties(), L"LabelsExport", &incoming, true);
  if (pick.do_modal() == L"btnOk") {
    // Ticks can be read after the form has closed because the grid still exists. Only ticked
    // labels are appended, and the store is saved once after the last of them, or not at all when
    // none was ticked.
    const std::set<int> chosen = pick.ticked();
    for (const int index : chosen) labels().append(incoming[index]);
    if (!chosen.empty()) save();
  }
  refresh();
}

void DialogLabels::export_labels() {
  FileDialog dialog(L"export labels", true);
  dialog.add_filter(labels_filter, L"*.lbl");
  const std::wstring path = dialog.show(*this, labels_filter);
  if (path.empty()) return;
  Labels out(L"");
  // The ticks are read after the file dialog has closed, so the indexes fit the store as it is
  // now. The labels go into a separate list, which leaves the store and its own file unchanged.
  for (const int index : ticked()) out.append(labels()[index]);
  if (!out.save_file(path, {}))
    tell(L"SAVE_LABELS_FAILED_CAPTION", properties().translate_text(L"SAVE_LABELS_FAILED") + L"\n" + path);
  refresh();
}

namespace {
// Translates the caption from its key, but shows the text as given, so callers translate that
// themselves and can add a path or a number.
void tell_on(Form& parent, const std::wstring& caption_key, const std::wstring& text) {
  Properties& properties = parent.properties();
  FormMessage message(&parent, properties, properties.translate_text(caption_key), text, L"MessageOk");
  message.do_modal();
}
}  // namespace

bool save_labels(Form& parent, Labels& labels) {
  if (labels.save()) return true;
  // The message shows the path with its macros expanded, so the user sees the real location.
  // Nothing is rolled back here: the caller gets false and decides what follows.
  tell_on(parent, L"SAVE_LABELS_FAILED_CAPTION",
          parent.properties().translate_text(L"SAVE_LABELS_FAILED") + L"\n" + liba::expand_path(labels.path()));
  return false;
}

void DialogLabels::tell(const std::wstring& caption_key, const std::wstring& text) { tell_on(*this, caption_key, text); }

bool DialogLabels::confirm(const std::wstring& caption_key, const std::wstring& text_key) {
  FormMessage message(this, properties(), properties().translate_text(caption_key),
                      properties().translate_text(text_key), L"MessageYesNo");
  return message.do_modal() == L"btnYes";
}

// ---- DialogAddLabel ----------------------------------------------------------------------------

namespace {
// One slot serves every label form. As a static inside a function it is built on first use, so it
// can be set at any point of start-up.
DialogAddLabel::SendLabel& send_label_slot() {
  static DialogAddLabel::SendLabel send;
  return send;
}
}  // namespace

void DialogAddLabel::set_send_label(SendLabel send) { send_label_slot() = std::move(send); }
const DialogAddLabel::SendLabel& DialogAddLabel::send_label() { return send_label_slot(); }

DialogAddLabel::DialogAddLabel(Form* owner, Properties& properties, const std::wstring& form_name,
                               const std::wstring& icon_form)
    : Form(owner, properties, form_name, nullptr),
      m_icon_form(icon_form),
      m_name(*this, L"edit_name", Control::from_skin),
      m_comment(*this, L"edit_comment", Control::from_skin),
      m_icon_button(*this, L"btnIcon", Control::from_skin),
      m_icon_rect(*this, L"btnIconRect", Control::from_skin),
      m_goto(*this, L"btnGoto", Control::from_skin),
      m_show_direction(*this, L"btnShowDirection", Control::from_skin),
      m_delete(*this, L"btnDelete", Control::from_skin),
      m_send(*this, L"btnSend", Control::from_skin),
      m_ok(*this, L"btnOk", Control::from_skin),
      m_icon(*this, L"Icon", Control::from_skin),
      m_longitude(*this, L"frmLong", Control::from_skin),
      m_latitude(*this, L"frmLat", Control::from_skin),
      m_time(*this, L"frmTime", Control::from_skin),
      m_menu(*this, L"MenuMain") {}

DialogAddLabel::~DialogAddLabel() = default;

std::wstring DialogAddLabel::do_modal_new(const GPSPoint& point) {
  // The label is not in the store yet, so there is nothing to go to, show, delete or send.
  m_goto.set_enabled(false);
  m_show_direction.set_enabled(false);
  m_delete.set_enabled(false);
  m_send.set_enabled(false);
  m_label = Label{};
  m_label.point = point;
  m_label.icon = L"default";
  m_name.set_text(properties().translate_text(L"NEW_PUSHPIN"));
  // The whole suggested name is selected, so that the first key typed replaces it.
  m_name.set_selection(0, m_name.get_text().size());
  show_icon();
  show_point(point);
  return run();
}

std::wstring DialogAddLabel::do_modal_edit(const Label& label) {
  // The form edits this copy; the caller's label stays as it was until the caller takes label()
  // back.
  m_label = label;
  show_point(label.point);
  show_icon();
  m_name.set_text(label.name);
  m_comment.set_text(label.comment);
  return run();
}

std::wstring DialogAddLabel::run() {
  // Checked at each run, because the send function may be set after the form class is first used.
  // An empty one hides the button altogether.
  if (!send_label()) m_send.set_visible(false);
  m_name.set_focus();
  show_modal();
  return m_result;
}

void DialogAddLabel::show_icon() {
  // When no icon is found the control keeps the picture it already has.
  if (const ImageRef* icon = icon_of(m_label.icon)) m_icon.set_picture(*icon);
}

void DialogAddLabel::show_point(const GPSPoint& point) {
  m_longitude.set_text(format_longitude(point.longitude));
  m_latitude.set_text(format_latitude(point.latitude));
  // A point made without a fix has no time to show.
  m_time.set_text(point.date == liba::DateTime{} ? std::wstring()
                                                 : point.date.format_short_date() + L" " + point.date.format_time());
}

void DialogAddLabel::on_click(Control* sender, const ClickInfo& info) {
  (void)info;
  if (sender == &m_icon_button || sender == &m_icon_rect) {
    DialogSelectIcon picker(this, properties(), m_icon_form, m_label.icon);
    const std::wstring icon = picker.do_modal();
    // An empty name means that no icon was picked, and the label keeps its own. Choosing an icon
    // never closes this form.
    if (!icon.empty()) {
      m_label.icon = icon;
      show_icon();
    }
    return;
  }
  // m_icon only displays the picture, so a click on it must not count as an answer.
  if (!is_button(sender) || sender == &m_icon) return;
  if (sender == &m_delete) {
    FormMessage question(this, properties(), properties().translate_text(L"DELETE_LABEL_CAPTION"),
                         properties().translate_text(L"DELETE_LABEL_TEXT"), L"MessageYesNo");
    // Any answer but yes returns to the form with the typed texts intact.
    if (question.do_modal() != L"btnYes") return;
  }
  // The fields are taken over for every button that closes the form, btnCancel included; it is the
  // result that tells the caller whether to use the label.
  m_label.name = m_name.get_text();
  m_label.comment = m_comment.get_text();
  m_result = sender->name();
  close();
}

// ---- DialogSelectIcon --------------------------------------------------------------------------

DialogSelectIcon::ControlGridContainers::ControlGridContainers(Container& owner, const std::wstring& name, Kind kind)
    : ControlGrid(owner, name, kind) {
  // The keys come in ascending order from the map, and the position in m_names is the icon's
  // number in the grid. Without a collection the grid is empty.
  if (const IconsCollection* icons = IconsCollection::instance())
    for (const auto& entry : icons->icons()) m_names.push_back(entry.first);
}

DialogSelectIcon::ControlGridContainers::~ControlGridContainers() = default;

// Cells are square, as wide as the first row is high, so the column count depends on the grid's
// width. With 240 pixels, 20 of them for scroll bar and borders, and cells of 32, 220 / 32 gives 6
// columns. At least one is returned, since callers divide by it.
std::int32_t DialogSelectIcon::ControlGridContainers::column_count() const {
  const std::int32_t cell = row_height(0);
  if (cell < 1) return 1;  // a skin without a usable row height: one column, no division by it
  const std::int64_t width = std::int64_t(size().x) - scroll_width() - scroll_border_min().x -
                             scroll_border_max().x - cell_border_min().x - cell_border_max().x;
  return static_cast<std::int32_t>(std::max<std::int64_t>(width / cell, 1));
}

std::int32_t DialogSelectIcon::ControlGridContainers::row_count() const {
  const std::int64_t columns = column_count();
  // Division rounded up: 14 icons in 6 columns need (14 + 5) / 6 = 3 rows, and no icons need none.
  return static_cast<std::int32_t>((std::int64_t(m_names.size()) + columns - 1) / columns);
}

void DialogSelectIcon::ControlGridContainers::paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas,
                                                         Point position, Point size, bool selected, bool highlighted) {
  const Look& look = item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  // Icons fill the grid row by row: column 2 of row 1 with 6 columns is number 8. The last row may
  // have cells past the end of the list, which keep only their background.
  const std::int64_t index = column + std::int64_t(row) * column_count();
  if (column < 0 || index < 0 || index >= static_cast<std::int64_t>(m_names.size())) return;
  if (const ImageRef* icon = icon_of(m_names[static_cast<std::size_t>(index)]))
    draw_in_middle(canvas, *icon, position, size);
}

// Turns the icon's number back into a cell: number 8 with 6 columns is column 2, row 1. An unknown
// name selects the first cell. The result depends on the present width, which is why set_bounds
// calls this again.
void DialogSelectIcon::ControlGridContainers::select_icon(const std::wstring& name) {
  const auto it = std::find(m_names.begin(), m_names.end(), name);
  const std::int32_t columns = column_count();
  std::int32_t column = 0, row = 0;
  if (it != m_names.end()) {
    const auto i = static_cast<std::int32_t>(it - m_names.begin());
    column = i % columns;
    row = i / columns;
  }
  set_selected(column, row);
  make_column_visible(column);
  make_row_visible(row);
}

bool DialogSelectIcon::ControlGridContainers::set_bounds(Point position, Point size) {
  // Unchanged bounds go straight to the base class, so the selection and the scroll position are
  // left alone.
  if (position == this->position() && size == this->size()) return ControlGrid::set_bounds(position, size);
  // The name is read while the old column count still applies. After a change of width the same
  // cell would mean another icon: number 8 is column 2, row 1 with 6 columns, but column 0, row 2
  // with 4.
  const std::wstring selected = selected_icon();
  const bool changed = ControlGrid::set_bounds(position, size);
  select_icon(selected);
  return changed;
}

std::wstring DialogSelectIcon::ControlGridContainers::selected_icon() const {
  const std::int64_t index = get_selected_column() + std::int64_t(get_selected_row()) * column_count();
  // Covers an empty grid, no selection and the unused cells at the end of the last row; the name
  // is then empty.
  if (index < 0 || index >= static_cast<std::int64_t>(m_names.size())) return {};
  return m_names[static_cast<std::size_t>(index)];
}

DialogSelectIcon::DialogSelectIcon(Form* owner, Properties& properties, const std::wstring& form_name,
                                   const std::wstring& icon)
    : Form(owner, properties, form_name, nullptr),
      m_ok(*this, L"btnOk", Control::from_skin),
      m_grid(*this, L"listPictures", Control::from_skin),
      m_result(icon),
      m_menu(*this, L"MenuMain") {
  m_grid.select_icon(icon);
}

DialogSelectIcon::~DialogSelectIcon() = default;

std::wstring DialogSelectIcon::do_modal() {
  // m_result starts as the icon passed in, so closing the form without btnOk returns that same
  // name and the caller's label does not change.
  show_modal();
  return m_result;
}

void DialogSelectIcon::on_click(Control* sender, const ClickInfo& info) {
  (void)info;
  if (sender != &m_ok) return;
  // Empty when the selected cell holds no icon; DialogAddLabel then keeps the icon it has.
  m_result = m_grid.selected_icon();
  close();
}


}  // namespace skinner
