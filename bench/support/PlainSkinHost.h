// The skin host the UI benchmarks load their skins with: a Pocket PC screen of 240x320 and
// untranslated texts.
#pragma once

#include <memory>
#include <string>

#include "ui/Properties.h"
#include "ui/SkinHost.h"

namespace montaro::bench {

class PlainSkinHost : public skinner::SkinHost {
 public:
  std::unique_ptr<skinner::Translator> make_translator(const std::wstring& suffix) override {
    return std::make_unique<skinner::EmptyTranslator>(suffix);
  }
  platform::gfx::Size screen_size() const override { return {240, 320}; }
  platform::gfx::Size work_area_size() const override { return {240, 268}; }
  bool is_smartphone() const override { return false; }
  void reload_forms(skinner::Properties&) override {}
};

}  // namespace montaro::bench
