// The distance texts of the map's scale layer, in the units the user chose. The document
// implements it; the map library cannot depend on the document.
#pragma once

#include <string>

namespace skinner {
class Properties;
}

namespace atlas {

class DistanceFormat {
 public:
  virtual std::wstring format_distance(double metres, int decimals) const = 0;
  virtual std::wstring format_short_distance(double metres, int decimals) const = 0;
  virtual std::wstring distance_units(const skinner::Properties& properties) const = 0;
  virtual std::wstring short_distance_units(const skinner::Properties& properties) const = 0;

 protected:
  ~DistanceFormat() = default;
};

}  // namespace atlas
