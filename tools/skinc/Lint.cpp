/*
 * Tests a validated skin image against a list of requested names and sends what it finds to
 * Diagnostics. lint_skin hands over the image once CompiledSkin::create accepts it; the Linter
 * then gathers form and kind names, adds the forms that the skin's own string values refer to, and
 * goes on to the listed kinds, the variants, the controls and the screen fit. The gathering has to
 * finish first, because the owner of a form depends on the complete request list. Values and
 * variant choice go through PropertiesImpl, fed by a stub host with an explicit screen and device
 * kind.
 */
#include "tools/skinc/Lint.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/text/Text.h"
#include "ui/Device.h"
#include "ui/Properties.h"

namespace skinc {

using platform::gfx::Size;
using platform::text::from_utf8;
using skinner::Offset;
using skinner::CompiledSkin;

namespace {

// String keys whose value names a kind, and those whose value names a form, by the widgets that
// read them (combo boxes, tabs, scroll bars and panels).
constexpr const wchar_t* kind_keys[] = {L"ButtonKind", L"EditKind", L"ListKind",  L"KindGrid",    L"KindMin",
                                        L"KindMax",    L"KindSpace", L"KindTrack", L"KindScroll", L"KindHScroll"};
constexpr const wchar_t* form_keys[] = {L"DropdownForm", L"FormTemplate"};

bool is_one_of(const std::wstring& key, const auto& list) {
  return std::any_of(std::begin(list), std::end(list), [&](const wchar_t* k) { return key == k; });
}

// Lint reads no language and opens no forms.
class LintHost : public skinner::SkinHost {
 public:
  LintHost(Size screen, bool smartphone) : m_screen(screen), m_smartphone(smartphone) {}
  std::unique_ptr<skinner::Translator> make_translator(const std::wstring&) override {
    return std::make_unique<skinner::EmptyTranslator>();
  }
  Size screen_size() const override { return m_screen; }
  Size work_area_size() const override { return work_area(m_screen, m_smartphone); }
  bool is_smartphone() const override { return m_smartphone; }
  void reload_forms(skinner::Properties&) override {}

 private:
  Size m_screen;
  bool m_smartphone;
};

std::string screen_text(Size s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

class Linter {
 public:
  // The arguments are kept by reference and must outlive the Linter. Members are initialised in
  // declaration order, so m_host has to stay declared above m_skin, which is constructed with it.
  Linter(const CompiledSkin& image, const std::vector<std::uint8_t>& bytes, const std::string& file, const NameList& names,
         const LintOptions& options, Diagnostics& d)
      : m_image(image), m_bytes(bytes), m_file(file), m_names(names), m_options(options), m_d(d),
        m_host({0, 0}, false), m_skin(m_host, bytes, from_utf8(file), L"", {0, 0}) {}

  void run();

 private:
  void error(const std::string& text) { m_d.error(m_file, 0, text); }
  void warning(const std::string& text) { m_d.warning(m_file, 0, text); }
  void reference_keys(Offset node, const std::string& what);
  // The asked-for name whose variant competition a form is meant for: the longest asked-for name
  // that begins it.
  std::wstring owner_of(const std::wstring& form) const;
  std::vector<Offset> variants_of(const std::wstring& requested) const;
  void check_variants(const std::wstring& requested);
  void check_fits();

  const CompiledSkin& m_image;
  const std::vector<std::uint8_t>& m_bytes;
  const std::string& m_file;
  const NameList& m_names;
  const LintOptions& m_options;
  Diagnostics& m_d;
  LintHost m_host;
  skinner::PropertiesImpl m_skin;  // scale 1, for reading values through the kinds
  std::vector<std::pair<std::wstring, Offset>> m_forms;
  std::set<std::wstring> m_kinds;
  std::vector<std::wstring> m_requested;
};

// Looks at the string values attached to the node itself and not at those it gets from its base;
// run() passes the kinds through here too, so inherited references are still seen. Needs m_kinds
// filled.
void Linter::reference_keys(Offset node, const std::string& what) {
  m_image.walk(m_image.value_root(node, ValueType::string), [&](Offset v) {
    const std::wstring key = m_image.node_name(v);
    const std::wstring value = m_skin.text_of(v);
    if (value.empty()) return;
    if (is_one_of(key, kind_keys) && !m_kinds.count(value))
      error("string " + quoted(key) + " of " + what + " names the kind " + quoted(value) +
            ", which the skin does not define");
    // A form is added when not yet present, so twenty controls naming the same DropdownForm lead
    // to one check of it.
    if (is_one_of(key, form_keys) && std::find(m_requested.begin(), m_requested.end(), value) == m_requested.end())
      m_requested.push_back(value);
  });
}

// Keeps the longest match so far. With "Map" and "MapSettings" requested, "MapSettingsWide"
// matches both and goes to "MapSettings" (11 characters against 3), while "MapWide" goes to "Map".
// A form that no requested name begins gets an empty answer.
std::wstring Linter::owner_of(const std::wstring& form) const {
  std::wstring best;
  bool found = false;
  for (const std::wstring& r : m_requested) {
    if (form.compare(0, r.size(), r) == 0 && (!found || r.size() > best.size())) {
      best = r;
      found = true;
    }
  }
  return best;
}

// A form counts here for its owner alone, so "MapSettings" is not a variant of "Map" when both are
// requested.
std::vector<Offset> Linter::variants_of(const std::wstring& requested) const {
  std::vector<Offset> out;
  for (const auto& [name, at] : m_forms)
    if (name.compare(0, requested.size(), requested) == 0 && owner_of(name) == requested) out.push_back(at);
  return out;
}

// Uses two rules: the first loop takes the bare prefix, by which forms compete, and the later
// pairwise comparison takes just the forms this name owns.
void Linter::check_variants(const std::wstring& requested) {
  bool any = false;
  for (const auto& [name, at] : m_forms) {
    if (name.compare(0, requested.size(), requested) != 0) continue;
    any = true;
    const std::wstring owner = owner_of(name);
    if (owner != requested)
      warning("form " + quoted(name) + " begins with " + quoted(requested) + ", so it competes whenever " +
              quoted(requested) + " is asked for, though it is meant for " + quoted(owner));
  }
  if (!any) {
    error("no form begins with " + quoted(requested));
    return;
  }

  struct Design {
    Offset at;
    skinner::ResolutionEntry size;
    std::wstring devices;
    bool fullscreen;
  };
  std::vector<Design> designs;
  for (Offset at : variants_of(requested)) {
    Design d{at, {}, {}, false};
    // A property that is not found leaves its default, so two variants without a Size have equal
    // sizes and can still clash.
    if (const Offset v = m_skin.find_from(at, L"Size", ValueType::pair)) d.size = m_skin.pair_of(v);
    if (const Offset v = m_skin.find_from(at, L"Devices", ValueType::string)) d.devices = m_skin.text_of(v);
    if (const Offset v = m_skin.find_from(at, L"Fullscreen", ValueType::integer)) d.fullscreen = m_skin.int_of(v) != 0;
    designs.push_back(d);
  }
  // An empty device list overlaps with anything. Otherwise one shared letter S or P is enough:
  // "SP" and "P" overlap, "S" and "P" do not, and other letters are ignored.
  const auto overlap = [](const std::wstring& a, const std::wstring& b) {
    if (a.empty() || b.empty()) return true;
    return std::any_of(a.begin(), a.end(), [&](wchar_t c) { return (c == L'S' || c == L'P') && b.find(c) != std::wstring::npos; });
  };
  for (std::size_t i = 0; i < designs.size(); ++i) {
    for (std::size_t j = i + 1; j < designs.size(); ++j) {
      const Design& a = designs[i];
      const Design& b = designs[j];
      if (a.size == b.size && a.fullscreen == b.fullscreen && overlap(a.devices, b.devices))
        warning("forms " + quoted(m_image.node_name(a.at)) + " and " + quoted(m_image.node_name(b.at)) +
                " are variants of " + quoted(requested) +
                " with the same size and devices; which one is chosen depends on the shape of the forms tree");
    }
  }
}

// Screens given in the options replace the skin's table. Table entries with a zero side are no
// real screen and are skipped, so a table of nothing but 0 x 0 ends in the warning.
void Linter::check_fits() {
  std::vector<Size> screens = m_options.screens;
  if (screens.empty()) {
    for (const skinner::ResolutionEntry& r : m_image.resolutions())
      if (r.width > 0 && r.height > 0) screens.push_back({r.width, r.height});
  }
  if (screens.empty()) {
    warning("the skin suits any screen; name screens with --screen to check that its forms fit");
    return;
  }
  for (const Size screen : screens) {
    for (const bool smartphone : m_options.devices) {
      // The host answers with one fixed screen and device kind, so each combination gets its own
      // host and properties: two screens with the default two device kinds mean four rounds over
      // the requested forms.
      LintHost host(screen, smartphone);
      const skinner::PropertiesImpl skin(host, m_bytes, from_utf8(m_file), L"", screen);
      const Size area = work_area(screen, smartphone);
      for (const std::wstring& requested : m_requested) {
        if (skin.choose_variant(requested) == 0)
          error("form " + quoted(requested) + " has no variant for a " + screen_text(screen) + " " +
                (smartphone ? "Smartphone" : "Pocket PC") + " screen (work area " + screen_text(area) + ")");
      }
    }
  }
}

void Linter::run() {
  m_image.walk(m_image.forms_root(), [&](Offset at) { m_forms.emplace_back(m_image.node_name(at), at); });
  std::sort(m_forms.begin(), m_forms.end());
  m_image.walk(m_image.kinds_root(), [&](Offset at) { m_kinds.insert(m_image.node_name(at)); });

  m_requested = m_names.forms;
  m_image.walk(m_image.kinds_root(), [&](Offset at) { reference_keys(at, "kind " + quoted(m_image.node_name(at))); });
  // Every form is searched, requested or not, so a form template that names a further one needs no
  // second round.
  for (const auto& [name, at] : m_forms) {
    const std::string what = "form " + quoted(name);
    reference_keys(at, what);
    for (std::int32_t k = 0; k < m_image.control_count(at); ++k) {
      const Offset c = m_image.control_at(at, k);
      reference_keys(c, "control " + quoted(m_image.node_name(c)) + " of " + what);
    }
  }

  for (const std::wstring& kind : m_names.kinds)
    if (!m_kinds.count(kind)) error("kind " + quoted(kind) + " is missing");
  for (const std::wstring& requested : m_requested) check_variants(requested);
  for (const auto& [form, control] : m_names.controls) {
    for (Offset at : variants_of(form)) {
      if (m_image.find(m_image.controls_root(at), skinner::NameKey(control)) == 0)
        error("control " + quoted(control) + " is missing from form " + quoted(m_image.node_name(at)) +
              (m_image.node_name(at) == form ? std::string() : " (a variant of " + quoted(form) + ")"));
    }
  }
  check_fits();
}

}  // namespace

Size work_area(Size screen, bool smartphone) {
  // A Pocket PC has a touch screen and its input panel; a Smartphone has neither.
  const skinner::WorkArea area = skinner::work_area_of(skinner::Point{screen.width, screen.height}, !smartphone);
  return {area.size.x, area.size.y};
}

// A bad row is reported and skipped and reading goes on, so one call shows all bad rows; the good
// ones are still added to out even when the answer is false.
bool parse_name_list(std::string_view text, const std::string& file, NameList& out, Diagnostics& diagnostics) {
  int line = 0;
  bool ok = true;
  std::size_t start = 0;
  while (start < text.size()) {
    // The last row may lack a newline: find then answers npos, which min turns into the text's
    // size, and start moves past the end to stop the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view row = text.substr(start, end - start);
    start = end + 1;
    ++line;
    if (const std::size_t hash = row.find('#'); hash != std::string_view::npos) row = row.substr(0, hash);
    std::vector<std::wstring> words;
    std::size_t p = 0;
    while (p < row.size()) {
      while (p < row.size() && (row[p] == ' ' || row[p] == '\t' || row[p] == '\r')) ++p;
      // After trailing blanks p equals the row's size, the search answers npos and stop equals p,
      // so no empty word is added. Counting '\r' as a blank lets files with CRLF line ends
      // through.
      const std::size_t q = row.find_first_of(" \t\r", p);
      const std::size_t stop = q == std::string_view::npos ? row.size() : q;
      if (stop > p) words.push_back(from_utf8(row.substr(p, stop - p)));
      p = stop;
    }
    if (words.empty()) continue;
    if (words[0] == L"form" && words.size() == 2) {
      out.forms.push_back(words[1]);
    } else if (words[0] == L"control" && words.size() == 3) {
      out.controls.emplace_back(words[1], words[2]);
    } else if (words[0] == L"kind" && words.size() == 2) {
      out.kinds.push_back(words[1]);
    } else {
      diagnostics.error(file, line, "expected \"form NAME\", \"control FORM NAME\" or \"kind NAME\"");
      ok = false;
    }
  }
  return ok;
}

void lint_skin(const std::vector<std::uint8_t>& image, const std::string& file, const NameList& names,
               const LintOptions& options, Diagnostics& diagnostics) {
  std::wstring refused;
  const auto checked = CompiledSkin::create(image, from_utf8(file), refused);
  if (!checked) {
    diagnostics.error(file, 0, platform::text::to_utf8(refused));
    return;
  }
  Linter(*checked, image, file, names, options, diagnostics).run();
}

}  // namespace skinc
