// The loaded skin and language through which every form and widget reads its looks, sizes and
// texts: typed property lookup with defaults and inheritance through kinds, sizes scaled for the
// screen, the choice of a form variant that fits the screen, and the translation of skin texts by
// the loaded language files.
//
// `PropertiesImpl` is one loaded skin: the checked image (used in place), the dictionary of the
// language files, the translation table and the scale. `Properties` is the handle forms keep: a
// new skin replaces the object behind it, so the forms keep their handle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "ui/Color.h"
#include "ui/CompiledSkin.h"
#include "ui/Cursor.h"
#include "ui/Font.h"
#include "ui/SkinHost.h"
#include "ui/SkinImage.h"

namespace skinner {

class PropertiesImpl {
 public:
  // No skin: every form lookup fails as for a missing form, reads without a kind give defaults.
  PropertiesImpl(SkinHost& host, const std::wstring& suffix);
  // A skin image read from `path` (which locates its pictures), for a screen of that size. An
  // image that fails the checks is logged and leaves the object without a skin.
  PropertiesImpl(SkinHost& host, std::vector<std::uint8_t> image, std::wstring path, const std::wstring& suffix,
                 platform::gfx::Size screen);
  // The skin read from the file at `path` (see SkinFile.h); a file that cannot be read is logged
  // and leaves the object without a skin.
  PropertiesImpl(SkinHost& host, const std::wstring& path, const std::wstring& suffix, platform::gfx::Size screen);
  PropertiesImpl(const PropertiesImpl&) = delete;
  PropertiesImpl& operator=(const PropertiesImpl&) = delete;

  bool has_skin() const { return m_image.has_value(); }
  double scale() const { return m_scale; }
  const std::wstring& path() const { return m_path; }
  std::wstring skin_name() const;
  Translator& translator() { return *m_translator; }
  const Translator& translator() const { return *m_translator; }

  // The value node of the key in tree `type` for (kind, control, form), or 0 (see Properties).
  Offset find_value(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                    std::wstring_view key, format::ValueType type) const;
  // The text of a string, image or font value node, translated when its length word says so.
  std::wstring text_of(Offset value) const;
  std::int32_t int_of(Offset value) const { return m_image->int_value(value); }
  ResolutionEntry pair_of(Offset value) const { return m_image->pair_value(value); }
  std::array<std::uint8_t, 3> colour_of(Offset value) const { return m_image->colour(value); }

  // The value node of the key in tree `type` of `node` or, failing that, of its chain of bases.
  Offset find_from(Offset node, std::wstring_view key, format::ValueType type) const {
    return chained_find(node, NameKey(key), type);
  }
  // The chosen variant of a form; a form with no qualifying variant is fatal.
  Offset variant(std::wstring_view form) const;
  // The same choice answering 0 when no variant qualifies.
  Offset choose_variant(std::wstring_view form) const;
  // The control node of that name in the form's chosen variant; a missing control is fatal.
  Offset control(std::wstring_view form, std::wstring_view control) const;
  std::wstring name_of(Offset node) const { return node ? m_image->node_name(node) : std::wstring(); }
  const CompiledSkin* image() const { return m_image ? &*m_image : nullptr; }

  // Runs the translation pass over the dictionary (after every skin load and language load).
  void translate_skin();

 private:
  void load(std::vector<std::uint8_t> image, platform::gfx::Size screen);
  Offset find_or_fatal(Offset root, std::wstring_view name) const;
  // The fatal report's text for a form without a chosen variant: missing, or none fits the screen.
  std::wstring no_variant_message(std::wstring_view form) const;
  Offset chained_find(Offset start, const NameKey& key, format::ValueType type) const;
  void translate_node_text(Offset node);

  SkinHost* m_host;
  std::unique_ptr<Translator> m_translator;
  std::optional<CompiledSkin> m_image;
  // The form-variant cache: the last form name asked for and its chosen node. Keyed by the name
  // only, so a changed work area is not seen until another name is asked for.
  mutable Offset m_variant = 0;
  mutable std::wstring m_variant_name;
  mutable platform::gfx::Size m_variant_size;
  std::vector<std::wstring> m_table;  // translations; never cleared, entry 0 unused
  std::wstring m_path;
  double m_scale = 1.0;
};

class Properties {
 public:
  // What a child query answers for one control of a form.
  struct ChildEntry {
    std::wstring name;
    std::wstring type_name;
    std::wstring kind_name;  // empty when the control has no kind
  };

  // A handle with no skin and an empty language suffix.
  explicit Properties(SkinHost& host);
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  // A handle loaded from the skin file at `path` for a screen size; without a skin when the file
  // cannot be used (see has_skin).
  [[nodiscard]] static std::unique_ptr<Properties> create(SkinHost& host, const std::wstring& path,
                                                          platform::gfx::Size screen);
  // A handle loaded from a skin image held in memory (read from `path`), for a screen size.
  [[nodiscard]] static std::unique_ptr<Properties> create_from_image(SkinHost& host, std::vector<std::uint8_t> image,
                                                                     const std::wstring& path,
                                                                     platform::gfx::Size screen);

  // Replaces the skin with the one of the file at `path` and reloads the forms. A skin that fails to
  // load never replaces the one in use: the handle keeps it, logs why and answers false.
  bool load_skin(const std::wstring& path, platform::gfx::Size screen);
  // The same with a skin image held in memory.
  bool load_skin_image(std::vector<std::uint8_t> image, const std::wstring& path, platform::gfx::Size screen);
  // Loads one more language file into the dictionary; on success translates the skin again and
  // reloads the forms. False (and nothing changed) when the file could not be read.
  bool load_language(const std::wstring& path);
  void reload_forms();

  bool has_skin() const { return m_impl->has_skin(); }
  double scale() const { return m_impl->scale(); }
  std::wstring skin_path() const { return m_impl->path(); }
  const std::wstring& language_suffix() const { return m_impl->translator().suffix(); }
  const PropertiesImpl& impl() const { return *m_impl; }

  // The dictionary's text for a key, or the default; translate_text uses the text as its own key
  // and default, so untranslated texts pass through.
  std::wstring translate(const std::wstring& key, const std::wstring& fallback) const;
  std::wstring translate_text(const std::wstring& text) const;

  // Typed lookups. Each takes the kind name, the control name, the form name and the key. When
  // the control name equals the form name (and is not empty) the form's chosen variant is read,
  // then its kind and the kind's bases; otherwise the control's own values are read (a missing
  // control is fatal), then the kind's chain (a missing kind is fatal); an empty kind ends there.
  // A missing key gives the default, returned as given (never scaled).
  std::int32_t get_int(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                       std::wstring_view key, std::int32_t fallback) const;  // × scale, truncated, clamped to a screen
  std::int32_t get_int_raw(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                           std::wstring_view key, std::int32_t fallback) const;
  platform::gfx::Point get_point(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                                 std::wstring_view key, platform::gfx::Point fallback) const;  // the same per coordinate
  std::wstring get_string(std::wstring_view kind, std::wstring_view control, std::wstring_view form,
                          std::wstring_view key, const std::wstring& fallback) const;
  Color get_color(std::wstring_view kind, std::wstring_view control, std::wstring_view form, std::wstring_view key,
                  Color fallback) const;  // alpha is always 255 for a stored colour
  // A picture reference parsed from the image text with the skin's path (its pictures lie beside
  // it or in its archive) and scale; a copy of the default when the key is absent.
  ImageRef get_image(std::wstring_view kind, std::wstring_view control, std::wstring_view form, std::wstring_view key,
                     const ImageRef& fallback) const;
  // A font reference at the skin's scale parsed from the font text; a copy of the default (with its
  // own scale) when the key is absent.
  FontRef get_font(std::wstring_view kind, std::wstring_view control, std::wstring_view form, std::wstring_view key,
                   const FontRef& fallback) const;
  // The cursor a string value names; a name that is no cursor gives none (the standard arrow),
  // not the default; an absent key gives the default.
  Cursor get_cursor(std::wstring_view kind, std::wstring_view control, std::wstring_view form, std::wstring_view key,
                    Cursor fallback) const;
  // The texts of image and font values, or nothing when the key is absent.
  std::optional<std::wstring> find_image_text(std::wstring_view kind, std::wstring_view control,
                                              std::wstring_view form, std::wstring_view key) const;
  std::optional<std::wstring> find_font_text(std::wstring_view kind, std::wstring_view control,
                                             std::wstring_view form, std::wstring_view key) const;

  // Structure queries on the form's chosen variant. get_kind answers the kind name of the form
  // (control == form) or of its control of that name, empty when it has none.
  std::wstring get_kind(std::wstring_view form, std::wstring_view control) const;
  std::int32_t child_count(std::wstring_view form) const;
  // The control at `index` (0-based, creation order); an index out of range is fatal.
  ChildEntry child_entry(std::wstring_view form, std::int32_t index) const;

 private:
  Properties(SkinHost& host, std::unique_ptr<PropertiesImpl> impl) : m_host(&host), m_impl(std::move(impl)) {}
  bool install(std::unique_ptr<PropertiesImpl> fresh);
  std::optional<std::wstring> find_text(format::ValueType type, std::wstring_view kind, std::wstring_view control,
                                        std::wstring_view form, std::wstring_view key) const;

  SkinHost* m_host;
  std::unique_ptr<PropertiesImpl> m_impl;
};

}  // namespace skinner
