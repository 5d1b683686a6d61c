// The interpretation of log lines into the tables during a port pass, as the reference
// passes make it, and the forward accounting of the messages exchanged with neighbouring BBSs.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "stats_support.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_stats::bytes_of;
using testing_stats::Pass;

// ---------------------------------------------------------------- ports and sessions

TEST(Connection, OfAnotherPortChangesNothing) {
  Pass p;  // the pass of port A
  auto before = bytes_of(p);
  // A connection of port B, then its session's lines: the channel stays free.
  p.feed({"041510302203CB Q1ABC-1", "041510312203MR 12", "041510322203DDIR",
          "041510332203YU X", "041510342203XB Q1ABC"});
  EXPECT_EQ(bytes_of(p), before);
}

TEST(Connection, OnPortAtIsTheSysopsAndWithoutLetterIsPortAt) {
  Pass p({"Q1ABC", "SYSOP"});
  p.start_pass(0);
  p.feed("041510302201C@ Q1ABC-1");
  p.feed("041510302202C Q1ABC-1");
  EXPECT_EQ(p.channel_table()[1].slot_call.view(), "SYSOP");
  EXPECT_EQ(p.channel_table()[2].slot_call.view(), "Q1ABC");
  EXPECT_EQ(p.s(1).user_counters[p.user("SYSOP")][nbc], 1);
  EXPECT_EQ(p.s(1).user_counters[p.user("Q1ABC")][nbc], 1);
  EXPECT_EQ(p.s(0).conn_grid[1][10], 2);
}

TEST(Connection, LinesOfAnotherPortAreChargedToTheSessionOnTheirChannel) {
  // Slots are filled by connections of the port of the pass only; a line of another
  // port that shares the channel number of an open session is that session's.
  Pass p;
  p.feed("041510000003CA Q1ABC-1");
  p.feed("041510050003CB Q2DEF-1");
  p.feed("041510100003MR 5");
  EXPECT_EQ(p.s(1).user_counters[1][ml], 1);
  EXPECT_EQ(p.channel_table()[3].slot_call.view(), "Q1ABC");
}

TEST(Connection, EmptyCallSignCountsTheConnectionOnlyThenTheSlotIsFree) {
  // A text without "-" gives the empty call sign, which the pre-scan entered as a user.
  Pass p({"", "Q1ABC"});
  p.feed("041510000003CA Q1ABC");
  const std::uint16_t empty = p.user("");
  ASSERT_EQ(empty, 1);
  EXPECT_EQ(p.s(1).user_counters[empty][nbc], 1);
  EXPECT_EQ(p.s(0).user_counters[0][nbc], 1);
  EXPECT_EQ(p.s(1).conn_grid[1][10], 1);
  auto before = bytes_of(p);
  p.feed({"041510050003MR 7", "041510060003DDIR", "041510070003YU F", "041510100003XB Q1ABC"});
  p.end_pass();
  EXPECT_EQ(bytes_of(p), before);
}

TEST(Connection, SecondOnOneChannelDropsTheFirstSession) {
  Pass p({"Q1ABC", "Q2DEF"});
  p.feed({"041510000003CA Q1ABC-1", "041510100003CA Q2DEF-1", "041510300003XB Q2DEF"});
  EXPECT_EQ(p.s(1).user_counters[1][nbc], 1);
  EXPECT_EQ(p.s(1).user_counters[1][xb], 0);
  EXPECT_EQ(p.s(1).user_time[1], 0);
  EXPECT_EQ(p.s(1).user_counters[2][xb], 1);
  EXPECT_EQ(p.s(1).user_time[2], 1200);
  EXPECT_EQ(p.s(0).user_time[0], 1200);
  EXPECT_EQ(p.s(0).user_counters[0][xb], 1);
}

TEST(Disconnection, UnknownSubCodeAddsTimeAndFreesTheSlotOnly) {
  Pass p;
  p.feed("041510000003CA Q1ABC-1");
  auto counters_before = p.s(1).user_counters[1][nbc];
  p.feed("041510013003XZ Q1ABC");
  for (int k = xb; k <= yc; ++k) EXPECT_EQ(p.s(1).user_counters[1][k], 0) << k;
  EXPECT_EQ(p.s(1).user_counters[1][nbc], counters_before);
  EXPECT_EQ(p.s(1).user_time[1], 90);
  EXPECT_EQ(p.s(0).user_time[0], 90);
  EXPECT_TRUE(p.channel_table()[3].slot_call.empty());
  p.feed("041510020003XB Q1ABC");  // the session is over
  EXPECT_EQ(p.s(1).user_counters[1][xb], 0);
  EXPECT_EQ(p.s(1).user_time[1], 90);
}

TEST(Counter8, ForcedDisconnectionInThePortSliceKillInTheAllPortsSlice) {
  Pass p;
  p.feed({"041510000003CA Q1ABC-1", "041510010003MK 17", "041510020003XF Q1ABC"});
  EXPECT_EQ(p.s(1).user_counters[1][xf_mk], 1);  // X.F of the port report
  EXPECT_EQ(p.s(1).user_counters[0][xf_mk], 1);
  EXPECT_EQ(p.s(0).user_counters[1][xf_mk], 1);  // M.K of LOG.T
  EXPECT_EQ(p.s(0).user_counters[0][xf_mk], 1);
  EXPECT_EQ(p.s(1).msg_killed, 1);
  EXPECT_EQ(p.s(0).msg_killed, 1);
  // A second kill and no forced disconnection tell the two meanings apart.
  p.feed({"041511000004CA Q1ABC-1", "041511010004MK 18", "041511020004XB Q1ABC"});
  EXPECT_EQ(p.s(1).user_counters[1][xf_mk], 1);
  EXPECT_EQ(p.s(0).user_counters[1][xf_mk], 2);
  EXPECT_EQ(p.s(1).msg_killed, 2);
}

// ---------------------------------------------------------------- sub-codes

struct SubCode {
  const char* code;
  int counter;  // the counter the line raises, 0 for none
  bool marks;   // whether the station then counts as an ordinary user
};

class SessionLine : public ::testing::TestWithParam<SubCode> {};

TEST_P(SessionLine, RaisesItsCounterOnlyAndMarksTheUser) {
  const SubCode& c = GetParam();
  Pass p;
  p.feed("041510000003CA Q1ABC-1");
  // The session's call sign has also forwarded: it has a BBS row whose flag can drop.
  p.t().bbs_table[1] = "Q1ABC";
  p.t().bbs_count = 1;
  auto before = p.s(0).user_counters[1][nbc];
  p.feed(std::string("041510050003") + c.code + " 1234");
  for (int k = xb; k <= yc; ++k) {
    const int want = k == c.counter ? 1 : 0;
    for (int scope = 0; scope < 2; ++scope) {
      EXPECT_EQ(p.s(scope).user_counters[1][k], want) << "counter " << k << " scope " << scope;
      EXPECT_EQ(p.s(scope).user_counters[0][k], want) << "counter " << k << " scope " << scope;
    }
  }
  EXPECT_EQ(p.s(0).user_counters[1][nbc], before);
  EXPECT_EQ(p.t().bbs_user_flag[1], c.marks ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SessionLine,
    ::testing::Values(
        SubCode{"DDIR", dr, true}, SubCode{"DPUT", de, true}, SubCode{"DYPU", de, true},
        SubCode{"DEDI", de, true}, SubCode{"DGET", dl, true}, SubCode{"DTYP", dl, true},
        SubCode{"DYGE", dl, true}, SubCode{"DDI", 0, true}, SubCode{"Ddir", 0, true},
        SubCode{"DXYZ", 0, true},
        // YAPP: the sub-code is character 2, or character 3 behind a "Y".
        SubCode{"YU", ye, true}, SubCode{"YYU", ye, true}, SubCode{"YD", yl, true},
        SubCode{"YYD", yl, true}, SubCode{"YW", yr, true}, SubCode{"YYW", yr, true},
        SubCode{"YI", yc, true}, SubCode{"YYI", yc, true}, SubCode{"YY", 0, true},
        SubCode{"YX", 0, true}, SubCode{"Yu", 0, true},
        SubCode{"MS", me, true}, SubCode{"MR", ml, true}, SubCode{"ML", 0, true},
        SubCode{"MX", 0, false}, SubCode{"Mr", 0, false},
        // Forward events never mark: forwarding alone keeps the throughput.
        SubCode{"MW", me, false}, SubCode{"M<", me, false}, SubCode{"M>", 0, false},
        SubCode{"MF", 0, false}, SubCode{"MN", 0, false},
        SubCode{"XB", xb, false}, SubCode{"XD", xd, false}, SubCode{"XT", xt, false},
        SubCode{"XE", xe, false}, SubCode{"XI", xi, false}, SubCode{"XZ", 0, false},
        SubCode{"Xb", 0, false}, SubCode{"Z", 0, false}, SubCode{"QB", 0, false}),
    testing_support::named_by([](const SubCode& c) { return std::string(c.code); }));

// ---------------------------------------------------------------- S lines

struct SystemCase {
  const char* code;
  bool closes;  // the sessions get their time up to this line
};

class SystemLine : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemLine, FreesEverySlotAndOnlySqAddsTime) {
  Pass p({"Q1ABC", "Q2DEF"});
  p.feed({"041510000003CA Q1ABC-1", "041510050004CA Q2DEF-1"});
  // A slot taken by a channel above 50 is freed too.
  p.channel_table()[200] = reference::ChannelSlot{"A", "0415100000", "Q2DEF"};
  p.feed(std::string("041510200000") + GetParam().code);
  for (const reference::ChannelSlot& slot : p.sessions->channel_table) EXPECT_TRUE(slot.slot_call.empty());
  const bool closes = GetParam().closes;
  EXPECT_EQ(p.s(1).user_time[1], closes ? 1200 : 0);
  EXPECT_EQ(p.s(1).user_time[2], closes ? 900 + 1200 : 0);
  EXPECT_EQ(p.s(0).user_time[0], closes ? 1200 + 900 + 1200 : 0);
  // The disconnections that follow are those of sessions already over.
  p.feed({"041510300003XB Q1ABC", "041510300004XB Q2DEF"});
  EXPECT_EQ(p.s(1).user_counters[0][xb], 0);
  EXPECT_EQ(p.s(1).user_time[0], closes ? 3300 : 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, SystemLine,
                         ::testing::Values(SystemCase{"SQ", true}, SystemCase{"SQX", true},
                                           SystemCase{"S", false}, SystemCase{"SR", false},
                                           SystemCase{"Sq", false}, SystemCase{"SSQ", false}),
    testing_support::named_by([](const SystemCase& c) { return std::string(c.code); }));

TEST(SystemLine, ActsInThePassOfEveryPortButClosesOnlyThatPortsSessions) {
  Pass p({"Q1ABC", "SYSOP"});
  p.start_pass(0);
  p.feed({"041510000001C@ X", "041510000003CA Q1ABC-1", "041510100000SQ"});
  EXPECT_EQ(p.s(1).user_time[p.user("SYSOP")], 600);
  EXPECT_EQ(p.s(1).user_time[p.user("Q1ABC")], 0);
}

// ---------------------------------------------------------------- session time

struct Span {
  const char* start;
  const char* end;
  std::int32_t seconds;
};

class SessionSeconds : public ::testing::TestWithParam<Span> {};

TEST_P(SessionSeconds, CountsTheTimeOfDayOnly) {
  Pass p;
  p.channel_table()[3] = reference::ChannelSlot{"A", GetParam().start, "Q1ABC"};
  EXPECT_EQ(reference::session_seconds(*p.sessions, 3, GetParam().end), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, SessionSeconds,
    ::testing::Values(Span{"0415235950", "0416000010", 20},   // past midnight
                      Span{"0415100000", "0417110000", 3600},  // two days later
                      Span{"0415100000", "0416100000", 0},     // same time of day
                      Span{"0415000000", "0415235959", 86399},
                      // an hour above 23 cannot make a session negative
                      Span{"0415990000", "0415100000", 0}),
    testing_support::named_by([](const Span& s) { return std::string(s.start) + "_" + s.end; }));

TEST(SessionTime, AutresSessionAddsItsTimeAtSqAtTheEndAndAtItsDisconnection) {
  // 299 users fill the table: a call sign without a row is counted in "Autres".
  std::vector<std::string> users;
  for (int i = 0; i < 299; ++i) users.push_back("Q" + std::to_string(1000 + i));
  Pass p(users);
  p.feed({"041510000003CA Q9ZZZ-1", "041510100000SQ"});
  ASSERT_EQ(p.t().user_table[user_overflow].view(), "Autres");
  EXPECT_EQ(p.s(1).user_counters[user_overflow][nbc], 1);
  EXPECT_EQ(p.s(1).user_time[user_overflow], 600);
  EXPECT_EQ(p.s(0).user_time[user_overflow], 600);
  EXPECT_EQ(p.s(0).user_time[0], 600);
  p.feed({"041511000004CA Q9ZZY-1", "041511300005CA Q9ZZX-1", "041511400005XB Q9ZZX",
          "041512000006MR 3"});
  p.end_pass();  // Q9ZZY still open: 11:00 to 12:00
  EXPECT_EQ(p.s(1).user_time[user_overflow], 600 + 600 + 3600);
  EXPECT_EQ(p.s(1).user_time[0], 600 + 600 + 3600);
  EXPECT_EQ(p.s(1).user_counters[user_overflow][xb], 1);
}

TEST(SessionTime, OpenAtTheEndIsCountedUpToTheLastLineOfAnyPort) {
  Pass p({"Q1ABC", "Q2DEF"});
  p.feed({"041510000003CA Q1ABC-1", "041510300004CB Q2DEF-1", "041511000004XB Q2DEF"});
  p.end_pass();
  EXPECT_EQ(p.s(1).user_time[1], 3600);
  EXPECT_FALSE(p.channel_table()[3].slot_call.empty());  // closing frees nothing
  // The slots are freed by the start of the next pass.
  p.start_pass(2);
  EXPECT_TRUE(p.channel_table()[3].slot_call.empty());
  EXPECT_EQ(p.s(0).user_time[1], 3600);
}

TEST(Grid, HourAbove23TouchesNoCellButTheRestIsDone) {
  // The first hour past the day's, one more, and the highest two digits can hold.
  for (const std::string hour : {"24", "25", "99"}) {
    Pass p;
    const ScopeTables before[2] = {p.s(0), p.s(1)};
    p.feed("0415" + hour + "000003CA Q1ABC-1");
    for (int scope = 0; scope < 2; ++scope) {
      EXPECT_EQ(std::memcmp(before[scope].conn_grid, p.s(scope).conn_grid, sizeof before[scope].conn_grid), 0)
          << "hour " << hour << ", scope " << scope;
      EXPECT_EQ(p.s(scope).user_counters[1][nbc], 1) << "hour " << hour;
    }
    EXPECT_EQ(p.channel_table()[3].slot_call.view(), "Q1ABC") << "hour " << hour;
  }
}

TEST(Grid, DayWithoutRowIsCountedOnceInTheTotals) {
  Pass p;  // the day 0416 has no row and the table is not full
  p.feed("041610000003CA Q1ABC-1");
  EXPECT_EQ(p.s(1).conn_grid[0][10], 1);
  EXPECT_EQ(p.s(0).conn_grid[0][10], 1);
}

// ---------------------------------------------------------------- fixed widths

TEST(Wrapping, CountersGoFrom65535To0AndTimesWrapAt32Bits) {
  Pass p;
  for (int scope = 0; scope < 2; ++scope) {
    p.s(scope).user_counters[1][nbc] = 65535;
    p.s(scope).user_counters[0][nbc] = 65534;
    p.s(scope).conn_grid[1][10] = 65535;
    p.s(scope).msg_killed = 65535;
    p.s(scope).user_time[1] = INT_MAX - 10;
  }
  p.feed({"041510000003CA Q1ABC-1", "041510000103MK 1", "041510010003XB Q1ABC"});
  for (int scope = 0; scope < 2; ++scope) {
    EXPECT_EQ(p.s(scope).user_counters[1][nbc], 0);
    EXPECT_EQ(p.s(scope).user_counters[0][nbc], 65535);
    EXPECT_EQ(p.s(scope).conn_grid[1][10], 0);
    EXPECT_EQ(p.s(scope).conn_grid[0][10], 1);
    EXPECT_EQ(p.s(scope).msg_killed, 0);
    EXPECT_EQ(p.s(scope).user_time[1], INT_MIN + 49);
  }
}

// ---------------------------------------------------------------- a channel's sessions

// Lines on one channel whose sessions follow each other: each line counts for the
// session open on its channel when it is read, as that session's user, and a station
// whose call sign works as an ordinary user (here a read, MR) gets no throughput.
struct ChannelCase {
  const char* name;
  std::vector<const char*> lines;
  int throughput;                   // the station Q7BBS's throughput flag, -1: no station row
  std::vector<std::uint16_t> reads;  // M.L of Q1ABC, Q2DEF and Q7BBS in the port's slice
};

class ChannelSessions : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelSessions, EachLineCountsForTheSessionOpenOnItsChannel) {
  const ChannelCase& c = GetParam();
  Pass p({"Q1ABC", "Q2DEF", "Q7BBS"});
  for (const char* line : c.lines) p.feed(line);
  if (c.throughput < 0) {
    EXPECT_EQ(p.t().bbs_count, 0);
  } else {
    ASSERT_EQ(p.t().bbs_count, 1);
    ASSERT_EQ(p.t().bbs_table[1].view(), "Q7BBS");
    EXPECT_EQ(p.t().bbs_user_flag[1], c.throughput);
  }
  const std::vector<std::uint16_t> reads{p.s(1).user_counters[1][ml], p.s(1).user_counters[2][ml],
                                         p.s(1).user_counters[3][ml]};
  EXPECT_EQ(reads, c.reads);
  EXPECT_EQ(p.s(1).user_counters[0][ml], c.reads[0] + c.reads[1] + c.reads[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ChannelSessions,
    ::testing::Values(
        // Q7BBS forwards on channel 4; Q2DEF reads on channel 3, then Q7BBS connects
        // there without a disconnection and reads: the read is Q7BBS's, a user's.
        ChannelCase{"NewSessionWithoutDisconnection",
                    {"041510000004CA Q7BBS-1", "041510010004MW 1 [10]", "041510020003CA Q2DEF-1",
                     "041510030003MR 1", "041510040003CA Q7BBS-2", "041510050003MR 2"},
                    0,
                    {0, 1, 1}},
        // The same after a disconnection on channel 3.
        ChannelCase{"NewSessionAfterDisconnection",
                    {"041510000004CA Q7BBS-1", "041510010004MW 1 [10]", "041510020003CA Q2DEF-1",
                     "041510030003MR 1", "041510035003XB Q2DEF", "041510040003CA Q7BBS-2", "041510050003MR 2"},
                    0,
                    {0, 1, 1}},
        // Q7BBS reads before its first forward, when it is no station yet; after the
        // forward its next read takes the throughput away.
        ChannelCase{"StationAppendedDuringTheSession",
                    {"041510000003CA Q7BBS-1", "041510010003MR 1", "041510020003M> 1 [5]", "041510030003MR 2"},
                    0,
                    {0, 0, 2}},
        // A station that only forwards keeps its throughput, though a user read on
        // the channel before it.
        ChannelCase{"StationThatOnlyForwards",
                    {"041510000003CA Q2DEF-1", "041510010003MR 1", "041510020003CA Q7BBS-1",
                     "041510030003MW 1 [10]", "041510040003M> 2 [20]"},
                    1,
                    {0, 1, 0}},
        // A line on a channel whose session ended, by its disconnection or a system
        // line, counts nowhere.
        ChannelCase{"ReadAfterTheSessionEnded",
                    {"041510000003CA Q1ABC-1", "041510010003MR 1", "041510020003XB Q1ABC", "041510030003MR 2",
                     "041510040005CA Q2DEF-1", "041510050005SX", "041510060005MR 3"},
                    -1,
                    {1, 0, 0}},
        // The second session on a channel reads as its own user.
        ChannelCase{"SecondSessionIsItsOwnUser",
                    {"041510000003CA Q1ABC-1", "041510010003MR 1", "041510020003CA Q2DEF-1", "041510030003MR 2",
                     "041510040003MR 3"},
                    -1,
                    {1, 2, 0}}),
    testing_support::named_by([](const ChannelCase& c) { return std::string(c.name); }));

// ---------------------------------------------------------------- forwards

TEST(Forward, NothingMovesInThePassOfPortAt) {
  Pass p({"SYSOP"});
  p.start_pass(0);
  p.feed("041510000001C@ Q7BBS-1");
  auto before = bytes_of(p);
  p.feed({"041510010001MW 1 [100]", "041510020001MN 2 [200]", "041510030001M< 3 [300]",
          "041510040001M> 4 [400]", "041510050001MF 5 [500]"});
  EXPECT_EQ(bytes_of(p), before);
}

TEST(Forward, StationRowsFollowTheTableAndTheSessionOnTheChannel) {
  Pass p({"Q2DEF", "Q7BBS"});
  // A read before the station's first forward finds no row; after it, the row is
  // there and the next read marks it.
  p.feed({"041510000003CA Q7BBS-1", "041510010003MR 1", "041510020003MW 1 [10]"});
  ASSERT_EQ(p.t().bbs_count, 1);
  EXPECT_EQ(p.t().bbs_user_flag[1], 1);
  p.feed("041510030003MR 2");
  EXPECT_EQ(p.t().bbs_user_flag[1], 0);
  // A new session on the same channel (which drops the first) forwards as its own
  // station.
  p.feed({"041510050003CA Q2DEF-1", "041510060003M> 1 [5]"});
  ASSERT_EQ(p.t().bbs_count, 2);
  EXPECT_EQ(p.t().bbs_table[2].view(), "Q2DEF");
  EXPECT_EQ(p.s(1).bbs_msgs[1][0], 1);
  EXPECT_EQ(p.s(1).bbs_msgs[2][1], 1);
  EXPECT_EQ(p.s(1).bbs_bytes[2][1], 5);
}

TEST(Forward, RefusedMessageTouchesOnlyTheRefusedCount) {
  Pass p({"Q7BBS"});
  p.feed("041510000003CA Q7BBS-1");
  auto expected = std::make_unique<Tables>();
  std::memcpy(static_cast<void*>(expected.get()), &p.t(), sizeof(Tables));
  expected->scopes[0].msg_refused = 1;
  expected->scopes[1].msg_refused = 1;
  p.feed("041510010003MN 1 [100]");
  EXPECT_EQ(testing_stats::bytes_of(p.t()), bytes_of(*expected));
  EXPECT_EQ(p.t().bbs_count, 0);
}

struct ForwardKind {
  const char* code;
  int received;  // messages received, counted in M.E
  int sent;
  std::uint16_t ScopeTables::*total;  // the kind's own total
};

class ForwardLine : public ::testing::TestWithParam<ForwardKind> {};

TEST_P(ForwardLine, CountsItsKindDirectionGridAndBytes) {
  const ForwardKind& k = GetParam();
  Pass p({"Q7BBS"}, {"0414", "0415"});
  p.feed("041510000003CA Q7BBS-1");
  p.feed(std::string("041513010003") + k.code + " 1 [ 512]");
  ASSERT_EQ(p.t().bbs_count, 1);
  EXPECT_EQ(p.t().bbs_table[1].view(), "Q7BBS");
  EXPECT_EQ(p.t().bbs_user_flag[1], 1);
  for (int scope = 0; scope < 2; ++scope) {
    const ScopeTables& s = p.s(scope);
    EXPECT_EQ(s.*k.total, 1);
    EXPECT_EQ(s.bbs_msgs[1][0], k.received);
    EXPECT_EQ(s.bbs_msgs[1][1], k.sent);
    EXPECT_EQ(s.bbs_bytes[1][0], 512 * k.received);
    EXPECT_EQ(s.bbs_bytes[1][1], 512 * k.sent);
    EXPECT_EQ(s.user_counters[1][me], k.received);
    EXPECT_EQ(s.user_counters[0][me], k.received);
    EXPECT_EQ(s.fwd_grid[2][13], 1);  // its own day and hour
    EXPECT_EQ(s.fwd_grid[0][13], 1);  // and the totals of that hour
    EXPECT_EQ(s.fwd_grid[1][13], 0);
    EXPECT_EQ(s.msg_refused, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForwardLine,
    ::testing::Values(ForwardKind{"MW", 1, 0, &ScopeTables::msg_fwd_received},
                      ForwardKind{"M<", 1, 0, &ScopeTables::msg_rev_received},
                      ForwardKind{"M>", 0, 1, &ScopeTables::msg_forwarded},
                      ForwardKind{"MF", 0, 1, &ScopeTables::msg_forwarded}),
    testing_support::named_by([](const ForwardKind& k) { return std::string(k.code); }));

TEST(Forward, StationKeepsItsRowForBothDirections) {
  Pass p({"Q7BBS", "Q8BBS"});
  p.feed({"041510000003CA Q8BBS-1", "041510010003MW 1 [700]", "041510020004CA Q7BBS-1",
          "041510030004M> 1 [40]", "041510040003M> 2 [300]", "041510050003MW 2 [1]"});
  ASSERT_EQ(p.t().bbs_count, 2);
  EXPECT_EQ(p.t().bbs_table[1].view(), "Q8BBS");
  EXPECT_EQ(p.s(1).bbs_msgs[1][0], 2);
  EXPECT_EQ(p.s(1).bbs_bytes[1][0], 701);
  EXPECT_EQ(p.s(1).bbs_msgs[1][1], 1);
  EXPECT_EQ(p.s(1).bbs_bytes[1][1], 300);
  EXPECT_EQ(p.s(1).bbs_msgs[2][1], 1);
}

TEST(Forward, FortiethAndFortyFirstStationsGoToAutres) {
  Pass p;
  for (int b = 1; b <= 41; ++b) {
    split_log_line("041510000003MW 1 [10]", p.line);
    const std::uint16_t row = reference::count_forward(p.t(), "Q" + std::to_string(100 + b), b % 2 == 0 ? sent : received,
                                            GridCell{1, 10}, p.line);
    EXPECT_EQ(row, b <= 39 ? b : bbs_overflow) << b;
    EXPECT_EQ(p.t().bbs_table[bbs_overflow].view(), b <= 39 ? "" : "Autres") << b;
  }
  EXPECT_EQ(p.t().bbs_count, 39);
  EXPECT_EQ(p.t().bbs_table[39].view(), "Q139");
  EXPECT_EQ(p.s(0).bbs_msgs[bbs_overflow][1], 1);  // the 40th sends
  EXPECT_EQ(p.s(0).bbs_msgs[bbs_overflow][0], 1);  // the 41st receives
  EXPECT_EQ(p.s(0).bbs_bytes[bbs_overflow][0], 10);
  EXPECT_EQ(p.s(0).fwd_grid[0][10], 41);
}

struct SizeCase {
  const char* text;
  std::int32_t size;
};

class MessageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MessageSize, IsTheWholeNumberBetweenTheFirstBrackets) {
  EXPECT_EQ(message_size_of(GetParam().text), GetParam().size) << '"' << GetParam().text << '"';
  EXPECT_EQ(message_size_of_plain(GetParam().text), GetParam().size) << '"' << GetParam().text << '"';
}

// The size read on the way to the bracket against the piece found and then read, on
// every text of up to six characters drawn from the bytes that matter to either, and
// on runs of digits around the nine that the quick reading takes.
TEST(MessageSizeReading, OnTheWayAsThePlainReading) {
  const std::string_view alphabet = "[]09 -+$a";
  std::string text;
  std::vector<std::size_t> at;
  for (std::size_t length = 0; length <= 6; ++length) {
    at.assign(length, 0);
    text.assign(length, alphabet[0]);
    while (true) {
      ASSERT_EQ(message_size_of(text), message_size_of_plain(text)) << '"' << text << '"';
      std::size_t i = 0;
      while (i < length && ++at[i] == alphabet.size()) {
        at[i] = 0;
        text[i] = alphabet[0];
        ++i;
      }
      if (i == length) break;
      text[i] = alphabet[at[i]];
    }
  }
  for (std::size_t digits = 1; digits <= 12; ++digits) {
    for (const char* tail : {"]", "", " ]", "] 5", "x]"}) {
      text = "1 [" + std::string(digits, '7') + tail;
      EXPECT_EQ(message_size_of(text), message_size_of_plain(text)) << '"' << text << '"';
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MessageSize,
    ::testing::Values(SizeCase{"12 Q7BBS [512]", 512}, SizeCase{"[   512]", 512},
                      SizeCase{"[512 ]", 0}, SizeCase{"[5a12]", 0}, SizeCase{"[]", 0},
                      SizeCase{"512", 0}, SizeCase{"]512[", 0}, SizeCase{"] [512]", 0},
                      SizeCase{"[512", 0}, SizeCase{"[+512]", 512}, SizeCase{"[-5]", -5},
                      SizeCase{"[$200]", 512}, SizeCase{"[12] [34]", 12},
                      SizeCase{"[[12]", 0}, SizeCase{"[2147483648]", 0},
                      SizeCase{"[2147483647]", 2147483647}, SizeCase{"[7]", 7},
                      SizeCase{"[999999999]", 999999999}, SizeCase{"[1234567890]", 1234567890}, SizeCase{"[0000000012]", 12},
                      SizeCase{"[12]]", 12}, SizeCase{"x[3]5]", 3},
                      SizeCase{"12345 Q7BBS Bulletin [4096] DX", 4096}),
    testing_support::named_by([](const SizeCase& c) { return std::string(c.text); }));

TEST(Forward, UnreadableSizeStillCountsTheMessage) {
  Pass p({"Q7BBS"});
  p.feed({"041510000003CA Q7BBS-1", "041510010003MW 1 [12 ]", "041510020003MW 1"});
  EXPECT_EQ(p.s(1).bbs_msgs[1][0], 2);
  EXPECT_EQ(p.s(1).bbs_bytes[1][0], 0);
}

}  // namespace
}  // namespace vk
