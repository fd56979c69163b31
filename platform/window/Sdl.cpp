/*
 * Shows the emulated screen in an SDL window and turns SDL's events into the window system's own
 * input events. The backend is built in steps that each need the one before, and Impl owns the SDL
 * objects, so a failed step is undone by its destructor. Pixels go from the surface to a texture
 * and from there, enlarged by the zoom, to the window; pointer positions are divided by the same
 * zoom on the way back. Waiting leaves events in SDL's queue, and poll later drains and translates
 * them.
 */
#include "platform/window/Sdl.h"

#include <SDL.h>

#include <array>

#include "platform/text/Text.h"
#include "platform/window/Log.h"
#include "platform/window/Session.h"
#include "platform/window/Headless.h"
#include "platform/window/Types.h"

namespace platform::window {

// The range tests rely on SDL numbering these keys without gaps: SDLK_c is SDLK_a + 2 and so gives
// vk::letter_a + 2. Keypad 0 comes after keypad 9 in SDL, so it needs its own case. A result of 0
// makes poll drop the key.
unsigned vk_from_sdl_key(int k) {
  if (k >= SDLK_a && k <= SDLK_z) return vk::letter_a + static_cast<unsigned>(k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return vk::digit_0 + static_cast<unsigned>(k - SDLK_0);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return vk::digit_0 + 1 + static_cast<unsigned>(k - SDLK_KP_1);
  if (k >= SDLK_F1 && k <= SDLK_F12) return vk::f1 + static_cast<unsigned>(k - SDLK_F1);
  switch (k) {
    case SDLK_KP_0: return vk::digit_0;
    case SDLK_BACKSPACE: return vk::backspace;
    case SDLK_TAB: return vk::tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return vk::enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return vk::escape;
    case SDLK_SPACE: return vk::space;
    case SDLK_PAGEUP: return vk::page_up;
    case SDLK_PAGEDOWN: return vk::page_down;
    case SDLK_END: return vk::end;
    case SDLK_HOME: return vk::home;
    case SDLK_LEFT: return vk::left;
    case SDLK_UP: return vk::up;
    case SDLK_RIGHT: return vk::right;
    case SDLK_DOWN: return vk::down;
    case SDLK_INSERT: return vk::insert;
    case SDLK_DELETE: return vk::del;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::control;
    case SDLK_LALT:
    case SDLK_RALT: return vk::alt;
    case SDLK_APPLICATION:
    case SDLK_MENU: return vk::apps;
    default: return 0;
  }
}

// Make one only after SDL_InitSubSystem has succeeded, because the destructor gives that
// initialisation back. Any of the pointers may still be null when it runs.
struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0, zoom = 1;
  Uint32 wake_event = 0;
  std::array<SDL_Cursor*, 12> cursors{};

  ~Impl() {
    for (SDL_Cursor* c : cursors)
      if (c) SDL_FreeCursor(c);
    // The texture goes before its renderer, since destroying a renderer frees its textures too,
    // and the window goes last.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Integer division maps a whole block of window pixels to one screen pixel: at zoom 2, window x
  // 6 and 7 both give 3.
  gfx::Point scaled(int x, int y) const { return gfx::Point{x / zoom, y / zoom}; }
};

std::unique_ptr<SdlBackend> SdlBackend::create(const Config& config) {
  // Nearest-pixel scaling keeps enlarged pixels sharp. SDL reads the hint when a texture is
  // created, so it must be set before that.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log_line(L"SDL2: no display: " + text::from_utf8(SDL_GetError()) + L"\n");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->width = config.screen.width;
  impl->height = config.screen.height;
  // At least 1, because scaled divides by it.
  impl->zoom = std::max(1, config.zoom);
  impl->window = SDL_CreateWindow("Montaro", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  impl->width * impl->zoom, impl->height * impl->zoom, SDL_WINDOW_SHOWN);
  // The software renderer: the screen is small, and its pixels then come back exactly.
  if (impl->window) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
  if (impl->renderer)
    impl->texture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      impl->width, impl->height);
  // One test covers three failures: without a window there is no renderer, and without a renderer
  // no texture. Returning destroys impl, which frees what was made.
  if (!impl->texture) {
    log_line(L"SDL2: cannot open the window: " + text::from_utf8(SDL_GetError()) + L"\n");
    return nullptr;
  }
  // Pixels are copied as they are, whatever their top byte holds.
  SDL_SetTextureBlendMode(impl->texture, SDL_BLENDMODE_NONE);
  // A private event type whose only job is to end a wait; poll discards it in its default case.
  impl->wake_event = SDL_RegisterEvents(1);
  SDL_EnableScreenSaver();
  SDL_StartTextInput();
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SdlBackend::~SdlBackend() = default;
int SdlBackend::zoom() const { return m_impl->zoom; }

void SdlBackend::present(const gfx::Surface& screen, const gfx::Rect& dirty) {
  Impl& i = *m_impl;
  // Clipped to both the texture and the surface, so that neither is accessed outside its bounds if
  // their sizes differ.
  gfx::Rect r = dirty.intersected(gfx::Rect{0, 0, std::min(i.width, screen.width()), std::min(i.height, screen.height())});
  if (!r.empty()) {
    SDL_Rect area{r.left, r.top, r.width(), r.height()};
    // The source pointer starts at the first changed pixel, but the pitch is that of a full screen
    // row, at four bytes a pixel.
    SDL_UpdateTexture(i.texture, &area, screen.row(r.top) + r.left, screen.width() * 4);
  }
  // The whole texture is drawn even for a small or empty change, since SDL does not promise that
  // the back buffer survives a present.
  SDL_RenderClear(i.renderer);
  SDL_RenderCopy(i.renderer, i.texture, nullptr, nullptr);
  SDL_RenderPresent(i.renderer);
}

void SdlBackend::poll(std::vector<InputEvent>& out) {
  Impl& i = *m_impl;
  // The queue is drained before anything is translated, so that a key press can look ahead to the
  // text event that follows it.
  std::vector<SDL_Event> events;
  SDL_Event e;
  while (SDL_PollEvent(&e)) events.push_back(e);
  for (std::size_t n = 0; n < events.size(); ++n) {
    const SDL_Event& ev = events[n];
    InputEvent in;
    switch (ev.type) {
      case SDL_QUIT:
        in.kind = InputEvent::Kind::close_request;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        in.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::pointer_down : InputEvent::Kind::pointer_up;
        in.button = ev.button.button == SDL_BUTTON_RIGHT ? 2 : ev.button.button == SDL_BUTTON_MIDDLE ? 1 : 0;
        in.point = i.scaled(ev.button.x, ev.button.y);
        break;
      case SDL_MOUSEMOTION:
        in.kind = InputEvent::Kind::pointer_move;
        in.point = i.scaled(ev.motion.x, ev.motion.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        in.vk = vk_from_sdl_key(ev.key.keysym.sym);
        // Only the key is dropped; text it typed still arrives as a separate text event.
        if (in.vk == 0) continue;
        bool down = ev.type == SDL_KEYDOWN;
        in.kind = down ? InputEvent::Kind::key_down : InputEvent::Kind::key_up;
        if (!down) break;
        // SDL reports no text for these keys; the device's keyboard gave characters for them.
        if (in.vk == vk::backspace || in.vk == vk::tab || in.vk == vk::enter || in.vk == vk::escape) {
          in.chars = std::wstring(1, static_cast<wchar_t>(in.vk));
        } else if ((ev.key.keysym.mod & KMOD_CTRL) && in.vk >= vk::letter_a && in.vk < vk::letter_a + 26) {
          // Ctrl with a letter gives the control character: Ctrl+A is 1, Ctrl+C is 3.
          in.chars = std::wstring(1, static_cast<wchar_t>(in.vk - vk::letter_a + 1));
        } else if (n + 1 < events.size() && events[n + 1].type == SDL_TEXTINPUT) {
          // The text that this key typed belongs to it, so that translating the key press puts
          // the character in the queue before the press is handled.
          std::wstring typed = text::from_utf8(events[n + 1].text.text);
          // Longer text stays in the list and is delivered as its own text event on the next turn.
          // A merged one is skipped, or the character would arrive twice.
          if (typed.size() == 1) {
            in.chars = typed;
            ++n;
          }
        }
        break;
      }
      case SDL_TEXTINPUT:
        in.kind = InputEvent::Kind::text;
        in.chars = text::from_utf8(ev.text.text);
        if (in.chars.empty()) continue;
        break;
      default:
        continue;
    }
    out.push_back(std::move(in));
  }
}

void SdlBackend::wait(std::optional<std::uint64_t> timeout_ms) {
  // With a null event SDL leaves what arrived in the queue for poll. The cap keeps a long timeout
  // within int.
  if (timeout_ms) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint64_t>(*timeout_ms, 1u << 30)));
  else SDL_WaitEvent(nullptr);
}

void SdlBackend::wake() {
  SDL_Event e{};
  e.type = m_impl->wake_event;
  SDL_PushEvent(&e);
}

void SdlBackend::set_title(const std::wstring& title) {
  SDL_SetWindowTitle(m_impl->window, text::to_utf8(title).c_str());
}

void SdlBackend::set_cursor(Cursor cursor) {
  // Indexed by the Cursor value, so the order must follow that enumeration and the length must
  // match the cursors array. Values past the end show the arrow.
  static constexpr SDL_SystemCursor map[] = {
      SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_IBEAM,     SDL_SYSTEM_CURSOR_SIZENESW,
      SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_WAIT,
      SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_NO,      SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAITARROW};
  auto index = static_cast<std::size_t>(cursor);
  if (index >= m_impl->cursors.size()) index = 0;
  SDL_Cursor*& c = m_impl->cursors[index];
  // Created on first use and kept until Impl is destroyed. If creation fails, the current cursor
  // stays.
  if (!c) c = SDL_CreateSystemCursor(map[index]);
  if (c) SDL_SetCursor(c);
}

void SdlBackend::set_keep_awake(bool on) {
  if (on) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

void SdlBackend::raise() { SDL_RaiseWindow(m_impl->window); }

bool SdlBackend::set_clipboard_text(const std::wstring& text) {
  return SDL_SetClipboardText(text::to_utf8(text).c_str()) == 0;
}

std::optional<std::wstring> SdlBackend::clipboard_text() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  if (!t) return std::nullopt;
  std::wstring out = text::from_utf8(t);
  // SDL allocated the text, so it must be released with SDL_free, after the conversion has read
  // it.
  SDL_free(t);
  return out;
}

gfx::Surface SdlBackend::read_back() {
  Impl& i = *m_impl;
  int w = i.width * i.zoom, h = i.height * i.zoom;
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  gfx::Surface out(i.width, i.height);
  if (SDL_RenderReadPixels(i.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0) return {};
  // Takes the top left pixel of each zoomed block: at zoom 2 and width 240, screen pixel (3, 1) is
  // read from index 2 * 480 + 6 = 966. The mask clears the top byte.
  for (int y = 0; y < i.height; ++y)
    for (int x = 0; x < i.width; ++x)
      out.at(x, y) = pixels[static_cast<std::size_t>(y * i.zoom) * static_cast<std::size_t>(w) +
                            static_cast<std::size_t>(x * i.zoom)] & 0x00FFFFFFu;
  return out;
}

std::unique_ptr<Backend> Session::create_backend(const Config& config) {
  // A failed SDL start returns null; it does not fall back to the headless backend.
  if (config.backend == BackendKind::sdl) return SdlBackend::create(config);
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform::window
