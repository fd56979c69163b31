// The map's projection: longitude and latitude (degrees) to a screen pixel. The earth is drawn as a
// globe of radius 6,400,000 m seen from straight above the map centre (an orthographic view),
// scaled to metres per pixel and turned by the map rotation.
//
// So that projecting a point needs integer arithmetic only, the sphere is cut into the six faces
// of a cube, each covered by 8 x 8 cells. The 9 x 9 corner nodes of every cell are projected with
// floating point once per change of view (`rebuild_tables`); a point is then found on its face and
// interpolated linearly between three nodes of its cell in 64-bit fixed point. The interpolation
// over cells of 1,250 km is first-order: a few per cent of a point's distance from the centre, and
// exact at the centre.
//
// Positions on a face are angles in face units: one face edge (a quarter turn) is `face_edge`.
//   face 0 +x (lat 0, lon 0)   face 1 +z (north pole)   face 2 +y (lat 0, lon 90 E)
//   face 3 -x (lat 0, lon 180) face 4 -z (south pole)   face 5 -y (lat 0, lon 90 W)
//
// Every projection says whether the point is visible; an invisible point (the far side of the
// globe, a cell far outside the drawing area, non-finite input, an empty drawing area) is never
// to be drawn, and its pixel is (0, 0).
#pragma once

#include <array>
#include <cstdint>

namespace atlas::engine {

inline constexpr std::int32_t face_edge = 0x3FC00000;       // a quarter turn
inline constexpr std::int32_t half_face_edge = 0x1FE00000;  // the face centre is (H, H)
inline constexpr std::int32_t face_cell = 0x7F80000;        // face_edge / 8
inline constexpr std::int32_t half_face_cell = 0x3FC0000;
inline constexpr double face_units_per_radian = 680895098.7187111;

struct FacePoint {
  static constexpr std::int32_t no_face = -1;  // non-finite input: never visible

  std::int32_t face = no_face;  // 0 to 5
  std::int32_t u = 0;           // 0 to face_edge
  std::int32_t v = 0;

  bool operator==(const FacePoint&) const = default;
};

struct ProjectedPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool visible = false;
};

// 4 x 4 matrix of row vectors: a point p becomes p * M, and in A * B, A acts first.
using Matrix = std::array<std::array<double, 4>, 4>;

struct FaceTable {
  // Screen x and y in 1/256 pixel times 256/255, and depth times 256. Row and column 9 stay zero:
  // a point on the far edge of a face reads them with weight zero. Kept in 64 bits and clamped, so
  // no difference or product of them can overflow.
  std::array<std::array<std::array<std::int64_t, 3>, 10>, 10> fixed{};
  // Screen x, y (pixels) and depth of node (i, j) = face point (i * cell, j * cell).
  std::array<std::array<std::array<double, 3>, 10>, 10> nodes{};
  // Whether cell (i, j) can show on screen; row and column 8 repeat 7.
  std::array<std::array<std::uint8_t, 9>, 9> visible{};
};

class Transformation {
 public:
  Transformation() = default;

  // Each setter marks the tables stale only when a value really changes.
  void set_scale(double metres_per_pixel);
  void set_centre(double longitude, double latitude);
  void set_rotation(double radians);
  // The drawing area: its position, the pixel of the map centre relative to it, and its size.
  void set_screen(std::int32_t left, std::int32_t top, std::int32_t centre_x, std::int32_t centre_y,
                  std::int32_t width, std::int32_t height);

  // Moves the centre as if the picture were dragged dx pixels to the right and dy pixels up. The
  // rotation stays as it was: dragging along screen great circles would otherwise turn the map.
  void pan(double dx, double dy);

  ProjectedPoint project(double longitude, double latitude);
  ProjectedPoint project_face(const FacePoint& point);
  static FacePoint geo_to_face(double longitude, double latitude);

  void rebuild_tables();

  double scale() const { return m_scale; }
  double latitude() const { return m_latitude; }
  double longitude() const { return m_longitude; }
  double rotation() const { return m_rotation; }
  std::int32_t left() const { return m_left; }
  std::int32_t top() const { return m_top; }
  std::int32_t centre_x() const { return m_centre_x; }
  std::int32_t centre_y() const { return m_centre_y; }
  std::int32_t width() const { return m_width; }
  std::int32_t height() const { return m_height; }

  // Grows at every change of view, so that whatever caches projected pixels knows when they are
  // stale.
  std::uint64_t generation() const { return m_generation; }

  // The pieces of the projection, for its tests.
  struct Centre {
    double longitude = 0;
    double latitude = 0;
    double rotation = 0;
  };
  static Matrix view_matrix(double longitude, double latitude, double rotation);
  static Centre read_centre(const Matrix& m);
  static std::array<double, 3> face_to_sphere(std::int32_t face, std::int32_t u, std::int32_t v);
  static FacePoint sphere_to_face(double x, double y, double z);
  const FaceTable& face_table(int face) const { return m_faces[static_cast<std::size_t>(face)]; }

 private:
  void mark_changed();
  bool can_show() const;
  void build_face(int face, const Matrix& view);
  void shift_table(FaceTable& table, std::int64_t a, std::int64_t b);
  bool is_visible(std::int64_t x, std::int64_t y, double size) const;
  // The point in 1/256 pixel; false when it is not visible.
  static bool interpolate(const FaceTable& table, std::int32_t u, std::int32_t v, std::int64_t& x,
                          std::int64_t& y);

  bool m_dirty = true;
  std::array<FaceTable, 6> m_faces{};
  double m_scale = 100000.0;
  double m_latitude = 0;
  double m_longitude = 0;
  double m_rotation = 0;
  std::int32_t m_left = 0;
  std::int32_t m_top = 0;
  std::int32_t m_centre_x = 0;
  std::int32_t m_centre_y = 0;
  std::int32_t m_width = 1;
  std::int32_t m_height = 1;
  std::uint64_t m_generation = 0;
};

}  // namespace atlas::engine
