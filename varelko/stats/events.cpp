#include "events.h"

#include "common/number.h"

namespace vk {
namespace {

// Counter k of the session's user and of the totals row, in one scope. A user index of
// 0 (no row) gives the totals row its increment once.
void count_in_scope(Tables& t, const Work& w, int k, int scope) {
  ScopeTables& s = t.scopes[scope];
  if (w.user_index != 0) bump(s.user_counters[w.user_index][k]);
  bump(s.user_counters[0][k]);
}

// The same in both scopes, as every counter but the eighth is counted.
void count(Tables& t, const Work& w, int k) {
  count_in_scope(t, w, k, 1);
  count_in_scope(t, w, k, 0);
}

// find_bbs for the call sign of the session open on channel (w.call_sign), kept in
// channel_bbs.
std::uint16_t session_bbs_row(Tables& t, const Work& w, int channel) {
  if (t.channel_bbs_count[channel] == t.bbs_count + 1) {
    check_slot(t, channel);
    return t.channel_bbs[channel];
  }
  const std::uint16_t row = find_bbs(t, w.call_sign);
  t.channel_bbs[channel] = row;
  t.channel_bbs_count[channel] = static_cast<std::uint16_t>(t.bbs_count + 1);
  return row;
}

// Once its call sign has worked as an ordinary user, a station's throughput is not
// computed.
void mark_as_user(Tables& t, Work& w, int channel) {
  w.bbs_index = session_bbs_row(t, w, channel);
  if (w.bbs_index > 0) t.bbs_user_flag[w.bbs_index] = 0;
}

inline void day_and_hour(Tables& t, Work& w, const LogLine& line) {
  w.day_index = find_day(t, stamp_day(line.stamp));
  map_day_overflow(t, w);
  w.hour = stamp_hour(line.stamp);
}

}  // namespace

// Adds 1 to the grid cell of the line's day and hour and to day 0 of that hour, in both
// scopes. An hour above 23 touches no cell; day 0 gets a day index of 0 only once.
static void grid_increment(std::uint16_t (ScopeTables::*grid)[day_overflow + 1][hours], Tables& t,
                    const Work& w) {
  if (w.hour < 0 || w.hour >= hours) return;
  for (ScopeTables& s : t.scopes) {
    if (w.day_index != 0) bump((s.*grid)[w.day_index][w.hour]);
    bump((s.*grid)[0][w.hour]);
  }
}

namespace {

// The session open on the line's channel: counted only when it belongs to the port
// of the pass; then its call sign and user row become the line's.
bool session_of_line(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  const ChannelSlot& slot = t.channel_table[line.channel];
  w.line_port = t.channel_port[line.channel];
  check_slot(t, line.channel);
  if (w.line_port != run.current_port) return false;
  w.call_sign = slot.slot_call.view();
  w.user_index = t.channel_user[line.channel];
  map_user_overflow(t, w);
  return true;
}

void add_session_time(Tables& t, Work& w, int channel, std::string_view stamp) {
  w.session_length = session_seconds(t, channel, stamp);
  for (ScopeTables& s : t.scopes) {
    if (w.user_index != 0) add_wrapping(s.user_time[w.user_index], w.session_length);
    add_wrapping(s.user_time[0], w.session_length);
  }
}

void free_slot(Tables& t, int channel) {
  t.channel_table[channel] = ChannelSlot{};
  t.channel_port[channel] = no_port;
  t.channel_bbs_count[channel] = 0;
}

void connection(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  const std::string_view letter = port_letter(line);
  if (port_of(letter) != run.current_port) return;
  w.call_sign = connection_call_sign(line);
  day_and_hour(t, w, line);
  grid_increment(&ScopeTables::conn_grid, t, w);
  ChannelSlot& slot = t.channel_table[line.channel];
  slot.slot_port = letter;
  slot.slot_stamp = line.stamp;
  slot.slot_call = w.call_sign.view();
  t.channel_port[line.channel] = session_port(slot);
  w.user_index = find_user(t, w.call_sign);
  t.channel_user[line.channel] = w.user_index;
  t.channel_bbs_count[line.channel] = 0;
  map_user_overflow(t, w);
  if (w.user_index != 0) count(t, w, nbc);
}

void file_area(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  if (!session_of_line(t, w, line, run)) return;
  mark_as_user(t, w, line.channel);
  std::string_view sub = copy(line.code, 2, 3);
  if (sub == "DIR") {
    count(t, w, dr);
  } else if (sub == "PUT" || sub == "YPU" || sub == "EDI") {
    count(t, w, de);
  } else if (sub == "GET" || sub == "TYP" || sub == "YGE") {
    count(t, w, dl);
  }
}

void message(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  if (!session_of_line(t, w, line, run)) return;
  day_and_hour(t, w, line);
  // Forwards (W, N, <, > and F) are counted in the passes of the radio ports only,
  // never for port @.
  const bool forwards = run.current_port != 0;
  switch (char_at(line.code, 2)) {
    case 'L':
      mark_as_user(t, w, line.channel);
      break;
    case 'S':
      count(t, w, me);
      mark_as_user(t, w, line.channel);
      break;
    case 'R':
      count(t, w, ml);
      mark_as_user(t, w, line.channel);
      break;
    case 'K':
      for (ScopeTables& s : t.scopes) bump(s.msg_killed);
      count_in_scope(t, w, xf_mk, 0);
      mark_as_user(t, w, line.channel);
      break;
    case 'W':  // received by forward
      if (!forwards) break;
      count(t, w, me);
      for (ScopeTables& s : t.scopes) bump(s.msg_fwd_received);
      w.direction = 0;
      count_forward(t, w, line);
      break;
    case 'N':  // refused as already received
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_refused);
      break;
    case '<':  // received by reverse forward
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_rev_received);
      count(t, w, me);
      w.direction = 0;
      count_forward(t, w, line);
      break;
    case '>':  // forwarded to the station
    case 'F':
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_forwarded);
      w.direction = 1;
      count_forward(t, w, line);
      break;
    default:
      break;
  }
}

void disconnection(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  if (!session_of_line(t, w, line, run)) return;
  switch (char_at(line.code, 2)) {
    case 'B': count(t, w, xb); break;
    case 'D': count(t, w, xd); break;
    case 'T': count(t, w, xt); break;
    case 'E': count(t, w, xe); break;
    case 'I': count(t, w, xi); break;
    case 'F': count_in_scope(t, w, xf_mk, 1); break;
    default: break;
  }
  add_session_time(t, w, line.channel, line.stamp);
  free_slot(t, line.channel);
}

void yapp(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  if (!session_of_line(t, w, line, run)) return;
  mark_as_user(t, w, line.channel);
  char sub = char_at(line.code, 2);
  if (sub == 'Y') sub = char_at(line.code, 3);
  switch (sub) {
    case 'U': count(t, w, ye); break;
    case 'D': count(t, w, yl); break;
    case 'W': count(t, w, yr); break;
    case 'I': count(t, w, yc); break;
    default: break;
  }
}

void system_line(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  if (copy(line.code, 1, 2) == "SQ") close_sessions(t, w, line.stamp, run);
  for (int c = 0; c < channel_slots; ++c) free_slot(t, c);
}

}  // namespace

// Each class of line has its own function, so that this one only chooses among them.
void process_line(Tables& t, Work& w, const LogLine& line, const RunState& run) {
  switch (line_class(char_at(line.code, 1))) {
    case LineClass::connection: connection(t, w, line, run); break;
    case LineClass::file_area: file_area(t, w, line, run); break;
    case LineClass::message: message(t, w, line, run); break;
    case LineClass::system: system_line(t, w, line, run); break;
    case LineClass::disconnection: disconnection(t, w, line, run); break;
    case LineClass::yapp: yapp(t, w, line, run); break;
    case LineClass::none: break;
  }
}

std::string_view connection_call_sign(const LogLine& line) {
  if (port_letter(line) == "@") return "SYSOP";
  const std::size_t dash = pos('-', line.text);
  return dash == 0 ? std::string_view() : copy(line.text, 1, static_cast<long>(dash) - 1);
}

void enter_user(Tables& t, Work& w, const LogLine& line) {
  w.call_sign = connection_call_sign(line);
  if (t.user_count == 0) {
    t.user_table[1] = w.call_sign.view();
    t.user_count = 1;
    return;
  }
  w.user_index = find_user(t, w.call_sign);
  if (w.user_index != 0) return;
  if (t.user_count == user_rows) {
    t.user_table[user_overflow] = others;
  } else {
    ++t.user_count;
    t.user_table[t.user_count] = w.call_sign.view();
  }
}

void enter_day(Tables& t, Work& w, std::string_view day) {
  if (t.day_count == 0) {
    t.day_table[1] = day;
    t.day_count = 1;
    w.day_index = 1;
    return;
  }
  w.day_index = find_day(t, day);
  if (w.day_index != 0) return;
  if (t.day_count == day_rows) {
    t.day_table[day_overflow] = overflow_day;
  } else {
    ++t.day_count;
    t.day_table[t.day_count] = day;
    w.day_index = t.day_count;
  }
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

void close_sessions(Tables& t, Work& w, std::string_view stamp, const RunState& run) {
  for (int c = 0; c < channel_slots; ++c) {
    const ChannelSlot& slot = t.channel_table[c];
    w.line_port = session_port(slot);
    if (w.line_port != run.current_port) continue;
    w.call_sign = slot.slot_call.view();
    w.user_index = find_user(t, w.call_sign);
    // A session counted in "Autres" adds its time there, as it does at a disconnection.
    map_user_overflow(t, w);
    if (w.user_index > 0) add_session_time(t, w, c, stamp);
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

void count_forward(Tables& t, Work& w, const LogLine& line) {
  w.bbs_index = t.bbs_count > 0 ? find_bbs(t, w.call_sign) : 0;
  if (w.bbs_index == 0) {
    if (t.bbs_count < bbs_rows) {
      ++t.bbs_count;
      w.bbs_index = t.bbs_count;
      t.bbs_table[w.bbs_index] = w.call_sign.view();
    } else {
      w.bbs_index = bbs_overflow;
      t.bbs_table[bbs_overflow] = others;
    }
  }
  grid_increment(&ScopeTables::fwd_grid, t, w);
  w.message_size = message_size_of(line.text);
  for (ScopeTables& s : t.scopes) {
    add_wrapping(s.bbs_bytes[w.bbs_index][w.direction], w.message_size);
    bump(s.bbs_msgs[w.bbs_index][w.direction]);
  }
}

}  // namespace vk
