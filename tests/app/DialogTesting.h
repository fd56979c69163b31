// Shared pieces of the tests that run the program's dialogs over the program folder's own dialog
// skin: the skin host with the real language files, the device kinds, and the screen as a PNG
// shows it, and the names in a labels file.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "platform/text/Text.h"
#include "platform/window/Headless.h"
#include "ui/LanguageTranslator.h"
#include "ui/WindowSkinHost.h"

namespace montaro::testing {

// The program's own host: the session's screen and device kind, the real language files.
class LanguageSkinHost final : public skinner::WindowSkinHost {
 public:
  std::unique_ptr<skinner::Translator> make_translator(const std::wstring& suffix) override {
    return std::make_unique<skinner::LanguageTranslator>(suffix);
  }
};

struct Device {
  const char* name;
  platform::window::Config config;
};
inline void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

// The screen as a PNG shows it (the session keeps no alpha).
inline platform::gfx::Surface shown_screen(platform::window::TestDriver& driver) {
  platform::image::DecodeOptions options;
  options.keep_alpha = true;
  platform::image::Decoded d = platform::image::decode(platform::image::encode_png(driver.screen()), options);
  EXPECT_TRUE(d.ok()) << d.error;
  return std::move(d.picture);
}

// The label names of a labels file in file order, read as text (loading would fold equal labels
// together).
inline std::vector<std::wstring> label_names_in(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::wstring> out;
  for (std::size_t at = text.find("<Label name=\""); at != std::string::npos; at = text.find("<Label name=\"", at + 1)) {
    const std::size_t from = at + 13;
    out.push_back(platform::text::from_utf8(text.substr(from, text.find('"', from) - from)));
  }
  return out;
}

}  // namespace montaro::testing
