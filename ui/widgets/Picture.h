// Two widgets that show skin pictures as they are: a picture centred on a button, and an LCD-like
// text drawn with one skin picture per character, like a segment display.
//
// Decisions kept here:
// - Characters without a glyph are skipped and take no room; an empty line has height 0.
// - Centring truncates toward zero, so the odd pixel goes right or below.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/widgets/Button.h"

namespace skinner {

class ControlPicture : public ControlButton {
 public:
  ControlPicture(Container& owner, const std::wstring& name, Kind kind) : ControlButton(owner, name, kind) {}

  void set_picture(const ImageRef& picture);
  const ImageRef& picture() const { return m_picture; }
  // The picture at its own size, centred on the control; nothing else.
  void paint(Canvas& canvas, Point area_position, Point area_size) override;

 private:
  ImageRef m_picture;
};

class ControlLCD : public Control {
 public:
  ControlLCD(Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {}

  bool want_focus() const override { return false; }
  // Repaints only when the text changed.
  void set_text(const std::wstring& text);
  const std::wstring& text() const { return m_text; }
  Point preferred_size() const override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  // "HAlignment", "Symbol" (the glyph key prefix), "Text", then one glyph per letter, digit,
  // comma, colon, dot, dash and space.
  void load() override;

  std::int32_t text_width() const { return m_text_width; }
  std::int32_t text_height() const { return m_text_height; }
  const std::vector<std::wstring>& lines() const { return m_lines; }
  HAlignment horizontal_alignment() const { return m_halign; }

 private:
  void measure();
  const ImageRef* glyph(wchar_t c) const;
  std::int32_t line_width(const std::wstring& line) const;
  std::int32_t line_height(const std::wstring& line) const;

  std::wstring m_text;
  std::int32_t m_text_width = 0;
  std::int32_t m_text_height = 0;
  std::vector<std::wstring> m_lines;
  std::map<wchar_t, ImageRef> m_glyphs;
  HAlignment m_halign = HAlignment::LEFT;
};

}  // namespace skinner
