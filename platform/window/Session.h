// The running window system: one per process at a time, made on the UI thread at start-up (tests
// make one per test). It owns the windows, the queue, the timers, the shell bars and the backend,
// and installs itself as the one the free functions of Window.h act on.
#pragma once

#include <memory>

#include "platform/graphics/Surface.h"
#include "platform/window/Backend.h"
#include "platform/window/Config.h"

namespace platform::window {

struct State;

class Session {
 public:
  // Fatal when another Session exists.
  Session(const Config& config, std::unique_ptr<Backend> backend);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The backend the configuration asks for: SDL2 (nothing when no display can be opened) or headless.
  [[nodiscard]] static std::unique_ptr<Backend> create_backend(const Config& config);

  Backend& backend();
  const Config& config() const;
  // Composes the screen now and presents what changed (the loop does this before it waits).
  void present();
  // The composed screen as last presented.
  const gfx::Surface& screen() const;

 private:
  std::unique_ptr<State> m_state;
};

bool has_session();

}  // namespace platform::window
