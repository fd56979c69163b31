// The dictionary of a loaded skin, backed by the program's language files: the program's skin host
// makes one of these for each skin it loads.
#pragma once

#include <memory>
#include <string>

#include "base/StringTranslator.h"
#include "ui/SkinHost.h"

namespace skinner {

class LanguageTranslator final : public Translator {
 public:
  // Loads the default language files beside the program (see liba::StringTranslator).
  explicit LanguageTranslator(const std::wstring& suffix) : m_translator(suffix) {}

  bool load(const std::wstring& path) override { return m_translator.load(path); }
  const std::wstring* find(const std::wstring& key) const override {
    const auto it = m_translator.entries().find(key);
    return it == m_translator.entries().end() ? nullptr : &it->second;
  }
  std::size_t size() const override { return m_translator.entries().size(); }
  void for_each(const std::function<void(const std::wstring&, const std::wstring&)>& visit) const override {
    for (const auto& [key, text] : m_translator.entries()) visit(key, text);
  }
  const std::wstring& suffix() const override { return m_translator.suffix(); }

 private:
  liba::StringTranslator m_translator;
};

}  // namespace skinner
