// The SDL2 backend: one real window showing the emulated device screen at an integer zoom, with
// the pointer scaled back, keys as the device's virtual keys, text input, the desktop clipboard,
// system cursors and the screensaver kept off while the program asks.
#pragma once

#include <memory>

#include "platform/graphics/Surface.h"
#include "platform/window/Backend.h"
#include "platform/window/Config.h"

namespace platform::window {

class SdlBackend : public Backend {
 public:
  // Nothing (and a log line) when no display can be opened.
  [[nodiscard]] static std::unique_ptr<SdlBackend> create(const Config& config);
  ~SdlBackend() override;

  void present(const gfx::Surface& screen, const gfx::Rect& dirty) override;
  void poll(std::vector<InputEvent>& out) override;
  void wait(std::optional<std::uint64_t> timeout_ms) override;
  void wake() override;
  void set_title(const std::wstring& title) override;
  void set_cursor(Cursor cursor) override;
  void set_keep_awake(bool on) override;
  void raise() override;
  bool has_system_clipboard() const override { return true; }
  bool set_clipboard_text(const std::wstring& text) override;
  std::optional<std::wstring> clipboard_text() override;

  // What the real window shows, scaled back to the emulated screen (for tests).
  gfx::Surface read_back();
  int zoom() const;

 private:
  struct Impl;
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

// The device's virtual key of an SDL key code, 0 for keys the device did not have.
unsigned vk_from_sdl_key(int sdl_keycode);

}  // namespace platform::window
