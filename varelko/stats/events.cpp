#include "events.h"

#include "common/number.h"

namespace vk {
namespace {

// Counter k of the user row and of the totals row, in one scope. A user row of 0 (none)
// gives the totals row its increment once.
void count_in_scope(Tables& t, std::uint16_t user, int k, int scope) {
  ScopeTables& s = t.scopes[scope];
  if (user != 0) bump(s.user_counters[user][k]);
  bump(s.user_counters[0][k]);
}

// The same in both scopes, as every counter but the eighth is counted.
void count(Tables& t, std::uint16_t user, int k) {
  count_in_scope(t, user, k, 1);
  count_in_scope(t, user, k, 0);
}

// find_bbs for the call sign of the session open on channel, kept in channel_bbs.
std::uint16_t session_bbs_row(Tables& t, int channel, std::string_view call_sign) {
  if (t.channel_bbs_count[channel] == t.bbs_count + 1) {
    check_slot(t, channel);
    return t.channel_bbs[channel];
  }
  const std::uint16_t row = find_bbs(t, call_sign);
  t.channel_bbs[channel] = row;
  t.channel_bbs_count[channel] = static_cast<std::uint16_t>(t.bbs_count + 1);
  return row;
}

// The session of a line, when it counts: its call sign and user row.
struct Session {
  bool counts = false;
  std::string_view call_sign;
  std::uint16_t user = 0;
};

// Once its call sign has worked as an ordinary user, a station's throughput is not
// computed.
void mark_as_user(Tables& t, int channel, const Session& session) {
  const std::uint16_t bbs = session_bbs_row(t, channel, session.call_sign);
  if (bbs > 0) t.bbs_user_flag[bbs] = 0;
}

inline GridCell day_and_hour(Tables& t, const LogLine& line) {
  return {map_day_overflow(t, find_day(t, stamp_day(line.stamp))), stamp_hour(line.stamp)};
}

}  // namespace

// Adds 1 to the grid cell of the line's day and hour and to day 0 of that hour, in both
// scopes. An hour above 23 touches no cell; day 0 gets a day row of 0 only once.
static void grid_increment(std::uint16_t (ScopeTables::*grid)[day_overflow + 1][hours], Tables& t, GridCell cell) {
  if (cell.hour < 0 || cell.hour >= hours) return;
  for (ScopeTables& s : t.scopes) {
    if (cell.day != 0) bump((s.*grid)[cell.day][cell.hour]);
    bump((s.*grid)[0][cell.hour]);
  }
}

namespace {

// The session open on the line's channel: it counts only when it belongs to the port
// of the pass; then its call sign and user row become the line's.
Session session_of_line(Tables& t, const LogLine& line, const RunState& run) {
  const ChannelSlot& slot = t.channel_table[line.channel];
  check_slot(t, line.channel);
  if (t.channel_port[line.channel] != run.current_port) return {};
  return {true, slot.slot_call.view(), map_user_overflow(t, t.channel_user[line.channel])};
}

void add_session_time(Tables& t, std::uint16_t user, int channel, std::string_view stamp) {
  const std::int32_t length = session_seconds(t, channel, stamp);
  for (ScopeTables& s : t.scopes) {
    if (user != 0) add_wrapping(s.user_time[user], length);
    add_wrapping(s.user_time[0], length);
  }
}

void free_slot(Tables& t, int channel) {
  t.channel_table[channel] = ChannelSlot{};
  t.channel_port[channel] = no_port;
  t.channel_bbs_count[channel] = 0;
}

void connection(Tables& t, const LogLine& line, const RunState& run) {
  const std::string_view letter = port_letter(line);
  if (port_of(letter) != run.current_port) return;
  const Text<6> call_sign = connection_call_sign(line);
  grid_increment(&ScopeTables::conn_grid, t, day_and_hour(t, line));
  ChannelSlot& slot = t.channel_table[line.channel];
  slot.slot_port = letter;
  slot.slot_stamp = line.stamp;
  slot.slot_call = call_sign.view();
  t.channel_port[line.channel] = session_port(slot);
  const std::uint16_t found = find_user(t, call_sign);
  t.channel_user[line.channel] = found;
  t.channel_bbs_count[line.channel] = 0;
  const std::uint16_t user = map_user_overflow(t, found);
  if (user != 0) count(t, user, nbc);
}

void file_area(Tables& t, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, line, run);
  if (!session.counts) return;
  mark_as_user(t, line.channel, session);
  std::string_view sub = copy(line.code, 2, 3);
  if (sub == "DIR") {
    count(t, session.user, dr);
  } else if (sub == "PUT" || sub == "YPU" || sub == "EDI") {
    count(t, session.user, de);
  } else if (sub == "GET" || sub == "TYP" || sub == "YGE") {
    count(t, session.user, dl);
  }
}

void message(Tables& t, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, line, run);
  if (!session.counts) return;
  const GridCell cell = day_and_hour(t, line);
  // Forwards (W, N, <, > and F) are counted in the passes of the radio ports only,
  // never for port @.
  const bool forwards = run.current_port != 0;
  switch (char_at(line.code, 2)) {
    case 'L':
      mark_as_user(t, line.channel, session);
      break;
    case 'S':
      count(t, session.user, me);
      mark_as_user(t, line.channel, session);
      break;
    case 'R':
      count(t, session.user, ml);
      mark_as_user(t, line.channel, session);
      break;
    case 'K':
      for (ScopeTables& s : t.scopes) bump(s.msg_killed);
      count_in_scope(t, session.user, xf_mk, 0);
      mark_as_user(t, line.channel, session);
      break;
    case 'W':  // received by forward
      if (!forwards) break;
      count(t, session.user, me);
      for (ScopeTables& s : t.scopes) bump(s.msg_fwd_received);
      count_forward(t, session.call_sign, received, cell, line);
      break;
    case 'N':  // refused as already received
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_refused);
      break;
    case '<':  // received by reverse forward
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_rev_received);
      count(t, session.user, me);
      count_forward(t, session.call_sign, received, cell, line);
      break;
    case '>':  // forwarded to the station
    case 'F':
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_forwarded);
      count_forward(t, session.call_sign, sent, cell, line);
      break;
    default:
      break;
  }
}

void disconnection(Tables& t, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, line, run);
  if (!session.counts) return;
  switch (char_at(line.code, 2)) {
    case 'B': count(t, session.user, xb); break;
    case 'D': count(t, session.user, xd); break;
    case 'T': count(t, session.user, xt); break;
    case 'E': count(t, session.user, xe); break;
    case 'I': count(t, session.user, xi); break;
    case 'F': count_in_scope(t, session.user, xf_mk, 1); break;
    default: break;
  }
  add_session_time(t, session.user, line.channel, line.stamp);
  free_slot(t, line.channel);
}

void yapp(Tables& t, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, line, run);
  if (!session.counts) return;
  mark_as_user(t, line.channel, session);
  char sub = char_at(line.code, 2);
  if (sub == 'Y') sub = char_at(line.code, 3);
  switch (sub) {
    case 'U': count(t, session.user, ye); break;
    case 'D': count(t, session.user, yl); break;
    case 'W': count(t, session.user, yr); break;
    case 'I': count(t, session.user, yc); break;
    default: break;
  }
}

void system_line(Tables& t, const LogLine& line, const RunState& run) {
  if (copy(line.code, 1, 2) == "SQ") close_sessions(t, line.stamp, run);
  for (int c = 0; c < channel_slots; ++c) free_slot(t, c);
}

}  // namespace

// Each class of line has its own function, so that this one only chooses among them.
void process_line(Tables& t, const LogLine& line, const RunState& run) {
  switch (line_class(char_at(line.code, 1))) {
    case LineClass::connection: connection(t, line, run); break;
    case LineClass::file_area: file_area(t, line, run); break;
    case LineClass::message: message(t, line, run); break;
    case LineClass::system: system_line(t, line, run); break;
    case LineClass::disconnection: disconnection(t, line, run); break;
    case LineClass::yapp: yapp(t, line, run); break;
    case LineClass::none: break;
  }
}

std::string_view connection_call_sign(const LogLine& line) {
  if (port_letter(line) == "@") return console_user;
  const std::size_t dash = pos('-', line.text);
  return dash == 0 ? std::string_view() : copy(line.text, 1, static_cast<long>(dash) - 1);
}

void enter_user(Tables& t, const LogLine& line) {
  const Text<6> call_sign = connection_call_sign(line);
  if (t.user_count == 0) {
    t.user_table[1] = call_sign.view();
    t.user_count = 1;
    return;
  }
  if (find_user(t, call_sign) != 0) return;
  if (t.user_count == user_rows) {
    t.user_table[user_overflow] = others;
  } else {
    ++t.user_count;
    t.user_table[t.user_count] = call_sign.view();
  }
}

std::uint8_t enter_day(Tables& t, std::string_view day) {
  if (t.day_count == 0) {
    t.day_table[1] = day;
    t.day_count = 1;
    return 1;
  }
  const std::uint8_t found = find_day(t, day);
  if (found != 0) return found;
  if (t.day_count == day_rows) {
    t.day_table[day_overflow] = overflow_day;
    return 0;
  }
  ++t.day_count;
  t.day_table[t.day_count] = day;
  return t.day_count;
}

namespace {
std::int32_t time_of_day(std::string_view stamp) {
  return stamp_hour(stamp) * 3600 + stamp_minute(stamp) * 60 + stamp_second(stamp);
}
}  // namespace

std::int32_t session_seconds(const Tables& t, int channel, std::string_view stamp) {
  // Two-character fields: each part is at most 99, so nothing here can overflow.
  std::int32_t start = time_of_day(t.channel_table[channel].slot_stamp);
  std::int32_t end = time_of_day(stamp);
  if (end < start) end += 86400;
  std::int32_t length = end - start;
  // Only stamps with an hour above 23 can make it negative: such a session counts 0.
  return length < 0 ? 0 : length;
}

void close_sessions(Tables& t, std::string_view stamp, const RunState& run) {
  for (int c = 0; c < channel_slots; ++c) {
    const ChannelSlot& slot = t.channel_table[c];
    if (session_port(slot) != run.current_port) continue;
    // A session counted in "Autres" adds its time there, as it does at a disconnection.
    const std::uint16_t user = map_user_overflow(t, find_user(t, slot.slot_call));
    if (user > 0) add_session_time(t, user, c, stamp);
  }
}

std::int32_t message_size_of(std::string_view text) {
  // The piece between the first "[" and the first "]", when that "]" comes after it:
  // the first of the two met must be "[", and the first "]" after it ends the piece.
  std::size_t open = 0;
  while (open < text.size() && text[open] != '[' && text[open] != ']') ++open;
  if (open == text.size() || text[open] == ']') return 0;
  std::size_t close = open + 1;
  while (close < text.size() && text[close] != ']') ++close;
  if (close == text.size()) return 0;
  return to_number(text.substr(open + 1, close - open - 1));
}

std::uint16_t count_forward(Tables& t, std::string_view call_sign, Direction direction, GridCell cell,
                            const LogLine& line) {
  std::uint16_t bbs = t.bbs_count > 0 ? find_bbs(t, call_sign) : 0;
  if (bbs == 0) {
    if (t.bbs_count < bbs_rows) {
      ++t.bbs_count;
      bbs = t.bbs_count;
      t.bbs_table[bbs] = call_sign;
    } else {
      bbs = bbs_overflow;
      t.bbs_table[bbs_overflow] = others;
    }
  }
  grid_increment(&ScopeTables::fwd_grid, t, cell);
  const std::int32_t size = message_size_of(line.text);
  for (ScopeTables& s : t.scopes) {
    add_wrapping(s.bbs_bytes[bbs][direction], size);
    bump(s.bbs_msgs[bbs][direction]);
  }
  return bbs;
}

}  // namespace vk
