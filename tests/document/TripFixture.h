// A trip in a fresh folder, fed with hand-made points one second apart.
#pragma once

#include <memory>
#include <string>

#include "document/Statistic.h"
#include "document/TripSettings.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

namespace trip_testing {

inline liba::DateTime second(int s) {
  liba::DateTime t;
  t.set_date(2025, 3, 28);
  t.set_time(10 + s / 3600, (s / 60) % 60, s % 60);
  return t;
}

class TripFixture {
 public:
  explicit TripFixture(document::FixedTripSettings settings = document::FixedTripSettings(1.0, 0.0, 70.0)) : m_settings(settings) {
    m_trip = std::make_unique<Statistic>(file(), m_settings);
  }

  std::wstring file(const std::string& name = "trip.stat") const {
    return platform::text::from_utf8((m_dir / name).string());
  }
  const montaro::testing::TempDir& dir() const { return m_dir; }
  Statistic& trip() { return *m_trip; }
  document::FixedTripSettings& settings() { return m_settings; }

  // Feeds a fix (or a point in another state) stamped with the next second.
  void feed(double height, double speed, GPSState state = POSITION, double latitude = 46.5, double longitude = 9.8) {
    GPSPoint p;
    p.latitude = latitude;
    p.longitude = longitude;
    p.height = height;
    p.speed = speed;
    p.date = second(m_clock);
    m_trip->process_point(state, p, second(m_clock));
    ++m_clock;
  }

  // Reloads the trip from its file.
  void reload() {
    m_trip.reset();
    m_trip = std::make_unique<Statistic>(file(), m_settings);
  }

  double number(const wchar_t* key, int set = -1) const { return m_trip->get(key, set).number(); }
  int clock() const { return m_clock; }

 private:
  montaro::testing::TempDir m_dir;
  document::FixedTripSettings m_settings;
  std::unique_ptr<Statistic> m_trip;
  int m_clock = 0;
};

}  // namespace trip_testing
