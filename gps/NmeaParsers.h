// Decoders of the three NMEA sentences the program understands: RMC (recommended minimum: time,
// date, position, speed, course), GGA (fix data: time, position, quality, satellites used,
// dilution, altitude) and GSV (satellites in view, spread over a cycle of messages).
//
// Each parser reads the fields of one checksummed sentence body and keeps what it read only when
// the sentence was of its kind and every field it reads was well formed; otherwise it keeps its
// previous values. Any talker ("GP", "GN", "GL", "GA", "GB"...) is accepted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gps/NmeaFields.h"
#include "gps/Satellite.h"

namespace gps {

class ParserNMEA {
 public:
  virtual ~ParserNMEA() = default;
  // `body` runs from the sentence's '$' up to its '*'. True when the sentence was of this kind and
  // well formed (for GSV: when it completed a cycle); the kept values then describe it.
  virtual bool parse(std::string_view body) = 0;
};

inline constexpr double knots_to_mps = 0.5144444444444445;
inline constexpr double degrees_to_radians = 0.017453292519943295;

// $--RMC,time,status,lat,N/S,lon,E/W,speed(knots),course(degrees),date[,...]*hh
// Receivers that do not know the time yet send the sentence with empty fields and a status
// other than 'A'; such a sentence is taken (it tells that the receiver works) but has no fix.
class CSRMC : public ParserNMEA {
 public:
  bool parse(std::string_view body) override;

  // True when the sentence carried a usable fix: status 'A', a time, a date and a position.
  bool has_fix() const { return valid && time && date && position; }

  std::optional<NmeaTime> time;
  std::optional<NmeaDate> date;
  bool valid = false;  // status 'A'
  std::optional<NmeaPosition> position;
  double speed = 0;   // m/s
  double course = 0;  // radians
};

// $--GGA,time,lat,N/S,lon,E/W,quality,satellites,hdop,altitude,M[,...]*hh
class CSGGA : public ParserNMEA {
 public:
  bool parse(std::string_view body) override;

  // True when the sentence carried a usable fix: quality other than 0, a time and a position.
  bool has_fix() const { return quality != 0 && time && position; }

  std::optional<NmeaTime> time;
  std::optional<NmeaPosition> position;
  int quality = 0;
  int satellites = 0;
  double hdop = 0;
  double altitude = 0;  // metres above mean sea level
};

// $--GSV,messages,number,in view{,prn,elevation,azimuth,snr}[,signal id]*hh
// A receiver sends one cycle of GSV messages per talker (constellation) and, from NMEA 4.10, per
// signal, whose id then ends each message. Each talker-and-signal cycle is assembled on its own;
// a message out of sequence drops the cycle until its next first message, so satellites of a
// broken cycle are never carried into the next one. The published list holds the last complete
// cycle of every talker and signal, each satellite of a talker once (the strongest signal wins).
class CSGSV : public ParserNMEA {
 public:
  // Bounds on what a device can make the program keep.
  static constexpr std::size_t max_satellites_per_cycle = 64;
  static constexpr std::size_t max_cycles = 16;

  bool parse(std::string_view body) override;

  const std::vector<Satellite>& published() const { return m_published; }

 private:
  struct Cycle {
    std::string talker;
    int signal = -1;  // -1: sentences without a signal id
    int expected = 1;  // number of the next message; 0 while waiting for a first message
    std::vector<Satellite> working;
    std::vector<Satellite> published;
  };

  Cycle* find_cycle(std::string_view talker, int signal);
  void publish();

  std::vector<Cycle> m_cycles;
  std::vector<Satellite> m_published;
};

}  // namespace gps
