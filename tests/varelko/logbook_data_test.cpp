// LOG.json against the text reports of the same run: for the fixtures, the sample week
// and generated logs of every shape (overflow rows, cut fields), the JSON of each report
// is read back into a report model, whose text report must be the very file the run
// wrote. Every figure the text shows must so be in the data, and a number the text cuts
// to its field must be the one it was cut from.

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/model.h"
#include "report/report.h"
#include "test_support.h"

namespace {

using nlohmann::json;
using testing_support::ProgramResult;
using testing_support::report_lines;
using testing_support::run_program;
using testing_support::TempDir;
using vk::ReportModel;

template <typename T>
T number(const json& v) {
  return v.get<T>();
}

vk::GridFigures grid_of(const json& g) {
  vk::GridFigures out;
  for (const json& d : g.at("days")) {
    vk::DayFigures day;
    day.label = d.at("day");
    day.overflow = d.at("overflow");
    if (!day.overflow) day.date = d.at("date");
    EXPECT_EQ(d.at("hours").size(), 24u);
    for (int h = 0; h < 24; ++h) day.hours[h] = number<std::uint16_t>(d.at("hours").at(h));
    day.total = d.at("total");
    out.days.push_back(day);
  }
  EXPECT_EQ(g.at("hours").size(), 24u);
  for (int h = 0; h < 24; ++h) out.hours[h] = number<std::uint16_t>(g.at("hours").at(h));
  out.total = g.at("total");
  return out;
}

vk::UserFigures counters_of(const json& row, bool all) {
  vk::UserFigures u;
  u.minutes = row.at("minutes");
  for (int k = vk::first_counter; k <= vk::last_counter; ++k) {
    u.counters[k] = row.at(std::string(vk::counter_heading(k, all)));
  }
  EXPECT_FALSE(row.contains(all ? "X.F" : "M.K"));
  return u;
}

// A report of LOG.json as a model: what the data says of each figure the text shows.
// The names of the tests' configurations and logs are plain ASCII, the same in UTF-8.
ReportModel model_of(const json& r, const std::string& bbs, std::int32_t log_lines) {
  ReportModel m;
  m.file = r.at("file");
  m.port = r.at("port").get<std::string>().at(0);
  m.all_ports = m.file == "LOG.T";
  if (m.all_ports) {
    EXPECT_TRUE(r.at("name").is_null() && r.at("label").is_null());
  } else {
    m.name = r.at("name");
    m.label = r.at("label");
  }
  m.bbs_call = bbs;
  m.first_day = r.at("period").at("from");
  m.last_day = r.at("period").at("to");

  const json& c = r.at("connections");
  m.connections = grid_of(c);
  m.minutes = c.at("minutes");
  if (m.all_ports) {
    for (const json& p : c.at("ports")) {
      m.port_minutes.push_back({p.at("port").get<std::string>().at(0), p.at("name"), p.at("label"), p.at("minutes")});
    }
    m.lines = c.at("lines");
    EXPECT_EQ(m.lines, log_lines);
  } else {
    EXPECT_FALSE(c.contains("ports"));
    EXPECT_FALSE(c.contains("lines"));
  }
  m.minutes_per_connection = c.at("minutes_per_connection");
  m.minutes_per_user = c.at("minutes_per_user");
  m.messages_killed = c.at("messages_killed");
  m.messages_read = c.at("messages_read");
  m.users = c.at("users");

  const json& f = r.at("forwards");
  m.forwards = grid_of(f);
  m.forwarded = f.at("forwarded");
  m.fwd_received = f.at("received");
  m.rev_received = f.at("reverse_received");
  m.refused = f.at("refused");

  for (const json& s : r.at("stations")) {
    vk::StationFigures row;
    row.call_sign = s.at("call_sign");
    row.overflow = s.at("overflow");
    row.received_messages = s.at("received").at("messages");
    row.received_bytes = s.at("received").at("bytes");
    row.sent_messages = s.at("sent").at("messages");
    row.sent_bytes = s.at("sent").at("bytes");
    if (!s.at("bits_per_second").is_null()) row.bits_per_second = s.at("bits_per_second").get<std::int32_t>();
    // Only LOG.T has the "Autres" row, and its throughput is never computed.
    EXPECT_EQ(row.overflow, row.call_sign == "Autres" && m.all_ports) << row.call_sign;
    if (row.overflow) {
      EXPECT_FALSE(row.bits_per_second);
    }
    m.stations.push_back(row);
  }
  m.station_table = !m.stations.empty();

  std::int32_t ordinary_rows = 0;
  for (const json& row : r.at("users")) {
    vk::UserFigures u = counters_of(row, m.all_ports);
    u.call_sign = row.at("call_sign");
    u.overflow = row.at("overflow");
    EXPECT_NE(u.counters[vk::nbc], 0) << u.call_sign;
    if (u.overflow) {
      EXPECT_TRUE(m.all_ports);
      EXPECT_EQ(u.call_sign, "Autres");
    } else {
      ++ordinary_rows;
    }
    m.user_rows.push_back(u);
  }
  m.user_totals = counters_of(r.at("user_totals"), m.all_ports);
  m.user_row_count = r.at("user_totals").at("rows");
  EXPECT_EQ(m.user_row_count, ordinary_rows);

  const json& overflow = r.at("overflow");
  m.days_overflowed = overflow.at("days");
  m.users_overflowed = overflow.at("users");
  m.stations_overflowed = overflow.at("stations");
  return m;
}

// The text report of a model, as the program writes it, in a directory of its own.
std::string text_of(const ReportModel& m) {
  TempDir dir;
  {
    const testing_support::InDirectory in_dir(dir.path());
    vk::write_text_report(m);
  }
  return dir.read(m.file);
}

// Checks one report of LOG.json against its file.
void check_report(const json& r, const std::string& report, const std::string& bbs, std::int32_t log_lines) {
  SCOPED_TRACE(r.at("file").get<std::string>());
  const ReportModel m = model_of(r, bbs, log_lines);
  EXPECT_EQ(m.port, m.all_ports ? 'T' : m.file.at(4));
  const std::vector<std::string> expected = report_lines(report);
  const std::vector<std::string> rendered = report_lines(text_of(m));
  ASSERT_EQ(rendered.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rendered[i], expected[i]) << "line " << i + 1;
}

struct Week {
  TempDir dir;
  json doc;
  std::vector<std::string> report_files;
};

// Every run of these tests: the log last written on 2027-02-01 at 00:00 UTC, read in UTC,
// and the outputs said to be made an hour later.
constexpr long log_written = 1801440000;
const std::string source_date_epoch = "SOURCE_DATE_EPOCH=1801443600";
const std::string generated = "2027-02-01T01:00:00Z";

// Runs VARELKO --json (and --html) in dir on TUKLOG.12 and reads LOG.json.
void run_week(Week& w, const std::string& log_name) {
  const struct timeval times[2] = {{log_written, 0}, {log_written, 0}};
  ASSERT_EQ(utimes((w.dir.path() + "/" + log_name).c_str(), times), 0);
  const ProgramResult r =
      run_program(VARELKO_BIN, {"--json", "--html", log_name}, w.dir.path(), "", {source_date_epoch, "TZ=UTC0"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.err, "");
  ASSERT_TRUE(w.dir.exists("LOG.json"));
  ASSERT_TRUE(w.dir.exists("LOG.html"));
  w.doc = json::parse(w.dir.read("LOG.json"));  // throws on anything but valid JSON in UTF-8
  for (const std::string& name : w.dir.entries()) {
    if (name.rfind("LOG.", 0) == 0 && name != "LOG.json" && name != "LOG.html") w.report_files.push_back(name);
  }
}

// Each day of a grid in log order, with its year: the "DD-MM" of its date, and each one
// later than the one before (a log runs forward, across New Year too); the overflow row
// has none.
void check_days_with_year(const json& grid, const std::string& first, const std::string& last) {
  std::string before;
  std::string seen_last;
  for (const json& day : grid["days"]) {
    if (day["overflow"] == true) {
      EXPECT_TRUE(day["iso_date"].is_null());
      continue;
    }
    const std::string iso = day["iso_date"];
    const std::string date = day["date"];
    ASSERT_EQ(iso.size(), 10u) << iso;
    EXPECT_EQ(iso.substr(8, 2) + "-" + iso.substr(5, 2), date);
    if (before.empty()) {
      EXPECT_EQ(iso, first);
    } else {
      EXPECT_LT(before, iso);
    }
    before = iso;
  }
  EXPECT_EQ(before, last);
}

void check_week(const Week& w, const std::string& log_name, const std::string& first, const std::string& last) {
  const json& d = w.doc;
  EXPECT_EQ(d["format"], "varelko-logbook");
  EXPECT_EQ(d["version"], 2);
  EXPECT_EQ(d["generated"], generated);
  EXPECT_EQ(d["program"].get<std::string>().rfind("VARELKO ", 0), 0u);
  EXPECT_EQ(d["log"], log_name);
  const json& reports = d["reports"];
  ASSERT_EQ(reports.size(), w.report_files.size());
  // In the order the files were written: the ports in order, LOG.T last.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_NE(reports[i]["file"], "LOG.T");
    if (i > 0) {
      EXPECT_LT(std::string("@ABCDEFGH").find(reports[i - 1]["port"].get<std::string>()),
                std::string("@ABCDEFGH").find(reports[i]["port"].get<std::string>()));
    }
  }
  EXPECT_EQ(reports.back()["file"], "LOG.T");
  for (const json& r : reports) {
    EXPECT_EQ(r["period"], json({{"from", first.substr(8, 2) + "-" + first.substr(5, 2)},
                                 {"to", last.substr(8, 2) + "-" + last.substr(5, 2)},
                                 {"first", first},
                                 {"last", last}}))
        << r["file"];
    check_days_with_year(r["connections"], first, last);
    check_days_with_year(r["forwards"], first, last);
    check_report(r, w.dir.read(r["file"]), d["bbs"], d["lines"]);
  }
}

void copy_in(const TempDir& dir, const std::string& from, const std::vector<std::string>& names) {
  for (const std::string& n : names) dir.write(n, testing_support::read_file(from + "/" + n));
}

TEST(LogbookData, FixturesAndSampleWeek) {
  struct Case {
    std::string dir;
    std::string log;
    std::string first, last;  // the period with its year, the log written on 2027-02-01
  };
  for (const Case& c : {Case{FIXTURES_DIR "/logbook", "TUKLOG.50", "2026-12-14", "2026-12-15"},
                        Case{FIXTURES_DIR "/forward", "TUKLOG.10", "2026-03-05", "2026-03-05"},
                        Case{EXAMPLES_DIR, "TUKLOG.51", "2026-12-14", "2026-12-20"}}) {
    SCOPED_TRACE(c.dir);
    Week w;
    copy_in(w.dir, c.dir, {"LOGTUK.CNF", c.log});
    run_week(w, c.log);
    if (HasFatalFailure()) return;
    check_week(w, c.log, c.first, c.last);
  }
}

// A log copied without its date (here on 2027-02-01, which would make its December
// days of 2026) and given its year: every date of LOG.json and LOG.html is of that year.
TEST(LogbookData, AGivenYearDatesALogCopiedWithoutItsDate) {
  Week w;
  copy_in(w.dir, EXAMPLES_DIR, {"LOGTUK.CNF", "TUKLOG.51"});
  const struct timeval times[2] = {{log_written, 0}, {log_written, 0}};
  ASSERT_EQ(utimes(w.dir.file("TUKLOG.51").c_str(), times), 0);
  const ProgramResult r = run_program(VARELKO_BIN, {"--json", "--year", "2025", "--html", "TUKLOG.51"}, w.dir.path(),
                                      "", {source_date_epoch, "TZ=UTC0"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.err, "");
  w.doc = json::parse(w.dir.read("LOG.json"));
  for (const std::string& name : w.dir.entries()) {
    if (name.rfind("LOG.", 0) == 0 && name != "LOG.json" && name != "LOG.html") w.report_files.push_back(name);
  }
  check_week(w, "TUKLOG.51", "2025-12-14", "2025-12-20");
  const std::string page = w.dir.read("LOG.html");
  EXPECT_NE(page.find("14/12/2025"), std::string::npos);
  EXPECT_NE(page.find("20/12/2025"), std::string::npos);
  EXPECT_EQ(page.find("/2026"), std::string::npos);
}

// Generated logs of several shapes: the usual week on nine ports; more call signs,
// days and stations than the tables hold; one busy day whose hourly cells are cut to
// their fields.
TEST(LogbookData, GeneratedLogsOfEveryShape) {
  const std::string config =
      "Q9BBS\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\nUHF,430\r\nHF,14.105\r\nP4,quatre\r\nP5,cinq\r\n"
      "P6,six\r\nP7,sept\r\nP8,huit\r\nOUI\r\n";
  struct Shape {
    std::vector<std::string> args;
    bool overflowing;  // more call signs, days and stations than the tables hold
    bool busy;         // an hour of 1000 connections or more
    std::string first, last;  // the period with its year (the 36th day last when the days overflow)
  };
  const std::vector<Shape> shapes = {
      {{"--lines", "20000", "--seed", "3"}, false, false, "2026-12-14", "2026-12-20"},
      {{"--lines", "60000", "--seed", "4", "--calls", "420", "--days", "40", "--stations", "48"}, true, false,
       "2026-12-14", "2027-01-18"},
      {{"--lines", "200000", "--seed", "5", "--calls", "60", "--days", "1", "--ports", "A"}, false, true, "2026-12-14",
       "2026-12-14"},
  };
  for (const auto& [shape, overflowing, busy, first, last] : shapes) {
    std::string name;
    for (const std::string& s : shape) name += s + " ";
    SCOPED_TRACE(name);
    Week w;
    std::vector<std::string> args{"log"};
    args.insert(args.end(), shape.begin(), shape.end());
    args.insert(args.end(), {"-o", "TUKLOG.12"});
    const ProgramResult made = run_program(LOGGEN_BIN, args, w.dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    w.dir.write("LOGTUK.CNF", config);
    run_week(w, "TUKLOG.12");
    if (HasFatalFailure()) return;
    check_week(w, "TUKLOG.12", first, last);
    const json& t = w.doc["reports"].back();
    if (overflowing) {
      // Every overflow row is there and flagged.
      EXPECT_EQ(t["overflow"], json({{"days", true}, {"users", true}, {"stations", true}}));
      EXPECT_EQ(t["connections"]["days"].back()["day"], "99");
      EXPECT_EQ(t["connections"]["days"].back()["overflow"], true);
      EXPECT_TRUE(t["connections"]["days"].back()["date"].is_null());
      EXPECT_EQ(t["users"].back()["call_sign"], "Autres");
      EXPECT_EQ(t["stations"].back()["call_sign"], "Autres");
    }
    if (busy) {
      // At least one hour of the day holds 1000 connections or more, cut in its row.
      std::int64_t most = 0;
      for (const json& v : t["connections"]["days"][0]["hours"]) most = std::max(most, v.get<std::int64_t>());
      EXPECT_GE(most, 1000);
    }
  }
}

}  // namespace
