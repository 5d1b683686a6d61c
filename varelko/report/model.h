#pragma once
// The model of one report: every figure the text report, LOG.html and LOG.json show,
// worked out once from a read-only view of the tables. The three outputs are renderers
// of it, and nothing else reads the tables for a report. Rows are those the text report
// writes, in its order; every number is the table's value (the text may cut it to its
// field), wrapped to the width the text computes it in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "stats/tables.h"

namespace vk {

// Everything one report is worked out from: the tables as end_scope left them, read
// only.
struct ReportInput {
  const Config& config;
  const Tables& tables;
  const RunState& run;
  int scope;
  const ScopeTables& slice() const { return tables.scopes[scope]; }
  bool all_ports() const { return scope == 0; }
};

struct DayFigures {
  std::string label;   // the row's label: the day of the month, or "99"
  std::string date;    // "DD-MM"; empty for the overflow row
  std::string iso_date;  // "YYYY-MM-DD"; empty for the overflow row or when the year is unknown
  bool overflow = false;
  std::uint16_t hours[24] = {};
  std::uint16_t total = 0;  // the row's total, 16 bits as the text adds it
  friend bool operator==(const DayFigures&, const DayFigures&) = default;
};

struct GridFigures {
  std::vector<DayFigures> days;
  std::uint16_t hours[24] = {};  // day 0: every day of the log
  std::int32_t total = 0;
  friend bool operator==(const GridFigures&, const GridFigures&) = default;
};

struct PortMinutes {
  char port = '@';
  std::string name;
  std::string label;
  std::int32_t minutes = 0;
  friend bool operator==(const PortMinutes&, const PortMinutes&) = default;
};

struct StationFigures {
  std::string call_sign;
  bool overflow = false;
  std::uint16_t received_messages = 0;
  std::int32_t received_bytes = 0;
  std::uint16_t sent_messages = 0;
  std::int32_t sent_bytes = 0;
  std::optional<std::int32_t> bits_per_second;  // none where the text shows " nc"
  friend bool operator==(const StationFigures&, const StationFigures&) = default;
};

struct UserFigures {
  std::string call_sign;
  bool overflow = false;
  std::int32_t minutes = 0;
  std::uint16_t counters[last_counter + 1] = {};  // counters 2..17 of the function table
  friend bool operator==(const UserFigures&, const UserFigures&) = default;
};

// Who a call sign of a week's figures is: a user who calls in, the SYSOP at the console, or
// a neighbouring BBS (a station that forwards). The pages rank users only and show the
// console and the stations apart; a station is a station even when it came by the console.
enum class CallerKind { user, console, station };
inline CallerKind caller_kind(std::string_view call_sign, bool is_station) {
  if (is_station) return CallerKind::station;
  return call_sign == console_user ? CallerKind::console : CallerKind::user;
}

struct ReportModel {
  std::string file;      // LOG.@, LOG.A, ..., LOG.T
  char port = 'T';       // the port's letter, T for all ports
  bool all_ports = false;
  std::string name;      // the port's name and label in LOGTUK.CNF (empty for LOG.T)
  std::string label;
  std::string bbs_call;
  std::string first_day;  // the period, "DD-MM"
  std::string last_day;
  std::string first_date;  // the period with its year, "YYYY-MM-DD"; empty when unknown
  std::string last_date;

  GridFigures connections;
  std::int32_t minutes = 0;
  std::vector<PortMinutes> port_minutes;  // LOG.T only: the "Dont voie" lines
  std::int32_t minutes_per_connection = 0;
  std::int32_t minutes_per_user = 0;
  std::uint16_t messages_killed = 0;
  std::uint16_t messages_read = 0;
  std::int32_t users = 0;     // with a connection in the scope: the function table's rows
  std::int32_t lines = 0;     // shown in LOG.T only

  GridFigures forwards;       // shown when a message was forwarded (total not 0)
  std::uint16_t forwarded = 0;
  std::uint16_t fwd_received = 0;
  std::uint16_t rev_received = 0;
  std::uint16_t refused = 0;

  bool station_table = false;  // messages were exchanged with listed stations
  std::vector<StationFigures> stations;
  std::vector<UserFigures> user_rows;
  std::int32_t user_row_count = 0;  // the rows written, the overflow row not counted
  UserFigures user_totals;

  // The tables that overflowed during the run: a port report warns of the users and
  // stations, LOG.T shows their "Autres" rows; the days beyond the 36th are row "99".
  bool days_overflowed = false;
  bool users_overflowed = false;
  bool stations_overflowed = false;
  bool station_warning() const { return !all_ports && stations_overflowed; }
  bool user_warning() const { return !all_ports && users_overflowed; }
  // More users connected than the user table holds: LOG.T shows ">" before their count.
  bool users_marked() const { return all_ports && users == vk::user_rows && users_overflowed; }
  // Who a row of the function table is, for the rankings of users (see caller_kind); the
  // console's own report ranks the console as its user.
  CallerKind caller(const UserFigures& u) const;
  // Field by field: a model read back from LOG.json against the one it was written from.
  friend bool operator==(const ReportModel&, const ReportModel&) = default;
};

ReportModel report_model(const ReportInput& in);

// The heading of column k (first_counter to last_counter) of the function table, in
// every output: counter 8 is "X.F" in a port report and "M.K" in LOG.T.
std::string_view counter_heading(int k, bool all_ports);

// The one ranking of users, on the week's page and the history's index: more connections
// first, then more minutes, then the call sign in byte order.
inline bool ranks_before(std::int64_t connections_a, std::int64_t minutes_a, std::string_view call_a,
                         std::int64_t connections_b, std::int64_t minutes_b, std::string_view call_b) {
  if (connections_a != connections_b) return connections_a > connections_b;
  if (minutes_a != minutes_b) return minutes_a > minutes_b;
  return call_a < call_b;
}
// How many users each page ranks.
inline constexpr std::size_t ranked_on_week_page = 10;
inline constexpr std::size_t ranked_on_index = 20;

// Whether a port's label is shown beside its name: a label of one blank is no label.
inline bool label_shown(std::string_view label) { return !label.empty() && label != " "; }

}  // namespace vk
