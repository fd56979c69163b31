// The receiver driver that understands NMEA 0183: fed the raw bytes a port delivers, it frames
// and checks sentences, decodes them into state, fixes and satellites, and keeps a short copy of
// the raw text for the receiver search form. Its lock makes it the one object that the port's
// reader thread and the UI thread share: every accessor takes it and copies out what it returns.
#pragma once

#include <cstddef>
#include <string>

#include "base/Mutex.h"
#include "gps/Driver.h"
#include "gps/NmeaDecoder.h"
#include "gps/NmeaLexer.h"

namespace gps {

// The most bytes a port reader hands to receive in one call.
inline constexpr std::size_t receive_chunk_size = 256;

class DriverNMEA : public Driver {
 public:
  // The raw text kept until the search form takes it.
  static constexpr std::size_t max_raw_text = 1024;

  DriverNMEA() = default;
  DriverNMEA(const DriverNMEA&) = delete;
  DriverNMEA& operator=(const DriverNMEA&) = delete;

  GPSState state() const override;
  std::int32_t queued_fix_count() const override;
  std::optional<QueuedFix> pop_fix() override;
  GPSPoint current_fix() const override;
  std::vector<Satellite> satellites() const override;

  // The byte sink of the reader thread: under the lock, the bytes go to the raw log (where one
  // is set), then through add_symbols.
  void receive(const char* bytes, std::size_t count);

  // Appends received bytes, in the order the port delivered them, and processes every sentence
  // they complete. Each good sentence goes to the program log as
  // "DriverNMEA::add_symbols: {sentence\r}\n".
  void add_symbols(const char* bytes, std::size_t count);

  // The end of a log file or of standard input: the last second becomes a fix, since no later
  // sentence will close it. A live port never calls it (its next second closes the last one).
  void end_of_input();

  // The raw bytes received since the last call (at most max_raw_text; later bytes are not kept
  // until it is taken), leaving it empty.
  std::string take_raw_text();

 protected:
  // Called under the lock with every chunk that receive takes, before it is framed.
  virtual void write_raw_log(const char* bytes, std::size_t count);

  // The port's line is gone (unplugged, link lost): nothing more will come, so the state falls back
  // to NO_GPS and the widgets stop showing the last position as current.
  void receiver_lost();

  // Re-entrant, because receive holds it while add_symbols takes it again.
  mutable Mutex m_lock;

 private:
  NmeaLexer m_lexer;
  NmeaDecoder m_decoder;
  std::string m_raw_text;
};

}  // namespace gps
