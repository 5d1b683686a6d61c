#pragma once
// The layout rules every report section shares.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/log_line.h"
#include "common/number.h"
#include "common/text.h"
#include "report_file.h"
#include "stats/tables.h"

namespace vk {

// The line being assembled; text past 80 characters is dropped (no line gets there).
using OutLine = Text<80>;

// A number field of width w: blanks in front of a shorter text, a longer one cut to
// its first w characters (1000 in a field of 3 shows 100).
inline Text<80> fit_right(std::string_view digits, std::size_t w) {
  Text<80> field;
  for (std::size_t i = digits.size(); i < w; ++i) field.append(" ");
  field.append(digits.substr(0, w));
  return field;
}

inline Text<80> fit_right(std::int64_t value, std::size_t w) { return fit_right(decimal(value), w); }

// A day-row cell: "." for 0.
inline Text<80> cell_or_dot(std::int64_t value, std::size_t w) {
  return value == 0 ? fit_right(".", w) : fit_right(value, w);
}

// The only separator between blocks: a line holding one blank.
inline void write_spacer(ReportFile& file) { file.write_line(" "); }

// Everything one report is written from: the tables as write_report left them, read
// only.
struct ReportInput {
  const Config& config;
  const Tables& tables;
  const RunState& run;
  int scope;
  const ScopeTables& slice() const { return tables.scopes[scope]; }
  bool all_ports() const { return scope == 0; }
};

// More call signs, stations or days met than their table holds: the overflow row has
// been filled.
inline bool users_overflowed(const Tables& t) {
  return t.user_count == user_rows && t.user_table[user_overflow] == others;
}
inline bool bbs_overflowed(const Tables& t) {
  return t.bbs_count == bbs_rows && t.bbs_table[bbs_overflow] == others;
}
inline bool days_overflowed(const Tables& t) {
  return t.day_count == day_rows && t.day_table[day_overflow] == overflow_day;
}

// The messages exchanged with the listed stations in a scope (the overflow row left
// out): the station table is written only when there are some.
inline std::int32_t station_messages(const ScopeTables& s, const Tables& t) {
  std::int32_t messages = 0;
  for (int b = 1; b <= t.bbs_count; ++b) messages += s.bbs_msgs[b][0] + s.bbs_msgs[b][1];
  return messages;
}

// A station's row is written only when it exchanged messages in the scope.
inline bool station_has_row(const ScopeTables& s, int b) {
  std::uint16_t messages = s.bbs_msgs[b][0];
  add_wrapping(messages, s.bbs_msgs[b][1]);
  return messages != 0;
}

// Throughput of station b in bits per second over the whole connected time of its call
// sign in the scope; none (the report's " nc") for a station that also worked as a
// user, that never was one, or that has no connected time.
std::optional<std::int32_t> bits_per_second(const ReportInput& in, int b);

// The day of the month that labels day row d of a grid ("99" for the overflow row).
inline std::string_view day_label(const Tables& t, int d) { return day_of_month(t.day_table[d]); }

// A day of the period as the title block writes it, day then month ("14-12"), from its
// key in day_table (month then day, "1214").
inline std::string period_date(std::string_view day) {
  std::string date(day_of_month(day));
  date += '-';
  date += day_month(day);
  return date;
}

// The users with a connection in the scope, each of whom has a row in the function table.
std::int32_t users_with_connections(const ReportInput& in);

// Whether LOG.T marks its count of users with ">": more users connected than the user
// table holds.
inline bool users_count_marked(const ReportInput& in, std::int32_t active_users) {
  return in.all_ports() && active_users == user_rows && users_overflowed(in.tables);
}

// The heading of counter k (first_counter to last_counter) in the function table and
// its legend: counter 8 is "X.F" in a port report and "M.K" in LOG.T.
std::string_view counter_heading(int k, bool all_ports);

// Sections of the report, in the order write_report writes them.
void write_title_block(ReportFile& file, const ReportInput& in);
void write_connection_grid(ReportFile& file, const ReportInput& in);
void write_connection_summary(ReportFile& file, const ReportInput& in);
void write_forward_block(ReportFile& file, const ReportInput& in);
void write_function_table(ReportFile& file, const ReportInput& in);

// A grid of connections or forwards: header, day rows, overflow row, rule, totals.
void write_grid(ReportFile& file, const ReportInput& in,
                const std::uint16_t (&grid)[day_overflow + 1][hours]);

}  // namespace vk
