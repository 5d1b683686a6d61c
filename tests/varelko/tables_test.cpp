// The statistics tables: the overflow rows, the sort of the BBS table, which must
// carry every figure along with its call sign, and the end of a scope.

#include <gtest/gtest.h>

#include "stats_support.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_stats::Pass;

// Four or more stations are put in text order with their traffic and flag; three or
// fewer keep the order in which they were first met.
void enter_stations(Tables& t, const std::vector<std::string>& calls) {
  t.bbs_count = 0;
  for (const std::string& c : calls) t.bbs_table[++t.bbs_count] = c;
}

TEST(SortBbs, CarriesTrafficAndFlagInBothScopes) {
  Pass p;
  Tables& t = p.t();
  enter_stations(t, {"Q9ZZZ", "Q1AAA", "Q5MMM", "Q3GGG"});
  for (int scope = 0; scope < 2; ++scope) {
    t.scopes[scope].bbs_msgs[1][0] = static_cast<std::uint16_t>(12 + scope);
    t.scopes[scope].bbs_bytes[1][0] = 3000 + scope;
    t.scopes[scope].bbs_msgs[3][1] = static_cast<std::uint16_t>(5 + scope);
    t.scopes[scope].bbs_bytes[3][1] = 700 + scope;
  }
  t.bbs_user_flag[1] = 0;
  t.scopes[0].bbs_msgs[bbs_overflow][0] = 9;
  t.bbs_table[bbs_overflow] = "Autres";
  sort_bbs(t);
  const char* order[] = {"", "Q1AAA", "Q3GGG", "Q5MMM", "Q9ZZZ"};
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(t.bbs_table[b].view(), order[b]) << b;
  for (int scope = 0; scope < 2; ++scope) {
    const ScopeTables& s = t.scopes[scope];
    EXPECT_EQ(s.bbs_msgs[4][0], 12 + scope);
    EXPECT_EQ(s.bbs_bytes[4][0], 3000 + scope);
    EXPECT_EQ(s.bbs_msgs[3][1], 5 + scope);
    EXPECT_EQ(s.bbs_bytes[3][1], 700 + scope);
    EXPECT_EQ(s.bbs_msgs[1][0], 0);
    EXPECT_EQ(s.bbs_bytes[1][0], 0);
  }
  EXPECT_EQ(t.bbs_user_flag[4], 0);
  EXPECT_EQ(t.bbs_user_flag[1], 1);
  // The overflow row takes no part.
  EXPECT_EQ(t.bbs_table[bbs_overflow].view(), "Autres");
  EXPECT_EQ(t.scopes[0].bbs_msgs[bbs_overflow][0], 9);
  // A later look-up by call sign finds the moved row.
  EXPECT_EQ(bbs_row(t, "Q9ZZZ"), 4);
}

// The end of a port's pass keeps its minutes (the seconds of its sessions, whole
// minutes) for LOG.T; the end of all ports keeps none. Either sorts the stations only
// when its scope exchanged messages with a listed one.
TEST(EndScope, KeepsThePortsMinutesAndSortsStationsWithTraffic) {
  struct Case {
    const char* what;
    int scope;
    std::uint16_t messages;  // received from the first station in the scope
    std::int32_t minutes;    // kept for port 2
    const char* first;       // the first station after
  };
  for (const Case& c : {Case{"a port with traffic", 1, 1, 2, "Q1AAA"}, Case{"a port without", 1, 0, 2, "Q9ZZZ"},
                        Case{"all ports with traffic", 0, 1, 0, "Q1AAA"}, Case{"all ports without", 0, 0, 0, "Q9ZZZ"}}) {
    SCOPED_TRACE(c.what);
    Pass p;
    Tables& t = p.t();
    enter_stations(t, {"Q9ZZZ", "Q1AAA", "Q5MMM", "Q3GGG"});
    t.scopes[c.scope].user_time[0] = 179;
    t.scopes[c.scope].bbs_msgs[1][0] = c.messages;
    // The overflow row takes no part in the decision.
    t.scopes[c.scope].bbs_msgs[bbs_overflow][1] = 3;
    end_scope(t, c.scope, 2);
    EXPECT_EQ(t.port_time[2], c.minutes);
    EXPECT_EQ(t.bbs_table[1].view(), c.first);
  }
}

TEST(SortBbs, ThreeStationsOrFewerKeepTheirOrder) {
  Pass p;
  Tables& t = p.t();
  enter_stations(t, {"Q9ZZZ", "Q5MMM", "Q1AAA"});
  t.scopes[1].bbs_msgs[1][0] = 4;
  sort_bbs(t);
  EXPECT_EQ(t.bbs_table[1].view(), "Q9ZZZ");
  EXPECT_EQ(t.bbs_table[3].view(), "Q1AAA");
  EXPECT_EQ(t.scopes[1].bbs_msgs[1][0], 4);
}

TEST(SortUsers, ThreeStayFourAreOrdered) {
  Pass three({"Q9ZZZ", "Q5MMM", "Q1AAA"});
  sort_users(three.t());
  EXPECT_EQ(three.t().user_table[1].view(), "Q9ZZZ");
  Pass four({"SYSOP", "Q9ZZZ", "Q10", "Q1"});
  sort_users(four.t());
  const char* order[] = {"", "Q1", "Q10", "Q9ZZZ", "SYSOP"};
  for (int u = 1; u <= 4; ++u) EXPECT_EQ(four.t().user_table[u].view(), order[u]) << u;
}

struct Overflow {
  int rows;       // ordinary rows in use
  bool overflows;
};

class UserOverflow : public ::testing::TestWithParam<Overflow> {};

TEST_P(UserOverflow, OnlyAFullTableSendsAnUnknownCallSignToAutres) {
  std::vector<std::string> users;
  for (int i = 0; i < GetParam().rows; ++i) users.push_back("Q" + std::to_string(1000 + i));
  Pass p(users);
  EXPECT_EQ(map_user_overflow(p.t(), find_user(p.t(), "Q9ZZZ")), GetParam().overflows ? user_overflow : 0);
  EXPECT_EQ(p.t().user_table[user_overflow].view(), GetParam().overflows ? "Autres" : "");
  // A known call sign keeps its row even in a full table.
  EXPECT_EQ(map_user_overflow(p.t(), find_user(p.t(), "Q1000")), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, UserOverflow,
                         ::testing::Values(Overflow{299, true}, Overflow{298, false}),
    testing_support::named_by([](const Overflow& o) { return std::to_string(o.rows) + "Rows"; }));

class DayOverflow : public ::testing::TestWithParam<Overflow> {};

TEST_P(DayOverflow, OnlyAFullTableSendsAnUnknownDayTo9999) {
  std::vector<std::string> days;
  for (int i = 0; i < GetParam().rows; ++i) days.push_back("01" + std::to_string(10 + i));
  Pass p({"Q1ABC"}, days);
  EXPECT_EQ(map_day_overflow(p.t(), find_day(p.t(), "1231")), GetParam().overflows ? day_overflow : 0);
  EXPECT_EQ(p.t().day_table[day_overflow].view(), GetParam().overflows ? "9999" : "");
}

INSTANTIATE_TEST_SUITE_P(Rows, DayOverflow,
                         ::testing::Values(Overflow{36, true}, Overflow{35, false}),
    testing_support::named_by([](const Overflow& o) { return std::to_string(o.rows) + "Days"; }));

// find_day keeps the day it found last: whatever the order of the look-ups, and however
// the table grew in between, its answer is the scan's (the highest equal row).
TEST(FindDay, AnswersAsTheScanWhileDaysAreAppended) {
  Pass p(std::vector<std::string>{}, std::vector<std::string>{});
  Tables& t = p.t();
  auto scan = [&t](std::string_view day) {
    int found = 0;
    for (int d = 1; d <= t.day_count; ++d) {
      if (t.day_table[d] == day) found = d;
    }
    return found;
  };
  const char* const days[] = {"0415", "0416", "0415", "041", "04155", "", "0417", "0416", "0418"};
  std::uint32_t seed = 5;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::string_view day = days[(seed >> 16) % 9];
    ASSERT_EQ(find_day(t, day), scan(day)) << i << " \"" << day << "\"";
    if ((seed >> 8) % 7 == 0 && t.day_count < day_rows && scan(day) == 0) t.day_table[++t.day_count] = day;
    if (i == 1500) reset_all_tables(t);
  }
}

}  // namespace
}  // namespace vk
