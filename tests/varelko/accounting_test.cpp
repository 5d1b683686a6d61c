// The accounting pass: each line counted in the pass of every port that counts it, and
// the station table settled as the passes, one after the other, would have built it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/log_line.h"
#include "stats/accounting.h"
#include "stats/tables.h"
#include "stats_support.h"

namespace vk {
namespace {

using testing_stats::bytes_of;

std::unique_ptr<Tables> prescanned(const std::vector<std::string>& users) {
  auto t = std::make_unique<Tables>();
  reset_all_tables(*t);
  for (const std::string& u : users) t->user_table[++t->user_count] = u;
  t->day_table[++t->day_count] = "0415";
  return t;
}

// The lines, split as the reader splits them, each counted when the filter lets it
// through (or always); gives the number of lines set aside.
int count_all(Accounting& a, const std::vector<std::string>& lines, bool filtered) {
  LogLine line;
  int set_aside = 0;
  for (const std::string& raw : lines) {
    if (filtered && fields_in_place(raw) && !a.may_count_in_place(raw)) {
      ++set_aside;
      continue;
    }
    split_log_line(raw, line);
    a.count_line(line);
  }
  split_log_line(lines.back(), line);
  a.finish(line.stamp);
  return set_aside;
}

// A station first met on port B, then on port A, working as a user on both; a channel
// holding a session of A and one of B at once. Worked out by the passes' rules: in the
// pass of A (the first radio port) Q7BBS gets its row at its forward (line 5); its read
// at line 4 comes before, so in LOG.A its flag stays 1. In the pass of B the station has
// its row from the start, and its read at line 6 clears the flag. The disconnection of
// channel 3 ends Q2DEF's session in A's pass and Q7BBS's in B's.
TEST(Accounting, StationMetOnTwoPortsAndChannelSharedByTwoPorts) {
  const auto t = prescanned({"Q2DEF", "Q7BBS"});
  Accounting a(*t, 2);
  count_all(a,
            {"0415100000" "03" "CB Q7BBS-1", "0415100100" "03" "MW 1 [100]", "0415100200" "04" "CA Q7BBS-2",
             "0415100300" "04" "MR 5", "0415100400" "04" "M> 2 [50]", "0415100500" "03" "MR 6",
             "0415100600" "03" "CA Q2DEF-1", "0415101000" "03" "XB", "0415101000" "04" "XD"},
            false);
  const ScopeTables& s1 = t->scopes[1];
  a.show_port(1);
  ASSERT_EQ(t->bbs_count, 1);
  EXPECT_EQ(t->bbs_table[1].view(), "Q7BBS");
  EXPECT_EQ(t->bbs_user_flag[1], 1);
  EXPECT_EQ(s1.bbs_msgs[1][sent], 1);
  EXPECT_EQ(s1.bbs_bytes[1][sent], 50);
  EXPECT_EQ(s1.bbs_msgs[1][received], 0);
  EXPECT_EQ(s1.user_counters[1][xb], 1);  // Q2DEF
  EXPECT_EQ(s1.user_counters[2][xd], 1);  // Q7BBS, channel 4
  EXPECT_EQ(s1.user_time[2], 8 * 60);     // 10:02 to 10:10
  EXPECT_EQ(s1.user_time[1], 4 * 60);     // 10:06 to 10:10
  a.show_port(2);
  ASSERT_EQ(t->bbs_count, 1);
  EXPECT_EQ(t->bbs_user_flag[1], 0);
  EXPECT_EQ(s1.bbs_msgs[1][received], 1);
  EXPECT_EQ(s1.bbs_bytes[1][received], 100);
  EXPECT_EQ(s1.user_counters[2][xb], 1);  // Q7BBS, channel 3
  EXPECT_EQ(s1.user_counters[2][ml], 1);
  EXPECT_EQ(s1.user_time[2], 10 * 60);
  a.show_all_ports();
  const ScopeTables& s0 = t->scopes[0];
  EXPECT_EQ(t->bbs_user_flag[1], 0);
  EXPECT_EQ(s0.bbs_msgs[1][received] + s0.bbs_msgs[1][sent], 2);
  EXPECT_EQ(s0.bbs_bytes[1][received] + s0.bbs_bytes[1][sent], 150);
  EXPECT_EQ(s0.user_counters[0][xb], 2);
  EXPECT_EQ(s0.user_time[0], 22 * 60);
}

// The pass sets aside, unsplit, every line with its fields in place for which
// may_count_in_place says false: such a line must change nothing. Lines of every shape the filter looks at (codes, port
// letters, channels, leading blanks, short lines) over open and closed sessions of
// several ports: the tables every report reads are the same with the filter as without.
TEST(Accounting, ALineSetAsideWouldHaveChangedNothing) {
  const char* const codes[] = {"C", "C@", "CA", "CB", "C ", "CAX", "CK", "DDIR", "DGET", "MR", "MW", "M>",
                               "MK", "XB", "XD", "YU", "YYW", "S", "SQ", "SX", "A", "B", "Z", "c",
                               "m", " ", "E", "W"};
  const char* const channels[] = {"03", "03", "07", "07", "42", " 3", "3 ", "x7", "99"};
  const char* const texts[] = {"Q1ABC-1", "Q2DEF-2", "Q7BBS-1", "SYSOP-1", "1 [100]", "", "X"};
  std::uint32_t seed = 7;
  auto pick = [&seed](std::size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>(seed >> 16) % n;
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) {
    std::string raw = "0415" + std::to_string(100000 + i).substr(0, 6) + channels[pick(9)] +
                      codes[pick(sizeof codes / sizeof codes[0])] + " " + texts[pick(7)];
    if (pick(40) == 0) raw = " " + raw;
    if (pick(40) == 0) raw.resize(pick(16));
    lines.push_back(raw);
  }
  const auto plain = prescanned({"Q1ABC", "Q2DEF", "Q7BBS", "SYSOP"});
  const auto filtered = prescanned({"Q1ABC", "Q2DEF", "Q7BBS", "SYSOP"});
  Accounting every(*plain, 2);
  Accounting some(*filtered, 2);
  count_all(every, lines, false);
  const int set_aside = count_all(some, lines, true);
  EXPECT_GT(set_aside, 1000);  // the filter is not vacuous
  for (std::uint8_t port = 0; port <= 2; ++port) {
    every.show_port(port);
    some.show_port(port);
    EXPECT_EQ(bytes_of(*filtered), bytes_of(*plain)) << "port " << int{port};
  }
  every.show_all_ports();
  some.show_all_ports();
  EXPECT_EQ(bytes_of(*filtered), bytes_of(*plain));
}

}  // namespace
}  // namespace vk
