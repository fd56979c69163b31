// Forward declarations of the UI framework's drawing types.
#pragma once

namespace skinner {
class AlphaBitmap;
class Canvas;
class CanvasImpl;
class ControlSubclass;
class Cursor;
class FontRef;
class FontRep;
class ImageRef;
class RowTable;
class SkinImage;
struct Color;
struct FontKey;
struct ImageKey;
struct SlicePoints;
}  // namespace skinner
