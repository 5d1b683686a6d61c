// Whole runs over generated logs, for the report cases that need the pre-scan and every
// pass: more days or call signs than the tables hold, a station's throughput flag
// across the passes of several ports, and the line widths of a large log.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::TempDir;

std::string stamp(int month, int day, int second_of_day) {
  char s[64];
  std::snprintf(s, sizeof s, "%02d%02d%02d%02d%02d", month, day, second_of_day / 3600,
                second_of_day / 60 % 60, second_of_day % 60);
  return s;
}

// One log line: stamp, channel, code and text.
std::string log_line(int month, int day, int second_of_day, int channel, const std::string& code,
                     const std::string& text = "") {
  char ch[16];
  std::snprintf(ch, sizeof ch, "%02d", channel);
  std::string line = stamp(month, day, second_of_day) + ch + code;
  if (!text.empty()) line += " " + text;
  return line + "\r\n";
}

const std::string two_ports_cnf = "Q9BBS\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\nUHF,430\r\n***\r\nOUI\r\n";

struct LogRun {
  TempDir dir;
  ProgramResult result;
  std::vector<std::string> lines(const std::string& report) const {
    return testing_support::report_lines(dir.read(report));
  }
};

void run_log(LogRun& r, const std::string& cnf, const std::string& log) {
  r.dir.write("LOGTUK.CNF", cnf);
  r.dir.write("TUKLOG.12", log);
  r.result = run_program(VARELKO_BIN, {"TUKLOG.12"}, r.dir.path());
  EXPECT_EQ(r.result.status, 0) << r.result.out;
  EXPECT_EQ(r.result.err, "");
}

std::size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  ADD_FAILURE() << "no line \"" << line << '"';
  return lines.size();
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

std::string repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

const std::string grid_header =
    "Jr 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 Totl";
const std::string grid_rule =
    "-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ----";

// ---------------------------------------------------------------- days

class ManyDays : public ::testing::TestWithParam<int> {};

TEST_P(ManyDays, DaysPastTheThirtySixthShareTheRow99) {
  const int days = GetParam();
  // One connection of the SYSOP at 10:00 on every day from 1 January on.
  std::string log;
  for (int i = 0; i < days; ++i) {
    const int month = i < 31 ? 1 : 2;
    const int day = i < 31 ? i + 1 : i - 30;
    log += log_line(month, day, 36000, 1, "C@", "SYSOP-1");
    log += log_line(month, day, 36060, 1, "XB", "SYSOP");
  }
  LogRun r;
  run_log(r, two_ports_cnf, log);
  std::vector<std::string> lines = r.lines("LOG.@");
  // The 36th day is 5 February; later days are not part of the period.
  EXPECT_TRUE(contains(lines, "                   Pour la periode du 01-01 au 05-02."));
  std::size_t header = index_of(lines, grid_header);
  ASSERT_LT(header + 38, lines.size());
  const std::string one_at_ten = repeat("  .", 10) + "  1" + repeat("  .", 13) + "    1";
  for (int i = 0; i < 36; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%02d", i < 31 ? i + 1 : i - 30);
    EXPECT_EQ(lines[header + 1 + static_cast<std::size_t>(i)], label + one_at_ten) << i;
  }
  const int overflow = days - 36;
  std::size_t next = header + 37;
  if (overflow > 0) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%3d", overflow);
    char total[16];
    std::snprintf(total, sizeof total, "%5d", overflow);
    EXPECT_EQ(lines[next], "99" + repeat("  .", 10) + cell + repeat("  .", 13) + total);
    ++next;
  }
  EXPECT_EQ(lines[next], grid_rule);
  char all[16];
  std::snprintf(all, sizeof all, "%6d", days);
  char grand[16];
  std::snprintf(grand, sizeof grand, "%8d", days);
  EXPECT_EQ(lines[next + 2], "    0" + repeat("     0", 4) + all + repeat("     0", 6) + grand);
}

INSTANTIATE_TEST_SUITE_P(Days, ManyDays, ::testing::Values(36, 37, 38),
    testing_support::named_by([](int days) { return std::to_string(days) + "Days"; }));

// ---------------------------------------------------------------- call signs

TEST(ManyUsers, ThreeHundredCallSignsFillTheTableAndTheRestGoesToAutres) {
  // 299 call signs connect for a minute each, on port A; the 300th stays connected
  // until the last line of the log, two minutes later.
  std::string log;
  for (int i = 0; i < 299; ++i) {
    char call[16];
    std::snprintf(call, sizeof call, "Q1A%03d", i);
    log += log_line(12, 15, 28800 + 120 * i, 1, "CA", std::string(call) + "-1");
    log += log_line(12, 15, 28860 + 120 * i, 1, "XB", call);
  }
  log += log_line(12, 15, 64800, 7, "CA", "Q1A299-1");
  log += log_line(12, 15, 64920, 50, "MR", "1");
  LogRun r;
  run_log(r, two_ports_cnf, log);

  const std::string warning = "*** Depassement du nombre d indicatifs enregistrable ***";
  const std::string one_minute = "      1   1   1" + repeat("   .", 14);
  for (const char* report : {"LOG.@", "LOG.A"}) {
    SCOPED_TRACE(report);
    std::vector<std::string> lines = r.lines(report);
    std::size_t at = index_of(lines, warning);
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at - 1], " ");
    EXPECT_EQ(lines[at + 1], " ");
    EXPECT_EQ(lines[at + 2], "Legende :");
    for (const std::string& line : lines) EXPECT_NE(line.substr(0, 6), "Autres");
  }
  std::vector<std::string> a = r.lines("LOG.A");
  EXPECT_TRUE(contains(a, "  Nombre d utilisateurs            :    299"));
  EXPECT_EQ(a[index_of(a, warning) - 2].substr(0, 9), "   299   ");
  EXPECT_TRUE(contains(a, "Q1A298" + one_minute));

  std::vector<std::string> t = r.lines("LOG.T");
  EXPECT_FALSE(contains(t, warning));
  EXPECT_TRUE(contains(t, "  Nombre d utilisateurs            :   >299"));
  // The "Autres" row ends the rows, with the time of the session closed at the end
  // of the pass; the count of rows leaves it out.
  std::size_t autres = index_of(t, "Autres      2   1" + repeat("   .", 15));
  ASSERT_LT(autres + 3, t.size());
  EXPECT_EQ(t[autres - 1], "Q1A298" + one_minute);
  EXPECT_EQ(t[autres + 1].substr(0, 6), "------");
  EXPECT_EQ(t[autres + 2], "Total:    301     299       0       0       0       0       0       0       0");
  EXPECT_EQ(t[autres + 3], "   299        300       0       0       0       0       0       0       0");
}

// ---------------------------------------------------------------- throughput flag

// Two stations on ports A and B, each connected for 100 s in every session; port @
// has no connection at all.
std::string two_stations_log() {
  std::string log;
  // Port A: Q6BBS only forwards (800 bytes in 100 s); Q7BBS forwards and reads.
  log += log_line(3, 5, 36000, 2, "CA", "Q6BBS-1");
  log += log_line(3, 5, 36010, 2, "MW", "1 [800]");
  log += log_line(3, 5, 36100, 2, "XD", "Q6BBS");
  log += log_line(3, 5, 37000, 3, "CA", "Q7BBS-1");
  log += log_line(3, 5, 37010, 3, "MW", "2 [1000]");
  log += log_line(3, 5, 37020, 3, "MR", "3");
  log += log_line(3, 5, 37100, 3, "XD", "Q7BBS");
  // Port B: now Q6BBS also reads, and Q7BBS only forwards.
  log += log_line(3, 5, 40000, 4, "CB", "Q6BBS-1");
  log += log_line(3, 5, 40010, 4, "M>", "4 [500]");
  log += log_line(3, 5, 40020, 4, "MR", "5");
  log += log_line(3, 5, 40100, 4, "XD", "Q6BBS");
  log += log_line(3, 5, 41000, 5, "CB", "Q7BBS-1");
  log += log_line(3, 5, 41010, 5, "MW", "6 [300]");
  log += log_line(3, 5, 41100, 5, "XD", "Q7BBS");
  return log;
}

TEST(ThroughputFlag, ClearedInOnePortStaysClearedInLaterReports) {
  const std::string log = two_stations_log();
  LogRun r;
  run_log(r, two_ports_cnf, log);

  std::vector<std::string> a = r.lines("LOG.A");
  EXPECT_TRUE(contains(a, "  Q6BBS   :        1  :      800  :        0  :        0  :      64"));
  EXPECT_TRUE(contains(a, "  Q7BBS   :        1  :     1000  :        0  :        0  : nc"));
  std::vector<std::string> b = r.lines("LOG.B");
  EXPECT_TRUE(contains(b, "  Q6BBS   :        0  :        0  :        1  :      500  : nc"));
  EXPECT_TRUE(contains(b, "  Q7BBS   :        1  :      300  :        0  :        0  : nc"));
  std::vector<std::string> t = r.lines("LOG.T");
  EXPECT_TRUE(contains(t, "  Q6BBS   :        1  :      800  :        1  :      500  : nc"));
  EXPECT_TRUE(contains(t, "  Q7BBS   :        2  :     1300  :        0  :        0  : nc"));
  // Port @ had no forward: no BBS table at all.
  for (const std::string& line : r.lines("LOG.@")) EXPECT_NE(line.substr(0, 7), "  Q6BBS");
}

TEST(BbsTable, SortedStationsKeepTheTrafficSentToThem) {
  // Four stations on port A, met in falling text order, each sent one message and
  // connected for 100 s: the sort turns the table round, so every row moves.
  std::string log;
  const char* calls[] = {"Q4BB", "Q3BB", "Q2BB", "Q1BB"};
  for (int i = 0; i < 4; ++i) {
    const int start = 36000 + 1000 * i;
    const std::string call = calls[i];
    log += log_line(3, 5, start, 2, "CA", call + "-1");
    log += log_line(3, 5, start + 10, 2, "M>", std::to_string(i + 1) + " [" + std::to_string(400 - 100 * i) + "]");
    log += log_line(3, 5, start + 100, 2, "XD", call);
  }
  LogRun r;
  run_log(r, two_ports_cnf, log);
  // Bits/s: the bytes sent times 8 over the station's 100 s.
  const std::vector<std::string> rows = {
      "  Q1BB    :        0  :        0  :        1  :      100  :       8",
      "  Q2BB    :        0  :        0  :        1  :      200  :      16",
      "  Q3BB    :        0  :        0  :        1  :      300  :      24",
      "  Q4BB    :        0  :        0  :        1  :      400  :      32",
      " "};
  for (const char* report : {"LOG.A", "LOG.T"}) {
    SCOPED_TRACE(report);
    std::vector<std::string> lines = r.lines(report);
    std::size_t rule = index_of(lines, "----------+-----------+-----------+-----------+-----------+-----------");
    ASSERT_LT(rule + rows.size(), lines.size());
    EXPECT_EQ(lines[rule - 2], "          :         Recus         :        Envoyes        : Rendement");
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(lines[rule + 1 + i], rows[i]) << i;
  }
}

TEST(PortWithoutConnections, StillGetsItsFullReportAndNoTimeLineInLogT) {
  LogRun r;
  run_log(r, two_ports_cnf, two_stations_log());
  std::vector<std::string> at = r.lines("LOG.@");
  std::size_t header = index_of(at, grid_header);
  ASSERT_LT(header + 4, at.size());
  EXPECT_EQ(at[header + 1], "05" + repeat("  .", 24) + "    0");
  EXPECT_EQ(at[header + 3], "Tt" + repeat("     0", 12));
  EXPECT_EQ(at[header + 4], "    0" + repeat("     0", 11) + "       0");
  EXPECT_TRUE(contains(at, "  Temps total de connexion         :      0 minutes ,( 0 H 0 min.)"));
  EXPECT_TRUE(contains(at, "  Temps moyen par connexion        :      0 min/connexion."));
  EXPECT_TRUE(contains(at, "  Temps moyen par utilisateur      :      0 min/utilisateur."));
  EXPECT_TRUE(contains(at, "  Nombre d utilisateurs            :      0"));
  std::size_t rule = index_of(at, "------  ----- --- --- --- --- --- --- --- --- --- --- --- --- --- --- --- ---");
  ASSERT_LT(rule + 3, at.size());
  EXPECT_EQ(at[rule + 1], at[rule]);  // no user row
  EXPECT_EQ(at[rule + 2], "Total:      0" + repeat("       0", 8));
  EXPECT_EQ(at[rule + 3], "     0   " + repeat("       0", 8));

  // 200 s on each of ports A and B: 3 minutes each, 6 in all. A label of three
  // letters is followed by 19 blanks, so the minutes stand where the others do.
  std::vector<std::string> t = r.lines("LOG.T");
  std::size_t total = index_of(t, "  Temps total de connexion         :      6 minutes ,( 0 H 6 min.)");
  ASSERT_LT(total + 3, t.size());
  EXPECT_EQ(t[total + 1], "  Dont voie 144.650 MH             :      3 minutes.");
  EXPECT_EQ(t[total + 2], "  Dont voie 430                    :      3 minutes.");
  EXPECT_EQ(t[total + 3], "  Temps moyen par connexion        :      1 min/connexion.");
}

// ---------------------------------------------------------------- line widths

// A small linear congruential generator, so that the log is the same on every run.
struct Dice {
  std::uint32_t state = 12345;
  int roll(int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  }
};

TEST(LineWidths, EveryReportLineOfALargeLogFitsIn79Characters) {
  // Nine ports with names and labels of ten characters and more, 40 days, 350 call
  // signs, 45 stations forwarding messages of up to ten digits, sessions of up to a
  // day, 1200 connections in one hour, and every kind of line.
  std::string cnf = "Q9ABCDEFGH with a comment\r\n";
  for (int p = 0; p < 9; ++p) {
    cnf += "PORTNAME_" + std::to_string(p) + "XYZ,LABEL_" + std::to_string(p) + "_LONGER_THAN_TEN\r\n";
  }
  cnf += "NON\r\n";
  Dice dice;
  const char* ports = "@ABCDEFGH";
  const char* codes[] = {"MR", "MS", "MK", "ML", "DDIR", "DPUT", "DGET", "YU", "YYD", "YW", "YI",
                         "MW", "M<", "M>", "MF", "MN", "XQ"};
  const char* ends[] = {"XB", "XD", "XT", "XE", "XI", "XF", "XZ"};
  std::string log;
  int lines = 0;
  for (int day = 0; day < 40; ++day) {
    const int month = day < 31 ? 1 : 2;
    const int dom = day < 31 ? day + 1 : day - 30;
    const int sessions = day == 0 ? 1200 : 120;
    for (int i = 0; i < sessions; ++i) {
      const int channel = dice.roll(60);
      const char port = ports[dice.roll(9)];
      std::string call;
      if (dice.roll(8) == 0) {
        call = "Q" + std::to_string(700 + dice.roll(45)) + "BBS";  // a station
      } else {
        call = "F" + std::to_string(1000 + dice.roll(350));
      }
      const int start = day == 0 ? 3 * 3600 + i : dice.roll(86400);
      log += log_line(month, dom, start, channel, std::string("C") + port, call + "-" +
                      std::to_string(dice.roll(16)));
      const int events = dice.roll(6);
      for (int e = 0; e < events; ++e) {
        std::string size = "[" + std::string(static_cast<std::size_t>(dice.roll(3)), ' ') +
                           std::to_string(dice.roll(2000000000)) + "]";
        log += log_line(month, dom, (start + e * 7) % 86400, channel, codes[dice.roll(17)],
                        std::to_string(e) + " " + size + " texte du message");
      }
      log += log_line(month, dom, (start + dice.roll(86399)) % 86400, channel, ends[dice.roll(7)],
                      call);
      lines += events + 2;
    }
    if (day % 9 == 4) log += log_line(month, dom, 43200, 0, "SQ");
  }
  ASSERT_GT(lines, 5000);
  LogRun r;
  run_log(r, cnf, log);
  for (const char* report : {"LOG.@", "LOG.A", "LOG.B", "LOG.C", "LOG.D", "LOG.E", "LOG.F",
                             "LOG.G", "LOG.H", "LOG.T"}) {
    SCOPED_TRACE(report);
    ASSERT_TRUE(r.dir.exists(report));
    std::vector<std::string> got = r.lines(report);
    EXPECT_GT(got.size(), 90u);
    for (const std::string& line : got) {
      EXPECT_LE(line.size(), 79u) << line;
      EXPECT_FALSE(line.empty());
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
  }
  // The log did reach the overflow rows and the widest lines.
  std::vector<std::string> t = r.lines("LOG.T");
  auto has = [&t](const std::string& prefix) {
    for (const std::string& line : t) {
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("99 "));
  EXPECT_TRUE(has("Autres "));
  EXPECT_TRUE(has("  Autres  :"));
  EXPECT_TRUE(has("  Nombre d utilisateurs            :   >299"));
  EXPECT_TRUE(has("           Livre de Bord du BBS de Q9ABCD pour la totalite des ports."));
  EXPECT_TRUE(has("  Dont voie LABEL_8_LO             : "));
}

}  // namespace
