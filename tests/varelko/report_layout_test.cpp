// The layout rules of the report on tables built for each case: times and averages,
// numbers too wide for their fields, 16-bit row totals, the throughput of a BBS, the
// BBS overflow row and the block of a report without forwards.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "report/report.h"
#include "stats_support.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_stats::Pass;

// The report writes into the current directory: the test moves into a fresh one and
// back. Returns the report's lines without their CR LF.
std::vector<std::string> report_of(Pass& p, int scope) {
  // The destruction order matters: dir outlives the inner block, so the process has left the
  // directory before dir goes out of scope, and the report can still be read through dir.
  testing_support::TempDir dir;
  RunState run = p.run;
  // Scope 0 is the report over all ports, so the port becomes all_ports_slot and the file is
  // LOG.T. The change is made on a copy, which leaves p.run as the test set it.
  if (scope == 0) run.current_port = all_ports_slot;
  // The scope is ended before the report is written, the order the assertions below rely on. A
  // test must have filled its counters by then.
  end_scope(p.t(), scope, run.current_port);
  {
    const testing_support::InDirectory in_dir(dir.path());
    write_report(p.config, p.t(), run, scope);
  }
  std::string name = scope == 0 ? "LOG.T" : std::string("LOG.") + port_alphabet[run.current_port];
  std::vector<std::string> lines = testing_support::report_lines(dir.read(name));
  // Each test that builds a report here also checks the width limit, without asking for it. A
  // failure prints the line and does not stop the test.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  return lines;
}

// An n of zero gives an empty string.
std::string repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// The index of the first line that begins with prefix; fails the test when none does.
std::size_t line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line shorter than the prefix does not match, since compare stops at the end of the line.
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
  }
  ADD_FAILURE() << "no line begins with \"" << prefix << '"';
  return 0;
}

// Silent counterpart of line_starting, for tests where the absence of a line is the expected
// result.
bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// Adds to the user's row u and to row 0, which holds the sums over users. Both must move together,
// or the "Total:" line would disagree with the rows above it. Connection counts are 16-bit and
// wrap at 65536; times are 32-bit seconds.
void connect(Pass& p, int u, int scope, std::uint16_t times, std::int32_t seconds) {
  ScopeTables& s = p.s(scope);
  s.user_counters[u][nbc] = static_cast<std::uint16_t>(s.user_counters[u][nbc] + times);
  s.user_counters[0][nbc] = static_cast<std::uint16_t>(s.user_counters[0][nbc] + times);
  s.user_time[u] += seconds;
  s.user_time[0] += seconds;
}

// ---------------------------------------------------------------- times

struct Minutes {
  // Time of the two connections together, not of each.
  std::int32_t seconds;
  const char* summary;   // the number and bracket of "Temps total de connexion"
  const char* row;       // the minutes field of the user's row
  const char* per_conn;  // the average over 2 connections
};

class ConnectionTime : public ::testing::TestWithParam<Minutes> {};

// Minutes are cut, not rounded: 7500 s give 125 minutes, shown as 2 H 5, and over 2 connections 62
// rather than 62.5. In the user's row a time below 60 s becomes "<1".
TEST_P(ConnectionTime, HoursAndMinutesAndTheUserRow) {
  const Minutes& m = GetParam();
  Pass p;
  connect(p, 1, 1, 2, m.seconds);
  std::vector<std::string> lines = report_of(p, 1);
  EXPECT_EQ(lines[line_starting(lines, "  Temps total de connexion")],
            std::string("  Temps total de connexion         : ") + m.summary);
  EXPECT_EQ(lines[line_starting(lines, "  Temps moyen par connexion")],
            std::string("  Temps moyen par connexion        : ") + m.per_conn + " min/connexion.");
  std::string row = lines[line_starting(lines, "Q1ABC ")];
  // The call sign takes the first 6 columns and the minutes the next 7.
  EXPECT_EQ(row.substr(6, 7), m.row);
  // The totals line shows the minutes as a number, never "<1".
  std::string total = lines[line_starting(lines, "Total:")];
  // The summary's number is 6 wide and the field here 7, so one blank goes in front: "   125"
  // becomes "    125".
  EXPECT_EQ(total.substr(6, 7), std::string(m.summary).substr(0, 6).insert(0, " "));
}

// The values sit on both sides of a full minute (59, 60) and a full hour (3599, 3600), where the
// cutting shows.
INSTANTIATE_TEST_SUITE_P(
    Times, ConnectionTime,
    ::testing::Values(Minutes{0, "     0 minutes ,( 0 H 0 min.)", "     <1", "     0"},
                      Minutes{59, "     0 minutes ,( 0 H 0 min.)", "     <1", "     0"},
                      Minutes{60, "     1 minutes ,( 0 H 1 min.)", "      1", "     0"},
                      Minutes{3599, "    59 minutes ,( 0 H 59 min.)", "     59", "    29"},
                      Minutes{3600, "    60 minutes ,( 1 H 0 min.)", "     60", "    30"},
                      Minutes{7500, "   125 minutes ,( 2 H 5 min.)", "    125", "    62"}),
    testing_support::named_by([](const Minutes& m) { return std::to_string(m.seconds) + "Seconds"; }));

// ---------------------------------------------------------------- wide numbers

TEST(Grid, ThousandConnectionsInOneHourShowTheirFirstThreeDigitsInTheDayRow) {
  Pass p;
  for (int i = 0; i < 1000; ++i) {
    char line[40];
    // The counter fills the four digits of minute and second, so it can reach 0999 without
    // touching the hour. The 03 after it is the channel, and CA a connection on port A.
    std::snprintf(line, sizeof line, "041510%04d03CA Q1ABC-1", i);  // all in hour 10
    p.feed(line);
  }
  p.end_pass();
  std::vector<std::string> lines = report_of(p, 1);
  // Below the header come the day's row, a rule and two lines of hour totals. The "Tt" line has
  // the odd hours; the next has the even hours and the grand total, so hour 10 is its sixth field.
  std::size_t header = line_starting(lines, "Jr 00");
  EXPECT_EQ(lines[header + 1], "15" + repeat("  .", 10) + "100" + repeat("  .", 13) + " 1000");
  EXPECT_EQ(lines[header + 3], "Tt" + repeat("     0", 12));
  EXPECT_EQ(lines[header + 4], "    0" + repeat("     0", 4) + "  1000" + repeat("     0", 6) +
                                   "    1000");
  // The user's counter fills its field of 4 with no blank before it.
  EXPECT_EQ(lines[line_starting(lines, "Q1ABC ")].substr(13, 4), "1000");
  EXPECT_EQ(lines[line_starting(lines, "     1   ")], "     1       1000" + repeat("       0", 7));
}

// Row 0 of the grid holds the totals per hour and row 1 the single day. The day's sum is 40000 +
// 30000 = 70000, which less 65536 leaves 4464, while the grand total keeps 70000. The cells show
// only 400 and 300, with no blank between them.
TEST(Grid, DayRowTotalWrapsAt16BitsTheGrandTotalDoesNot) {
  Pass p;
  for (int d : {0, 1}) {
    p.s(1).conn_grid[d][0] = 40000;
    p.s(1).conn_grid[d][1] = 30000;
  }
  std::vector<std::string> lines = report_of(p, 1);
  std::size_t header = line_starting(lines, "Jr 00");
  EXPECT_EQ(lines[header + 1], "15400300" + repeat("  .", 22) + " 4464");
  EXPECT_EQ(lines[header + 3], "Tt 30000" + repeat("     0", 11));
  EXPECT_EQ(lines[header + 4], "40000" + repeat("     0", 11) + "   70000");
}

// The last field of the user's row is 4 wide and starts at column 73, so 12345 is cut to 1234 and
// the row keeps its 77 characters. The totals field is 8 wide and shows the whole number.
TEST(FunctionTable, CounterOfFiveDigitsShowsItsFirstFour) {
  Pass p;
  connect(p, 1, 1, 1, 0);
  p.s(1).user_counters[1][yc] = 12345;
  p.s(1).user_counters[0][yc] = 12345;
  std::vector<std::string> lines = report_of(p, 1);
  std::string row = lines[line_starting(lines, "Q1ABC ")];
  EXPECT_EQ(row.size(), 77u);
  EXPECT_EQ(row.substr(73), "1234");
  EXPECT_EQ(lines[line_starting(lines, "Total:")].substr(69), "   12345");
}

// ---------------------------------------------------------------- BBS traffic

struct Throughput {
  std::int32_t received;
  std::int32_t sent;
  std::int32_t seconds;  // connected time of the station's call sign
  bool flag;             // the station has only forwarded
  bool is_user;
  const char* row;
};

class BbsRow : public ::testing::TestWithParam<Throughput> {};

// The rate needs three things at once: the flag set, a user row with the station's call sign, and
// a connected time above zero. Without one of them the column shows "nc". It is (received + sent)
// * 8 / seconds, cut to a whole number: 960000 / 601 gives 1597.
TEST_P(BbsRow, ShowsTrafficAndBitsPerSecond) {
  const Throughput& c = GetParam();
  Pass p(c.is_user ? std::vector<std::string>{"Q1ABC", "Q7BBS"} : std::vector<std::string>{"Q1ABC"});
  Tables& t = p.t();
  t.bbs_table[1] = "Q7BBS";
  t.bbs_count = 1;
  t.bbs_user_flag[1] = c.flag ? 1 : 0;
  ScopeTables& s = p.s(1);
  s.bbs_msgs[1][0] = 1;
  s.bbs_bytes[1][0] = c.received;
  s.bbs_msgs[1][1] = 1;
  s.bbs_bytes[1][1] = c.sent;
  // The station is user 2, after Q1ABC. Without a user row there is nowhere to keep its time, so
  // c.seconds goes unused.
  if (c.is_user) connect(p, 2, 1, 1, c.seconds);
  std::vector<std::string> lines = report_of(p, 1);
  EXPECT_EQ(lines[line_starting(lines, "  Q7BBS")], c.row);
}

// In the last case 1234567890 * 8 is 9876543120, which wraps at 32 bits to 1286608528. The field
// of 8 then keeps its first digits, 12866085.
INSTANTIATE_TEST_SUITE_P(
    Rows, BbsRow,
    ::testing::Values(
        // 120000 bytes over 600 s: 1600 bits per second.
        Throughput{60000, 60000, 600, true, true,
                   "  Q7BBS   :        1  :    60000  :        1  :    60000  :    1600"},
        Throughput{60000, 60000, 601, true, true,
                   "  Q7BBS   :        1  :    60000  :        1  :    60000  :    1597"},
        Throughput{60000, 60000, 600, false, true,
                   "  Q7BBS   :        1  :    60000  :        1  :    60000  : nc"},
        Throughput{60000, 60000, 600, true, false,
                   "  Q7BBS   :        1  :    60000  :        1  :    60000  : nc"},
        // No connected time: no quotient.
        Throughput{512, 0, 0, true, true,
                   "  Q7BBS   :        1  :      512  :        1  :        0  : nc"},
        // Sizes of ten digits show their first nine; the rate is 32-bit arithmetic.
        Throughput{1234567890, 0, 1, true, true,
                   "  Q7BBS   :        1  :123456789  :        1  :        0  :12866085"}),
    testing_support::named_by([](const Throughput& row) {
      // Test names must be unique within the suite. Three cases share the same size and time, and
      // only the suffixes tell them apart.
      return std::to_string(row.received) + "_" + std::to_string(row.seconds) + "s" +
             (row.flag ? "" : "_NotOnlyForwarded") + (row.is_user ? "" : "_NoUserRow");
    }));

// The list of stations is shared by all scopes but the counters are kept per scope, so a station
// known to the run can still be absent from one port's report.
TEST(BbsTable, StationWithoutTrafficInThisPortHasNoRow) {
  Pass p;
  Tables& t = p.t();
  t.bbs_table[1] = "Q7BBS";
  t.bbs_table[2] = "Q8BBS";
  t.bbs_count = 2;
  p.s(0).bbs_msgs[1][0] = 3;  // forwarded on another port only
  p.s(1).bbs_msgs[2][1] = 1;
  std::vector<std::string> lines = report_of(p, 1);
  EXPECT_FALSE(has_line_starting(lines, "  Q7BBS"));
  EXPECT_TRUE(has_line_starting(lines, "  Q8BBS"));
}

// 41 stations forward one message each: 39 rows, and "Autres" for the 40th and 41st.
Pass forty_one_stations() {
  Pass p;
  // The names run from Q199 down to Q159, so Q199 to Q161 get the 39 rows. Q160, received, and
  // Q159, sent, fall into the overflow row, which therefore has one message of 10 bytes in each
  // direction.
  for (int b = 1; b <= 41; ++b) {
    split_log_line("041510000003MW 1 [10]", p.line);
    // Met in decreasing order.
    reference::count_forward(p.t(), "Q" + std::to_string(200 - b), b <= 40 ? received : sent, GridCell{1, 10}, p.line);
  }
  return p;
}

// Sorting puts Q161 first. From there 39 rows and one spacer lead to the warning, hence first + 39
// + 1.
TEST(BbsTable, OverflowWarningInThePortReportOnly) {
  Pass p = forty_one_stations();
  std::vector<std::string> lines = report_of(p, 1);
  EXPECT_FALSE(has_line_starting(lines, "  Autres"));
  std::size_t first = line_starting(lines, "  Q161");
  std::size_t warning =
      line_starting(lines, "*** Depassement du nombre d indicatifs forwardes enregistrable ***");
  EXPECT_EQ(warning, first + 39 + 1);
  EXPECT_EQ(lines[warning - 1], " ");
  EXPECT_EQ(lines[warning + 1], " ");
  EXPECT_EQ(lines[warning + 2], "                    Principales fonctions utilisees.");
  // The rows were sorted: the last one met comes first.
  EXPECT_EQ(lines[warning - 2].substr(0, 7), "  Q199 ");
}

// Takes the same tables as the port test but asks for scope 0, where the overflow row stands in
// place of the warning. It follows the sorted rows and has no rate.
TEST(BbsTable, AutresRowInLogTOnly) {
  Pass p = forty_one_stations();
  std::vector<std::string> lines = report_of(p, 0);
  EXPECT_FALSE(has_line_starting(lines, "*** Depassement du nombre d indicatifs forwardes"));
  std::size_t autres = line_starting(lines, "  Autres");
  EXPECT_EQ(lines[autres], "  Autres  :        1  :       10  :        1  :       10  : nc");
  EXPECT_EQ(lines[autres - 1].substr(0, 7), "  Q199 ");
  EXPECT_EQ(lines[autres + 1], " ");
  EXPECT_EQ(lines[autres + 2], "                    Principales fonctions utilisees.");
}

// A connection without forwards still yields a user count of 1, so the zeros come from the lack of
// forwards and not from an empty pass. Spacers are lines of one blank.
TEST(ForwardBlock, WithoutForwardsFourTotalsAndTwoSpacers) {
  Pass p;
  connect(p, 1, 1, 1, 600);
  std::vector<std::string> lines = report_of(p, 1);
  EXPECT_FALSE(has_line_starting(lines, "           Nombre de messages Forwardes"));
  std::size_t first = line_starting(lines, "  Nombre de messages forwardes");
  const std::vector<std::string> expected = {
      "  Nombre de messages forwardes                :        0",
      "  Nombre de messages recus en forward         :        0",
      "  Nombre de messages recus en forward inverse :        0",
      "  Nombre de messages refuses car deja recus   :        0",
      " ",
      " ",
      "                    Principales fonctions utilisees."};
  // Stops the test before the slice below could run past the end of the report.
  ASSERT_LE(first + expected.size(), lines.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(first),
                                     lines.begin() + static_cast<long>(first + expected.size())),
            expected);
  EXPECT_EQ(lines[first - 1], " ");
  EXPECT_EQ(lines[first - 2], "  Nombre d utilisateurs            :      1");
}

}  // namespace
}  // namespace vk
