// LOG.json against the text reports of the same run: for the fixtures, the sample week
// and generated logs of every shape (overflow rows, cut fields), each line of the text
// that carries figures is rebuilt from the JSON's numbers with the layout rules of the
// report and must be the line the report holds. A number the text shows in full is so
// checked to be the JSON's; one the text cuts to its field, to agree with what it shows.

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using nlohmann::json;
using testing_support::ProgramResult;
using testing_support::report_lines;
using testing_support::run_program;
using testing_support::TempDir;

// The number-field rule: blanks in front, a longer number cut to its first w characters.
std::string field(const std::string& digits, std::size_t w) {
  if (digits.size() >= w) return digits.substr(0, w);
  return std::string(w - digits.size(), ' ') + digits;
}
std::string field(const char* digits, std::size_t w) { return field(std::string(digits), w); }
std::string field(const json& v, std::size_t w) { return field(std::to_string(v.get<std::int64_t>()), w); }
std::string cell(const json& v, std::size_t w) { return v.get<std::int64_t>() == 0 ? field(".", w) : field(v, w); }
std::string padded(const std::string& s, std::size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }

// The index of the first line equal to text at or after from; the size when none.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == text) return i;
  }
  return lines.size();
}

// The lines from index at on must be expected.
void expect_block(const std::vector<std::string>& lines, std::size_t at, const std::vector<std::string>& expected,
                  const std::string& what) {
  ASSERT_LE(at + expected.size(), lines.size()) << what << ": the report ends too soon";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[at + i], expected[i]) << what << ", line " << at + i + 1;
  }
}

const std::string grid_header = "Jr 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 Totl";
const std::string grid_rule = "-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ----";
const std::string user_rule = "------  ----- --- --- --- --- --- --- --- --- --- --- --- --- --- --- --- ---";

// A grid as the report writes it, from the JSON's cells and totals.
std::vector<std::string> grid_lines(const json& g) {
  std::vector<std::string> out{grid_header};
  for (const json& d : g["days"]) {
    std::string row = d["day"].get<std::string>();
    EXPECT_EQ(d["hours"].size(), 24u);
    for (const json& v : d["hours"]) row += cell(v, 3);
    out.push_back(row + field(d["total"], 5));
  }
  out.push_back(grid_rule);
  std::string odd = "Tt";
  for (int h = 1; h < 24; h += 2) odd += field(g["hours"][h], 6);
  std::string even = field(g["hours"][0], 5);
  for (int h = 2; h < 24; h += 2) even += field(g["hours"][h], 6);
  out.push_back(odd);
  out.push_back(even + field(g["total"], 8));
  return out;
}

const char* const counter_keys[2][16] = {
    {"NbC", "X.B", "X.D", "X.T", "X.E", "X.I", "X.F", "M.E", "M.L", "D.R", "D.E", "D.L", "Y.E", "Y.L", "Y.R", "Y.C"},
    {"NbC", "X.B", "X.D", "X.T", "X.E", "X.I", "M.K", "M.E", "M.L", "D.R", "D.E", "D.L", "Y.E", "Y.L", "Y.R", "Y.C"}};

// Checks one report of LOG.json against its file.
void check_report(const json& r, const std::vector<std::string>& lines, const std::string& bbs, std::int64_t log_lines) {
  const std::string file = r["file"];
  SCOPED_TRACE(file);
  const bool all = file == "LOG.T";
  EXPECT_EQ(r["port"], all ? "T" : file.substr(4));
  const json& overflow = r["overflow"];

  // Title and period.
  EXPECT_EQ(lines.at(1), "           Livre de Bord du BBS de " + bbs + " pour " +
                            (all ? std::string("la totalite des ports.")
                                 : "le port " + r["name"].get<std::string>() + " " + r["label"].get<std::string>() + "."));
  if (all) {
    EXPECT_TRUE(r["name"].is_null() && r["label"].is_null());
  }
  EXPECT_EQ(lines.at(5), "                   Pour la periode du " + r["period"]["from"].get<std::string>() + " au " +
                             r["period"]["to"].get<std::string>() + ".");

  // The connection grid and summary.
  const json& c = r["connections"];
  const std::size_t grid_at = find_line(lines, grid_header);
  std::vector<std::string> expected = grid_lines(c);
  expect_block(lines, grid_at, expected, "connection grid");
  const std::int64_t minutes = c["minutes"];
  std::vector<std::string> summary{" ", "  Temps total de connexion         : " + field(c["minutes"], 6) + " minutes ,( " +
                                             std::to_string(minutes / 60) + " H " + std::to_string(minutes % 60) +
                                             " min.)"};
  if (all) {
    for (const json& p : c["ports"]) {
      const std::string minutes_text = std::to_string(p["minutes"].get<std::int64_t>());
      summary.push_back("  Dont voie " + padded(p["label"], 22) + " : " + field(minutes_text, 6) + " minutes.");
    }
  } else {
    EXPECT_FALSE(c.contains("ports"));
  }
  summary.push_back("  Temps moyen par connexion        : " + field(c["minutes_per_connection"], 6) + " min/connexion.");
  summary.push_back("  Temps moyen par utilisateur      : " + field(c["minutes_per_user"], 6) + " min/utilisateur.");
  summary.push_back("  Nombre de messages effaces       : " + field(c["messages_killed"], 6));
  summary.push_back("  Nombre de messages lus           : " + field(c["messages_read"], 6));
  const bool marked = all && c["users"] == 299 && overflow["users"] == true;
  summary.push_back("  Nombre d utilisateurs            : " +
                    field((marked ? ">" : "") + std::to_string(c["users"].get<std::int64_t>()), 6));
  if (all) {
    EXPECT_EQ(c["lines"], log_lines);
    summary.push_back("  Nombre de lignes du LOG          : " + field(c["lines"], 6));
  }
  summary.push_back(" ");
  expect_block(lines, grid_at + expected.size(), summary, "connection summary");
  std::size_t at = grid_at + expected.size() + summary.size();

  // The forward block: the grid only when a message was forwarded.
  const json& f = r["forwards"];
  if (f["total"] != 0) {
    expect_block(lines, at, {"           Nombre de messages Forwardes par Jour et Heure.", " "}, "forward title");
    expected = grid_lines(f);
    expect_block(lines, at + 2, expected, "forward grid");
    at += 2 + expected.size() + 1;
  } else {
    EXPECT_EQ(find_line(lines, "           Nombre de messages Forwardes par Jour et Heure."), lines.size());
  }
  expect_block(lines, at,
               {"  Nombre de messages forwardes                : " + field(f["forwarded"], 8),
                "  Nombre de messages recus en forward         : " + field(f["received"], 8),
                "  Nombre de messages recus en forward inverse : " + field(f["reverse_received"], 8),
                "  Nombre de messages refuses car deja recus   : " + field(f["refused"], 8), " "},
               "forward totals");
  at += 5;

  // The stations, in the report's order; the "Autres" row in LOG.T only.
  const json& stations = r["stations"];
  if (!stations.empty()) {
    expected = {"          :         Recus         :        Envoyes        : Rendement",
                "    BBS   :   NbMess  :   Taille  :   NbMess  :   Taille  :  Bits/s",
                "----------+-----------+-----------+-----------+-----------+-----------"};
    for (const json& s : stations) {
      std::string row = "  " + padded(s["call_sign"], 8) + ":";
      for (const json* v : {&s["received"]["messages"], &s["received"]["bytes"], &s["sent"]["messages"], &s["sent"]["bytes"]}) {
        row += field(*v, 9) + "  :";
      }
      row += s["bits_per_second"].is_null() ? " nc" : field(s["bits_per_second"], 8);
      expected.push_back(row);
      EXPECT_EQ(s["overflow"], s["call_sign"] == "Autres" && all) << row;
      if (s["overflow"] == true) {
        EXPECT_TRUE(s["bits_per_second"].is_null());
      }
    }
    expect_block(lines, at, expected, "station table");
    at += expected.size();
  }
  expect_block(lines, at, {" "}, "after the station table");
  ++at;
  if (!all && overflow["stations"] == true) {
    expect_block(lines, at, {"*** Depassement du nombre d indicatifs forwardes enregistrable ***", " "}, "station warning");
    at += 2;
  }

  // The function table.
  const char* const* keys = counter_keys[all ? 1 : 0];
  const std::size_t table_at = find_line(lines, user_rule, at);
  expected.clear();
  std::int64_t ordinary_rows = 0;
  for (const json& u : r["users"]) {
    std::string name = u["call_sign"];
    std::string row = padded(name.substr(0, 6), 6);
    row += u["minutes"] == 0 ? field("<1", 7) : field(u["minutes"], 7);
    for (int k = 0; k < 16; ++k) row += cell(u[keys[k]], 4);
    expected.push_back(row);
    EXPECT_NE(u["NbC"], 0) << row;
    if (u["overflow"] == true) {
      EXPECT_TRUE(all);
      EXPECT_EQ(name, "Autres");
    } else {
      ++ordinary_rows;
    }
    EXPECT_FALSE(u.contains(all ? "X.F" : "M.K"));
  }
  const json& totals = r["user_totals"];
  EXPECT_EQ(totals["rows"], ordinary_rows);
  expected.push_back(user_rule);
  std::string first = "Total:" + field(totals["minutes"], 7);
  for (int k = 1; k < 16; k += 2) first += field(totals[keys[k]], 8);
  std::string second = field(totals["rows"], 6) + "   ";
  for (int k = 0; k < 16; k += 2) second += field(totals[keys[k]], 8);
  expected.push_back(first);
  expected.push_back(second);
  expect_block(lines, table_at + 1, expected, "function table");
  const bool warned = find_line(lines, "*** Depassement du nombre d indicatifs enregistrable ***") != lines.size();
  EXPECT_EQ(warned, !all && overflow["users"] == true);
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
    const std::vector<std::string> lines = report_lines(w.dir.read(r["file"]));
    check_report(r, lines, d["bbs"], d["lines"]);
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
