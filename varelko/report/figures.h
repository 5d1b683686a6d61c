#pragma once
// The figures of one report as numbers, taken from the tables when the report is
// written: what the web page and the data file are made from. Rows are those the text
// report writes, in its order; every number is the table's value (the text may cut it to
// its field), wrapped to the width the text computes it in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout.h"

namespace vk {

struct DayFigures {
  std::string label;   // the row's label: the day of the month, or "99"
  std::string date;    // "DD-MM"; empty for the overflow row
  std::string iso_date;  // "YYYY-MM-DD"; empty for the overflow row or when the year is unknown
  bool overflow = false;
  std::uint16_t hours[24] = {};
  std::uint16_t total = 0;  // the row's total, 16 bits as the text adds it
};

struct GridFigures {
  std::vector<DayFigures> days;
  std::uint16_t hours[24] = {};  // day 0: every day of the log
  std::int32_t total = 0;
};

struct PortMinutes {
  char port = '@';
  std::string name;
  std::string label;
  std::int32_t minutes = 0;
};

struct StationFigures {
  std::string call_sign;
  bool overflow = false;
  std::uint16_t received_messages = 0;
  std::int32_t received_bytes = 0;
  std::uint16_t sent_messages = 0;
  std::int32_t sent_bytes = 0;
  std::optional<std::int32_t> bits_per_second;  // none where the text shows " nc"
};

struct UserFigures {
  std::string call_sign;
  bool overflow = false;
  std::int32_t minutes = 0;
  std::uint16_t counters[last_counter + 1] = {};  // counters 2..17 of the function table
};

struct ReportFigures {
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
  std::int32_t users = 0;
  bool users_marked = false;  // LOG.T shows ">" before the count of users
  std::int32_t lines = 0;     // shown in LOG.T only

  GridFigures forwards;
  std::uint16_t forwarded = 0;
  std::uint16_t fwd_received = 0;
  std::uint16_t rev_received = 0;
  std::uint16_t refused = 0;

  std::vector<StationFigures> stations;
  std::vector<UserFigures> user_rows;
  std::int32_t user_row_count = 0;  // the rows written, the overflow row not counted
  UserFigures user_totals;

  // The tables that overflowed during the run: a port report warns of the users and
  // stations, LOG.T shows their "Autres" rows; the days beyond the 36th are row "99".
  bool days_overflowed = false;
  bool users_overflowed = false;
  bool stations_overflowed = false;
};

ReportFigures report_figures(const ReportInput& in);

}  // namespace vk
