/*
 * Translates speed and weight settings between the SI text in the settings store and the user's
 * units, for painting as well as for editing. The factory picks the editor or the painting by the
 * setting's type and hands other types to the built-in factory. An editor remembers the stored
 * text and the text it showed in set_value, and get_value compares against both, so set_value has
 * to run first. The derived editors add only the formatting and the conversion factor.
 */
#include "app/IOControlFactoryGPS.h"

#include <cmath>
#include <cwctype>

#include "base/Log.h"
#include "base/Text.h"
#include "document/Document.h"
#include "document/Units.h"
#include "ui/Canvas.h"
#include "ui/Container.h"
#include "ui/widgets/Look.h"

namespace {

const Document& the_document() {
  const Document* document = Document::instance();
  if (document == nullptr) gluck(L"IOControlFactoryGPS", L"a quantity editor needs the document");
  return *document;
}

// The stored value read as the store reads numbers, 0 when it does not convert.
double stored_si(const std::wstring& stored) {
  double v = 0;
  return liba::from_string(stored, v) ? v : 0;
}

}  // namespace

// `out` is written only on success. The loop checks what follows the number: "12.5 " passes
// because a blank remains, "12 km" is refused at the "k".
bool parse_whole_number(const std::wstring& text, double& out) {
  const wchar_t* first = text.data();
  const wchar_t* last = first + text.size();
  double v = 0;
  const wchar_t* end = liba::parse_double(first, last, v);
  if (end == nullptr || !std::isfinite(v)) return false;
  for (; end != last; ++end)
    if (!std::iswspace(static_cast<wint_t>(*end))) return false;
  out = v;
  return true;
}

void IOControlQuantityEdit::set_value(const std::wstring& stored) {
  m_stored = stored;
  // A stored text that does not convert is shown as 0, yet m_stored keeps it, so closing the
  // editor without a change does not overwrite it.
  m_shown = shown(stored_si(stored));
  skinner::IOEdit::set_value(m_shown);
}

std::wstring IOControlQuantityEdit::get_value() {
  // For example, 75.26 kg is shown as 75.3; if that text comes back unchanged, 75.26 is returned
  // and not 75.300000.
  const std::wstring text = skinner::IOEdit::get_value();
  // The shown text is rounded to one decimal: left as it was, it keeps the exact stored value.
  if (text == m_shown) return m_stored;
  double typed = 0;
  // A speed or a weight below 0 is a typo too (it would count calories backwards).
  if (!parse_whole_number(text, typed) || typed < 0) return m_stored;
  // Typing 36 with km/h in use gives 36 / 3.6 = 10 m/s, stored as "10.000000".
  return liba::format_fixed(typed * si_per_unit() + 0.0, 6);  // + 0.0: "-0" stores 0
}

std::wstring IOControlSpeedEdit::shown(double si) const { return document().format_speed(si, 1); }

// The factor has to follow the same unit choice as the shown text, or an edited value would be
// stored in the wrong scale.
double IOControlSpeedEdit::si_per_unit() const {
  return document().metric_units() ? document::units::mps_per_kmh : document::units::mps_per_knot;
}

std::wstring IOControlWeightEdit::shown(double si) const { return document().format_weight(si, 1); }

double IOControlWeightEdit::si_per_unit() const {
  // Kilograms are already the stored unit, hence the factor 1.
  return document().metric_units() ? 1.0 : document::units::kg_per_pound;
}

std::unique_ptr<skinner::IOControl> IOControlFactoryGPS::create_control(skinner::Container& container,
                                                                        SettingNode& setting, std::int32_t column) {
  const std::wstring& type = setting.type();
  const std::wstring kind = setting.schema_attribute(L"kind");
  if (type == L"SpeedEdit") return std::make_unique<IOControlSpeedEdit>(container, kind, the_document());
  if (type == L"WeightEdit") return std::make_unique<IOControlWeightEdit>(container, kind, the_document());
  // Types other than the two quantities never ask for the document here.
  return skinner::IOControlFactory::create_control(container, setting, column);
}

void IOControlFactoryGPS::paint_value(skinner::Container& container, const skinner::Look& look,
                                      skinner::Canvas& canvas, skinner::Point position, skinner::Point size,
                                      const SettingNode& setting) {
  const std::wstring& type = setting.type();
  std::wstring text;
  if (type == L"SpeedEdit") {
    const Document& document = the_document();
    text = document.format_speed(stored_si(setting.value()), 1) + L" " + document.speed_units(container.properties());
  } else if (type == L"WeightEdit") {
    const Document& document = the_document();
    text = document.format_weight(stored_si(setting.value()), 1) + L" " + document.weight_units(container.properties());
  } else {
    // The built-in factory draws the value itself, so the drawing below must be skipped or the
    // text would be painted over.
    skinner::IOControlFactory::paint_value(container, look, canvas, position, size, setting);
    return;
  }
  look.font.draw_text(canvas, look.colour, text, position, size, skinner::HAlignment::LEFT,
                      skinner::VAlignment::VCENTER);
}
