// The map layer that draws a trip's track: a chain of one-pixel segments from the track store's
// line walk (at most 500 for the view), lengthened by each new stored fix between walks, with a
// cursor picture on the last point turned to the direction of travel. It answers taps within 10
// pixels (the sum of the x and y distances) of a segment end, so the map page can select the
// point under the stylus and step along the track from it.
//
// Skin keys: colour "Track" (the segments), picture "Cursor" (its centre lies on the last point).
// Segments with an end the projection cannot show (the far side of the globe, far outside the
// view) are skipped rather than drawn to the corner.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gps/Listener.h"
#include "gps/Track.h"
#include "maps/MapWidget.h"
#include "ui/AlphaBitmap.h"
#include "ui/widgets/Button.h"

namespace skinner {

struct TrackSegment {
  gps::Track::LinePoint from;
  gps::Track::LinePoint to;
};

// Collects what the line walk delivers.
class Drawer : public gps::Track::LineProcessor {
 public:
  explicit Drawer(std::vector<TrackSegment>* segments) : m_segments(segments) {}
  void process(const gps::Track::LinePoint& from, const gps::Track::LinePoint& to) override {
    m_segments->push_back(TrackSegment{from, to});
  }

 private:
  std::vector<TrackSegment>* m_segments;
};

class ControlMapTrack : public ControlButton, public gps::Listener {
 public:
  static constexpr std::int32_t walk_limit = 500;
  // Fixes appended between two walks; the next paint after more walks again.
  static constexpr std::int32_t appends_before_walk = 9;
  static constexpr std::int32_t hit_distance = 10;

  // `follow` is the map page's projection holder, not owned.
  ControlMapTrack(Container& owner, const std::wstring& name, Kind kind, atlas::engine::TransformationFollow* follow);
  ~ControlMapTrack() override;

  // The track shown (not owned), or none; walks it at once.
  void set_track(gps::Track* track);
  gps::Track* track() const { return m_track; }

  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  // A segment end lies within reach of `p` (owner coordinates).
  bool hit_test(Point p) const override;
  void load() override;
  void on_position(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime& time) override;

  // The level-0 index of the segment end at `p`, -1 when none.
  std::int32_t point_index_at(Point p) const;
  // The to-index of the first segment whose to-index is above `i` / of the last one below it; -1
  // when there is none.
  std::int32_t next_point_index(std::int32_t i) const;
  std::int32_t previous_point_index(std::int32_t i) const;

  const std::vector<TrackSegment>& segments() const { return m_segments; }

 private:
  struct Hit {
    std::int32_t segment = -1;
    std::int32_t end = 0;  // 0: the from point, 1: the to point
  };

  void rebuild_segments();
  void append_point(const gps::Track::LinePoint& point);
  atlas::engine::ProjectedPoint project(const gps::Track::LinePoint& point) const;
  Hit find_segment_end(Point p) const;
  void forget_hit() const;

  // The answer for the last point asked, valid while neither the view nor the segments change.
  mutable Point m_hit_point{-1, -1};
  mutable Hit m_hit;
  mutable std::uint64_t m_hit_generation = 0;
  mutable bool m_hit_valid = false;

  std::vector<TrackSegment> m_segments;
  GPSPoint m_reference;  // the map centre at the last walk
  std::int32_t m_changes = 0;
  double m_rebuild_scale = 0;
  // Level-0 points of the track when the last segment was added: a fix that stored nothing (a
  // paused or an old trip, a fix without a position) adds no segment.
  std::int32_t m_shown_count = 0;
  atlas::engine::TransformationFollow* m_follow;
  gps::Track* m_track = nullptr;
  Color m_colour{0, 0, 0, 0};
  std::unique_ptr<AlphaBitmap> m_cursor_bitmap;
  ImageRef m_cursor;
};

}  // namespace skinner
