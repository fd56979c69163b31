// What a loaded skin needs from the program around it, kept to small interfaces so that the skin
// core stands on its own and tests can put fakes in their place: the language dictionary whose
// texts replace the skin's, the device's screen (for the choice of a form variant) and the
// program's list of open forms (reloaded when the skin or the language changes). Log lines go
// through ui/Log.h.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"

namespace skinner {

class Properties;

// The dictionary of the loaded language files: key to text, ordered by key, keys compared exactly.
class Translator {
 public:
  virtual ~Translator() = default;

  // Reads one more language file; its entries replace the texts of keys already there. False when
  // the file could not be read (entries read before a failure stay).
  virtual bool load(const std::wstring& path) = 0;
  // The text of a key, or null when the key is absent (an empty text is present).
  virtual const std::wstring* find(const std::wstring& key) const = 0;
  // Number of entries.
  virtual std::size_t size() const = 0;
  // Calls visit(key, text) for every entry in key order.
  virtual void for_each(const std::function<void(const std::wstring&, const std::wstring&)>& visit) const = 0;
  // The language suffix the dictionary was made with.
  virtual const std::wstring& suffix() const = 0;
};

// A dictionary that holds nothing and reads no language files: skins shown untranslated (tools).
class EmptyTranslator : public Translator {
 public:
  explicit EmptyTranslator(std::wstring suffix = {}) : m_suffix(std::move(suffix)) {}
  bool load(const std::wstring&) override { return false; }
  const std::wstring* find(const std::wstring&) const override { return nullptr; }
  std::size_t size() const override { return 0; }
  void for_each(const std::function<void(const std::wstring&, const std::wstring&)>&) const override {}
  const std::wstring& suffix() const override { return m_suffix; }

 private:
  std::wstring m_suffix;
};

class SkinHost {
 public:
  virtual ~SkinHost() = default;

  // A new dictionary for a language suffix, holding the program's default language files (the
  // translator's constructor loads them).
  virtual std::unique_ptr<Translator> make_translator(const std::wstring& suffix) = 0;

  // The device's screen and its work area (the screen less the top bar, the menu bar and the input
  // panel), asked each time a form variant is chosen.
  virtual platform::gfx::Size screen_size() const = 0;
  virtual platform::gfx::Size work_area_size() const = 0;
  virtual bool is_smartphone() const = 0;

  // Reloads, in list order, every open form that uses this handle.
  virtual void reload_forms(Properties& handle) = 0;
};

}  // namespace skinner
