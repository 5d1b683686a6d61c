// The look-ups of user_table go through an index; whatever the table holds, and however
// it grew, its answer must be the plain scan's: the highest row
// among 1..count whose name is equal, 0 when none is.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stats_support.h"

namespace vk {
namespace {

using testing_stats::Pass;

// The scan as the tables define it: every row from 1 to count is compared and each equal
// one sets the answer.
std::uint16_t scan(const Text<6>* rows, int count, std::string_view call_sign) {
  std::uint16_t found = 0;
  for (int r = 1; r <= count; ++r) {
    if (rows[r].view() == call_sign) found = static_cast<std::uint16_t>(r);
  }
  return found;
}

// Names of every awkward kind: short and long ones that share their first bytes, the
// empty name, bytes above 127, zero bytes, names longer than a row can hold.
class Names {
 public:
  explicit Names(std::uint64_t seed) : state_(seed) {}
  std::string next() {
    static const char alphabet[] = "Q1AB\x82\xff-";
    int shape = static_cast<int>(below(20));
    if (shape == 0) return "";
    if (shape == 1) return std::string("Q1\0B", 4);
    std::size_t length = 1 + below(shape == 2 ? 9 : 6);
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += alphabet[below(sizeof alphabet - 1)];
    return s;
  }
  std::uint64_t below(std::uint64_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return (state_ >> 33) % n;
  }

 private:
  std::uint64_t state_;
};

void expect_same(Tables& t, const std::string& name, const char* when) {
  EXPECT_EQ(find_user(t, name), scan(t.user_table, t.user_count, name)) << when << " \"" << name << "\"";
}

// The pre-scan's entry of the connection lines' call signs, through enter_user.
void enter(Tables& t, const std::string& raw) {
  LogLine line;
  split_log_line(raw, line);
  enter_user(t, line);
}

// The rows the pre-scan fills: each call sign once, in the order of its first
// connection, whatever the port; "SYSOP" for port @; six characters kept; the empty call
// sign of a text without "-" as a row of its own.
TEST(Prescan, EntersEachCallSignOnceInTheOrderOfItsFirstConnection) {
  Pass p(std::vector<std::string>{});
  Tables& t = p.t();
  for (const char* raw : {"041510000003CA Q1ABC-1", "041510010004C@ Q2DEF-1", "041510020005CB Q1ABC-3",
                          "041510030006CA Q7LONGER-2", "041510040007CA sans tiret", "041510050008C Q1ABC-1",
                          "041510060009CA Q7LONG-1", "041510070003CC SYSOP-5"}) {
    enter(t, raw);
  }
  ASSERT_EQ(t.user_count, 4);
  EXPECT_EQ(t.user_table[1].view(), "Q1ABC");
  EXPECT_EQ(t.user_table[2].view(), "SYSOP");
  EXPECT_EQ(t.user_table[3].view(), "Q7LONG");
  EXPECT_EQ(t.user_table[4].view(), "");
  EXPECT_EQ(t.user_table[user_overflow].view(), "");
}

// Past 299 rows a new call sign goes to the overflow row "Autres"; one already entered
// stays in its row.
TEST(Prescan, TheThreeHundredthCallSignGoesToAutres) {
  Pass p(std::vector<std::string>{});
  Tables& t = p.t();
  for (int i = 1; i <= 299; ++i) enter(t, "041510000003CA U" + std::to_string(1000 + i) + "-1");
  ASSERT_EQ(t.user_count, 299);
  EXPECT_EQ(t.user_table[299].view(), "U1299");
  enter(t, "041510000003CA U1005-1");
  EXPECT_EQ(t.user_table[user_overflow].view(), "");
  enter(t, "041510000003CA Q1NEW-1");
  EXPECT_EQ(t.user_count, 299);
  EXPECT_EQ(t.user_table[user_overflow].view(), "Autres");
  EXPECT_EQ(find_user(t, "Q1NEW"), 0);
  EXPECT_EQ(find_user(t, "U1005"), 5);
}

TEST(LookupIndex, AnswersAsTheScanWhileThePrescanFillsAndAfterTheSort) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Names names(seed);
    Pass p(std::vector<std::string>{});
    Tables& t = p.t();
    std::vector<std::string> seen;
    // The pre-scan's connection lines: each call sign is looked up and appended when
    // absent, up to 299 rows; the rest goes to "Autres", which no look-up finds.
    for (int i = 0; i < 900; ++i) {
      const std::string raw = "041510000003CA " + names.next() + "-1";
      LogLine line;
      split_log_line(raw, line);
      const std::string call(Text<6>(connection_call_sign(line)).view());
      seen.push_back(call);
      enter_user(t, line);
      const std::uint16_t row = scan(t.user_table, t.user_count, call);
      ASSERT_EQ(find_user(t, call), row) << "seed " << seed << " line " << i;
      ASSERT_TRUE(row != 0 || t.user_count == user_rows) << "seed " << seed << " line " << i;
    }
    expect_same(t, "Autres", "before the sort");
    sort_users(t);
    for (const std::string& call : seen) expect_same(t, call, "after the sort");
    for (int i = 0; i < 200; ++i) expect_same(t, names.next(), "after the sort");
  }
}

TEST(LookupIndex, EqualRowsGiveTheHighestAndAFallingCountIsFollowed) {
  Pass p({"Q1A", "Q2B", "Q1A", "Q3C", "Q1A", "Q2B"});
  Tables& t = p.t();
  EXPECT_EQ(find_user(t, "Q1A"), 5);
  EXPECT_EQ(find_user(t, "Q2B"), 6);
  // Fewer rows in use: the rows past the count take no part any more.
  t.user_count = 4;
  EXPECT_EQ(find_user(t, "Q1A"), 3);
  EXPECT_EQ(find_user(t, "Q2B"), 2);
  t.user_count = 0;
  EXPECT_EQ(find_user(t, "Q1A"), 0);
  // The reset leaves "SYSOP" in row 1 with no row in use: nothing is found.
  reset_all_tables(t);
  EXPECT_EQ(find_user(t, "SYSOP"), 0);
}

TEST(LookupIndex, NamesDifferingOnlyInLengthOrBeyondSixCharactersAreDistinct) {
  Pass p({"Q1", std::string("Q1\0", 3), "Q1A", "", "Q1ABCD"});
  Tables& t = p.t();
  EXPECT_EQ(find_user(t, "Q1"), 1);
  EXPECT_EQ(find_user(t, std::string("Q1\0", 3)), 2);
  EXPECT_EQ(find_user(t, std::string("Q1\0\0", 4)), 0);
  EXPECT_EQ(find_user(t, ""), 4);
  EXPECT_EQ(find_user(t, "Q1ABCD"), 5);
  // A row holds six characters at most: a longer name equals no row.
  EXPECT_EQ(find_user(t, "Q1ABCDE"), 0);
}

// Generated log lines through the event interpretation, as the passes run them: the
// sessions look users up and the forwards append stations; every look-up, at the end,
// still answers as the scan.
TEST(LookupIndex, AnswersAsTheScanAfterPassesOverGeneratedLines) {
  Names names(4242);
  std::vector<std::string> users;
  for (int i = 0; i < 260; ++i) users.push_back(names.next().substr(0, 6));
  std::vector<std::string> entered;
  Pass p(std::vector<std::string>{});
  Tables& t = p.t();
  for (const std::string& u : users) {
    if (scan(t.user_table, t.user_count, u) == 0) {
      t.user_table[++t.user_count] = u;
      entered.push_back(u);
    }
  }
  sort_users(t);
  p.run.port_count = 3;
  const char* events[] = {"MW 1 [10]", "M> 2 [20]", "M< 3 [30]", "MR 4", "DDIR", "YU 5", "ML 6"};
  for (int port = 1; port <= 3; ++port) {
    p.start_pass(port);
    for (int i = 0; i < 3000; ++i) {
      int channel = static_cast<int>(names.below(20));
      char ch[3] = {static_cast<char>('0' + channel / 10), static_cast<char>('0' + channel % 10), 0};
      std::string stamp = "0415100000";
      if (names.below(5) == 0) {
        std::string call = entered[names.below(entered.size())];
        // A call sign holding "-" or a blank would cut the text; such names stay out.
        if (call.find('-') != std::string::npos || call.find(' ') != std::string::npos) continue;
        p.feed(stamp + ch + "C" + static_cast<char>('@' + port) + " " + call + "-1");
      } else {
        p.feed(stamp + ch + events[names.below(sizeof events / sizeof events[0])]);
      }
    }
    p.end_pass();
    sort_bbs(t);
  }
  EXPECT_GT(t.bbs_count, 3);
  for (const std::string& u : users) expect_same(t, u, "after the passes");
  for (int b = 1; b <= t.bbs_count; ++b) expect_same(t, std::string(t.bbs_table[b].view()), "station");
}

}  // namespace
}  // namespace vk
