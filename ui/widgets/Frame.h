// The static text widget: a nine-sliced picture with one or more lines of text over it, aligned
// horizontally and vertically, optionally word-wrapped at the width of its skin design size,
// optionally cut with an ellipsis, and optionally reporting the size of its text block so that
// layout can grow it. Skins list it with the type name "Frame".
//
// Decisions kept here:
// - Every code unit of the text ends up in some line, in text order, and no line splits a
//   character. A word wider than the wrap width is cut after the last character that fits (at least
//   one character per line); a wrap width of 0 or less wraps nowhere (forced breaks still apply).
// - Both alignments go back to CENTER/VCENTER and the three flags to off at every load.
// - BOTTOM starts the lines at the control's left edge, without BorderMin.x.
#pragma once

#include <string>
#include <vector>

#include "ui/Alignment.h"
#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/SkinImage.h"

namespace skinner {

class ControlFrame : public Control {
 public:
  ControlFrame(Container& owner, const std::wstring& name, Kind kind);
  ~ControlFrame() override;

  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  // The larger of the text block and the skin "Size" on each axis.
  Point preferred_size() const override;
  void load() override;
  // Splits the text into the lines and works out the text block size.
  virtual void break_lines(const std::wstring& text);

  void set_text(const std::wstring& text);
  void set_image(const ImageRef& image);

  const std::wstring& text() const { return m_text; }
  const std::vector<std::wstring>& lines() const { return m_lines; }
  Point block_size() const { return m_block_size; }
  HAlignment horizontal_alignment() const { return m_halign; }
  VAlignment vertical_alignment() const { return m_valign; }
  Point border_min() const { return m_border_min; }
  Point border_max() const { return m_border_max; }
  const FontRef& font() const { return m_font; }
  Color colour() const { return m_colour; }
  bool wrap() const { return m_wrap; }
  bool auto_size() const { return m_auto_size; }
  bool ellipsis() const { return m_ellipsis; }
  void set_wrap(bool flag) { m_wrap = flag; }
  void set_auto_size(bool flag) { m_auto_size = flag; }
  void set_ellipsis(bool flag) { m_ellipsis = flag; }

 private:
  Point m_border_min;
  Point m_border_max;
  ImageRef m_picture;
  FontRef m_font;
  Color m_colour{0, 0, 0, 0};
  std::wstring m_text;
  HAlignment m_halign = HAlignment::CENTER;
  VAlignment m_valign = VAlignment::VCENTER;
  Point m_block_size;
  std::vector<std::wstring> m_lines;
  std::wstring m_separator = L"\\n";
  bool m_wrap = false;
  bool m_auto_size = false;
  bool m_ellipsis = false;
};

// The skin type "Frame" makes ControlFrames.
void register_frame_control();

}  // namespace skinner
