// LOG.json's writer and reader: a small week written in the format's fixed layout; a
// week of models with every field set (control bytes, 0x7F and 0xFF in the texts, the
// overflow rows, unknown years and throughputs) comes back field for field; and each
// kind of document that is not one of ours, or goes past a limit, is refused whole with
// its French cause. The documents refused are the writer's text of a week, its models
// or its text changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "logbook_reading.h"
#include "report/outputs.h"

namespace {

using vk::Logbook;
using vk::ReportModel;

vk::GridFigures grid(std::uint16_t seed, bool overflow_row) {
  vk::GridFigures g;
  for (int d = 0; d < 3; ++d) {
    vk::DayFigures& day = g.days.emplace_back();
    day.label = d == 0 ? "30" : d == 1 ? "31" : "01";
    day.date = d == 2 ? "01-01" : day.label + "-12";
    day.iso_date = d == 2 ? "2027-01-01" : "2026-12-" + day.label;
    for (int h = 0; h < 24; ++h) {
      day.hours[h] = static_cast<std::uint16_t>(seed * (d + 1) + h);
      day.total = static_cast<std::uint16_t>(day.total + day.hours[h]);
    }
  }
  g.days[1].iso_date.clear();  // a day whose year is not known
  if (overflow_row) {
    vk::DayFigures& day = g.days.emplace_back();
    day.label = "99";
    day.overflow = true;
    day.hours[23] = 65535;
    day.total = 65535;
  }
  for (int h = 0; h < 24; ++h) g.hours[h] = static_cast<std::uint16_t>(1000 + h);
  g.total = 2147483647;
  return g;
}

vk::UserFigures user(std::string call, std::uint16_t base, bool overflow = false) {
  vk::UserFigures u;
  u.call_sign = std::move(call);
  u.overflow = overflow;
  u.minutes = -5 - base;
  for (int k = vk::first_counter; k <= vk::last_counter; ++k) u.counters[k] = static_cast<std::uint16_t>(base + k);
  return u;
}

ReportModel report(char port, const vk::LogbookHeading& h) {
  ReportModel m;
  m.port = port;
  m.all_ports = port == 'T';
  m.file = std::string("LOG.") + port;
  if (!m.all_ports) {
    m.name = std::string("Vo\x01\x7F", 4) + "\xFF\x82";
    m.label = "144.650 MH";
  }
  m.bbs_call = h.bbs_call;
  m.first_day = "30-12";
  m.last_day = "01-01";
  m.first_date = "2026-12-30";
  m.last_date = "2027-01-01";
  m.connections = grid(7, m.all_ports);
  m.minutes = 1234;
  if (m.all_ports) {
    m.port_minutes.push_back({'@', "Console", "Clavier", 12});
    m.port_minutes.push_back({'A', std::string("V\x00HF", 4), "\xFF\xE1\xB0 \x1b", 2147483647});
  }
  m.minutes_per_connection = 3;
  m.minutes_per_user = -2147483647 - 1;
  m.messages_killed = 65535;
  m.messages_read = 17;
  m.users = 300;
  m.lines = h.lines;
  m.forwards = grid(3, m.all_ports);
  m.forwarded = 1;
  m.fwd_received = 2;
  m.rev_received = 3;
  m.refused = 4;
  m.station_table = true;
  vk::StationFigures s;
  s.call_sign = "Q1\x7F\xFF\x01";
  s.received_messages = 9;
  s.received_bytes = 123456;
  s.sent_messages = 65535;
  s.sent_bytes = 0;
  s.bits_per_second = 4800;
  m.stations.push_back(s);
  s.call_sign = "Q2BBB";
  s.bits_per_second.reset();
  m.stations.push_back(s);
  if (m.all_ports) {
    s.call_sign = "Autres";
    s.overflow = true;
    m.stations.push_back(s);
  }
  m.user_rows.push_back(user("SYSOP", 1));
  m.user_rows.push_back(user(std::string("Q3\x00\x1f\x7F", 5), 2));
  if (m.all_ports) m.user_rows.push_back(user("Autres", 65000, true));
  m.user_row_count = 2;
  m.user_totals = user("", 100);
  m.days_overflowed = m.all_ports;
  m.users_overflowed = true;
  m.stations_overflowed = m.all_ports;
  return m;
}

Logbook sample_week() {
  Logbook b;
  b.heading.program = "VARELKO 2.06 \x82t\x82";  // written as a text, as every other
  b.heading.bbs_call = "Q9\x01\xFF\x7F" "B";
  b.heading.log_name = "TUK\x1bLOG.\xFF";
  b.heading.lines = 30000;
  b.heading.generated = "2027-01-02T06:00:00Z";
  b.reports = {report('@', b.heading), report('B', b.heading), report('T', b.heading)};
  return b;
}

std::string written(const Logbook& b) { return vk::logbook_json(b.heading, b.reports); }

// Twenty-four counts of an hour, one a line at the given depth.
std::string hour_lines(std::size_t depth, std::uint16_t first = 0) {
  std::string out;
  for (int h = 0; h < 24; ++h) {
    out += std::string(depth, ' ') + std::to_string(first + (h == 23 ? 1 : 0)) + (h == 23 ? "\n" : ",\n");
  }
  return out;
}

// The layout worked out by hand: one field or value a line, each level one blank deeper,
// "key": value, the empty arrays as [], the texts of the log in UTF-8 with the quote, the
// backslash and each control character escaped (0x7F too), 0xFF as the no-break space,
// null for what is unknown, and a line feed at the end.
TEST(LogbookWriter, WritesItsFixedLayout) {
  vk::LogbookHeading h;
  h.program = "VARELKO 2.06";
  h.bbs_call = "Q1BBS";
  h.log_name = std::string("T\"\\\x01\t\x7F\x82\xFF", 8);
  h.lines = 7;
  ReportModel t;
  t.port = 'T';
  t.all_ports = true;
  t.file = "LOG.T";
  t.first_day = "14-12";
  t.last_day = "20-12";
  t.first_date = "2026-12-14";
  t.connections.hours[23] = 1;
  t.connections.total = 1;
  t.port_minutes.push_back({'A', "VHF", "", 5});
  t.users = 1;
  t.lines = 7;
  t.forwards.hours[23] = 1;
  vk::UserFigures u;
  u.call_sign = "Q1ABC";
  u.minutes = 0;
  u.counters[vk::nbc] = 2;
  t.user_rows.push_back(u);
  t.user_row_count = 1;
  t.user_totals = u;
  t.users_overflowed = true;

  auto counters = [](std::size_t depth, const char* nbc) {
    std::string out;
    const std::string in(depth, ' ');
    out += in + "\"minutes\": 0,\n" + in + "\"NbC\": " + nbc + ",\n";
    for (const char* c : {"X.B", "X.D", "X.T", "X.E", "X.I", "M.K", "M.E", "M.L", "D.R", "D.E", "D.L", "Y.E", "Y.L",
                          "Y.R", "Y.C"}) {
      out += in + "\"" + c + "\": 0" + (std::string_view(c) == "Y.C" ? "\n" : ",\n");
    }
    return out;
  };
  const std::string expected =
      "{\n"
      " \"format\": \"varelko-logbook\",\n"
      " \"version\": 2,\n"
      " \"program\": \"VARELKO 2.06\",\n"
      " \"bbs\": \"Q1BBS\",\n"
      " \"log\": \"T\\\"\\\\\\u0001\\t\\u007f\xC3\xA9\xC2\xA0\",\n"
      " \"lines\": 7,\n"
      " \"generated\": null,\n"
      " \"reports\": [\n"
      "  {\n"
      "   \"file\": \"LOG.T\",\n"
      "   \"port\": \"T\",\n"
      "   \"name\": null,\n"
      "   \"label\": null,\n"
      "   \"period\": {\n"
      "    \"from\": \"14-12\",\n"
      "    \"to\": \"20-12\",\n"
      "    \"first\": \"2026-12-14\",\n"
      "    \"last\": null\n"
      "   },\n"
      "   \"connections\": {\n"
      "    \"days\": [],\n"
      "    \"hours\": [\n" +
      hour_lines(5) +
      "    ],\n"
      "    \"total\": 1,\n"
      "    \"minutes\": 0,\n"
      "    \"ports\": [\n"
      "     {\n"
      "      \"port\": \"A\",\n"
      "      \"name\": \"VHF\",\n"
      "      \"label\": \"\",\n"
      "      \"minutes\": 5\n"
      "     }\n"
      "    ],\n"
      "    \"minutes_per_connection\": 0,\n"
      "    \"minutes_per_user\": 0,\n"
      "    \"messages_killed\": 0,\n"
      "    \"messages_read\": 0,\n"
      "    \"users\": 1,\n"
      "    \"lines\": 7\n"
      "   },\n"
      "   \"forwards\": {\n"
      "    \"days\": [],\n"
      "    \"hours\": [\n" +
      hour_lines(5) +
      "    ],\n"
      "    \"total\": 0,\n"
      "    \"forwarded\": 0,\n"
      "    \"received\": 0,\n"
      "    \"reverse_received\": 0,\n"
      "    \"refused\": 0\n"
      "   },\n"
      "   \"stations\": [],\n"
      "   \"users\": [\n"
      "    {\n"
      "     \"call_sign\": \"Q1ABC\",\n"
      "     \"overflow\": false,\n" +
      counters(5, "2") +
      "    }\n"
      "   ],\n"
      "   \"user_totals\": {\n"
      "    \"rows\": 1,\n" +
      counters(4, "2") +
      "   },\n"
      "   \"overflow\": {\n"
      "    \"days\": false,\n"
      "    \"users\": true,\n"
      "    \"stations\": false\n"
      "   }\n"
      "  }\n"
      " ]\n"
      "}\n";
  const std::string got = vk::logbook_json(h, {t});
  EXPECT_EQ(got, expected);
  // And it reads back as it was written.
  const Logbook back = vk::read_logbook(got);
  EXPECT_TRUE(back.heading == h);
  ASSERT_EQ(back.reports.size(), 1u);
  EXPECT_TRUE(back.reports[0].user_rows == t.user_rows);
}

// Each byte of a text of the log as the document writes it: the quote and the backslash
// escaped, the five control characters that have a short escape as it, every other
// control character and the delete character as \u00xx, the slash as it is, a byte above
// 0x7F as its character in UTF-8 (0xFF the no-break space).
TEST(LogbookWriter, WritesEachByteOfATextInItsOwnForm) {
  struct Case {
    std::string byte;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"\"", "\\\""},        {"\\", "\\\\"},        {"/", "/"},           {"\b", "\\b"},
      {"\f", "\\f"},         {"\n", "\\n"},         {"\r", "\\r"},        {"\t", "\\t"},
      {std::string(1, '\0'), "\\u0000"},            {"\x01", "\\u0001"},  {"\x1b", "\\u001b"},
      {"\x1f", "\\u001f"},   {"\x7f", "\\u007f"},   {" ", " "},           {"~", "~"},
      {"\x80", "\xC3\x87"},  {"\x82", "\xC3\xA9"},  {"\xB0", "\xE2\x96\x91"}, {"\xFF", "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    vk::LogbookHeading h;
    h.log_name = "a" + c.byte + "b";
    ReportModel t;
    t.port = 'T';
    t.all_ports = true;
    t.file = "LOG.T";
    const std::string doc = vk::logbook_json(h, {t});
    EXPECT_NE(doc.find("\n \"log\": \"a" + c.written + "b\",\n"), std::string::npos);
  }
}

TEST(LogbookReader, ReadsBackEveryFieldTheWriterWrote) {
  Logbook week = sample_week();
  const std::string doc = written(week);
  vk::LogbookReader reader;
  const Logbook read = vk::read_logbook(reader, doc);
  EXPECT_TRUE(read.heading == week.heading);
  ASSERT_EQ(read.reports.size(), week.reports.size());
  for (std::size_t i = 0; i < week.reports.size(); ++i) {
    SCOPED_TRACE(week.reports[i].file);
    EXPECT_TRUE(read.reports[i] == week.reports[i]);
    // The parts apart, so that a difference says where it is.
    EXPECT_TRUE(read.reports[i].connections == week.reports[i].connections);
    EXPECT_TRUE(read.reports[i].user_rows == week.reports[i].user_rows);
    EXPECT_TRUE(read.reports[i].stations == week.reports[i].stations);
    EXPECT_EQ(read.reports[i].name, week.reports[i].name);
  }

  // Unknown years and time: nulls back to empty texts. The same reader goes on after a
  // refused document, and reads in place, leaving the bytes as they were.
  week.heading.generated.clear();
  for (ReportModel& m : week.reports) m.first_date = m.last_date = "";
  std::string cut = "{";
  EXPECT_THROW(reader.read_in_place(cut), vk::LogbookFault);
  std::string in_place = written(week);
  const Logbook again = reader.read_in_place(in_place);
  EXPECT_EQ(in_place, written(week));
  EXPECT_TRUE(again.heading == week.heading);
  EXPECT_TRUE(again.reports == week.reports);
}

// ---- Documents spoilt one field at a time --------------------------------------------

// Where the n-th field named key stands in the writer's text (0 the first): the start
// of its line and the end of its value, a scalar on that line (its comma left out).
struct FieldLine {
  std::size_t line = std::string::npos, value = 0, end = 0;
};
FieldLine find_field(const std::string& doc, std::string_view key, int nth) {
  const std::string named = "\"" + std::string(key) + "\": ";
  std::size_t at = doc.find(named);
  for (int i = 0; i < nth && at != std::string::npos; ++i) at = doc.find(named, at + 1);
  EXPECT_NE(at, std::string::npos) << key << " " << nth;
  if (at == std::string::npos) return {};
  FieldLine f;
  f.line = doc.rfind('\n', at) + 1;
  f.value = at + named.size();
  f.end = doc.find('\n', at);
  if (doc[f.end - 1] == ',') --f.end;
  return f;
}

// The text with the value of that field replaced.
std::string with_value(std::string doc, std::string_view key, const std::string& value, int nth = 0) {
  const FieldLine f = find_field(doc, key, nth);
  if (f.line != std::string::npos) doc.replace(f.value, f.end - f.value, value);
  return doc;
}

// The text without that field: its line goes, and the comma before it when it was the
// object's last.
std::string without_field(std::string doc, std::string_view key, int nth = 0) {
  const FieldLine f = find_field(doc, key, nth);
  if (f.line == std::string::npos) return doc;
  const std::size_t line_end = doc.find('\n', f.line) + 1;
  if (doc[line_end - 2] == ',') {
    doc.erase(f.line, line_end - f.line);
  } else {
    doc.erase(f.line - 2, line_end - f.line + 1);  // ",\n" before it and the line but its line feed
  }
  return doc;
}

// The sample week's text once its models are changed.
std::string week_with(const std::function<void(Logbook&)>& change) {
  Logbook b = sample_week();
  change(b);
  return written(b);
}

TEST(LogbookReader, RefusesWholeWithItsCause) {
  const std::string good = written(sample_week());
  std::string deep = "{\"format\":\"varelko-logbook\",\"version\":2,\"x\":";
  deep += std::string(20, '[') + std::string(20, ']') + "}";
  std::string bad_utf8 = good;
  bad_utf8.replace(bad_utf8.find("Q2BBB"), 1, "\xC3\x28");
  std::string big = good;
  big.insert(big.size() - 2, vk::max_logbook_bytes, ' ');
  // The first hours of the first day with one hour fewer.
  std::string hours_23 = good;
  const std::size_t first_hour = hours_23.find('\n', hours_23.find("\"hours\": [")) + 1;
  hours_23.erase(first_hour, hours_23.find('\n', first_hour) + 1 - first_hour);
  // The users of LOG.T: 300 rows and "Autres", one more than its table holds.
  auto many_users = [](Logbook& b) {
    std::vector<vk::UserFigures>& rows = b.reports[2].user_rows;
    const vk::UserFigures others = rows.back();
    rows.assign(300, rows.front());
    rows.push_back(others);
  };
  // The users of LOG.T are SYSOP, Q3 and "Autres": "Autres" moved before the last row,
  // then to the front.
  auto others_second_from_last = [](Logbook& b) {
    std::vector<vk::UserFigures>& rows = b.reports[2].user_rows;
    std::swap(rows[1], rows[2]);
  };
  auto others_first = [](Logbook& b) {
    std::vector<vk::UserFigures>& rows = b.reports[2].user_rows;
    std::swap(rows[0], rows[2]);
  };
  auto others_before_a_station = [](Logbook& b) {
    std::vector<vk::StationFigures>& rows = b.reports[2].stations;
    std::swap(rows[1], rows[2]);
  };

  struct Case {
    const char* what;
    std::string document;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"not ours", with_value(good, "format", "\"autre-chose\""),
       "ce n'est pas un fichier de donn\x82" "es de VARELKO"},
      {"not an object", "[1, 2]", "ce n'est pas un fichier de donn\x82" "es de VARELKO"},
      {"another version", with_value(good, "version", "3"), "version 3 non lue par ce programme"},
      {"no version", without_field(good, "version"), "version ? non lue par ce programme"},
      {"cut", good.substr(0, good.size() / 2), "document coup\x82"},
      {"cut in a text", good.substr(0, good.find("Q2BBB") + 2), "document coup\x82"},
      {"empty", "  \n", "document vide"},
      {"bytes after the document", good + "{}", "donn\x82" "es apr\x8As le document"},
      {"malformed", "{\"format\" \"varelko-logbook\"}", "JSON mal form\x82"},
      {"bad UTF-8", bad_utf8, "UTF-8 mal form\x82"},
      {"a raw control byte", "{\"format\":\"varelko\x01\"}", "caract\x8Are de contr\x93le dans un texte"},
      {"too deep", deep, "imbrication trop profonde"},
      {"a number beyond 64 bits", with_value(good, "lines", "123456789012345678901234567890"),
       "nombre mal form\x82 ou trop grand"},
      {"a number beyond a signed 64 bits", with_value(good, "lines", "18446744073709551615"),
       "nombre hors limites : lines"},
      {"a fraction", with_value(good, "lines", "3e4"), "nombre non entier : lines"},
      {"a number out of range", with_value(good, "messages_killed", "65536"), "nombre hors limites : messages_killed"},
      {"a negative count", with_value(good, "NbC", "-1", 3), "nombre hors limites : NbC"},
      {"a text for a number", with_value(good, "lines", "\"30000\""), "nombre attendu : lines"},
      {"301 user rows", week_with(many_users), "trop de lignes : users"},
      {"a text too long", week_with([](Logbook& b) { b.reports[0].user_rows[0].call_sign = "Q1ABCDE"; }),
       "texte trop long : call_sign"},
      {"a character code page 437 lacks", with_value(good, "bbs", "\"Q9\xE2\x82\xAC\""),
       "caract\x8Are absent du code page 437 : bbs"},
      {"the glyph of a control code", with_value(good, "log", "\"\xE2\x98\xBA\""),
       "caract\x8Are absent du code page 437 : log"},
      {"a date that is no date", week_with([](Logbook& b) { b.reports[1].first_date = "2026-02-29"; }),
       "date invalide : first"},
      {"a day's date that is no date",
       week_with([](Logbook& b) { b.reports[2].forwards.days[0].iso_date = "2026-13-01"; }), "date invalide : iso_date"},
      {"a period backwards", week_with([](Logbook& b) { b.reports[0].last_date = "2026-12-29"; }),
       "p\x82riode invalide"},
      {"a stamp that is no time", week_with([](Logbook& b) { b.heading.generated = "2027-01-02T24:00:00Z"; }),
       "heure de g\x82n\x82ration invalide"},
      {"23 hours", hours_23, "il faut 24 heures : hours"},
      {"a field missing", without_field(good, "lines", 1), "champ absent : lines"},
      {"a field twice", "{\"format\":\"varelko-logbook\",\"version\":2,\"version\":2}", "champ en double : version"},
      {"Autres first", week_with(others_first), "ligne Autres mal plac\x82" "e : users"},
      {"Autres second from last", week_with(others_second_from_last), "ligne Autres mal plac\x82" "e : users"},
      {"Autres before a station", week_with(others_before_a_station), "ligne Autres mal plac\x82" "e : stations"},
      {"a port twice", week_with([](Logbook& b) { b.reports[1] = b.reports[0]; }), "port invalide"},
      {"no LOG.T last", week_with([](Logbook& b) { b.reports.pop_back(); }), "pas de rapport LOG.T en dernier"},
      {"over 8 MiB", big, "fichier trop grand"},
  };
  vk::LogbookReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      vk::read_logbook(reader, c.document);
      ADD_FAILURE() << "read";
    } catch (const vk::LogbookFault& f) {
      EXPECT_EQ(f.cause, c.cause);
    }
  }
  // The reader still reads a sound week after them all.
  EXPECT_EQ(vk::read_logbook(reader, good).reports.size(), 3u);
}

}  // namespace
