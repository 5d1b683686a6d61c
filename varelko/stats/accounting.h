#pragma once
// The accounting pass: one reading of the log that counts each line into the figures of
// every port at once, as the pass of each port would count it, and into scope 0.
//
// A port's figures are those of its own pass over the whole log: its own sessions (a
// line is charged to the session of that port open on its channel, whatever other
// port's session is open there too), and its own view of the station table, which grows
// pass after pass: in the pass of port p a station has its row from its first forward in
// any earlier pass, wherever in the log, or from its first forward earlier among port
// p's own lines; the table holds 39 stations, the rest going to "Autres". Which
// stations have rows, and when a station that also worked as a user lost its
// throughput, can only be known once every port's lines are counted; so for each call
// sign met on a radio port the pass keeps what settles them at the end (its first
// forward in each port's pass, the last line where it worked as a user, its traffic per
// port). Its memory grows with the call signs met, never with the lines.

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/log_line.h"
#include "common/types.h"
#include "events.h"
#include "tables.h"

namespace vk {

// The sessions of one port's pass and its scope-1 figures.
struct PortPass {
  ScopeTables scope;
  // Of the session open on each channel: its start (seconds into its day), its user row
  // (find_user of its call sign, taken at the connection: the user rows do not change
  // during the passes) and the caller number of its call sign. With VK_CHECK_CACHES
  // every use of the user row is compared with the look-up.
  std::int32_t session_start[channel_slots];
  std::uint16_t session_user[channel_slots];
  std::uint32_t session_caller[channel_slots];
};

class Accounting {
 public:
  // t holds the pre-scan's users (sorted) and days, and scope 0, which the pass fills;
  // port_count is the highest port that has a pass.
  Accounting(Tables& t, std::uint8_t port_count);

  // For a line as read whose fields are in place (fields_in_place), false only when
  // count_line would change nothing for it: a connection of a port without a pass, a
  // line on a channel where no port has a session, a code that is not interpreted.
  // Asked of nearly every line, so that the lines that count nowhere cost next to
  // nothing; a line whose fields are not in place goes to count_line.
  bool may_count_in_place(std::string_view raw) const {
    switch (line_class(code_letter_in_place(raw))) {
      case LineClass::none: return false;
      case LineClass::connection: return port_of(port_letter_in_place(raw)) <= port_count_;
      case LineClass::system: return true;
      default: return open_ports_[channel_in_place(raw)] != 0;
    }
  }

  // Counts one line (split) in the pass of every port that counts it: a connection in
  // its port's, a system line in every pass, any other line in each pass that has a
  // session open on its channel.
  void count_line(const LogLine& line);

  // The end of the passes: every session still open timed up to stamp (the last line's)
  // in its port's figures, then the station table settled.
  void finish(std::string_view stamp);

  // Puts into the tables what the report of port p reads as its pass left them: its
  // figures in scope 1, and the station table as of the end of its pass (its rows, in
  // the order they were entered, their throughput flags, "Autres"). end_scope then does
  // the writes of the end of the pass.
  void show_port(std::uint8_t port);
  // The same for LOG.T: the station table after the last pass, and scope 0's traffic.
  void show_all_ports();

 private:
  // A call sign met in a session, and what the stations need of it.
  struct Caller {
    std::uint64_t key;
    Text<6> call_sign;
    std::uint32_t station;  // its forwards, or no_station
    // The last line (in the pass's count, from 1) at which the call sign worked as a user
    // in each port's pass; 0: never.
    std::uint64_t last_mark[max_port + 1];
  };
  // A call sign that forwarded: its traffic in each port's pass, and the line of its
  // first forward there (0: none), which orders the entries of the passes.
  struct StationPort {
    std::uint64_t first_forward = 0;
    std::uint16_t msgs[2] = {};
    std::int32_t bytes[2] = {};
  };
  struct Station {
    std::uint32_t caller;
    StationPort ports[max_port + 1];
    // Settled at the end: the pass in which it got its row (0: none), whether its
    // traffic went to "Autres", and the pass from whose end on it had worked as a user
    // while it had its row (past_passes: never).
    std::uint8_t entered = 0;
    bool in_others = false;
    std::uint8_t user_from = past_passes;
  };
  static constexpr std::uint32_t no_station = UINT32_MAX;
  static constexpr std::uint8_t past_passes = max_port + 1;

  void connection(std::uint8_t port, const LogLine& line);
  void session_line(std::uint8_t port, LineClass kind, const LogLine& line);
  void message(std::uint8_t port, std::uint16_t user, const LogLine& line);
  void system_line(const LogLine& line);
  void close_sessions(std::uint8_t port, std::string_view stamp);
  void add_session_time(PortPass& pass, std::uint16_t user, int channel, std::string_view stamp);
  void count(PortPass& pass, std::uint16_t user, int k);
  void forward(std::uint8_t port, int channel, int direction, GridCell cell, const LogLine& line);
  void mark_as_user(std::uint8_t port, int channel);
  GridCell day_and_hour(const LogLine& line);
  std::uint32_t caller_of(std::string_view call_sign);
  void grow_callers();
  void settle();
#ifdef VK_CHECK_CACHES
  // The user row kept for the session of port on channel, against the look-up.
  void check_session(std::uint8_t port, int channel) const;
#endif
  // The station rows as of the end of the pass of port (all_ports_slot: the last).
  void show_stations(std::uint8_t port);

  Tables& t_;
  std::uint8_t port_count_;
  std::vector<PortPass> passes_;
  // Bit p: the pass of port p has a session open on the channel.
  std::uint16_t open_ports_[channel_slots] = {};
  std::uint64_t line_number_ = 0;
  std::vector<Caller> callers_;
  // Open addressing over callers_ by key: caller number plus one, 0 an empty slot.
  std::vector<std::uint32_t> caller_slots_;
  std::vector<Station> stations_;
  // The stations with rows, in the order they were entered pass after pass; the pass in
  // which "Autres" was first used (past_passes: never).
  std::vector<std::uint32_t> rows_;
  std::uint8_t others_from_ = past_passes;
};

}  // namespace vk
