// LOG.json: one document holding every figure of the week, written with a JSON library
// so that any text of the log or the configuration gives valid JSON.

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "outputs.h"

namespace vk {
namespace {

using Json = nlohmann::ordered_json;

// A text of the log or the configuration, from code page 437 to UTF-8; the library
// escapes the control characters below 0x20, and logbook_json the delete character.
Json text(std::string_view cp437) {
  std::string utf8;
  platform::append_cp437_as_utf8(utf8, cp437);
  return Json(std::move(utf8));
}

// A date that may be unknown (the overflow row's, or a year not known): null then.
Json optional_text(const std::string& s) { return s.empty() ? Json() : Json(s); }

Json hours_array(const std::uint16_t (&hours)[24]) {
  Json a = Json::array();
  for (std::uint16_t v : hours) a.push_back(v);
  return a;
}

Json grid(const GridFigures& g) {
  Json days = Json::array();
  for (const DayFigures& d : g.days) {
    Json day;
    day["day"] = d.label;
    day["date"] = optional_text(d.date);
    day["iso_date"] = optional_text(d.iso_date);
    day["overflow"] = d.overflow;
    day["hours"] = hours_array(d.hours);
    day["total"] = d.total;
    days.push_back(std::move(day));
  }
  Json out;
  out["days"] = std::move(days);
  out["hours"] = hours_array(g.hours);
  out["total"] = g.total;
  return out;
}

Json counters(Json row, const UserFigures& u, bool all_ports) {
  row["minutes"] = u.minutes;
  for (int k = first_counter; k <= last_counter; ++k) row[std::string(counter_heading(k, all_ports))] = u.counters[k];
  return row;
}

Json report(const ReportModel& r) {
  Json out;
  out["file"] = r.file;
  out["port"] = std::string(1, r.port);
  out["name"] = r.all_ports ? Json() : text(r.name);
  out["label"] = r.all_ports ? Json() : text(r.label);
  out["period"] = {{"from", r.first_day}, {"to", r.last_day}, {"first", optional_text(r.first_date)},
                   {"last", optional_text(r.last_date)}};

  Json c = grid(r.connections);
  c["minutes"] = r.minutes;
  if (r.all_ports) {
    Json ports = Json::array();
    for (const PortMinutes& p : r.port_minutes) {
      ports.push_back({{"port", std::string(1, p.port)}, {"name", text(p.name)}, {"label", text(p.label)}, {"minutes", p.minutes}});
    }
    c["ports"] = std::move(ports);
  }
  c["minutes_per_connection"] = r.minutes_per_connection;
  c["minutes_per_user"] = r.minutes_per_user;
  c["messages_killed"] = r.messages_killed;
  c["messages_read"] = r.messages_read;
  c["users"] = r.users;
  if (r.all_ports) c["lines"] = r.lines;
  out["connections"] = std::move(c);

  Json f = grid(r.forwards);
  f["forwarded"] = r.forwarded;
  f["received"] = r.fwd_received;
  f["reverse_received"] = r.rev_received;
  f["refused"] = r.refused;
  out["forwards"] = std::move(f);

  Json stations = Json::array();
  for (const StationFigures& s : r.stations) {
    Json row;
    row["call_sign"] = text(s.call_sign);
    row["overflow"] = s.overflow;
    row["received"] = {{"messages", s.received_messages}, {"bytes", s.received_bytes}};
    row["sent"] = {{"messages", s.sent_messages}, {"bytes", s.sent_bytes}};
    row["bits_per_second"] = s.bits_per_second ? Json(*s.bits_per_second) : Json();
    stations.push_back(std::move(row));
  }
  out["stations"] = std::move(stations);

  Json users = Json::array();
  for (const UserFigures& u : r.user_rows) {
    Json row;
    row["call_sign"] = text(u.call_sign);
    row["overflow"] = u.overflow;
    users.push_back(counters(std::move(row), u, r.all_ports));
  }
  out["users"] = std::move(users);
  Json totals;
  totals["rows"] = r.user_row_count;
  out["user_totals"] = counters(std::move(totals), r.user_totals, r.all_ports);

  out["overflow"] = {{"days", r.days_overflowed}, {"users", r.users_overflowed},
                     {"stations", r.stations_overflowed}};
  return out;
}

}  // namespace

std::string logbook_json(const LogbookHeading& heading, const std::vector<ReportModel>& reports) {
  Json doc;
  doc["format"] = logbook_format;
  doc["version"] = logbook_version;
  doc["program"] = text(heading.program);
  doc["bbs"] = text(heading.bbs_call);
  doc["log"] = text(heading.log_name);
  doc["lines"] = heading.lines;
  doc["generated"] = optional_text(heading.generated);
  Json list = Json::array();
  for (const ReportModel& r : reports) list.push_back(report(r));
  doc["reports"] = std::move(list);
  // The library writes 0x7F as it is: valid JSON, but a control character that a reader
  // of the file would not see. Outside its strings a JSON text is plain ASCII without it,
  // so each such byte is one in a string and becomes its escape there.
  const std::string dumped = doc.dump(1);
  std::string out;
  out.reserve(dumped.size() + 1);
  for (char c : dumped) {
    if (c == '\x7F') {
      out += "\\u007f";
    } else {
      out += c;
    }
  }
  out += '\n';
  return out;
}

}  // namespace vk
