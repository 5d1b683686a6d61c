#include "events.h"

#include <bit>
#include <cstring>

#include "accounting.h"
#include "common/number.h"
#include "common/plain_check.h"

namespace vk {
namespace {

// Adds 1 to the grid cell of the line's day and hour and to day 0 of that hour, in the
// port's scope 1 and in scope 0. An hour above 23 touches no cell; day 0 gets a day row
// of 0 only once.
void grid_increment(std::uint16_t (ScopeTables::*grid)[day_overflow + 1][hours], ScopeTables& port_scope,
                    ScopeTables& all, GridCell cell) {
  if (cell.hour < 0 || cell.hour >= hours) return;
  for (ScopeTables* s : {&port_scope, &all}) {
    if (cell.day != 0) bump((s->*grid)[cell.day][cell.hour]);
    bump((s->*grid)[0][cell.hour]);
  }
}

// Counter k of the user row and of the totals row, in one scope. A user row of 0 (none)
// gives the totals row its increment once.
void count_in_scope(ScopeTables& s, std::uint16_t user, int k) {
  if (user != 0) bump(s.user_counters[user][k]);
  bump(s.user_counters[0][k]);
}

}  // namespace

void Accounting::count(PortPass& pass, std::uint16_t user, int k) {
  count_in_scope(pass.scope, user, k);
  count_in_scope(t_.scopes[0], user, k);
}

GridCell Accounting::day_and_hour(const LogLine& line) {
  return {map_day_overflow(t_, find_day(t_, stamp_day(line.stamp))), stamp_hour(line.stamp)};
}

// Each line goes to the passes that count it.
void Accounting::count_line(const LogLine& line) {
  ++line_number_;
  const LineClass kind = line_class(char_at(line.code, 1));
  switch (kind) {
    case LineClass::none: break;
    case LineClass::connection: {
      const std::uint8_t port = port_of(port_letter(line));
      if (port <= port_count_) connection(port, line);
      break;
    }
    case LineClass::system: system_line(line); break;
    default: {
      // An X line closes the session of each pass it is counted in: the ports are taken
      // before.
      unsigned open = open_ports_[line.channel];
      while (open != 0) {
        const auto port = static_cast<std::uint8_t>(std::countr_zero(open));
        open &= open - 1;
        session_line(port, kind, line);
      }
      break;
    }
  }
}

void Accounting::connection(std::uint8_t port, const LogLine& line) {
  PortPass& pass = passes_[port];
  const Text<6> call_sign = connection_call_sign(line);
  grid_increment(&ScopeTables::conn_grid, pass.scope, t_.scopes[0], day_and_hour(line));
  // A session still open on the channel is replaced: it adds no time and no
  // disconnection. A session without a call sign leaves the channel free.
  const unsigned bit = 1u << port;
  if (call_sign.empty()) {
    open_ports_[line.channel] = static_cast<std::uint16_t>(open_ports_[line.channel] & ~bit);
  } else {
    open_ports_[line.channel] = static_cast<std::uint16_t>(open_ports_[line.channel] | bit);
    pass.session_start[line.channel] = stamp_time_of_day(line.stamp);
    pass.session_caller[line.channel] = caller_of(call_sign);
  }
  const std::uint16_t found = find_user(t_, call_sign);
  pass.session_user[line.channel] = found;
  const std::uint16_t user = map_user_overflow(t_, found);
  if (user != 0) count(pass, user, nbc);
}

void Accounting::session_line(std::uint8_t port, LineClass kind, const LogLine& line) {
  PortPass& pass = passes_[port];
  const int channel = line.channel;
#ifdef VK_CHECK_CACHES
  check_session(port, channel);
#endif
  const std::uint16_t user = map_user_overflow(t_, pass.session_user[channel]);
  switch (kind) {
    case LineClass::file_area: {
      mark_as_user(port, channel);
      const std::string_view sub = copy(line.code, 2, 3);
      if (sub == "DIR") {
        count(pass, user, dr);
      } else if (sub == "PUT" || sub == "YPU" || sub == "EDI") {
        count(pass, user, de);
      } else if (sub == "GET" || sub == "TYP" || sub == "YGE") {
        count(pass, user, dl);
      }
      break;
    }
    case LineClass::message: message(port, user, line); break;
    case LineClass::disconnection:
      switch (char_at(line.code, 2)) {
        case 'B': count(pass, user, xb); break;
        case 'D': count(pass, user, xd); break;
        case 'T': count(pass, user, xt); break;
        case 'E': count(pass, user, xe); break;
        case 'I': count(pass, user, xi); break;
        // Forced by the SYSOP: counter 8 of the port's scope only.
        case 'F': count_in_scope(pass.scope, user, xf_mk); break;
        default: break;
      }
      add_session_time(pass, user, channel, line.stamp);
      open_ports_[channel] = static_cast<std::uint16_t>(open_ports_[channel] & ~(1u << port));
      break;
    case LineClass::yapp: {
      mark_as_user(port, channel);
      char sub = char_at(line.code, 2);
      if (sub == 'Y') sub = char_at(line.code, 3);
      switch (sub) {
        case 'U': count(pass, user, ye); break;
        case 'D': count(pass, user, yl); break;
        case 'W': count(pass, user, yr); break;
        case 'I': count(pass, user, yc); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

void Accounting::message(std::uint8_t port, std::uint16_t user, const LogLine& line) {
  PortPass& pass = passes_[port];
  ScopeTables& all = t_.scopes[0];
  const int channel = line.channel;
  // Forwards (W, N, <, > and F) are counted in the passes of the radio ports only,
  // never for port @; those that reach a station are counted in the forward grid at the
  // line's day and hour.
  const bool forwards = port != 0;
  switch (char_at(line.code, 2)) {
    case 'L': mark_as_user(port, channel); break;
    case 'S':
      count(pass, user, me);
      mark_as_user(port, channel);
      break;
    case 'R':
      count(pass, user, ml);
      mark_as_user(port, channel);
      break;
    case 'K':
      bump(pass.scope.msg_killed);
      bump(all.msg_killed);
      // Killed messages: counter 8 of scope 0 only.
      count_in_scope(all, user, xf_mk);
      mark_as_user(port, channel);
      break;
    case 'W':  // received by forward
      if (!forwards) break;
      count(pass, user, me);
      bump(pass.scope.msg_fwd_received);
      bump(all.msg_fwd_received);
      forward(port, channel, received, day_and_hour(line), line);
      break;
    case 'N':  // refused as already received
      if (!forwards) break;
      bump(pass.scope.msg_refused);
      bump(all.msg_refused);
      break;
    case '<':  // received by reverse forward
      if (!forwards) break;
      bump(pass.scope.msg_rev_received);
      bump(all.msg_rev_received);
      count(pass, user, me);
      forward(port, channel, received, day_and_hour(line), line);
      break;
    case '>':  // forwarded to the station
    case 'F':
      if (!forwards) break;
      bump(pass.scope.msg_forwarded);
      bump(all.msg_forwarded);
      forward(port, channel, sent, day_and_hour(line), line);
      break;
    default: break;
  }
}

// Every pass sees the system lines: at "SQ" each closes its open sessions at the line's
// stamp; any system line frees every channel of every pass.
void Accounting::system_line(const LogLine& line) {
  if (copy(line.code, 1, 2) == "SQ") {
    for (std::uint8_t port = 0; port <= port_count_; ++port) close_sessions(port, line.stamp);
  }
  std::memset(open_ports_, 0, sizeof open_ports_);
}

void Accounting::add_session_time(PortPass& pass, std::uint16_t user, int channel, std::string_view stamp) {
  // Two-character fields: each part is at most 99, so nothing here can overflow. A
  // session past midnight gets a day added; only stamps with an hour above 23 can make
  // the length negative, and such a session counts 0.
  const std::int32_t start = pass.session_start[channel];
  std::int32_t end = stamp_time_of_day(stamp);
  if (end < start) end += 86400;
  const std::int32_t length = end - start < 0 ? 0 : end - start;
  for (ScopeTables* s : {&pass.scope, &t_.scopes[0]}) {
    if (user != 0) add_wrapping(s->user_time[user], length);
    add_wrapping(s->user_time[0], length);
  }
}

void Accounting::close_sessions(std::uint8_t port, std::string_view stamp) {
  PortPass& pass = passes_[port];
  const unsigned bit = 1u << port;
  for (int c = 0; c < channel_slots; ++c) {
    if ((open_ports_[c] & bit) == 0) continue;
    // A session counted in "Autres" adds its time there, as it does at a disconnection.
    const std::uint16_t user = map_user_overflow(t_, pass.session_user[c]);
    if (user > 0) add_session_time(pass, user, c, stamp);
  }
}

// A station's first forward in a pass and its traffic there; whether that gives it a
// row, or sends it to "Autres", is settled at the end.
void Accounting::forward(std::uint8_t port, int channel, int direction, GridCell cell, const LogLine& line) {
  PortPass& pass = passes_[port];
  grid_increment(&ScopeTables::fwd_grid, pass.scope, t_.scopes[0], cell);
  Caller& caller = callers_[pass.session_caller[channel]];
  if (caller.station == no_station) {
    caller.station = static_cast<std::uint32_t>(stations_.size());
    stations_.push_back(Station{pass.session_caller[channel], {}});
  }
  StationPort& s = stations_[caller.station].ports[port];
  if (s.first_forward == 0) s.first_forward = line_number_;
  add_wrapping(s.bytes[direction], message_size_of(line.text));
  bump(s.msgs[direction]);
}

// Once its call sign has worked as an ordinary user, a station's throughput is not
// computed: where that cleared a row's flag is settled at the end.
void Accounting::mark_as_user(std::uint8_t port, int channel) {
  callers_[passes_[port].session_caller[channel]].last_mark[port] = line_number_;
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

bool day_entered(const Tables& t, std::string_view day) {
  for (int d = 1; d <= t.day_count; ++d) {
    if (t.day_table[d] == day) return true;
  }
  return t.day_count == day_rows && t.day_table[day_overflow] == overflow_day;
}

std::int32_t message_size_of_plain(std::string_view text) {
  // The piece between the first "[" and the first "]", when that "]" comes after it:
  // the first of the two met must be "[", and the first "]" after it ends the piece.
  const std::size_t n = text.size();
  std::size_t open = 0;
  while (open < n && text[open] != '[' && text[open] != ']') ++open;
  if (open == n || text[open] == ']') return 0;
  std::size_t close = open + 1;
  while (close < n && text[close] != ']') ++close;
  if (close == n) return 0;
  return to_number(text.substr(open + 1, close - open - 1));
}

// A forward's size is nearly always one to nine digits between its brackets: those are
// read on the way from the "[" to the "]", in one loop over the text; any other piece
// (spaces, a sign, a "$", more digits, no "]") is read as the plain form reads it.
std::int32_t message_size_of(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p != '[' && *p != ']') ++p;
  if (p == end || *p == ']') return 0;
  const char* const digits = ++p;
  // Nine digits at most, so that the value fits.
  const char* const digits_end = end - p > 9 ? p + 9 : end;
  std::uint32_t value = 0;
  for (unsigned d; p != digits_end && (d = static_cast<unsigned char>(*p) - 48u) < 10; ++p) value = value * 10 + d;
  std::int32_t size;
  if (p != end && *p == ']' && p != digits) {
    size = static_cast<std::int32_t>(value);
  } else {
    size = message_size_of_plain(text);
  }
  VK_CHECK_PLAIN(size == message_size_of_plain(text), "message_size_of");
  return size;
}

}  // namespace vk
