// VARELKO on a generated log of five million lines that fills every overflow row: the
// days past the 36th, the call signs past the 299th and the stations past the table's
// end. The longest test of the suite, so a binary of its own, labelled long.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "configs.h"
#include "sound_reports.h"
#include "test_support.h"

namespace {

using testing_reports::expect_sound_reports;
using testing_configs::sound_config;
using testing_support::ProgramResult;
using testing_support::report_lines;
using testing_support::run_program;
using testing_support::TempDir;

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Numbers in a report field of width w: cut to their first w characters.
std::string fit_right(unsigned value, std::size_t w) {
  std::string s = std::to_string(value);
  return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), ' ') + s;
}
std::string cell_or_dot(unsigned value, std::size_t w) {
  return value == 0 ? std::string(w - 1, ' ') + "." : fit_right(value, w);
}

// What the overflow rows of LOG.T must hold, counted from the log itself: the days
// after the first 36 share row 99, the call signs after the first 299 (in order of
// first connection) share "Autres". Counters wrap at 65536 as the report's do.
struct Overflow {
  std::uint16_t day_cells[24] = {};
  std::uint16_t autres_connections = 0;
  std::size_t days = 0;
  std::size_t users = 0;  // call signs in the table, at most 299
  long bare_connection_codes = 0;
};

Overflow count_overflow(const std::string& log) {
  Overflow o;
  std::vector<std::string> days;
  std::set<std::string> day_set, users;
  struct Connection {
    bool overflow_day;
    int hour;
    std::string call;
  };
  std::vector<Connection> connections;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\r', start);
    if (end == std::string::npos) end = log.size();
    const std::string_view line(log.data() + start, end - start);
    start = end + 1;
    if (start < log.size() && log[start] == '\n') ++start;
    if (line.size() < 12) continue;
    const std::string key(line.substr(0, 4));
    if (day_set.count(key) == 0) {
      days.push_back(key);
      day_set.insert(key);
    }
    const std::size_t blank = line.find(' ');
    const std::string_view code = line.substr(12, blank == std::string_view::npos ? 4 : std::min<std::size_t>(4, blank - 12));
    if (code.empty() || code[0] != 'C') continue;
    if (code.size() < 2) {
      ++o.bare_connection_codes;
      continue;
    }
    const std::string_view text = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1, 78);
    const std::size_t dash = text.find('-');
    const std::string call = code[1] == '@' ? "SYSOP" : dash == std::string_view::npos ? "" : std::string(text.substr(0, std::min<std::size_t>(dash, 6)));
    if (users.size() < 299) users.insert(call);
    if (std::string_view("@ABCDEFGH").find(code[1]) == std::string_view::npos) continue;
    bool overflow_day = true;
    for (std::size_t d = 0; d < days.size() && d < 36; ++d) overflow_day = overflow_day && days[d] != key;
    connections.push_back({overflow_day, (line[4] - '0') * 10 + (line[5] - '0'), call});
  }
  for (const Connection& c : connections) {
    if (c.overflow_day && c.hour <= 23) ++o.day_cells[c.hour];
    if (users.count(c.call) == 0) ++o.autres_connections;
  }
  o.days = days.size();
  o.users = users.size();
  return o;
}

TEST(HugeLog, FiveMillionLinesFillEveryOverflowRow) {
  // The build says how many lines: the sanitizer tree runs a tenth of the log, since the
  // whole of it takes half a minute there, and half a million lines still overflow every
  // table.
  const std::string lines = HUGE_LOG_LINES;
  TempDir dir;
  const ProgramResult made = run_program(LOGGEN_BIN, {"log", "--lines", lines, "--seed", "6", "--calls", "1000", "--days", "60",
                                                  "--stations", "100", "-o", "TUKLOG.12"},
                                         dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  dir.write("LOGTUK.CNF", sound_config);
  const ProgramResult r = run_program(VARELKO_BIN, {"TUKLOG.12"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Nombre de lignes lues : " + lines + "  Nombre de ports : 9"), std::string::npos) << r.out;
  expect_sound_reports(dir, {"LOGTUK.CNF", "TUKLOG.12"});

  const Overflow o = count_overflow(dir.read("TUKLOG.12"));
  ASSERT_GT(o.days, 36u);
  ASSERT_EQ(o.users, 299u);
  ASSERT_GT(o.autres_connections, 0);
  ASSERT_EQ(o.bare_connection_codes, 0);

  const std::vector<std::string> t = report_lines(dir.read("LOG.T"));
  // Row 99 of the connection grid, the first grid of the report.
  std::string row_99 = "99";
  std::uint16_t total = 0;
  for (std::uint16_t cell : o.day_cells) {
    row_99 += cell_or_dot(cell, 3);
    total = static_cast<std::uint16_t>(total + cell);
  }
  row_99 += fit_right(total, 5);
  // The last row of each grid, above its rule: the connections first, then the forwards.
  std::vector<std::string> last_rows;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i].rfind("-- -- --", 0) == 0) last_rows.push_back(t[i - 1]);
  }
  ASSERT_EQ(last_rows.size(), 2u);
  EXPECT_EQ(last_rows[0], row_99);
  EXPECT_EQ(last_rows[1].substr(0, 2), "99");
  EXPECT_TRUE(has_line(t, "  Nombre d utilisateurs            :   >299"));
  // "Autres" ends the function table: its connections are those of every call sign
  // past the first 299.
  std::string autres;
  for (const std::string& line : t) {
    if (line.rfind("Autres", 0) == 0) autres = line;
  }
  ASSERT_EQ(autres.size(), 77u) << autres;
  EXPECT_EQ(autres.substr(13, 4), cell_or_dot(o.autres_connections, 4));
  bool bbs_autres = false;
  for (const std::string& line : t) bbs_autres = bbs_autres || line.rfind("  Autres  :", 0) == 0;
  EXPECT_TRUE(bbs_autres) << "the Autres row of the BBS table";

  // The port reports warn instead of showing the overflow rows: of the call signs in
  // each, of the stations from the pass where their table filled up on.
  const std::string users_warning = "*** Depassement du nombre d indicatifs enregistrable ***";
  const std::string stations_warning = "*** Depassement du nombre d indicatifs forwardes enregistrable ***";
  EXPECT_FALSE(has_line(t, users_warning));
  EXPECT_FALSE(has_line(t, stations_warning));
  bool stations_full = false;
  for (char port : std::string("@ABCDEFGH")) {
    const std::vector<std::string> p = report_lines(dir.read(std::string("LOG.") + port));
    EXPECT_TRUE(has_line(p, users_warning)) << port;
    const bool warned = has_line(p, stations_warning);
    EXPECT_TRUE(warned || !stations_full) << "the station table cannot empty again, LOG." << port;
    stations_full = stations_full || warned;
    for (const std::string& line : p) EXPECT_NE(line.rfind("Autres", 0), 0u) << port;
  }
  EXPECT_TRUE(stations_full);
}

}  // namespace
