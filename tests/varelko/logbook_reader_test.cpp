// LOG.json's reader against its writer: a week of models with every field set (control
// bytes, 0x7F and 0xFF in the texts, the overflow rows, unknown years and throughputs)
// comes back field for field; and each kind of document that is not one of ours, or
// goes past a limit, is refused whole with its French cause.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/logbook_reader.h"
#include "report/outputs.h"

namespace {

using Json = nlohmann::ordered_json;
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
  b.heading.program = "VARELKO 2.06";
  b.heading.bbs_call = "Q9\x01\xFF\x7F" "B";
  b.heading.log_name = std::string("TUK\x1bLOG.\xFF", 11);
  b.heading.lines = 30000;
  b.heading.generated = "2027-01-02T06:00:00Z";
  b.reports = {report('@', b.heading), report('B', b.heading), report('T', b.heading)};
  return b;
}

std::string written(const Logbook& b) { return vk::logbook_json(b.heading, b.reports); }

TEST(LogbookReader, ReadsBackEveryFieldTheWriterWrote) {
  Logbook week = sample_week();
  const std::string doc = written(week);
  vk::LogbookReader reader;
  const Logbook read = reader.read(doc);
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
  // refused document, and reads in place the same.
  week.heading.generated.clear();
  for (ReportModel& m : week.reports) m.first_date = m.last_date = "";
  EXPECT_THROW(reader.read("{"), vk::LogbookFault);
  std::string in_place = written(week);
  const Logbook again = reader.read_in_place(in_place);
  EXPECT_EQ(in_place, written(week));
  EXPECT_TRUE(again.heading == week.heading);
  EXPECT_TRUE(again.reports == week.reports);
}

// The sample week as JSON, to be spoilt one field at a time.
Json sample_json() { return Json::parse(written(sample_week())); }
std::string dumped(const Json& j) { return j.dump(1); }

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(LogbookReader, RefusesWholeWithItsCause) {
  const std::string good = written(sample_week());
  std::string deep = "{\"format\":\"varelko-logbook\",\"version\":2,\"x\":";
  deep += std::string(20, '[') + std::string(20, ']') + "}";
  std::string bad_utf8 = good;
  bad_utf8.replace(bad_utf8.find("Q2BBB"), 1, "\xC3\x28");
  std::string big = good;
  big.insert(big.size() - 2, vk::max_logbook_bytes, ' ');

  auto with = [](auto change) {
    Json j = sample_json();
    change(j);
    return dumped(j);
  };
  Json::array_t many_users(301, sample_json()["reports"][2]["users"][0]);
  many_users.back() = sample_json()["reports"][2]["users"].back();

  struct Case {
    const char* what;
    std::string document;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"not ours", with([](Json& j) { j["format"] = "autre-chose"; }),
       "ce n'est pas un fichier de donn\x82" "es de VARELKO"},
      {"not an object", "[1, 2]", "ce n'est pas un fichier de donn\x82" "es de VARELKO"},
      {"another version", with([](Json& j) { j["version"] = 3; }), "version 3 non lue par ce programme"},
      {"no version", with([](Json& j) { j.erase("version"); }), "version ? non lue par ce programme"},
      {"cut", good.substr(0, good.size() / 2), "document coup\x82"},
      {"cut in a text", good.substr(0, good.find("Q2BBB") + 2), "document coup\x82"},
      {"empty", "  \n", "document vide"},
      {"bytes after the document", good + "{}", "donn\x82" "es apr\x8As le document"},
      {"malformed", "{\"format\" \"varelko-logbook\"}", "JSON mal form\x82"},
      {"bad UTF-8", bad_utf8, "UTF-8 mal form\x82"},
      {"a raw control byte", "{\"format\":\"varelko\x01\"}", "caract\x8Are de contr\x93le dans un texte"},
      {"too deep", deep, "imbrication trop profonde"},
      {"a number beyond 64 bits", replaced(good, "\"lines\": 30000", "\"lines\": 123456789012345678901234567890"),
       "nombre mal form\x82 ou trop grand"},
      {"a number beyond a signed 64 bits", replaced(good, "\"lines\": 30000", "\"lines\": 18446744073709551615"),
       "nombre hors limites : lines"},
      {"a fraction", replaced(good, "\"lines\": 30000", "\"lines\": 3e4"), "nombre non entier : lines"},
      {"a number out of range", with([](Json& j) { j["reports"][0]["connections"]["messages_killed"] = 65536; }),
       "nombre hors limites : messages_killed"},
      {"a negative count", with([](Json& j) { j["reports"][1]["users"][0]["NbC"] = -1; }),
       "nombre hors limites : NbC"},
      {"a text for a number", with([](Json& j) { j["lines"] = "30000"; }), "nombre attendu : lines"},
      {"301 user rows", with([&](Json& j) { j["reports"][2]["users"] = many_users; }), "trop de lignes : users"},
      {"a text too long", with([](Json& j) { j["reports"][0]["users"][0]["call_sign"] = "Q1ABCDE"; }),
       "texte trop long : call_sign"},
      {"a character code page 437 lacks", with([](Json& j) { j["bbs"] = "Q9\xE2\x82\xAC"; }),
       "caract\x8Are absent du code page 437 : bbs"},
      {"the glyph of a control code", with([](Json& j) { j["log"] = "\xE2\x98\xBA"; }),
       "caract\x8Are absent du code page 437 : log"},
      {"a date that is no date", with([](Json& j) { j["reports"][1]["period"]["first"] = "2026-02-29"; }),
       "date invalide : first"},
      {"a day's date that is no date", with([](Json& j) { j["reports"][2]["forwards"]["days"][0]["iso_date"] = "2026-13-01"; }),
       "date invalide : iso_date"},
      {"a period backwards", with([](Json& j) { j["reports"][0]["period"]["last"] = "2026-12-29"; }),
       "p\x82riode invalide"},
      {"a stamp that is no time", with([](Json& j) { j["generated"] = "2027-01-02T24:00:00Z"; }),
       "heure de g\x82n\x82ration invalide"},
      {"23 hours", with([](Json& j) { j["reports"][0]["connections"]["hours"].erase(0); }),
       "il faut 24 heures : hours"},
      {"a field missing", with([](Json& j) { j["reports"][2]["connections"].erase("lines"); }), "champ absent : lines"},
      {"a field twice", "{\"format\":\"varelko-logbook\",\"version\":2,\"version\":2}", "champ en double : version"},
      {"Autres before a row", with([](Json& j) { std::swap(j["reports"][2]["users"][0], j["reports"][2]["users"][2]); }),
       "ligne Autres mal plac\x82" "e : users"},
      {"a port twice", with([](Json& j) { j["reports"][1] = j["reports"][0]; }), "port invalide"},
      {"no LOG.T last", with([](Json& j) { j["reports"].erase(2); }), "pas de rapport LOG.T en dernier"},
      {"over 8 MiB", big, "fichier trop grand"},
  };
  vk::LogbookReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      reader.read(c.document);
      ADD_FAILURE() << "read";
    } catch (const vk::LogbookFault& f) {
      EXPECT_EQ(f.cause, c.cause);
    }
  }
  // The reader still reads a sound week after them all.
  EXPECT_EQ(reader.read(good).reports.size(), 3u);
}

}  // namespace
