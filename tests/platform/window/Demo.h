// A small demo window for the backend tests: a background, a fixed square, a square that moves
// with every tap, and a soft-key bar, so that pixels, input and the bars all show.
#pragma once

#include "platform/graphics/Raster.h"
#include "platform/window/Window.h"

namespace montaro::testing {

struct Demo {
  platform::window::Hwnd window;
  int taps = 0;

  // The window procedure captures this object's address, so the object must stay in place and
  // alive for as long as the window can receive messages.
  void create() {
    using namespace platform::window;
    register_class(ClassInfo{L"Demo", CS_DBLCLKS, [this](Hwnd h, MessageId m, WParam w, LParam l) -> LResult {
                               if (m == WM_PAINT) {
                                 paint(h);
                                 return 0;
                               }
                               if (m == WM_LBUTTONUP) {
                                 ++taps;
                                 // The tap only changes the counter. The square moves when the
                                 // WM_PAINT that this invalidation causes runs paint() again.
                                 invalidate_rect(h);
                               }
                               return def_window_proc(h, m, w, l);
                             }});
    // No position or size is set, so the window gets the default placement, which is the work area
    // between the bars.
    CreateParams p;
    p.class_name = L"Demo";
    p.text = L"Demo";
    p.style = WS_VISIBLE;
    window = create_window(p);
    BarButton left, right;
    left.command = 100;
    left.text = L"Left";
    right.command = 101;
    right.text = L"Right";
    (void)create_menu_bar(window, BarStyle::soft_keys, {left, right});
  }

  void paint(platform::window::Hwnd h) {
    namespace gfx = platform::gfx;
    // The context from begin_paint carries the surface to draw on and must go back to end_paint
    // once the drawing is done.
    auto ctx = platform::window::begin_paint(h);
    gfx::fill_rect(*ctx.surface, ctx.surface->bounds(), gfx::make_pixel(0xE0, 0xE0, 0xD0));
    gfx::fill_rect(*ctx.surface, gfx::Rect{10, 10, 60, 60}, gfx::make_pixel(0xC0, 0x20, 0x20));
    // The left edge moves 30 pixels with each tap and wraps after six: 0 taps give 10, 5 give 160,
    // and 6 give 10 again.
    int x = 10 + 30 * (taps % 6);
    gfx::fill_rect(*ctx.surface, gfx::Rect{x, 100, x + 25, 125}, gfx::make_pixel(0x20, 0x40, 0xC0));
    gfx::draw_line(*ctx.surface, gfx::Point{0, 0}, gfx::Point{ctx.surface->width(), ctx.surface->height()},
                   gfx::make_pixel(0, 0, 0));
    platform::window::end_paint(h, ctx);
  }
};

}  // namespace montaro::testing
