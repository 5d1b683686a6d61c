#pragma once
// LOG.json's key names, object by object, in the order the writer puts them: the one
// home of the format's names, which its writer (json_output.cpp) and its reader
// (logbook_reader.cpp) both take from here. Each kind of object is a namespace with an
// enum of its fields' places and the table of their names at those places; the writer
// writes an object's fields in the order of its table, and the reader looks for each
// field first where that order puts it.

#include <array>
#include <cstddef>
#include <string_view>

#include "model.h"

namespace vk::logbook_keys {

template <std::size_t N>
using Keys = std::array<std::string_view, N>;

// The document: whose and which version it is, then the run, then the reports.
namespace root {
enum Key : std::size_t { format, version, program, bbs, log, lines, generated, reports, count };
inline constexpr Keys<count> names = {"format", "version", "program", "bbs", "log", "lines", "generated", "reports"};
}  // namespace root

// One report, LOG.@ to LOG.T.
namespace report {
enum Key : std::size_t {
  file, port, name, label, period, connections, forwards, stations, users, user_totals, overflow, count
};
inline constexpr Keys<count> names = {"file",     "port",     "name",  "label",       "period",  "connections",
                                      "forwards", "stations", "users", "user_totals", "overflow"};
}  // namespace report

namespace period {
enum Key : std::size_t { from, to, first, last, count };
inline constexpr Keys<count> names = {"from", "to", "first", "last"};
}  // namespace period

// A day of a grid, connections' or forwards'.
namespace day {
enum Key : std::size_t { day, date, iso_date, overflow, hours, total, count };
inline constexpr Keys<count> names = {"day", "date", "iso_date", "overflow", "hours", "total"};
}  // namespace day

// Both grids begin with the same three fields: their days, their hours, their total.
namespace grid {
inline constexpr std::size_t days = 0, hours = 1, total = 2;
}  // namespace grid

// The connections: the grid, then the figures under it; "ports" and "lines" in LOG.T
// only.
namespace connections {
enum Key : std::size_t {
  days, hours, total, minutes, ports, minutes_per_connection, minutes_per_user, messages_killed, messages_read,
  users, lines, count
};
inline constexpr Keys<count> names = {"days",  "hours", "total", "minutes", "ports", "minutes_per_connection",
                                      "minutes_per_user", "messages_killed", "messages_read", "users", "lines"};
}  // namespace connections

// The minutes of one port, in LOG.T's connections.
namespace port_minutes {
enum Key : std::size_t { port, name, label, minutes, count };
inline constexpr Keys<count> names = {"port", "name", "label", "minutes"};
}  // namespace port_minutes

namespace forwards {
enum Key : std::size_t { days, hours, total, forwarded, received, reverse_received, refused, count };
inline constexpr Keys<count> names = {"days", "hours", "total", "forwarded", "received", "reverse_received",
                                      "refused"};
}  // namespace forwards

static_assert(connections::days == grid::days && connections::hours == grid::hours &&
              connections::total == grid::total);
static_assert(forwards::days == grid::days && forwards::hours == grid::hours && forwards::total == grid::total);

namespace station {
enum Key : std::size_t { call_sign, overflow, received, sent, bits_per_second, count };
inline constexpr Keys<count> names = {"call_sign", "overflow", "received", "sent", "bits_per_second"};
}  // namespace station

// A station's messages one way.
namespace exchange {
enum Key : std::size_t { messages, bytes, count };
inline constexpr Keys<count> names = {"messages", "bytes"};
}  // namespace exchange

// A user row, and the totals row under them: two fields of their own, the minutes, then
// the function table's counters under their headings (counter_heading: the eighth is
// "X.F" in a port report, "M.K" in LOG.T). The totals row has one field of its own,
// "rows"; its second place is empty and never written.
namespace user {
enum Key : std::size_t { call_sign, overflow, minutes, first_counter };
inline constexpr std::size_t count = first_counter + static_cast<std::size_t>(vk::last_counter - vk::first_counter + 1);
inline constexpr Key rows = call_sign;
// The place of counter k.
constexpr std::size_t of_counter(int k) { return first_counter + static_cast<std::size_t>(k - vk::first_counter); }

namespace detail {
inline Keys<count> make(std::string_view first, std::string_view second, bool all_ports) {
  Keys<count> n;
  n[call_sign] = first;
  n[overflow] = second;
  n[minutes] = "minutes";
  for (int k = vk::first_counter; k <= vk::last_counter; ++k) n[of_counter(k)] = counter_heading(k, all_ports);
  return n;
}
}  // namespace detail

// The names of a user row of a port report (all_ports false) or of LOG.T.
inline const Keys<count>& names(bool all_ports) {
  static const Keys<count> n[2] = {detail::make("call_sign", "overflow", false),
                                   detail::make("call_sign", "overflow", true)};
  return n[all_ports ? 1 : 0];
}

// The names of the totals row.
inline const Keys<count>& totals_names(bool all_ports) {
  static const Keys<count> n[2] = {detail::make("rows", "", false), detail::make("rows", "", true)};
  return n[all_ports ? 1 : 0];
}
}  // namespace user

// Whether the run met more than its tables hold.
namespace overflow {
enum Key : std::size_t { days, users, stations, count };
inline constexpr Keys<count> names = {"days", "users", "stations"};
}  // namespace overflow

}  // namespace vk::logbook_keys
