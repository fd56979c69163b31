/*
 * Keeps the presenter and the last requested cursor in one process-wide state; installing a
 * presenter does not show it the remembered cursor.
 */
#include "platform/graphics/Cursor.h"

#include <utility>

namespace platform::gfx {
namespace {
struct State {
  CursorPresenter presenter;
  SystemCursor shown = SystemCursor::Arrow;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

CursorPresenter set_cursor_presenter(CursorPresenter presenter) { return std::exchange(state().presenter, std::move(presenter)); }

void show_cursor(SystemCursor cursor) {
  // Stored before the call, so a presenter asking shown_cursor gets the new value.
  state().shown = cursor;
  if (state().presenter) state().presenter(cursor);
}

SystemCursor shown_cursor() { return state().shown; }

}  // namespace platform::gfx
