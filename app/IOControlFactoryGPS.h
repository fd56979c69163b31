// The program's value-editor factory: the built-in setting types, and two quantities that the
// settings store keeps in SI units while the user sees and edits them in the units that
// Navigation/Units chooses (Document::metric_units):
//   "SpeedEdit"   metres per second, shown and edited in km/h or knots;
//   "WeightEdit"  kilograms, shown and edited in kilograms or pounds.
// Both show one decimal in the tree and in the editor and store six decimals ("%f") after an edit.
// Normalising is the built-in one: an empty value takes the schema's default.
//
// An edit text that is not a number (after blanks, nothing but one number may stand in it) keeps
// the value the editor was opened on, so a typo never turns the weight into 0 kg; a text left as
// the editor showed it keeps the stored value exactly (the shown one is rounded).
#pragma once

#include <memory>
#include <string>

#include "ui/widgets/SettingEditors.h"

class Document;

// A quantity editor: an edit field of the schema's kind over a stored SI value.
class IOControlQuantityEdit : public skinner::IOEdit {
 public:
  void set_value(const std::wstring& stored) override;
  std::wstring get_value() override;

 protected:
  IOControlQuantityEdit(skinner::Container& container, const std::wstring& kind, const Document& document)
      : skinner::IOEdit(container, kind), m_document(document) {}
  // The SI value in the user's units, one decimal.
  virtual std::wstring shown(double si) const = 0;
  // The factor from the user's units to SI units.
  virtual double si_per_unit() const = 0;
  const Document& document() const { return m_document; }

 private:
  const Document& m_document;  // outlives every editor (the document lives for the whole run)
  std::wstring m_stored;       // the value the editor was opened on
  std::wstring m_shown;        // and its text in the user's units
};

class IOControlSpeedEdit final : public IOControlQuantityEdit {
 public:
  IOControlSpeedEdit(skinner::Container& container, const std::wstring& kind, const Document& document)
      : IOControlQuantityEdit(container, kind, document) {}

 private:
  std::wstring shown(double si) const override;
  double si_per_unit() const override;
};

class IOControlWeightEdit final : public IOControlQuantityEdit {
 public:
  IOControlWeightEdit(skinner::Container& container, const std::wstring& kind, const Document& document)
      : IOControlQuantityEdit(container, kind, document) {}

 private:
  std::wstring shown(double si) const override;
  double si_per_unit() const override;
};

// Needs the document (Document::instance) when it makes an editor or paints a value; normalising
// does not, so the document can be given one while it is being built.
class IOControlFactoryGPS final : public skinner::IOControlFactory {
 public:
  std::unique_ptr<skinner::IOControl> create_control(skinner::Container& container, SettingNode& setting,
                                                     std::int32_t column) override;
  void paint_value(skinner::Container& container, const skinner::Look& look, skinner::Canvas& canvas,
                   skinner::Point position, skinner::Point size, const SettingNode& setting) override;
};

// The text as one number and nothing else but blanks; false for anything else and for values that
// are not finite.
bool parse_whole_number(const std::wstring& text, double& out);
