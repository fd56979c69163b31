// The map page's label commands: a new pushpin at the current point or the map centre, the labels
// dialog with what its closing button asks of the map, and the direction arrow towards a label.
#include "app/StatsTrack.h"

#include "maps/LabelDialogs.h"

namespace app {

namespace {

// With the labels flag set, the page's update() also runs follow_destination(), which keeps the
// arrow in step with the edited list.
Hint labels_hint() {
  Hint hint;
  hint.labels = true;
  return hint;
}

}  // namespace

void StatsTrack::set_pushpin() {
  Document& document = *Document::instance();
  skinner::DialogAddLabel dialog(&get_form(), document.translator(), L"AddLabelDialog", L"SelectIconDialog");
  GPSPoint point;
  // A free map uses its centre even when a current point exists. The point is reset first, so
  // nothing from a failed read reaches the new label.
  if (m_free || !read_current_point(point)) {
    point = GPSPoint{};
    point.longitude = m_follow.longitude();
    point.latitude = m_follow.latitude();
  }
  if (dialog.do_modal_new(point) != L"btnOk") return;
  // The label is in the list and saved before the views are told, so they redraw from the finished
  // list.
  document.labels().append(dialog.label());
  skinner::save_labels(get_form(), document.labels());
  document.update(labels_hint());
}

void StatsTrack::manage_pushpins() {
  Document& document = *Document::instance();
  skinner::DialogLabels dialog(&get_form(), document.translator(), L"LabelsDialog", L"AddLabelDialog",
                               L"SelectIconDialog", &document.labels());
  const std::wstring result = dialog.do_modal();
  // This runs whichever button closed the dialog, and before the button's own action, so an arrow
  // set below is not altered by this update.
  document.update(labels_hint());  // labels may have been edited, removed or imported
  const Label& label = dialog.chosen();
  if (result == L"btnGoto") {
    // The centre is set before the map is freed, since freeing it triggers the repaint. A map left
    // tied could jump back to the current point.
    m_follow.set_centre(label.point.longitude, label.point.latitude);
    set_free(true);
  } else if (result == L"btnShowDirection") {
    aim_at(label);
    set_free(true);
  } else if (result == L"btnSend") {
    // The send function is optional; the button does nothing when none is set.
    if (const skinner::DialogAddLabel::SendLabel& send = skinner::DialogAddLabel::send_label()) send(get_form(), label);
  }
}

void StatsTrack::show_direction() {
  Document& document = *Document::instance();
  skinner::DialogFindLabel dialog(&get_form(), document.translator(), L"LabelsExport", &document.labels(), false);
  // Confirming without a chosen row counts as cancelling, so an existing arrow stays.
  if (dialog.do_modal() != L"btnOk" || !dialog.has_current_row()) return;
  aim_at(dialog.current_label());
  invalidate();
}

void StatsTrack::aim_at(const Label& label) {
  // The name is kept because follow_destination() looks the label up by it after the list changes.
  m_destination_name = label.name;
  m_destination.set_destination(label.point);
  m_destination.set_visible(true);
  m_destination.invalidate();
}

void StatsTrack::cancel_direction() {
  m_destination_name.clear();
  m_destination.set_visible(false);
}

void StatsTrack::follow_destination() {
  // The arrow's own visibility doubles as the mark that a destination is active;
  // cancel_direction() clears both it and the name.
  if (!m_destination.own_visible()) return;
  const Labels& labels = Document::instance()->labels();
  const std::int32_t index = labels.find(m_destination_name);
  if (index < 0) {
    cancel_direction();  // the label was deleted or renamed
  } else {
    m_destination.set_destination(labels[index].point);
  }
  invalidate();
}

void StatsTrack::show_overlay_settings() {
  const SettingNode& view = Document::instance()->settings()[L"View"];
  m_labels.set_visible(view[L"ShowLabels"].as_bool(false));
  m_labels.set_show_names(view[L"ShowLabelNames"].as_bool(false));
  m_grid.set_visible(view[L"ShowGrid"].as_bool(false));
  m_scale.set_visible(view[L"ShowScale"].as_bool(false));
  // Unlike the lines above, this depends on the page's state and not on a setting, so update()
  // must come after each change of m_free or of the selected point.
  m_target.set_visible(!m_free && Document::instance()->selected_point() != -1);
}

}  // namespace app
