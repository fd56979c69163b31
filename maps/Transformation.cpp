/*
 * Projects points through six tables of precomputed nodes that are rebuilt lazily. The setters and
 * pan only store the view and mark it changed; the next projection calls rebuild_tables, which
 * fills each face with build_face, converts it to fixed point with shift_table and then shifts all
 * faces so that the centre lands on its pixel. After that a point passes through geo_to_face and
 * interpolate, using integers from the face coordinates on. Code that reads face_table directly
 * must call rebuild_tables first, or it sees the tables of an earlier view.
 */
#include "maps/Transformation.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"

namespace atlas::engine {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;
constexpr double radians_to_degrees = 57.29577951308232;
constexpr double half_pi = 1.5707963267948966;
constexpr double pi = 3.141592653589793;
constexpr double metres_per_face_unit = 0.009349748200061275;  // a face edge is 10,000,000 m
// A quarter turn over 10,000,000 m. At 100,000 m per pixel, one pixel of drag turns the globe
// 0.0157 radians, or 0.9 degrees.
constexpr double pan_radians_per_metre = 1.5707963267948966e-07;
// Fixed-point nodes beyond this (in 1/256 pixel) are too far out to interpolate between: the cells
// around them are hidden.
constexpr double fixed_point_limit = 1073741824.0;
constexpr double fixed_per_pixel = 257.00392156862745;  // 65536 / 255
// Node values held to 2^31 differ by at most 2^32; times a cell offset below 2^27 that stays under
// 2^59, so interpolate can add two such products in 64 bits.
constexpr std::int64_t node_clamp = std::int64_t{1} << 31;

constexpr std::int64_t F = face_edge;
constexpr std::int64_t H = half_face_edge;

Matrix identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
  return m;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix c{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
  return c;
}

Matrix rotate_x(double a) {
  Matrix m = identity();
  const double c = std::cos(a), s = std::sin(a);
  m[1][1] = c;
  m[1][2] = s;
  m[2][1] = -s;
  m[2][2] = c;
  return m;
}

// A positive angle turns +x towards +z, the reverse of the usual right-handed sense. view_matrix
// and pan depend on this sign.
Matrix rotate_y(double a) {
  Matrix m = identity();
  const double c = std::cos(a), s = std::sin(a);
  m[0][0] = c;
  m[0][2] = s;
  m[2][0] = -s;
  m[2][2] = c;
  return m;
}

Matrix rotate_z(double a) {
  Matrix m = identity();
  const double c = std::cos(a), s = std::sin(a);
  m[0][0] = c;
  m[0][1] = s;
  m[1][0] = -s;
  m[1][1] = c;
  return m;
}

std::array<double, 3> transform(const std::array<double, 3>& p, const Matrix& m) {
  double out[4];
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// trunc(v) held inside +-limit; NaN gives 0.
std::int64_t truncate_clamped(double v, std::int64_t limit) {
  if (!(v == v)) return 0;
  const double l = static_cast<double>(limit);
  return static_cast<std::int64_t>(std::clamp(v, -l, l));
}

// Measures an angle from the half turn (2F) with its sign reversed, so it runs smoothly where
// atan2 jumps: 170 degrees gives 10, and -170 gives -10.
std::int64_t mirror(std::int64_t a) { return a > 0 ? 2 * F - a : -a - 2 * F; }

// A point on the far edge of a face has cell index 8, so interpolate needs flags there. Call this
// after every change to the flags of row or column 7.
void copy_last_flags(FaceTable& table) {
  for (int k = 0; k <= 8; ++k) {
    table.visible[8][k] = table.visible[7][k];
    table.visible[k][8] = table.visible[k][7];
  }
}

}  // namespace

// The flag makes the next projection rebuild the tables and is cleared there; the generation only
// grows, for callers that cache pixels.
void Transformation::mark_changed() {
  m_dirty = true;
  ++m_generation;
}

void Transformation::set_scale(double metres_per_pixel) {
  if (metres_per_pixel == m_scale) return;
  m_scale = metres_per_pixel;
  mark_changed();
}

void Transformation::set_centre(double longitude, double latitude) {
  if (longitude == m_longitude && latitude == m_latitude) return;
  m_longitude = longitude;
  m_latitude = latitude;
  mark_changed();
}

void Transformation::set_rotation(double radians) {
  if (radians == m_rotation) return;
  m_rotation = radians;
  mark_changed();
}

void Transformation::set_screen(std::int32_t left, std::int32_t top, std::int32_t centre_x,
                                std::int32_t centre_y, std::int32_t width, std::int32_t height) {
  if (left == m_left && top == m_top && centre_x == m_centre_x && centre_y == m_centre_y &&
      width == m_width && height == m_height)
    return;
  m_left = left;
  m_top = top;
  m_centre_x = centre_x;
  m_centre_y = centre_y;
  m_width = width;
  m_height = height;
  mark_changed();
}

// The first turn brings the centre's meridian to longitude 0, the second lifts the centre to +z,
// towards the viewer, and the third turns the picture about that axis. The quarter turn taken off
// puts north at the top when the rotation is 0.
Matrix Transformation::view_matrix(double longitude, double latitude, double rotation) {
  return multiply(multiply(rotate_z(-longitude * degrees_to_radians),
                           rotate_y((90.0 - latitude) * degrees_to_radians)),
                  rotate_z(rotation - half_pi));
}

// Undoes the three turns of view_matrix from last to first, reading each angle from what is left
// of the matrix. Longitude 83, latitude 55, rotation 0 leaves b at 35 degrees and comes back as
// 83, 55 and a rotation of 360 degrees: the rotation is right only up to full turns.
Transformation::Centre Transformation::read_centre(const Matrix& m) {
  double a = std::atan2(m[2][1], m[2][0]);
  Matrix r = multiply(m, rotate_z(-a));
  // atan2 may find the turn half a circle off. Making this entry zero or negative keeps b between
  // 0 and 180 degrees, and so the latitude between 90 and -90.
  if (r[2][0] > 0) {
    a += pi;
    r = multiply(m, rotate_z(-a));
  }
  const double b = std::atan2(-r[2][0], r[2][2]);
  r = multiply(r, rotate_y(-b));
  const double c = std::atan2(r[0][1], r[0][0]);
  return Centre{c * -radians_to_degrees, 90.0 - b * radians_to_degrees, a + half_pi};
}

void Transformation::pan(double dx, double dy) {
  const double k = pan_radians_per_metre * m_scale;
  // The drag turns are multiplied on the right, after the view, so they act about the screen's
  // axes whatever the centre and rotation are.
  const Matrix moved =
      multiply(multiply(view_matrix(m_longitude, m_latitude, m_rotation), rotate_y(-k * dx)), rotate_x(-k * dy));
  const Centre centre = read_centre(moved);
  // A drag or scale that is not finite leaves the old centre in place.
  if (!std::isfinite(centre.longitude) || !std::isfinite(centre.latitude)) return;
  m_longitude = centre.longitude;
  m_latitude = centre.latitude;
  mark_changed();
}

// The tangents give the point where the direction meets the face of the cube, and w scales it to
// length 1. At the face centre u = v = H, so both tangents are 0 and w is 1.
std::array<double, 3> Transformation::face_to_sphere(std::int32_t face, std::int32_t u, std::int32_t v) {
  const double tu = std::tan(static_cast<double>(H - u) / face_units_per_radian);
  const double tv = std::tan(static_cast<double>(v - H) / face_units_per_radian);
  const double w = std::sqrt(1.0 / (tv * tv + tu * tu + 1.0));
  switch (face) {
    case 0: return {w, w * tu, w * tv};
    case 1: return {w * tu, w * tv, w};
    case 2: return {w * tv, w, w * tu};
    case 3: return {-w, -w * tu, w * tv};
    case 4: return {-w * tu, w * tv, -w};
    default: return {w * tv, -w, -w * tu};
  }
}

// Takes the direction's angle about each of the three axes; two of them lying in the right quarter
// turns pick the face, and the same two give u and v. Only ratios count, so the vector need not
// have length 1. For (1, 0, 0), a2 is 0 and a3 is a quarter turn: face 0, at about its centre (H,
// H).
FacePoint Transformation::sphere_to_face(double x, double y, double z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return FacePoint{};
  const auto angle = [](double a, double b) {
    return static_cast<std::int64_t>(std::atan2(a, b) * face_units_per_radian);
  };
  const std::int64_t a1 = angle(y, z), a2 = angle(z, x), a3 = angle(x, y);
  // The upper bound is left out so that neighbouring quarters do not both claim their common edge.
  const auto in = [](std::int64_t a, std::int64_t low, std::int64_t high) { return low <= a && a < high; };
  // The quarter turn around the half turn is split by the jump from 4H to -4H, so it needs two
  // tests.
  const auto wraps = [](std::int64_t a) { return a >= 3 * H || a < -3 * H; };

  int face;
  if (in(a2, -H, H) && in(a3, H, 3 * H)) face = 0;
  else if (wraps(a2) && in(a3, -3 * H, -H)) face = 3;
  else if (in(a3, -H, H) && in(a1, H, 3 * H)) face = 2;
  else if (wraps(a3) && in(a1, -3 * H, -H)) face = 5;
  else if (in(a1, -H, H) && in(a2, H, 3 * H)) face = 1;
  else if (wraps(a1) && in(a2, -3 * H, -H)) face = 4;
  else {
    // Within the truncation of the angles around a cube corner no test passes: the face of the
    // largest axis is one of those that meet there, and the coordinates are held on it below.
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax >= ay && ax >= az) face = x >= 0 ? 0 : 3;
    else if (az >= ay) face = z >= 0 ? 1 : 4;
    else face = y >= 0 ? 2 : 5;
  }

  std::int64_t u, v;
  switch (face) {
    case 0: u = a3 - H; v = a2 + H; break;
    case 1: u = a2 - H; v = a1 + H; break;
    case 2: u = a1 - H; v = a3 + H; break;
    case 3: u = a3 + 3 * H; v = mirror(a2) + H; break;
    case 4: u = a2 + 3 * H; v = mirror(a1) + H; break;
    default: u = a1 + 3 * H; v = mirror(a3) + H; break;
  }
  return FacePoint{face, static_cast<std::int32_t>(std::clamp<std::int64_t>(u, 0, F)),
                   static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, F))};
}

FacePoint Transformation::geo_to_face(double longitude, double latitude) {
  if (!std::isfinite(longitude) || !std::isfinite(latitude)) return FacePoint{};
  const double lambda = longitude * degrees_to_radians;
  const double theta = (90.0 - latitude) * degrees_to_radians;
  return sphere_to_face(std::cos(lambda) * std::sin(theta), std::sin(lambda) * std::sin(theta), std::cos(theta));
}

// Guards the divisions by scale and width in build_face and is_visible, and ensures that the
// centre has a valid face.
bool Transformation::can_show() const {
  return m_width > 0 && m_height > 0 && std::isfinite(m_scale) && m_scale > 0 && std::isfinite(m_longitude) &&
         std::isfinite(m_latitude) && std::isfinite(m_rotation);
}

bool Transformation::is_visible(std::int64_t x, std::int64_t y, double size) const {
  // The cell is taken as a square around its middle, with half the cell's diagonal (0.71 of its
  // edge) as reach. At 100,000 m per pixel a cell of 1,250 km is 12.5 pixels wide, so r is 8.
  const std::int64_t r = truncate_clamped(size / m_scale * metres_per_face_unit * 0.71, node_clamp);
  return x + r >= m_left && x - r <= std::int64_t{m_left} + m_width && y + r >= m_top &&
         y - r <= std::int64_t{m_top} + m_height;
}

void Transformation::build_face(int face, const Matrix& view) {
  FaceTable& table = m_faces[static_cast<std::size_t>(face)];
  // The globe's diameter as a fraction of the drawing width. The width cancels out below: at
  // 100,000 m per pixel the radius is 64 pixels for any width, and y uses the width too, so the
  // globe stays round.
  const double w = (12800000.0 / m_scale) / m_width;
  Matrix t = view;
  // The fourth column is left alone, so the division in transform stays a division by 1.
  for (auto& row : t)
    for (int j = 0; j < 3; ++j) row[j] *= w;
  const double origin_x = static_cast<double>(std::int64_t{m_left} + m_centre_x);
  const double origin_y = static_cast<double>(std::int64_t{m_top} + m_centre_y);

  table.nodes = {};
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const auto p = transform(face_to_sphere(face, i * face_cell, j * face_cell), t);
      // Screen y grows downwards, hence the minus sign.
      table.nodes[i][j] = {origin_x + m_width * p[0] * 0.5, origin_y - m_width * p[1] * 0.5, p[2]};
    }

  table.visible = {};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const auto p = transform(
          face_to_sphere(face, half_face_cell + i * face_cell, half_face_cell + j * face_cell), t);
      // The depth of the cell's middle decides for the whole cell, so one that straddles the
      // horizon is shown or hidden as a unit.
      if (p[2] < 0) continue;
      const std::int64_t x =
          truncate_clamped((table.nodes[i][j][0] + table.nodes[i + 1][j + 1][0]) * 0.5, node_clamp);
      const std::int64_t y =
          truncate_clamped((table.nodes[i + 1][j + 1][1] + table.nodes[i][j][1]) * 0.5, node_clamp);
      table.visible[i][j] = is_visible(x, y, face_cell) ? 1 : 0;
    }
  copy_last_flags(table);
}

// Moves the nodes by a and b, in 1/256 pixel, and derives the fixed-point copy again. A shift of
// 0, 0 just fills that copy. Flags are only cleared here, so a cell hidden by one shift stays
// hidden until build_face runs again.
void Transformation::shift_table(FaceTable& table, std::int64_t a, std::int64_t b) {
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      auto& node = table.nodes[i][j];
      node[0] += static_cast<double>(a) * 0.00390625;
      node[1] += static_cast<double>(b) * 0.00390625;
      const double x = node[0] * fixed_per_pixel;
      const double y = node[1] * fixed_per_pixel;
      // Written as a negated range test so that NaN counts as outside too. The loops hide the
      // cells that meet at this node, up to four.
      if (!(x >= -fixed_point_limit && x <= fixed_point_limit && y >= -fixed_point_limit &&
            y <= fixed_point_limit)) {
        for (int r = std::max(i - 1, 0); r < std::min(i + 1, 8); ++r)
          for (int c = std::max(j - 1, 0); c < std::min(j + 1, 8); ++c) table.visible[r][c] = 0;
      }
      table.fixed[i][j] = {truncate_clamped(x, node_clamp), truncate_clamped(y, node_clamp),
                           truncate_clamped(node[2] * 256.0, node_clamp)};
    }
  // The copies in row and column 8 follow what the shift hid in row and column 7.
  copy_last_flags(table);
}

bool Transformation::interpolate(const FaceTable& table, std::int32_t u, std::int32_t v, std::int64_t& x,
                                 std::int64_t& y) {
  if (u < 0 || u > F || v < 0 || v > F) return false;
  const int i = u / face_cell, j = v / face_cell;
  const std::int64_t fu = u % face_cell, fv = v % face_cell;
  const auto& n = table.fixed;
  std::int64_t out[2];
  for (int c = 0; c < 2; ++c) {
    // The diagonal from (i, j) to (i + 1, j + 1) cuts the cell into two triangles. The point is
    // reached from node (i, j) along two cell edges, the one with the larger offset first.
    const std::int64_t t = fv < fu ? (n[i + 1][j][c] - n[i][j][c]) * fu + (n[i + 1][j + 1][c] - n[i + 1][j][c]) * fv
                                   : (n[i][j + 1][c] - n[i][j][c]) * fv + (n[i + 1][j + 1][c] - n[i][j + 1][c]) * fu;
    // A cell is 255/256 of 2^27 units, so dividing by 2^27 scales the step by 255/256, just as the
    // node is scaled here; this cancels the 256/255 in the stored values. A node difference of
    // 25700 (100 pixels) at half a cell adds 12799, or 50 pixels to within 1/256.
    out[c] = t / (std::int64_t{1} << 27) + n[i][j][c] * 255 / 256;
  }
  x = out[0];
  y = out[1];
  const auto& f = table.visible;
  // A point on a cell's lower edge or corner also belongs to the neighbours there, and one visible
  // cell is enough.
  return f[i][j] || (fu == 0 && i > 0 && f[i - 1][j]) || (fv == 0 && j > 0 && f[i][j - 1]) ||
         (fu == 0 && fv == 0 && i > 0 && j > 0 && f[i - 1][j - 1]);
}

void Transformation::rebuild_tables() {
  if (!m_dirty) return;
  m_dirty = false;
  if (!can_show()) {
    // An empty drawing area (a layout before sizes arrive, a minimised window) or a view without a
    // finite scale or centre shows nothing; it is no reason to end the program.
    m_faces = {};
    return;
  }
  const Matrix view = view_matrix(m_longitude, m_latitude, m_rotation);
  for (int face = 0; face < 6; ++face) {
    build_face(face, view);
    // The fixed-point copy must exist before the centre can be interpolated below.
    shift_table(m_faces[static_cast<std::size_t>(face)], 0, 0);
  }
  const FacePoint centre = geo_to_face(m_longitude, m_latitude);
  std::int64_t x = 0, y = 0;
  // The centre's own cell must be visible, or this is fatal. Very small scales push its nodes past
  // fixed_point_limit.
  if (!interpolate(m_faces[static_cast<std::size_t>(centre.face)], centre.u, centre.v, x, y))
    gluck(L"Transformation::rebuild_tables", L"Scale too small");
  const std::int64_t dx = x - (std::int64_t{m_left} + m_centre_x) * 256;
  const std::int64_t dy = y - (std::int64_t{m_top} + m_centre_y) * 256;
  // Cancels the interpolation error at the centre by moving every face alike, which keeps their
  // edges joined. If the centre came out at 30976 instead of 30720 (pixel 120), all nodes move one
  // pixel left.
  for (FaceTable& table : m_faces) shift_table(table, -dx, -dy);
}

ProjectedPoint Transformation::project_face(const FacePoint& point) {
  rebuild_tables();
  // Also catches no_face, which geo_to_face returns for input that is not finite, before it is
  // used as an index.
  if (point.face < 0 || point.face > 5) return {};
  std::int64_t x = 0, y = 0;
  if (!interpolate(m_faces[static_cast<std::size_t>(point.face)], point.u, point.v, x, y)) return {};
  const auto pixel = [](std::int64_t v) {
    // Half a pixel is added before the division: 30848, which is 120.5 pixels, gives 121. The
    // clamp keeps the cast to 32 bits in range.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>((v + 128) / 256, INT32_MIN, INT32_MAX));
  };
  return ProjectedPoint{pixel(x), pixel(y), true};
}

ProjectedPoint Transformation::project(double longitude, double latitude) {
  return project_face(geo_to_face(longitude, latitude));
}

}  // namespace atlas::engine
