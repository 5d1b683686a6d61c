// LOG.json: one document holding every figure of the week, written as it goes, field
// after field, into its text: no tree of the document is held beside it, so memory
// running out while it is written leaves nothing to take apart but the text itself.
// The layout is fixed: one field or value a line, each level one blank deeper, a key
// and its value parted by ": ", an empty array or object written "[]" or "{}".

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logbook_keys.h"
#include "outputs.h"
#include "platform/cp437.h"

namespace vk {
namespace {

namespace key = logbook_keys;

// The text of a JSON document, written value by value.
class JsonText {
 public:
  explicit JsonText(std::string& out) : out_(out) {}

  void open_object() { open('{'); }
  void close_object() { close('}'); }
  void open_array() { open('['); }
  void close_array() { close(']'); }

  // The next field of an object: its key, then its value by one of the calls below.
  template <std::size_t N>
  void key(const key::Keys<N>& names, std::size_t i) {
    next_item();
    quoted(names[i]);
    out_ += ": ";
    keyed_ = true;
  }

  void number(std::int64_t v) {
    item();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out_.append(digits, end);
  }
  void boolean(bool b) {
    item();
    out_ += b ? "true" : "false";
  }
  void null() {
    item();
    out_ += "null";
  }
  // A text of ours, plain ASCII (a file name, a port letter, a date).
  void ascii(std::string_view s) {
    item();
    quoted(s);
  }
  // A text of the log or the configuration, from code page 437 to UTF-8: a control byte
  // becomes its control character, written as its escape.
  void text(std::string_view cp437) {
    item();
    out_ += '"';
    for (char c : cp437) {
      if (static_cast<unsigned char>(c) < 0x80) {
        escaped(c);
      } else {
        platform::append_cp437_as_utf8(out_, std::string_view(&c, 1));
      }
    }
    out_ += '"';
  }
  // A text that may be unknown (a date of the overflow row, or of a year not known):
  // null when empty.
  void optional_ascii(std::string_view s) {
    if (s.empty()) {
      null();
    } else {
      ascii(s);
    }
  }

 private:
  // A value: after its key in an object, else the next item of an array (or the
  // document itself).
  void item() {
    if (keyed_) {
      keyed_ = false;
    } else if (depth_ > 0) {
      next_item();
    }
  }
  void next_item() {
    out_ += filled_[depth_] ? ",\n" : "\n";
    filled_[depth_] = true;
    out_.append(depth_, ' ');
  }
  void open(char bracket) {
    item();
    out_ += bracket;
    ++depth_;
    filled_[depth_] = false;
  }
  void close(char bracket) {
    if (filled_[depth_]) {
      out_ += '\n';
      out_.append(depth_ - 1, ' ');
    }
    --depth_;
    out_ += bracket;
  }
  void quoted(std::string_view s) {
    out_ += '"';
    for (char c : s) escaped(c);
    out_ += '"';
  }
  // A character below 0x80 in a JSON string: the quote and the backslash escaped, each
  // control character (and the delete character, which a reader would not see) as its
  // short escape or as \u00XX.
  void escaped(char c) {
    switch (c) {
      case '"': out_ += "\\\""; return;
      case '\\': out_ += "\\\\"; return;
      case '\b': out_ += "\\b"; return;
      case '\f': out_ += "\\f"; return;
      case '\n': out_ += "\\n"; return;
      case '\r': out_ += "\\r"; return;
      case '\t': out_ += "\\t"; return;
      default: break;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      static constexpr char hex[] = "0123456789abcdef";
      out_ += "\\u00";
      out_ += hex[b >> 4];
      out_ += hex[b & 0xF];
    } else {
      out_ += c;
    }
  }

  std::string& out_;
  std::size_t depth_ = 0;
  bool keyed_ = false;
  // Whether the container open at each depth has an item yet; a document of ours nests
  // seven deep.
  bool filled_[16] = {};
};

void hours_array(JsonText& j, const std::uint16_t (&hours)[24]) {
  j.open_array();
  for (std::uint16_t v : hours) j.number(v);
  j.close_array();
}

// The grid's own fields, first in its object (connections or forwards); the object is
// left open for the fields that follow.
template <std::size_t N>
void grid(JsonText& j, const key::Keys<N>& names, const GridFigures& g) {
  namespace d = key::day;
  j.key(names, key::grid::days);
  j.open_array();
  for (const DayFigures& day : g.days) {
    j.open_object();
    j.key(d::names, d::day);
    j.ascii(day.label);
    j.key(d::names, d::date);
    j.optional_ascii(day.date);
    j.key(d::names, d::iso_date);
    j.optional_ascii(day.iso_date);
    j.key(d::names, d::overflow);
    j.boolean(day.overflow);
    j.key(d::names, d::hours);
    hours_array(j, day.hours);
    j.key(d::names, d::total);
    j.number(day.total);
    j.close_object();
  }
  j.close_array();
  j.key(names, key::grid::hours);
  hours_array(j, g.hours);
  j.key(names, key::grid::total);
  j.number(g.total);
}

void counters(JsonText& j, const key::Keys<key::user::count>& names, const UserFigures& u) {
  j.key(names, key::user::minutes);
  j.number(u.minutes);
  for (int k = first_counter; k <= last_counter; ++k) {
    j.key(names, key::user::of_counter(k));
    j.number(u.counters[k]);
  }
}

void connections(JsonText& j, const ReportModel& r) {
  namespace c = key::connections;
  namespace p = key::port_minutes;
  j.open_object();
  grid(j, c::names, r.connections);
  j.key(c::names, c::minutes);
  j.number(r.minutes);
  if (r.all_ports) {
    j.key(c::names, c::ports);
    j.open_array();
    for (const PortMinutes& pm : r.port_minutes) {
      j.open_object();
      j.key(p::names, p::port);
      j.ascii(std::string_view(&pm.port, 1));
      j.key(p::names, p::name);
      j.text(pm.name);
      j.key(p::names, p::label);
      j.text(pm.label);
      j.key(p::names, p::minutes);
      j.number(pm.minutes);
      j.close_object();
    }
    j.close_array();
  }
  j.key(c::names, c::minutes_per_connection);
  j.number(r.minutes_per_connection);
  j.key(c::names, c::minutes_per_user);
  j.number(r.minutes_per_user);
  j.key(c::names, c::messages_killed);
  j.number(r.messages_killed);
  j.key(c::names, c::messages_read);
  j.number(r.messages_read);
  j.key(c::names, c::users);
  j.number(r.users);
  if (r.all_ports) {
    j.key(c::names, c::lines);
    j.number(r.lines);
  }
  j.close_object();
}

void forwards(JsonText& j, const ReportModel& r) {
  namespace f = key::forwards;
  j.open_object();
  grid(j, f::names, r.forwards);
  j.key(f::names, f::forwarded);
  j.number(r.forwarded);
  j.key(f::names, f::received);
  j.number(r.fwd_received);
  j.key(f::names, f::reverse_received);
  j.number(r.rev_received);
  j.key(f::names, f::refused);
  j.number(r.refused);
  j.close_object();
}

void exchange(JsonText& j, std::uint16_t messages, std::int32_t bytes) {
  namespace e = key::exchange;
  j.open_object();
  j.key(e::names, e::messages);
  j.number(messages);
  j.key(e::names, e::bytes);
  j.number(bytes);
  j.close_object();
}

void stations(JsonText& j, const ReportModel& r) {
  namespace s = key::station;
  j.open_array();
  for (const StationFigures& st : r.stations) {
    j.open_object();
    j.key(s::names, s::call_sign);
    j.text(st.call_sign);
    j.key(s::names, s::overflow);
    j.boolean(st.overflow);
    j.key(s::names, s::received);
    exchange(j, st.received_messages, st.received_bytes);
    j.key(s::names, s::sent);
    exchange(j, st.sent_messages, st.sent_bytes);
    j.key(s::names, s::bits_per_second);
    if (st.bits_per_second) {
      j.number(*st.bits_per_second);
    } else {
      j.null();
    }
    j.close_object();
  }
  j.close_array();
}

void users(JsonText& j, const ReportModel& r) {
  namespace u = key::user;
  const key::Keys<u::count>& names = u::names(r.all_ports);
  j.open_array();
  for (const UserFigures& row : r.user_rows) {
    j.open_object();
    j.key(names, u::call_sign);
    j.text(row.call_sign);
    j.key(names, u::overflow);
    j.boolean(row.overflow);
    counters(j, names, row);
    j.close_object();
  }
  j.close_array();
}

void user_totals(JsonText& j, const ReportModel& r) {
  namespace u = key::user;
  const key::Keys<u::count>& names = u::totals_names(r.all_ports);
  j.open_object();
  j.key(names, u::rows);
  j.number(r.user_row_count);
  counters(j, names, r.user_totals);
  j.close_object();
}

void report(JsonText& j, const ReportModel& r) {
  namespace k = key::report;
  namespace p = key::period;
  namespace o = key::overflow;
  j.open_object();
  j.key(k::names, k::file);
  j.ascii(r.file);
  j.key(k::names, k::port);
  j.ascii(std::string_view(&r.port, 1));
  j.key(k::names, k::name);
  if (r.all_ports) {
    j.null();
  } else {
    j.text(r.name);
  }
  j.key(k::names, k::label);
  if (r.all_ports) {
    j.null();
  } else {
    j.text(r.label);
  }
  j.key(k::names, k::period);
  j.open_object();
  j.key(p::names, p::from);
  j.ascii(r.first_day);
  j.key(p::names, p::to);
  j.ascii(r.last_day);
  j.key(p::names, p::first);
  j.optional_ascii(r.first_date);
  j.key(p::names, p::last);
  j.optional_ascii(r.last_date);
  j.close_object();
  j.key(k::names, k::connections);
  connections(j, r);
  j.key(k::names, k::forwards);
  forwards(j, r);
  j.key(k::names, k::stations);
  stations(j, r);
  j.key(k::names, k::users);
  users(j, r);
  j.key(k::names, k::user_totals);
  user_totals(j, r);
  j.key(k::names, k::overflow);
  j.open_object();
  j.key(o::names, o::days);
  j.boolean(r.days_overflowed);
  j.key(o::names, o::users);
  j.boolean(r.users_overflowed);
  j.key(o::names, o::stations);
  j.boolean(r.stations_overflowed);
  j.close_object();
  j.close_object();
}

}  // namespace

std::string logbook_json(const LogbookHeading& heading, const std::vector<ReportModel>& reports) {
  namespace k = key::root;
  std::string out;
  JsonText j(out);
  j.open_object();
  j.key(k::names, k::format);
  j.ascii(logbook_format);
  j.key(k::names, k::version);
  j.number(logbook_version);
  j.key(k::names, k::program);
  j.text(heading.program);
  j.key(k::names, k::bbs);
  j.text(heading.bbs_call);
  j.key(k::names, k::log);
  j.text(heading.log_name);
  j.key(k::names, k::lines);
  j.number(heading.lines);
  j.key(k::names, k::generated);
  j.optional_ascii(heading.generated);
  j.key(k::names, k::reports);
  j.open_array();
  for (const ReportModel& r : reports) report(j, r);
  j.close_array();
  j.close_object();
  out += '\n';
  return out;
}

}  // namespace vk
