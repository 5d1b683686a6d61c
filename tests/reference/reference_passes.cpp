/*
 * Replays a log once per port and gathers the counters from which the reports are made. A pre-scan
 * first enters the users and days and finds the line count and the highest port; each pass then
 * rewinds the reader and sends its lines to a handler chosen by their class. A connection line
 * fills the slot of its channel, and later lines on that channel find their port and user through
 * it. Scope 1 of the tables holds the current port and is cleared between passes, while scope 0
 * keeps adding up for the final total report.
 */
#include "reference_passes.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "common/calendar.h"
#include "common/failure.h"
#include "common/number.h"
#include "platform/files.h"
#include "report/outputs.h"
#include "report/report.h"
#include "report/report_file.h"
#include "run/command_line.h"
#include "run/config.h"
#include "run/messages.h"
#include "run/reader.h"

namespace vk::reference {
namespace {

// Row 0 is the scope's total: user 5 raises rows 5 and 0, while user 0 raises the total alone.
void count_in_scope(Tables& t, std::uint16_t user, int k, int scope) {
  ScopeTables& s = t.scopes[scope];
  if (user != 0) bump(s.user_counters[user][k]);
  bump(s.user_counters[0][k]);
}

void count(Tables& t, std::uint16_t user, int k) {
  count_in_scope(t, user, k, 1);
  count_in_scope(t, user, k, 0);
}

// counts stays false when the channel has no session of the current port, and the handlers then
// drop the line. call_sign views the slot's own text, so use it before the slot is freed or
// refilled.
struct Session {
  bool counts = false;
  std::string_view call_sign;
  std::uint16_t user = 0;
};

// Row 0 means that the station is not in the BBS table, and then there is no flag to clear.
void mark_as_user(Tables& t, const Session& session) {
  const std::uint16_t bbs = bbs_row(t, session.call_sign);
  if (bbs > 0) t.bbs_user_flag[bbs] = 0;
}

GridCell day_and_hour(Tables& t, const LogLine& line) {
  return {map_day_overflow(t, find_day(t, stamp_day(line.stamp))), stamp_hour(line.stamp)};
}

// The member pointer picks conn_grid or fwd_grid. Cell {3, 14} raises [3][14] and the all-days row
// [0][14] in each scope; day 0 raises row 0 alone, and an hour outside the grid counts nowhere.
void grid_increment(std::uint16_t (ScopeTables::*grid)[day_overflow + 1][hours], Tables& t, GridCell cell) {
  if (cell.hour < 0 || cell.hour >= hours) return;
  for (ScopeTables& s : t.scopes) {
    if (cell.day != 0) bump((s.*grid)[cell.day][cell.hour]);
    bump((s.*grid)[0][cell.hour]);
  }
}

// The port comes from the slot, not from the line: connection fills slots for the current port
// alone, so a line on a free channel gives an empty session.
Session session_of_line(Tables& t, const Sessions& ss, const LogLine& line, const RunState& run) {
  const ChannelSlot& slot = ss.channel_table[line.channel];
  if (session_port(slot) != run.current_port) return {};
  return {true, slot.slot_call.view(), map_user_overflow(t, find_user(t, slot.slot_call))};
}

std::int32_t time_of_day(std::string_view stamp) {
  return stamp_hour(stamp) * 3600 + stamp_minute(stamp) * 60 + stamp_second(stamp);
}

// From 23:50:00 (85800) to 00:10:00 (600) the end becomes 87000 and the length 1200. The dates are
// ignored, so a session of 25 hours counts as 3600 seconds.
std::int32_t seconds_of(const ChannelSlot& slot, std::string_view stamp) {
  const std::int32_t start = time_of_day(slot.slot_stamp);
  std::int32_t end = time_of_day(stamp);
  if (end < start) end += 86400;
  const std::int32_t length = end - start;
  // A start more than 86400 above the end stays ahead of it even after the added day; such a
  // length counts as 0.
  return length < 0 ? 0 : length;
}

void add_session_time(Tables& t, std::uint16_t user, const ChannelSlot& slot, std::string_view stamp) {
  const std::int32_t length = seconds_of(slot, stamp);
  for (ScopeTables& s : t.scopes) {
    if (user != 0) add_wrapping(s.user_time[user], length);
    add_wrapping(s.user_time[0], length);
  }
}

void connection(Tables& t, Sessions& ss, const LogLine& line, const RunState& run) {
  const std::string_view letter = port_letter(line);
  if (port_of(letter) != run.current_port) return;
  const Text<6> call_sign = connection_call_sign(line);
  grid_increment(&ScopeTables::conn_grid, t, day_and_hour(t, line));
  ChannelSlot& slot = ss.channel_table[line.channel];
  // The slot is refilled whether or not it was free; time is added only by a disconnection or by
  // close_sessions.
  slot.slot_port = letter;
  slot.slot_stamp = line.stamp;
  slot.slot_call = call_sign.view();
  const std::uint16_t user = map_user_overflow(t, find_user(t, call_sign));
  // The grid above has counted the connection in any case, but nbc, its total included, needs a
  // user row.
  if (user != 0) count(t, user, nbc);
}

void file_area(Tables& t, Sessions& ss, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, ss, line, run);
  if (!session.counts) return;
  mark_as_user(t, session);
  // The class letter is at position 1, so the operation is read from position 2. One that matches
  // no branch counts nothing, though its station is already marked as a user.
  const std::string_view sub = copy(line.code, 2, 3);
  if (sub == "DIR") {
    count(t, session.user, dr);
  } else if (sub == "PUT" || sub == "YPU" || sub == "EDI") {
    count(t, session.user, de);
  } else if (sub == "GET" || sub == "TYP" || sub == "YGE") {
    count(t, session.user, dl);
  }
}

void message(Tables& t, Sessions& ss, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, ss, line, run);
  if (!session.counts) return;
  const GridCell cell = day_and_hour(t, line);
  // Port 0 takes no part in forwarding: the codes that test this count nothing there.
  const bool forwards = run.current_port != 0;
  switch (char_at(line.code, 2)) {
    case 'L': mark_as_user(t, session); break;
    case 'S':
      count(t, session.user, me);
      mark_as_user(t, session);
      break;
    case 'R':
      count(t, session.user, ml);
      mark_as_user(t, session);
      break;
    case 'K':
      for (ScopeTables& s : t.scopes) bump(s.msg_killed);
      // xf_mk serves two figures: killed messages in scope 0 here, and the 'F' disconnections in
      // scope 1. Using count for either would mix them.
      count_in_scope(t, session.user, xf_mk, 0);
      mark_as_user(t, session);
      break;
    case 'W':
      if (!forwards) break;
      count(t, session.user, me);
      for (ScopeTables& s : t.scopes) bump(s.msg_fwd_received);
      reference::count_forward(t, session.call_sign, received, cell, line);
      break;
    case 'N':
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_refused);
      break;
    case '<':
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_rev_received);
      count(t, session.user, me);
      reference::count_forward(t, session.call_sign, received, cell, line);
      break;
    case '>':
    // Sent messages raise no user counter, whereas the received ones of 'W' and '<' also raise me.
    // None of the forwarding codes marks the station as a user.
    case 'F':
      if (!forwards) break;
      for (ScopeTables& s : t.scopes) bump(s.msg_forwarded);
      reference::count_forward(t, session.call_sign, sent, cell, line);
      break;
    default: break;
  }
}

void disconnection(Tables& t, Sessions& ss, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, ss, line, run);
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
  // The time must be added before the slot is reset, since the slot holds the start stamp. An
  // unknown letter above still ends the session.
  add_session_time(t, session.user, ss.channel_table[line.channel], line.stamp);
  ss.channel_table[line.channel] = ChannelSlot{};
}

void yapp(Tables& t, Sessions& ss, const LogLine& line, const RunState& run) {
  const Session session = session_of_line(t, ss, line, run);
  if (!session.counts) return;
  mark_as_user(t, session);
  char sub = char_at(line.code, 2);
  // A second 'Y' pushes the operation one place on: 'U' at position 3 after it counts ye, just as
  // 'U' at position 2 does.
  if (sub == 'Y') sub = char_at(line.code, 3);
  switch (sub) {
    case 'U': count(t, session.user, ye); break;
    case 'D': count(t, session.user, yl); break;
    case 'W': count(t, session.user, yr); break;
    case 'I': count(t, session.user, yc); break;
    default: break;
  }
}

}  // namespace

std::int32_t session_seconds(const Sessions& s, int channel, std::string_view stamp) {
  return seconds_of(s.channel_table[channel], stamp);
}

void start_pass(Tables& t, Sessions& s) {
  // Scope 0 is left alone so that it sums all the passes. The user and BBS rows lie outside the
  // scopes and keep their numbers from one pass to the next.
  std::memset(&t.scopes[1], 0, sizeof t.scopes[1]);
  for (ChannelSlot& slot : s.channel_table) slot = ChannelSlot{};
}

void process_line(Tables& t, Sessions& s, const LogLine& line, const RunState& run) {
  switch (line_class(char_at(line.code, 1))) {
    case LineClass::connection: connection(t, s, line, run); break;
    case LineClass::file_area: file_area(t, s, line, run); break;
    case LineClass::message: message(t, s, line, run); break;
    case LineClass::system:
      // Sessions get their time before the loop below frees the slots, and freeing them keeps the
      // end of the pass from adding it again. Other system codes drop the open sessions without
      // their time.
      if (copy(line.code, 1, 2) == "SQ") close_sessions(t, s, line.stamp, run);
      for (ChannelSlot& slot : s.channel_table) slot = ChannelSlot{};
      break;
    case LineClass::disconnection: disconnection(t, s, line, run); break;
    case LineClass::yapp: yapp(t, s, line, run); break;
    case LineClass::none: break;
  }
}

void close_sessions(Tables& t, const Sessions& s, std::string_view stamp, const RunState& run) {
  for (const ChannelSlot& slot : s.channel_table) {
    if (session_port(slot) != run.current_port) continue;
    const std::uint16_t user = map_user_overflow(t, find_user(t, slot.slot_call));
    // A disconnection adds the time of user 0 to the totals; here a session without a user row
    // adds nothing.
    if (user > 0) add_session_time(t, user, slot, stamp);
  }
}

std::uint16_t count_forward(Tables& t, std::string_view call_sign, Direction direction, GridCell cell,
                            const LogLine& line) {
  // Row 0 means not found, so rows are given from 1: the first station gets row 1. Once bbs_rows
  // stations are entered, new ones share the overflow row.
  std::uint16_t bbs = t.bbs_count > 0 ? bbs_row(t, call_sign) : 0;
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

namespace {

void write_count(Console& con, std::int32_t n, std::string_view after) {
  std::string shown(decimal(n).view());
  shown += after;
  con.write_text(shown);
}

void note_port(std::uint8_t& ports_seen, const LogLine& line) {
  const std::uint8_t port = port_of(port_letter(line));
  // Keeps the highest port plus one, not the number of different ports: ports 0 and 2 give 3.
  // Ports above max_port are ignored.
  if (port <= max_port && port + 1 > ports_seen) ports_seen = static_cast<std::uint8_t>(port + 1);
}

struct Run {
  Config config;
  RunState state;
  std::unique_ptr<Tables> tables = std::make_unique<Tables>();
  Sessions sessions;
  LogLine line;
  LineReader reader;
  std::string log_name;
  // Handed to write_report for each port in turn and then for the total; the HTML and JSON outputs
  // are made from it.
  std::vector<ReportModel> models;
};

// Must come before the passes, which look up the users and days entered here. Only connection
// lines enter a user, but every line enters its day.
void prescan(Run& r, Console& con) {
  Tables& t = *r.tables;
  std::uint8_t ports_seen = 0;
  con.go_to(1, 4);
  con.write_text(msg::lines_read);
  std::int32_t last_shown = 0;
  r.reader.each_line([&](std::string_view raw) {
    add_wrapping(r.state.line_count, 1);
    if (r.state.line_count - last_shown >= 20) {
      con.go_to(25, 4);
      write_count(con, r.state.line_count, " ");
      last_shown = r.state.line_count;
    }
    split_log_line(raw, r.line);
    if (!stamp_is_ten_digits(r.line.stamp)) throw FatalError{7};
    if (line_class(char_at(r.line.code, 1)) == LineClass::connection) {
      note_port(ports_seen, r.line);
      enter_user(t, r.line);
    }
    enter_day(t, stamp_day(r.line.stamp));
  });
  con.go_to(25, 4);
  con.write_text(decimal(r.state.line_count));
  con.write_text(msg::port_total);
  con.write_text(decimal(ports_seen));
  con.end_line();
  // Without this stop, the subtraction below would turn 0 into 255 in the byte. port_count is thus
  // the highest port number.
  if (ports_seen == 0) throw FatalError{4};
  r.state.port_count = static_cast<std::uint8_t>(ports_seen - 1);
}

void port_pass(Run& r, Console& con, std::uint64_t log_bytes) {
  const int p = r.state.current_port;
  const std::string_view name = r.config.port_names[p];
  Tables& t = *r.tables;
  // Port 0 uses rows 6, 8 and 10, and port 1 rows 7, 9 and 11. The two lower rows are cleared at
  // the end, so the finished ports stack up from row 6.
  con.go_to(1, p + 6);
  con.write_text(msg::extraction);
  con.write_text(name);
  con.end_line();
  start_pass(t, r.sessions);
  r.reader.rewind(log_bytes);
  con.go_to(1, p + 8);
  con.write_text(msg::processing);
  std::string of_total(msg::of_total);
  of_total += decimal(r.state.line_count).view();
  std::int32_t counter = 0;
  std::int32_t last_shown = 0;
  // The first line is read without the end test: blank lines at the head of the log
  // reach every pass as one empty line.
  r.reader.each_line([&](std::string_view raw) {
    add_wrapping(counter, 1);
    if (counter - last_shown >= 10) {
      con.go_to(15, p + 8);
      write_count(con, counter, of_total);
      last_shown = counter;
    }
    split_log_line(raw, r.line);
    process_line(t, r.sessions, r.line, r.state);
  });
  con.go_to(15, p + 8);
  // The loop shows every tenth line only: with 37 lines it stops at 30, and this writes the 37.
  write_count(con, counter, of_total);
  // Sessions still open are taken to end at the stamp of the log's last line. Their time must be
  // in before end_scope and write_report use the scope.
  split_log_line(r.reader.last_line(), r.line);
  close_sessions(t, r.sessions, r.line.stamp, r.state);
  end_scope(t, 1, r.state.current_port);
  con.go_to(1, p + 10);
  con.write_text(msg::saving);
  con.end_line();
  write_report(r.config, t, r.state, 1, &r.models);
  con.go_to(1, p + 6);
  con.clear_to_end_of_row();
  con.write_text(msg::port_done_start);
  con.write_text(name);
  con.write_text(msg::port_done_middle);
  con.write_text(port_alphabet.substr(static_cast<std::size_t>(p), 1));
  con.write_text(msg::port_done_end);
  con.end_line();
  con.go_to(1, p + 8);
  con.clear_to_end_of_row();
  con.go_to(1, p + 10);
  con.clear_to_end_of_row();
}

}  // namespace

int run(const std::string& log_word, Console& con, bool json, bool html) {
  auto r = std::make_unique<Run>();
  try {
    read_config(r->config, r->reader);
    show_title(con, r->config);
    reset_all_tables(*r->tables);
    r->log_name = normalise_log_name(log_word);
    if (!r->reader.open(platform::look_up(r->log_name), r->log_name)) return -1;
    if (r->reader.at_input_end()) return -1;
    if (const std::optional<CivilDay> day = local_day(r->reader.file_status().st_mtime)) {
      r->state.log_written_on = *day;
    }
    prescan(*r, con);
    // Read before any rewind, so that every pass is given the same length.
    const std::uint64_t log_bytes = r->reader.bytes_taken();
    // Counters are kept by user row, so the rows must have their final order before the first line
    // is counted.
    sort_users(*r->tables);
    // The bound is included because port_count is the highest port, not a number of ports.
    for (int p = 0; p <= r->state.port_count; ++p) {
      r->state.current_port = static_cast<std::uint8_t>(p);
      port_pass(*r, con, log_bytes);
    }
    r->reader.close();
    r->state.current_port = all_ports_slot;
    // The row just below the last port's: with port_count 2 the ports end on rows 6 to 8, and the
    // total goes on row 9.
    const int row = r->state.port_count + 7;
    con.go_to(1, row);
    con.write_text(msg::saving_total);
    con.end_line();
    end_scope(*r->tables, 0, r->state.current_port);
    write_report(r->config, *r->tables, r->state, 0, &r->models);
    con.go_to(1, row);
    con.clear_to_end_of_row();
    con.write_text(msg::total_done);
    con.end_line();
    // Moves down once for each output made, so the closing message follows directly whichever were
    // asked for.
    int next_row = row + 1;
    LogbookHeading heading;
    heading.program = msg::version.substr(0, msg::version.find('\n'));
    heading.bbs_call = r->config.bbs_call;
    heading.log_name = r->log_name;
    heading.lines = r->state.line_count;
    heading.generated = utc_stamp(generation_time());
    if (html) {
      write_output_file("LOG.html", logbook_html(heading, r->models));
      con.go_to(1, next_row++);
      con.write_text(msg::page_done);
      con.end_line();
    }
    if (json) {
      write_output_file("LOG.json", logbook_json(heading, r->models));
      con.go_to(1, next_row++);
      con.write_text(msg::data_done);
      con.end_line();
    }
    con.go_to(1, next_row);
    con.write_text(msg::finished);
    con.bell();
    con.clear_to_end_of_row();
    return 0;
  } catch (const FatalError&) {
    return -1;
  } catch (const IoFailure&) {
    return -1;
  }
}

}  // namespace vk::reference
