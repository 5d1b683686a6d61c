/*
 * Gathers the numbers of one report from the run's tables, which it only reads. The names and days
 * come from tables common to all reports, the counts mostly from the slice the input selects, so a
 * row can exist there and be empty in this report. Row 0 of the grids and of the user tables holds
 * totals, and an overflow index is a row of its own.
 */
#include "figures.h"

namespace vk {
namespace {

DayFigures day_figures(std::string_view label, const std::uint16_t (&cells)[hours]) {
  DayFigures d;
  d.label = label;
  for (int h = 0; h < hours; ++h) {
    d.hours[h] = cells[h];
    add_wrapping(d.total, cells[h]);
  }
  return d;
}

// A day of the log with its year, from the day the log was last written.
std::string dated(const ReportInput& in, int d) {
  const Tables& t = in.tables;
  if (!in.run.log_written_on || t.day_count < 1) return "";
  // Stamps carry no year, so the last day in the table goes along with the day the log was written
  // to place day d in its year.
  return iso_date_of(t.day_table[d], t.day_table[t.day_count], *in.run.log_written_on);
}

GridFigures grid_figures(const ReportInput& in, const std::uint16_t (&grid)[day_overflow + 1][hours]) {
  const Tables& t = in.tables;
  GridFigures g;
  for (int d = 1; d <= t.day_count; ++d) {
    g.days.push_back(day_figures(day_label(t, d), grid[d]));
    g.days.back().date = period_date(t.day_table[d]);
    g.days.back().iso_date = dated(in, d);
  }
  if (days_overflowed(t)) {
    // The overflow row gathers several days, so it gets no date.
    g.days.push_back(day_figures(day_label(t, day_overflow), grid[day_overflow]));
    g.days.back().overflow = true;
  }
  // The hour totals are read from row 0, not added up from the rows above. The sum is 32 bits wide
  // and does not wrap as a day's 16-bit total does.
  for (int h = 0; h < hours; ++h) {
    g.hours[h] = grid[0][h];
    g.total += grid[0][h];
  }
  return g;
}

UserFigures user_figures(const ReportInput& in, int u) {
  const ScopeTables& s = in.slice();
  UserFigures f;
  f.call_sign = in.tables.user_table[u];
  f.overflow = u == user_overflow;
  // Whole minutes, rounded down: 119 seconds give 1, and 59 give 0, which the function table
  // prints as "<1".
  f.minutes = s.user_time[u] / 60;
  for (int k = first_counter; k <= last_counter; ++k) f.counters[k] = s.user_counters[u][k];
  return f;
}

StationFigures station_figures(const ReportInput& in, int b) {
  const ScopeTables& s = in.slice();
  StationFigures f;
  f.call_sign = in.tables.bbs_table[b];
  f.overflow = b == bbs_overflow;
  // In the second index, 0 is received and 1 is sent.
  f.received_messages = s.bbs_msgs[b][0];
  f.received_bytes = s.bbs_bytes[b][0];
  f.sent_messages = s.bbs_msgs[b][1];
  f.sent_bytes = s.bbs_bytes[b][1];
  f.bits_per_second = bits_per_second(in, b);
  return f;
}

}  // namespace

ReportFigures report_figures(const ReportInput& in) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();
  ReportFigures f;
  f.all_ports = in.all_ports();
  f.port = f.all_ports ? 'T' : port_alphabet[in.run.current_port];
  f.file = std::string("LOG.") + f.port;
  if (!f.all_ports) {
    f.name = in.config.port_names[in.run.current_port];
    f.label = in.config.port_labels[in.run.current_port];
  }
  f.bbs_call = in.config.bbs_call;
  f.first_day = period_date(t.day_table[1]);
  f.last_day = period_date(t.day_table[t.day_count]);
  f.first_date = dated(in, 1);
  f.last_date = dated(in, t.day_count);
  f.days_overflowed = days_overflowed(t);
  f.users_overflowed = users_overflowed(t);
  f.stations_overflowed = bbs_overflowed(t);

  // The connection grid and summary.
  f.connections = grid_figures(in, s.conn_grid);
  f.minutes = s.user_time[0] / 60;
  if (f.all_ports) {
    // port_count is itself a valid index here, as port 0 comes first; the second test keeps q off
    // the all-ports slot.
    for (int q = 0; q <= in.run.port_count && q <= max_port; ++q) {
      if (t.port_time[q] <= 0) continue;
      f.port_minutes.push_back({port_alphabet[static_cast<std::size_t>(q)], std::string(in.config.port_names[q]),
                                std::string(in.config.port_labels[q]), t.port_time[q]});
    }
  }
  const std::uint16_t connections = s.user_counters[0][nbc];
  f.users = users_with_connections(in);
  // Both averages divide minutes already cut to whole ones, and drop the remainder again: 3599
  // seconds over 2 connections give 59, then 29. With nothing to divide by they are 0.
  f.minutes_per_connection = connections == 0 ? 0 : f.minutes / connections;
  f.minutes_per_user = f.users == 0 ? 0 : f.minutes / f.users;
  f.messages_killed = s.msg_killed;
  f.messages_read = s.user_counters[0][ml];
  f.users_marked = users_count_marked(in, f.users);
  f.lines = in.run.line_count;

  // The forward block.
  f.forwards = grid_figures(in, s.fwd_grid);
  f.forwarded = s.msg_forwarded;
  f.fwd_received = s.msg_fwd_received;
  f.rev_received = s.msg_rev_received;
  f.refused = s.msg_refused;
  if (station_messages(s, t) != 0) {
    for (int b = 1; b <= t.bbs_count; ++b) {
      if (station_has_row(s, b)) f.stations.push_back(station_figures(in, b));
    }
    if (f.all_ports && f.stations_overflowed && station_has_row(s, bbs_overflow)) {
      f.stations.push_back(station_figures(in, bbs_overflow));
    }
  }

  // The function table.
  for (int u = 1; u <= t.user_count; ++u) {
    // The user table serves every report, so a user without a connection in this one is passed
    // over.
    if (s.user_counters[u][nbc] == 0) continue;
    f.user_rows.push_back(user_figures(in, u));
    ++f.user_row_count;
  }
  // Added after the loop so that user_row_count leaves it out.
  if (f.all_ports && f.users_overflowed) f.user_rows.push_back(user_figures(in, user_overflow));
  f.user_totals = user_figures(in, 0);
  // user_figures copied whatever name stands in row 0; the totals belong to no user.
  f.user_totals.call_sign.clear();
  return f;
}

}  // namespace vk
