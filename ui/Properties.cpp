/*
 * Answers lookups of skin values by kind, control, form and key from a compiled skin image, with a
 * table of translated strings laid over it. A PropertiesImpl holds one image, its scale and the
 * form variant chosen last; Properties owns the one in use and replaces it whole when another skin
 * loads. A typed getter passes through lookup to find_value, which answers an offset, 0 meaning
 * not found, and the getter converts what lies there. The scale must be known before a variant is
 * chosen, because variants are compared by scaled size. After a change of skin or language the
 * host is asked to reload its forms.
 */
#include "ui/Properties.h"

#include "base/Log.h"
#include "ui/Log.h"
#include "ui/Point.h"
#include "ui/SkinFile.h"
#include "ui/SkinScale.h"

namespace skinner {

using format::ValueType;
using platform::gfx::Point;
using platform::gfx::Size;

namespace {

// value × scale, truncated toward zero and clamped to what a screen can use: every scaled value is a
// size, border or offset, and a hostile skin may store any value.
std::int32_t scaled(std::int32_t value, double scale) {
  // At scale 1.5 a stored 7 gives 10 and -7 gives -10.
  return clamp_to_screen(truncate_to_int(static_cast<double>(value) * scale));
}

// Case-insensitive comparison of a key segment with a lower-case ASCII word.
bool equals_word_ignoring_case(std::wstring_view segment, std::wstring_view word) {
  // Only `segment` is folded, so `word` must be lower case already; "Form" matches "form".
  if (segment.size() != word.size()) return false;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    wchar_t c = segment[i];
    // Folds A to Z only, so the result does not depend on the locale.
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

// ---- PropertiesImpl ----------------------------------------------------------------------------

PropertiesImpl::PropertiesImpl(SkinHost& host, const std::wstring& suffix)
    : m_host(&host), m_translator(host.make_translator(suffix)) {}

PropertiesImpl::PropertiesImpl(SkinHost& host, std::vector<std::uint8_t> image, std::wstring path,
                               const std::wstring& suffix, Size screen)
    : m_host(&host), m_translator(host.make_translator(suffix)), m_path(std::move(path)) {
  // Runs in the body because load needs the path and the translator in place.
  load(std::move(image), screen);
}

PropertiesImpl::PropertiesImpl(SkinHost& host, const std::wstring& path, const std::wstring& suffix, Size screen)
    : m_host(&host), m_translator(host.make_translator(suffix)), m_path(path) {
  // When the file gives no image, load is skipped and the object stays without a skin, which
  // install checks for.
  if (auto image = read_skin_file(path)) load(std::move(*image), screen);
}

// A rejected image is logged and leaves m_image empty; the constructor still completes, so callers
// have to ask whether there is a skin.
void PropertiesImpl::load(std::vector<std::uint8_t> image, Size screen) {
  std::wstring error;
  m_image = CompiledSkin::create(std::move(image), m_path, error);
  if (!m_image) {
    write_log(L"Error: " + error + L"\n");
    return;
  }
  m_scale = choose_scale(m_image->resolutions(), screen);
  translate_skin();
}

std::wstring PropertiesImpl::skin_name() const { return m_image ? m_image->name() : std::wstring(); }

Offset PropertiesImpl::find_or_fatal(Offset root, std::wstring_view name) const {
  // A missing image counts as not found, so both cases end in the same report.
  const Offset found = m_image ? m_image->find(root, NameKey(name)) : 0;
  if (found == 0) gluck(L"find_in_tree_with_exception", name);
  return found;
}

// The node's own value wins over that of its base, and a nearer base over a farther one. Each node
// is searched only in the tree of the asked type, so a key stored under another type is not found.
Offset PropertiesImpl::chained_find(Offset start, const NameKey& key, ValueType type) const {
  // The image check guarantees that chains of bases end.
  for (Offset node = start; node != 0; node = m_image->base(node))
    if (const Offset v = m_image->find(m_image->value_root(node, type), key)) return v;
  return 0;
}

Offset PropertiesImpl::variant(std::wstring_view form) const {
  const Offset chosen = choose_variant(form);
  // The message walks all the forms, so it is built only after the choice has failed.
  if (chosen == 0) gluck(L"find_in_tree_with_exception2", no_variant_message(form));
  return chosen;
}

std::wstring PropertiesImpl::no_variant_message(std::wstring_view form) const {
  // Tells a form the skin does not have from one whose variants were all rejected, so that the
  // report names the right cause.
  bool listed = false;
  if (m_image) {
    const NameKey prefix(form);
    m_image->walk(m_image->forms_root(), [&](Offset node) { listed = listed || m_image->name_starts_with(node, prefix); });
  }
  const auto size_text = [](Size s) { return std::to_wstring(s.width) + L"x" + std::to_wstring(s.height); };
  const std::wstring where = L" in the skin " + m_path + L" (screen " + size_text(m_host->screen_size()) +
                             L", work area " + size_text(m_host->work_area_size()) + L", " +
                             (m_host->is_smartphone() ? L"Smartphone" : L"Pocket PC") + L")";
  if (!listed) return L"no form " + std::wstring(form) + where;
  return L"no variant of the form " + std::wstring(form) + L" fits the screen" + where;
}

Offset PropertiesImpl::control(std::wstring_view form, std::wstring_view control) const {
  // Looks only among the controls of the chosen variant, without following its bases; a missing
  // control is reported, not answered with 0.
  return find_or_fatal(m_image->controls_root(variant(form)), control);
}

Offset PropertiesImpl::choose_variant(std::wstring_view form) const {
  // Getters ask for the same form many times over, so the last choice is kept by name, a failed
  // one included. The host's sizes are read again only after another form has been asked for.
  if (form == m_variant_name) return m_variant;
  m_variant = 0;
  // The walk compares each candidate with the best so far, so the previous form's size must be
  // cleared first.
  m_variant_size = Size{};
  m_variant_name = form;
  if (!m_image) return 0;

  const NameKey prefix(form);
  const NameKey size_key(L"Size");
  const NameKey devices_key(L"Devices");
  const NameKey fullscreen_key(L"Fullscreen");
  const bool smartphone = m_host->is_smartphone();
  m_image->walk(m_image->forms_root(), [&](Offset node) {
    // Variants of a form share its name as a prefix, so each node whose name begins with it is a
    // candidate.
    if (!m_image->name_starts_with(node, prefix)) return;
    ResolutionEntry size;
    // Size, Devices and Fullscreen are looked up along the bases, so a variant may inherit them.
    if (const Offset v = chained_find(node, size_key, ValueType::pair)) size = m_image->pair_value(v);
    std::wstring devices;
    if (const Offset v = chained_find(node, devices_key, ValueType::string)) devices = text_of(v);
    std::int32_t fullscreen = 0;
    if (const Offset v = chained_find(node, fullscreen_key, ValueType::integer)) fullscreen = m_image->int_value(v);

    // The fit is tested on scaled sizes: a 240x320 design at scale 2 needs 480x640. With a work
    // area of 480x588 it fits only if Fullscreen is set, which compares it with the whole screen.
    const Size wanted{scaled(size.width, m_scale), scaled(size.height, m_scale)};
    const Size available = fullscreen != 0 ? m_host->screen_size() : m_host->work_area_size();
    // No device list means both kinds of device; otherwise the capital letter S or P must occur in
    // it.
    const bool device_ok = devices.empty() || devices.find(smartphone ? L'S' : L'P') != std::wstring::npos;
    if (!device_ok || wanted.width > available.width || wanted.height > available.height) return;
    // The largest design that fits wins, width first; among equals the one met later.
    if (wanted.width > m_variant_size.width ||
        (wanted.width == m_variant_size.width && wanted.height >= m_variant_size.height)) {
      // After 240x268, a 240x320 variant takes over by height and a 320x240 one by width, though
      // it is lower; a 240x320 met after that one is passed over.
      m_variant = node;
      m_variant_size = wanted;
    }
  });
  return m_variant;
}

// Searches from the most specific place outwards and answers 0 when the key is nowhere, which lets
// the getter use its fallback. An unknown form, control or kind is reported instead.
Offset PropertiesImpl::find_value(std::wstring_view kind, std::wstring_view control_name, std::wstring_view form,
                                  std::wstring_view key, ValueType type) const {
  const NameKey wanted(key);
  // A control named like its form means the form itself: the variant and its bases are searched,
  // and the kind is not consulted.
  if (!control_name.empty() && control_name == form) return chained_find(variant(form), wanted, type);
  if (!control_name.empty()) {
    // Only the control's own values are tried here; what it inherits comes from the kind below.
    // The control is looked up first, so a wrong name is reported even if the kind has the key.
    const Offset node = control(form, control_name);
    if (const Offset v = m_image->find(m_image->value_root(node, type), wanted)) return v;
  }
  // Without a kind the search ends at the control.
  if (kind.empty()) return 0;
  return chained_find(find_or_fatal(m_image ? m_image->kinds_root() : 0, kind), wanted, type);
}

std::wstring PropertiesImpl::text_of(Offset value) const {
  // A length of 0 or more belongs to text in the image, while -3 stands for m_table[3].
  const std::int32_t length = m_image->text_length(value);
  if (length >= 0) return m_image->text(value);
  // Only the translation pass writes negative lengths, each naming an entry it appended.
  const auto entry = static_cast<std::size_t>(-static_cast<std::int64_t>(length));
  if (entry >= m_table.size())
    gluck(L"PropertiesImpl::text_of", L"translation " + std::to_wstring(entry) + L" out of range");
  return m_table[entry];
}

// Redirects strings of the image to table entries by writing negative lengths. It runs at load and
// again for a new language, and the table only grows, because strings not set anew still refer to
// entries of the earlier run.
void PropertiesImpl::translate_skin() {
  if (!m_image) return;
  CompiledSkin& image = *m_image;
  // Only an estimate: one text may translate several nodes, and the table then grows past it.
  m_table.reserve(m_table.size() + m_translator->size() + 1);
  // Entry 0 could not be referred to, since -0 is just the length 0.
  m_table.emplace_back();  // no translation gets index 0

  auto set_translation = [&](Offset value, const std::wstring& text) {
    // The index is taken before the push: with only the blank entry present, the length becomes -1
    // and the text lands in m_table[1].
    image.set_text_length(value, -static_cast<std::int32_t>(m_table.size()));
    m_table.push_back(text);
  };

  // Keyed entries: "form.F.P", "form.F.C.P" and "kind.K.P" set the string P of that node itself.
  m_translator->for_each([&](const std::wstring& key, const std::wstring& text) {
    // "form.Main.Ok.Text" splits into "form", "Main" and "Ok.Text", and the last part is split
    // again below into control and property.
    const std::size_t first = key.find(L'.');
    // Keys with fewer than two dots name no object; they can still match as plain texts in the
    // second pass.
    if (first == std::wstring::npos) return;
    const std::size_t second = key.find(L'.', first + 1);
    if (second == std::wstring::npos) return;
    const std::wstring_view all(key);
    const std::wstring_view what = all.substr(0, first);
    const NameKey object_name(all.substr(first + 1, second - first - 1));
    std::wstring_view rest = all.substr(second + 1);

    Offset node = 0;
    if (equals_word_ignoring_case(what, L"form")) {
      // Searched by the name given, not by prefix as in choose_variant, so an entry sets the
      // string of one variant.
      node = image.find(image.forms_root(), object_name);
      if (node == 0) return;
      if (const std::size_t dot = rest.find(L'.'); dot != std::wstring_view::npos) {
        node = image.find(image.controls_root(node), NameKey(rest.substr(0, dot)));
        if (node == 0) return;
        // What follows the control's name is the property name as a whole, even if it holds more
        // dots.
        rest = rest.substr(dot + 1);
      }
    } else if (equals_word_ignoring_case(what, L"kind")) {
      node = image.find(image.kinds_root(), object_name);
      if (node == 0) return;
    } else {
      return;
    }
    // A string the node merely inherits is not found here and stays as it is, so a translation
    // never changes the base for other nodes.
    if (const Offset value = image.find(image.value_root(node, ValueType::string), NameKey(rest)))
      set_translation(value, text);
  });

  // Then every own, non-empty, untranslated "Text" by its text: forms with their controls, then kinds.
  image.walk(image.forms_root(), [&](Offset form) {
    // Strings set by a keyed entry have a negative length by now, so the keyed translation takes
    // precedence over one by text.
    translate_node_text(form);
    image.walk(image.controls_root(form), [&](Offset control_node) { translate_node_text(control_node); });
  });
  image.walk(image.kinds_root(), [&](Offset kind) { translate_node_text(kind); });
}

void PropertiesImpl::translate_node_text(Offset node) {
  CompiledSkin& image = *m_image;
  const Offset value = image.find(image.value_root(node, ValueType::string), NameKey(L"Text"));
  // Covers a node without its own text, an empty text and one already redirected to the table,
  // whose length is negative and must not be used to read the image.
  if (value == 0 || image.text_length(value) <= 0) return;
  const std::wstring text = image.text(value);
  write_log(L"Text=" + text + L"\n");
  // The skin's own text serves as the key; without a match the string is left untouched.
  if (const std::wstring* translated = m_translator->find(text)) {
    image.set_text_length(value, -static_cast<std::int32_t>(m_table.size()));
    m_table.push_back(*translated);
  }
}

// ---- Properties --------------------------------------------------------------------------------

Properties::Properties(SkinHost& host) : m_host(&host), m_impl(std::make_unique<PropertiesImpl>(host, L"")) {}

// The object is returned even when the skin could not be loaded, unlike load_skin, which answers
// false.
std::unique_ptr<Properties> Properties::create(SkinHost& host, const std::wstring& path, Size screen) {
  return std::unique_ptr<Properties>(new Properties(host, std::make_unique<PropertiesImpl>(host, path, L"", screen)));
}

// The path is not read here; it names the skin in messages and is handed to the parsing of image
// values.
std::unique_ptr<Properties> Properties::create_from_image(SkinHost& host, std::vector<std::uint8_t> image,
                                                          const std::wstring& path, Size screen) {
  auto impl = std::make_unique<PropertiesImpl>(host, std::move(image), path, L"", screen);
  return std::unique_ptr<Properties>(new Properties(host, std::move(impl)));
}

bool Properties::load_skin(const std::wstring& path, Size screen) {
  // The new skin is built completely beside the one in use, so a failure leaves the old one
  // working.
  return install(std::make_unique<PropertiesImpl>(*m_host, path, L"", screen));
}

bool Properties::load_skin_image(std::vector<std::uint8_t> image, const std::wstring& path, Size screen) {
  return install(std::make_unique<PropertiesImpl>(*m_host, std::move(image), path, L"", screen));
}

bool Properties::install(std::unique_ptr<PropertiesImpl> fresh) {
  if (!fresh->has_skin()) {
    // Installing an empty skin would make the next form load fatal; the skin in use stays.
    write_log(L"Error: skin [" + fresh->path() + L"] not used; the skin in use stays\n");
    return false;
  }
  // The old skin is destroyed here, so offsets and references taken from it are no longer valid.
  // The swap comes before the reload so that the forms read the new values.
  m_impl = std::move(fresh);
  reload_forms();
  return true;
}

bool Properties::load_language(const std::wstring& path) {
  // On failure neither the strings nor the forms are touched.
  if (!m_impl->translator().load(path)) return false;
  // The strings must be redirected before the reload, or the forms would read the previous texts.
  m_impl->translate_skin();
  reload_forms();
  return true;
}

void Properties::reload_forms() { m_host->reload_forms(*this); }

std::wstring Properties::translate(const std::wstring& key, const std::wstring& fallback) const {
  const std::wstring* text = m_impl->translator().find(key);
  return text ? *text : fallback;
}

// The text is both key and fallback, so one without a translation comes back unchanged.
std::wstring Properties::translate_text(const std::wstring& text) const { return translate(text, text); }

namespace {

// One typed lookup: the converted value of the key's node in tree `type`, or the fallback.
template <class T, class Convert>
T lookup(const PropertiesImpl& impl, ValueType type, std::wstring_view kind, std::wstring_view control,
         std::wstring_view form, std::wstring_view key, T fallback, Convert convert) {
  // The fallback skips `convert` and is therefore never scaled: at scale 2 a stored 10 gives 20,
  // but a fallback of 10 stays 10. Callers give it in final units.
  const Offset v = impl.find_value(kind, control, form, key, type);
  return v ? convert(v) : std::move(fallback);
}

}  // namespace

std::int32_t Properties::get_int(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                                 std::wstring_view key, std::int32_t fallback) const {
  const PropertiesImpl& impl = *m_impl;
  return lookup(impl, ValueType::integer, kind, control, form, key, fallback,
                [&](Offset v) { return scaled(impl.int_of(v), impl.scale()); });
}

std::int32_t Properties::get_int_raw(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                                     std::wstring_view key, std::int32_t fallback) const {
  const PropertiesImpl& impl = *m_impl;
  // Neither scaled nor clamped: at scale 2 a stored 3 stays 3, where get_int gives 6.
  return lookup(impl, ValueType::integer, kind, control, form, key, fallback, [&](Offset v) { return impl.int_of(v); });
}

Point Properties::get_point(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                            std::wstring_view key, Point fallback) const {
  const PropertiesImpl& impl = *m_impl;
  return lookup(impl, ValueType::pair, kind, control, form, key, fallback, [&](Offset v) {
    const ResolutionEntry p = impl.pair_of(v);
    // Each coordinate is truncated by itself: the pair 5, 7 at scale 1.5 becomes 7, 10.
    return Point{scaled(p.width, impl.scale()), scaled(p.height, impl.scale())};
  });
}

std::wstring Properties::get_string(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                                    std::wstring_view key, const std::wstring& fallback) const {
  const PropertiesImpl& impl = *m_impl;
  return lookup(impl, ValueType::string, kind, control, form, key, fallback, [&](Offset v) { return impl.text_of(v); });
}

Color Properties::get_color(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                            std::wstring_view key, Color fallback) const {
  const PropertiesImpl& impl = *m_impl;
  return lookup(impl, ValueType::colour, kind, control, form, key, fallback, [&](Offset v) {
    const auto rgb = impl.colour_of(v);
    // The skin gives three channels, so the colour is made opaque.
    return Color{rgb[0], rgb[1], rgb[2], 255};
  });
}

std::optional<std::wstring> Properties::find_text(ValueType type, std::wstring_view kind, std::wstring_view control,
                                                  std::wstring_view form, std::wstring_view key) const {
  const PropertiesImpl& impl = *m_impl;
  // The optional keeps a key stored with an empty text apart from a missing key.
  return lookup(impl, type, kind, control, form, key, std::optional<std::wstring>(),
                [&](Offset v) { return std::optional<std::wstring>(impl.text_of(v)); });
}

std::optional<std::wstring> Properties::find_image_text(std::wstring_view kind, std::wstring_view control,
                                                        std::wstring_view form, std::wstring_view key) const {
  return find_text(ValueType::image, kind, control, form, key);
}

std::optional<std::wstring> Properties::find_font_text(std::wstring_view kind, std::wstring_view control,
                                                       std::wstring_view form, std::wstring_view key) const {
  return find_text(ValueType::font, kind, control, form, key);
}

ImageRef Properties::get_image(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                               std::wstring_view key, const ImageRef& fallback) const {
  const auto text = find_image_text(kind, control, form, key);
  // The fallback stands in for a missing key only; a text that does not parse gives the image as
  // parse leaves it.
  if (!text) return fallback;
  ImageRef image;
  (void)image.parse(*text, m_impl->path(), m_impl->scale());
  return image;
}

FontRef Properties::get_font(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                             std::wstring_view key, const FontRef& fallback) const {
  const auto text = find_font_text(kind, control, form, key);
  if (!text) return fallback;
  // A font takes the scale when it is made, before the parse, while an image gets it as an
  // argument of parse.
  FontRef font(m_impl->scale());
  (void)font.parse(*text);
  return font;
}

Cursor Properties::get_cursor(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                              std::wstring_view key, Cursor fallback) const {
  const PropertiesImpl& impl = *m_impl;
  return lookup(impl, ValueType::string, kind, control, form, key, fallback, [&](Offset v) {
    const auto parsed = parse_cursor(impl.text_of(v));
    // A text that names no cursor gives the default Cursor, not the caller's fallback.
    return parsed ? parsed->cursor : Cursor();
  });
}

std::wstring Properties::get_kind(std::wstring_view form, std::wstring_view control) const {
  // Follows find_value: a control named like its form stands for the form.
  const Offset node = control == form ? m_impl->variant(form) : m_impl->control(form, control);
  // The kind is the name of the node's direct base.
  return m_impl->name_of(m_impl->image()->base(node));
}

std::int32_t Properties::child_count(std::wstring_view form) const {
  // The variant first: without a skin it is the fatal report, before the image is touched.
  const Offset variant = m_impl->variant(form);
  return m_impl->image()->control_count(variant);
}

Properties::ChildEntry Properties::child_entry(std::wstring_view form, std::int32_t index) const {
  // Finds the variant the same way as child_count, so an index below that count refers to the
  // controls that were counted.
  const Offset variant = m_impl->variant(form);
  const CompiledSkin& image = *m_impl->image();
  const Offset node = image.control_at(variant, index);
  // The last part is the kind, read from the base as in get_kind.
  return ChildEntry{image.node_name(node), image.type_name(node), m_impl->name_of(image.base(node))};
}

}  // namespace skinner
