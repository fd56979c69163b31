// Feeds arbitrary octets to the number, boolean and date-time parsers, as 8-bit text and as wide
// text, and checks what every successful parse promises: the position lies inside the range and
// past its start, and a parsed date-time writes a text that reads back as the same moment.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/DateTime.h"
#include "base/Text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

template <class Ch>
void check_position(const Ch* p, const Ch* first, const Ch* last) {
  if (p != nullptr) check(p > first && p <= last);
}

template <class Ch>
void parse_all(const Ch* first, const Ch* last) {
  int i = 0;
  check_position(liba::parse_int(first, last, i), first, last);
  double d = 0;
  const Ch* p = liba::parse_double(first, last, d);
  check_position(p, first, last);
  if (p != nullptr) {
    // Whatever was read formats and reads back without trouble.
    const std::string text = liba::format_double(d);
    double back = 0;
    // "inf" and "nan" are no numbers to the parser; every finite value reads back exactly.
    if (std::isfinite(d)) {
      check(liba::parse_double(text.data(), text.data() + text.size(), back) == text.data() + text.size());
      check(back == std::strtod(text.c_str(), nullptr));
    }
    (void)liba::format_hms(d);
    (void)liba::format_fixed(d, i % 20);
  }
  bool b = false;
  const Ch* bp = liba::parse_bool(first, last, b);
  if (bp != nullptr) check(bp == last);

  liba::DateTime t;
  const Ch* tp = t.parse(first, last);
  check_position(tp, first, last);
  if (tp != nullptr) {
    const std::string text = t.to_text();
    liba::DateTime again;
    check(again.parse(text.data(), text.data() + text.size()) == text.data() + text.size());
    check(again == t);
    liba::DateTime from_count;
    check(from_count.set_filetime(t.get_count()));
    check(from_count.to_text() == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* narrow = reinterpret_cast<const char*>(data);
  parse_all(narrow, narrow + size);

  // The same octets widened one by one, and taken four at a time as raw wide characters.
  const std::wstring widened = liba::to_wide(std::string_view(narrow, size));
  parse_all(widened.data(), widened.data() + widened.size());
  std::wstring raw(size / sizeof(wchar_t), L'\0');
  if (!raw.empty()) std::memcpy(raw.data(), data, raw.size() * sizeof(wchar_t));
  parse_all(raw.data(), raw.data() + raw.size());
  return 0;
}
