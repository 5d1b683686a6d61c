#include "model.h"

#include "common/calendar.h"
#include "common/log_line.h"
#include "common/text.h"

namespace vk {
namespace {

// More call signs, stations or days met than their table holds: the overflow row has
// been filled.
bool users_overflowed(const Tables& t) { return t.user_count == user_rows && t.user_table[user_overflow] == others; }
bool bbs_overflowed(const Tables& t) { return t.bbs_count == bbs_rows && t.bbs_table[bbs_overflow] == others; }
bool days_overflowed(const Tables& t) {
  return t.day_count == day_rows && t.day_table[day_overflow] == overflow_day;
}

// A station's row is written only when it exchanged messages in the scope.
bool station_has_row(const ScopeTables& s, int b) {
  std::uint16_t messages = s.bbs_msgs[b][0];
  add_wrapping(messages, s.bbs_msgs[b][1]);
  return messages != 0;
}

// Throughput of station b in bits per second over the whole connected time of its call
// sign in the scope; none (the report's " nc") for a station that also worked as a
// user, that never was one, or that has no connected time.
std::optional<std::int32_t> bits_per_second(const ReportInput& in, int b) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();
  const std::uint16_t u = user_row(t, t.bbs_table[b]);
  if (u == 0 || t.bbs_user_flag[b] == 0 || s.user_time[u] <= 0) return std::nullopt;
  const std::uint32_t bits = (static_cast<std::uint32_t>(s.bbs_bytes[b][0]) +
                              static_cast<std::uint32_t>(s.bbs_bytes[b][1])) * 8u;
  return static_cast<std::int32_t>(bits) / s.user_time[u];
}

// The day of the month that labels day row d of a grid ("99" for the overflow row).
std::string_view day_label(const Tables& t, int d) { return day_of_month(t.day_table[d]); }

// A day of the period as the title block writes it, day then month ("14-12"), from its
// key in day_table (month then day, "1214").
std::string period_date(std::string_view day) {
  std::string date(day_of_month(day));
  date += '-';
  date += day_month(day);
  return date;
}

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
    g.days.push_back(day_figures(day_label(t, day_overflow), grid[day_overflow]));
    g.days.back().overflow = true;
  }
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
  f.minutes = s.user_time[u] / 60;
  for (int k = first_counter; k <= last_counter; ++k) f.counters[k] = s.user_counters[u][k];
  return f;
}

StationFigures station_figures(const ReportInput& in, int b) {
  const ScopeTables& s = in.slice();
  StationFigures f;
  f.call_sign = in.tables.bbs_table[b];
  f.overflow = b == bbs_overflow;
  f.received_messages = s.bbs_msgs[b][0];
  f.received_bytes = s.bbs_bytes[b][0];
  f.sent_messages = s.bbs_msgs[b][1];
  f.sent_bytes = s.bbs_bytes[b][1];
  f.bits_per_second = bits_per_second(in, b);
  return f;
}

}  // namespace

ReportModel report_model(const ReportInput& in) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();
  ReportModel f;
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

  // The function table: a row for each user with a connection in the scope.
  for (int u = 1; u <= t.user_count; ++u) {
    if (s.user_counters[u][nbc] == 0) continue;
    f.user_rows.push_back(user_figures(in, u));
    ++f.user_row_count;
  }
  if (f.all_ports && f.users_overflowed) f.user_rows.push_back(user_figures(in, user_overflow));
  f.user_totals = user_figures(in, 0);
  f.user_totals.call_sign.clear();

  // The connection grid and summary.
  f.connections = grid_figures(in, s.conn_grid);
  f.minutes = s.user_time[0] / 60;
  if (f.all_ports) {
    for (int q = 0; q <= in.run.port_count && q <= max_port; ++q) {
      if (t.port_time[q] <= 0) continue;
      f.port_minutes.push_back({port_alphabet[static_cast<std::size_t>(q)], std::string(in.config.port_names[q]),
                                std::string(in.config.port_labels[q]), t.port_time[q]});
    }
  }
  const std::uint16_t connections = s.user_counters[0][nbc];
  f.users = f.user_row_count;
  f.minutes_per_connection = connections == 0 ? 0 : f.minutes / connections;
  f.minutes_per_user = f.users == 0 ? 0 : f.minutes / f.users;
  f.messages_killed = s.msg_killed;
  f.messages_read = s.user_counters[0][ml];
  f.lines = in.run.line_count;

  // The forward block.
  f.forwards = grid_figures(in, s.fwd_grid);
  f.forwarded = s.msg_forwarded;
  f.fwd_received = s.msg_fwd_received;
  f.rev_received = s.msg_rev_received;
  f.refused = s.msg_refused;
  f.station_table = station_messages(s, t) != 0;
  if (f.station_table) {
    for (int b = 1; b <= t.bbs_count; ++b) {
      if (station_has_row(s, b)) f.stations.push_back(station_figures(in, b));
    }
    if (f.all_ports && f.stations_overflowed && station_has_row(s, bbs_overflow)) {
      f.stations.push_back(station_figures(in, bbs_overflow));
    }
  }
  return f;
}

std::string_view counter_heading(int k, bool all_ports) {
  static constexpr std::string_view headings[killed_messages + 1] = {
      "", "", "NbC", "X.B", "X.D", "X.T", "X.E", "X.I", "X.F", "M.E", "M.L", "D.R", "D.E", "D.L",
      "Y.E", "Y.L", "Y.R", "Y.C", "M.K"};
  return k >= first_counter && k <= last_counter ? headings[column_meaning(k, all_ports)] : std::string_view();
}

CallerKind ReportModel::caller(const UserFigures& u) const {
  bool station = false;
  for (const StationFigures& s : stations) station = station || (!s.overflow && s.call_sign == u.call_sign);
  const CallerKind c = caller_kind(u.call_sign, station);
  return c == CallerKind::console && port == '@' ? CallerKind::user : c;
}

}  // namespace vk
