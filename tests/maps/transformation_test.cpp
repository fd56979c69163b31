/*
 * Checks a map projection that lays the globe on six cube faces, interpolates pixels inside a grid
 * of cells on each face and corrects the result so that the centre hits its pixel. Two references
 * are used: Model repeats the same arithmetic without kept state and must agree exactly, while
 * orthographic gives the true picture and is matched within a tolerance that grows away from the
 * centre. The remaining tests pin the view's state: setters and pan raise a generation count,
 * later projections use the new values, and broken views show nothing. Random inputs come from
 * fixed seeds, so a failure can be repeated.
 */
#include "maps/Transformation.h"

#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "base/Log.h"

using atlas::engine::face_cell;
using atlas::engine::face_edge;
using atlas::engine::FacePoint;
using atlas::engine::half_face_edge;
using atlas::engine::Matrix;
using atlas::engine::ProjectedPoint;
using atlas::engine::Transformation;

namespace {

constexpr double deg = 0.017453292519943295;
constexpr std::int32_t H = half_face_edge;

// A second, deliberately plain statement of the projection: one face table built for the face of
// the point alone, straight from the formulas, with no caching or bookkeeping. Pixels must agree
// with the class to the bit.
struct Model {
  double lon0, lat0, rot, scale;
  // The centre pixel cx, cy counts from left, top and not from the surface's corner.
  int left, top, cx, cy, w, h;

  // Points are row vectors multiplied from the left, so mul(a, b) applies a first and b second.
  static Matrix mul(const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
  }
  static Matrix rz(double a) {
    return {{{std::cos(a), std::sin(a), 0, 0}, {-std::sin(a), std::cos(a), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  }
  static Matrix ry(double a) {
    return {{{std::cos(a), 0, std::sin(a), 0}, {0, 1, 0, 0}, {-std::sin(a), 0, std::cos(a), 0}, {0, 0, 0, 1}}};
  }

  struct Table {
    double node[9][9][3];
    // One row and column more than node has. At u = face_edge the cell index is 8 and interpolate
    // reads index 9; that entry stays zero and is multiplied by a remainder of 0, so it has no
    // effect.
    std::int64_t fixed[10][10][2]{};
    bool flag[9][9]{};
  };

  Table table(int face) const {
    // The first turn brings the centre's meridian onto the x axis and the second brings the centre
    // itself onto +z, towards the viewer, with north along -x. The last turn by rot less a quarter
    // circle puts north up when rot is 0 and turns it anticlockwise as rot grows.
    const Matrix view = mul(mul(rz(-lon0 * deg), ry((90 - lat0) * deg)), rz(rot - 1.5707963267948966));
    // 12800000 m is the diameter of the sphere, so this is the globe's width in pixels divided by
    // w. The width is multiplied back in when node is filled. It cancels on paper, but the order
    // of the steps decides the last bits, so keep it.
    const double ws = (12800000.0 / scale) / w;
    const auto at = [&](std::int32_t u, std::int32_t v) {
      const auto s = Transformation::face_to_sphere(face, u, v);
      double p[3];
      for (int j = 0; j < 3; ++j) p[j] = (s[0] * view[0][j] + s[1] * view[1][j] + s[2] * view[2][j]) * ws;
      return std::array<double, 3>{p[0], p[1], p[2]};
    };
    Table t{};
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        const auto p = at(i * face_cell, j * face_cell);
        t.node[i][j][0] = (left + cx) + w * p[0] * 0.5;
        // Subtracted because pixel rows count downwards while p[1] points up.
        t.node[i][j][1] = (top + cy) - w * p[1] * 0.5;
      }
    // The reach in pixels round a cell's middle, smaller as scale grows. A cell is flagged if the
    // square of this half-width round its middle touches the screen.
    const double r = std::trunc(face_cell / scale * 0.009349748200061275 * 0.71);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        const auto p = at(0x3FC0000 + i * face_cell, 0x3FC0000 + j * face_cell);
        // The middle lies on the far side of the globe. The cell then stays unflagged even if one
        // of its corners is in front.
        if (p[2] < 0) continue;
        const double x = std::trunc((t.node[i][j][0] + t.node[i + 1][j + 1][0]) * 0.5);
        const double y = std::trunc((t.node[i + 1][j + 1][1] + t.node[i][j][1]) * 0.5);
        t.flag[i][j] = x + r >= left && x - r <= left + w && y + r >= top && y - r <= top + h;
      }
    return t;
  }

  // Moves the nodes by a and b, given in 1/256 pixel, and fills fixed. It must run once even for a
  // zero shift, because interpolate reads fixed and not node.
  static void shift(Table& t, double a, double b) {
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        t.node[i][j][0] += a / 256;
        t.node[i][j][1] += b / 256;
        // The factor is 256 * 256 / 255; interpolate takes the 255 / 256 back out, which leaves
        // 1/256 pixels. Node 100 becomes 25700, and 25700 * 255 / 256 gives 25599, within one unit
        // of 25600.
        const double x = t.node[i][j][0] * 257.00392156862745, y = t.node[i][j][1] * 257.00392156862745;
        // A node beyond 2^30 hides the cells that share it: up to four inside the grid, and just
        // cell 0 or cell 7 along an axis where the node is at the border. Flags are cleared but
        // not set again, so a cell lost in one shift stays lost in the next.
        if (std::fabs(x) > 1073741824.0 || std::fabs(y) > 1073741824.0)
          for (int r = std::max(i - 1, 0); r < std::min(i + 1, 8); ++r)
            for (int c = std::max(j - 1, 0); c < std::min(j + 1, 8); ++c) t.flag[r][c] = false;
        t.fixed[i][j][0] = static_cast<std::int64_t>(x);
        t.fixed[i][j][1] = static_cast<std::int64_t>(y);
      }
    // Index 8 stands for the far edge of the face and takes the flag of the last real cell. This
    // runs after the clearing above so that the copies agree with it.
    for (int k = 0; k <= 8; ++k) {
      t.flag[8][k] = t.flag[7][k];
      t.flag[k][8] = t.flag[k][7];
    }
  }

  // Finds the cell of u, v and interpolates in one of its two triangles, split along the diagonal
  // fu = fv. With fv < fu the path runs over corner (i + 1, j), otherwise over (i, j + 1); on the
  // diagonal both give the same sum.
  static bool interpolate(const Table& t, std::int32_t u, std::int32_t v, std::int64_t out[2]) {
    const int i = u / face_cell, j = v / face_cell;
    const std::int64_t fu = u % face_cell, fv = v % face_cell;
    for (int c = 0; c < 2; ++c) {
      const auto n = [&](int a, int b) { return t.fixed[a][b][c]; };
      const std::int64_t s = fv < fu ? (n(i + 1, j) - n(i, j)) * fu + (n(i + 1, j + 1) - n(i + 1, j)) * fv
                                     : (n(i, j + 1) - n(i, j)) * fv + (n(i + 1, j + 1) - n(i, j + 1)) * fu;
      out[c] = s / (1 << 27) + n(i, j) * 255 / 256;
    }
    // A point on the border between cells shows if any cell touching it is flagged, up to four at
    // a corner.
    return t.flag[i][j] || (fu == 0 && i > 0 && t.flag[i - 1][j]) || (fv == 0 && j > 0 && t.flag[i][j - 1]) ||
           (fu == 0 && fv == 0 && i > 0 && j > 0 && t.flag[i - 1][j - 1]);
  }

  ProjectedPoint project(double lon, double lat) const {
    const FacePoint c = Transformation::geo_to_face(lon0, lat0);
    // First the centre is projected through its own face. Interpolation does not put it exactly on
    // its pixel, and that miss, in 1/256 pixel, is later subtracted from the point's table.
    Table centre = table(c.face);
    shift(centre, 0, 0);
    std::int64_t at[2];
    EXPECT_TRUE(interpolate(centre, c.u, c.v, at));
    const double dx = static_cast<double>(at[0] - (left + cx) * 256);
    const double dy = static_cast<double>(at[1] - (top + cy) * 256);

    const FacePoint p = Transformation::geo_to_face(lon, lat);
    Table t = table(p.face);
    // The zero shift is not idle: it clears the flags of nodes that are too far out before the
    // correction, and those stay cleared after it.
    shift(t, 0, 0);
    shift(t, -dx, -dy);
    std::int64_t out[2];
    if (!interpolate(t, p.u, p.v, out)) return {};
    // Adding 128, half a pixel, before the division rounds instead of cutting off: 25599 + 128 =
    // 25727 gives pixel 100.
    return {static_cast<std::int32_t>((out[0] + 128) / 256), static_cast<std::int32_t>((out[1] + 128) / 256), true};
  }
};

Transformation view(double lon, double lat, double scale, double rotation = 0, int w = 240, int h = 320) {
  Transformation t;
  t.set_screen(0, 0, w / 2, h / 2, w, h);
  t.set_centre(lon, lat);
  t.set_scale(scale);
  t.set_rotation(rotation);
  return t;
}

// The orthographic view of a sphere of 6,400,000 m, the picture the cube approximates.
struct Exact {
  double x, y;
  bool front;
};
// xe and yn are metres east and north of the centre on the plane that touches the globe there,
// then turned anticlockwise by rot. A point is in front when the cosine of its angle from the
// centre is not negative.
Exact orthographic(double lon0, double lat0, double rot, double scale, int cx, int cy, double lon, double lat) {
  const double R = 6400000.0, l = (lon - lon0) * deg, p = lat * deg, p0 = lat0 * deg;
  const double xe = R * std::cos(p) * std::sin(l);
  const double yn = R * (std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(l));
  const bool front = std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(l) >= 0;
  const double X = xe * std::cos(rot) - yn * std::sin(rot), Y = xe * std::sin(rot) + yn * std::cos(rot);
  return {cx + X / scale, cy - Y / scale, front};
}

// Distance in metres on the sphere that pan's step of 1.5707963267948966e-07 radians per metre
// implies (a quarter circle is 10,000,000 m).
double pan_sphere_distance(double lon1, double lat1, double lon2, double lat2) {
  // About 6,366,198 m, not the 6,400,000 m used for drawing; distances after a pan must be
  // measured with this one.
  const double R = 10000000.0 / 1.5707963267948966;
  const double a = std::sin(lat1 * deg) * std::sin(lat2 * deg) +
                   std::cos(lat1 * deg) * std::cos(lat2 * deg) * std::cos((lon2 - lon1) * deg);
  // Rounding can push the cosine of nearly equal points just above 1, where acos would give NaN.
  return R * std::acos(std::clamp(a, -1.0, 1.0));
}

TEST(Transformation, GeoToFaceOfKnownDirections) {
  struct Case {
    double lon, lat;
    FacePoint expected;
  };
  // At longitude 45 two faces meet, and face 0 takes the edge itself. Axes differ between faces:
  // towards 45 degrees u falls to 0 on face 0, while v rises towards face_edge on face 2. At
  // 45.001 the point is 44.999 degrees from that face's middle, so v = H + H * 44.999 / 45. The
  // offsets of one from H pin the rounding.
  const Case cases[] = {
      {0, 0, {0, H - 1, H}},
      {90, 0, {2, H - 1, H}},
      {180, 0, {3, H + 1, H + 1}},
      {0, 90, {1, H - 1, H}},
      {45, 0, {0, 0, H}},
      {45.001, 0, {2, H - 1, 1069535636}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lon << ", " << c.lat);
    EXPECT_EQ(Transformation::geo_to_face(c.lon, c.lat), c.expected);
  }
}

TEST(Transformation, FaceToSphereInvertsSphereToFace) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-89.9, 89.9);
  for (int n = 0; n < 2000; ++n) {
    const double lo = lon(rng), la = lat(rng);
    const FacePoint f = Transformation::geo_to_face(lo, la);
    ASSERT_GE(f.face, 0);
    const auto s = Transformation::face_to_sphere(f.face, f.u, f.v);
    // On a globe of 6,400,000 m, 1e-7 is 0.64 m.
    EXPECT_NEAR(s[0], std::cos(lo * deg) * std::cos(la * deg), 1e-7);
    EXPECT_NEAR(s[1], std::sin(lo * deg) * std::cos(la * deg), 1e-7);
    EXPECT_NEAR(s[2], std::sin(la * deg), 1e-7);
  }
}

TEST(Transformation, CubeCornersGetAFaceAndProject) {
  // The latitude whose sine is 1 / sqrt(3), where three faces meet. The nudges put points just to
  // either side, so a gap between the face tests would show up as a missing face.
  const double corner_lat = 35.264389682754654;
  for (double lon : {45.0, -45.0, 135.0, -135.0})
    for (double lat : {corner_lat, -corner_lat})
      for (double nudge : {0.0, 1e-9, -1e-9}) {
        SCOPED_TRACE(testing::Message() << lon + nudge << ", " << lat + nudge);
        const FacePoint f = Transformation::geo_to_face(lon + nudge, lat + nudge);
        EXPECT_GE(f.face, 0);
        EXPECT_LE(f.u, face_edge);
        EXPECT_LE(f.v, face_edge);
        Transformation t = view(lon, lat, 10);
        const ProjectedPoint p = t.project(lon + nudge, lat + nudge);
        EXPECT_TRUE(p.visible);
        EXPECT_NEAR(p.x, 120, 1);
        EXPECT_NEAR(p.y, 160, 1);
      }
}

TEST(Transformation, MatchesThePlainModelToTheBit) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-85, 85), unit(0, 1), rot(-3.2, 3.2);
  const double scales[] = {1, 3.5, 20, 100, 1000, 20000, 100000};
  int compared = 0;
  for (int n = 0; n < 300; ++n) {
    Model m{lon(rng), lat(rng), n % 3 == 0 ? 0.0 : rot(rng), scales[n % 7], 0, 0, 120, 160, 240, 320};
    // Every fifth view, from n = 1 on, has a screen with an offset and an off-centre middle, so
    // mixing up left with cx or top with cy cannot pass.
    if (n % 5 == 1) m = Model{m.lon0, m.lat0, m.rot, m.scale, 7, 25, 100, 90, 176, 180};
    Transformation t;
    t.set_screen(m.left, m.top, m.cx, m.cy, m.w, m.h);
    t.set_centre(m.lon0, m.lat0);
    t.set_scale(m.scale);
    t.set_rotation(m.rot);
    // One Transformation answers ten points while Model starts afresh for each, so anything the
    // class keeps between calls is compared too.
    for (int k = 0; k < 10; ++k) {
      // Points around the view, inside and outside it.
      const double reach = m.scale * 400 / 111000.0 * (0.1 + 3 * unit(rng));
      const double plon = m.lon0 + reach * (2 * unit(rng) - 1), plat = std::clamp(m.lat0 + reach * (2 * unit(rng) - 1), -90.0, 90.0);
      const ProjectedPoint expected = m.project(plon, plat);
      const ProjectedPoint got = t.project(plon, plat);
      SCOPED_TRACE(testing::Message() << "view " << m.lon0 << "," << m.lat0 << " rot " << m.rot << " scale "
                                      << m.scale << " point " << plon << "," << plat);
      ASSERT_EQ(got.visible, expected.visible);
      ASSERT_EQ(got.x, expected.x);
      ASSERT_EQ(got.y, expected.y);
      compared += expected.visible;
    }
  }
  // Hidden points agree too easily, so more than 1000 of the 3000 must have been visible.
  EXPECT_GT(compared, 1000);
}

TEST(Transformation, CentreFallsOnItsPixel) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-89, 89), rot(-7, 7);
  for (double scale : {1.0, 10.0, 250.0, 20000.0, 100000.0})
    for (int n = 0; n < 40; ++n) {
      const double lo = lon(rng), la = lat(rng);
      Transformation t;
      // Left plus cx is 11 + 87 = 98 and top plus cy is -5 + 140 = 135, the pixel expected below
      // for every scale and rotation.
      t.set_screen(11, -5, 87, 140, 176, 220);
      t.set_centre(lo, la);
      t.set_scale(scale);
      t.set_rotation(rot(rng));
      const ProjectedPoint p = t.project(lo, la);
      ASSERT_TRUE(p.visible);
      EXPECT_EQ(p.x, 98);
      EXPECT_EQ(p.y, 135);
    }
}

TEST(Transformation, SmallStepsAroundACentre) {
  struct Case {
    double rotation, lon, lat;
    int x, y;
  };
  // Centre (83, 55) at 100 m per pixel: 0.01 degree is 1112 m north (11 px) and 638 m east (6 px).
  const Case cases[] = {
      {0, 83, 55.01, 121, 149},
      {0, 83.01, 55, 126, 160},
      {0, 83.1, 55.1, 191, 48},
      {1.5707963267948966, 83, 55.01, 109, 159},  // east up: north lies to the left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation << " " << c.lon << "," << c.lat);
    Transformation t = view(83, 55, 100, c.rotation);
    const ProjectedPoint p = t.project(c.lon, c.lat);
    ASSERT_TRUE(p.visible);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

TEST(Transformation, FollowsTheOrthographicViewWithinTheCellInterpolation) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-80, 80), unit(0, 1), rot(-3.2, 3.2);
  const double scales[] = {1, 10, 150, 2000, 5000, 10000, 20000};
  int checked = 0;
  for (int n = 0; n < 400; ++n) {
    const double lo = lon(rng), la = lat(rng), r = n % 2 ? rot(rng) : 0.0, scale = scales[n % 7];
    Transformation t = view(lo, la, scale, r);
    for (int k = 0; k < 8; ++k) {
      // A point on screen (110 px at most): walk from the centre in a random direction.
      const double metres = scale * 110 * unit(rng), bearing = 6.283185307179586 * unit(rng);
      const double plat = la + metres * std::cos(bearing) / 111195.0;
      const double plon = lo + metres * std::sin(bearing) / (111195.0 * std::cos(la * deg));
      const Exact e = orthographic(lo, la, r, scale, 120, 160, plon, plat);
      if (!e.front) continue;
      const ProjectedPoint p = t.project(plon, plat);
      SCOPED_TRACE(testing::Message() << lo << "," << la << " rot " << r << " scale " << scale << " point "
                                      << plon << "," << plat);
      ASSERT_TRUE(p.visible);
      const double d = std::hypot(e.x - 120, e.y - 160);
      // Allows 1 pixel at the centre and 23 at 110 pixels from it, because error builds up across
      // a large cell.
      EXPECT_LE(std::hypot(p.x - e.x, p.y - e.y), 0.2 * d + 1.0);
      ++checked;
    }
  }
  EXPECT_GT(checked, 2000);
}

TEST(Transformation, ReadCentreGivesBackTheView) {
  std::mt19937 rng(5);
  // Latitudes stop short of the poles, where longitude and rotation turn about the same axis and
  // cannot be told apart.
  std::uniform_real_distribution<double> lon(-179.9, 179.9), lat(-89.5, 89.5), rot(-6, 6);
  for (int n = 0; n < 1000; ++n) {
    const double lo = lon(rng), la = lat(rng), r = rot(rng);
    const auto c = Transformation::read_centre(Transformation::view_matrix(lo, la, r));
    EXPECT_NEAR(c.longitude, lo, 1e-9);
    EXPECT_NEAR(c.latitude, la, 1e-9);
    // The angles may differ by whole turns: 6 and 6 - 2 pi = -0.283 are the same rotation, and
    // remainder brings their difference to 0.
    EXPECT_NEAR(std::remainder(c.rotation - r, 6.283185307179586), 0, 1e-9);
  }
}

TEST(Transformation, PanMovesTheCentreAndKeepsTheRotation) {
  struct Case {
    double dx, dy;
    double dlon_sign, dlat_sign;
  };
  // Ten pixels at 100 m are 1000 m. Dragging the picture right moves the centre west, and dragging
  // it down (positive dy) moves it north in the sense that the signs here expect for pan's own
  // axis: a positive dy must lower the latitude.
  const Case cases[] = {{10, 0, -1, 0}, {-10, 0, 1, 0}, {0, 10, 0, -1}, {0, -10, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    Transformation t = view(83, 55, 100);
    const std::uint64_t before = t.generation();
    t.pan(c.dx, c.dy);
    EXPECT_GT(t.generation(), before);
    EXPECT_NEAR(pan_sphere_distance(83, 55, t.longitude(), t.latitude()), 1000.0, 0.01);
    if (c.dlon_sign != 0) {
      EXPECT_EQ(std::signbit(t.longitude() - 83), c.dlon_sign < 0);
      EXPECT_NEAR(t.latitude(), 55, 1e-3);
    } else {
      EXPECT_EQ(std::signbit(t.latitude() - 55), c.dlat_sign < 0);
      EXPECT_NEAR(t.longitude(), 83, 1e-9);
    }
    EXPECT_EQ(t.rotation(), 0);
  }
  // A long drag west at high latitude would turn the map by the convergence of the meridians.
  Transformation t = view(83, 55, 2000, 0.25);
  // Ten drags of 60 pixels at 2000 m per pixel add up to 1,200 km. The rotation is compared
  // exactly, so it may not pick up even a rounding error on the way.
  for (int n = 0; n < 10; ++n) t.pan(60, 0);
  EXPECT_EQ(t.rotation(), 0.25);
  EXPECT_LT(t.longitude(), 83);
}

TEST(Transformation, HiddenAndFarPointsAreInvisible) {
  Transformation t = view(83, 55, 100);
  struct Case {
    double lon, lat;
  };
  // The far side of the globe, points a few thousand kilometres off screen, non-finite input.
  const Case cases[] = {{-97, -55}, {83, 75}, {120, 55}, {83, 35}, {NAN, 55}, {83, INFINITY}, {-INFINITY, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lon << "," << c.lat);
    const ProjectedPoint p = t.project(c.lon, c.lat);
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
  }
  EXPECT_EQ(Transformation::geo_to_face(NAN, 0).face, FacePoint::no_face);
  EXPECT_FALSE(t.project_face(FacePoint{}).visible);
  // Faces run from 0 to 5, so 6 must be refused before it is used to look up a table.
  EXPECT_FALSE(t.project_face(FacePoint{6, 0, 0}).visible);
}

TEST(Transformation, FarEdgeOfAFaceReadsInsideTheTable) {
  // The whole globe in view (a radius of 128 px), centred on face edges and corners: u = F and
  // v = F read the table's last row and column, and every point of the front side shows.
  int shown = 0;
  for (double lon : {45.0, 135.0, -45.0, 0.0})
    for (double lat : {0.0, 35.26, -35.26, 89.0}) {
      Transformation t = view(lon, lat, 50000);
      for (int face = 0; face < 6; ++face)
        for (const auto& [u, v] : {std::pair{face_edge, face_edge}, {face_edge, 0}, {0, face_edge}, {face_edge, H}}) {
          const auto s = Transformation::face_to_sphere(face, u, v);
          const double plat = std::asin(s[2]) / deg, plon = std::atan2(s[1], s[0]) / deg;
          const Exact e = orthographic(lon, lat, 0, 50000, 120, 160, plon, plat);
          const ProjectedPoint p = t.project_face(FacePoint{face, u, v});
          SCOPED_TRACE(testing::Message() << lon << "," << lat << " face " << face << " " << u << "," << v);
          // Right at the horizon the cell's centre may lie behind it.
          const double depth = std::hypot(e.x - 120, e.y - 160);
          // The globe's radius is 128 pixels here, so points in its outermost 8 are left out.
          if (!e.front || depth > 120) continue;
          ASSERT_TRUE(p.visible);
          EXPECT_LE(std::hypot(p.x - e.x, p.y - e.y), 0.2 * depth + 1.0);
          ++shown;
        }
    }
  // The loops try 16 views * 6 faces * 4 points = 384; this guards against the skip above leaving
  // almost nothing to check.
  EXPECT_GT(shown, 100);
}

TEST(Transformation, EmptyOrBrokenViewShowsNothingAndDoesNotEnd) {
  struct Case {
    int w, h;
    double scale, lon, lat;
  };
  const Case cases[] = {{0, 320, 100, 83, 55},  {240, 0, 100, 83, 55},   {-5, -5, 100, 83, 55},
                        {240, 320, 0, 83, 55},  {240, 320, -3, 83, 55},  {240, 320, NAN, 83, 55},
                        {240, 320, 100, NAN, 55}, {240, 320, 100, 83, INFINITY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale << " centre " << c.lon << "," << c.lat);
    Transformation t;
    t.set_screen(0, 0, c.w / 2, c.h / 2, c.w, c.h);
    t.set_scale(c.scale);
    t.set_centre(c.lon, c.lat);
    EXPECT_FALSE(t.project(83, 55).visible);
    // Asks again with another point, so the state left by the first refused call is tested as
    // well.
    EXPECT_FALSE(t.project(83.001, 55.001).visible);
  }
  // Sizes arriving later make it show again.
  Transformation t = view(83, 55, 100, 0, 0, 0);
  EXPECT_FALSE(t.project(83, 55).visible);
  t.set_screen(0, 0, 120, 160, 240, 320);
  EXPECT_TRUE(t.project(83, 55).visible);
}

TEST(Transformation, SettersMarkChangesOnlyWhenAValueChanges) {
  Transformation t = view(83, 55, 100);
  // Projecting first means the scale change below has to replace results already worked out, not
  // just set up new ones.
  t.project(83, 55);
  const std::uint64_t g = t.generation();
  t.set_scale(100);
  t.set_centre(83, 55);
  t.set_rotation(0);
  t.set_screen(0, 0, 120, 160, 240, 320);
  EXPECT_EQ(t.generation(), g);
  t.set_scale(200);
  EXPECT_EQ(t.generation(), g + 1);
  const ProjectedPoint p = t.project(83, 55.01);
  // 0.01 degree is 1112 m, or 5.6 pixels at scale 200; the old scale would give 11.
  EXPECT_EQ(p.y, 160 - 6);  // the new scale took effect
}

TEST(TransformationDeathTest, ScaleFarTooSmallIsAFatalReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Unlike a scale of 0 or below, which just shows nothing, a tiny positive scale ends the process
  // with its own exit status.
  EXPECT_EXIT(
      {
        Transformation t = view(83, 55, 0.05);
        t.project(83, 55);
      },
      ::testing::ExitedWithCode(gluck_exit_status), "Scale too small");
}

}  // namespace
