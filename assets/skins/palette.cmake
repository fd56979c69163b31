# The one palette of the skins' pictures: every SVG source in pictures/ names these colours as
# @PALETTE_...@ and the build fills them in, so a change of colour is one edit here. The skin
# sources' <color> values use the same colours (written out there, since skinc reads plain XML).
# Light theme for sunlight: dark ink on a light ground.
set(PALETTE_INK "#15191d")        # text, digits, needle: 16:1 on the ground
set(PALETTE_GROUND "#f4f4ef")     # page and dialog ground
set(PALETTE_PAPER "#ffffff")      # fields, lists, the sky plot
set(PALETTE_MUTED "#5f656c")      # scales, grids, inactive states: 5.6:1 on the ground
set(PALETTE_LINE "#b9bec4")       # borders and rings that carry no text
set(PALETTE_FACE "#e2e5e9")       # button faces
set(PALETTE_FACE_DOWN "#c3c8ce")  # pressed button faces
set(PALETTE_ACCENT "#b3261e")     # recording, the selected row, the focus ring: 6.3:1 with white
set(PALETTE_TRACK "#1459b3")      # the track
set(PALETTE_MAP "#eaefe6")        # the map's ground: the track 5.8:1 on it
set(PALETTE_WARN "#9a5b00")       # waiting for data or a position: 5.2:1 on the ground
set(PALETTE_GOOD "#1e7a34")       # a position, strong signals: 5.3:1 on the ground
