// read_raw_line must give what read_line gives, each_line what read_raw_line gives line
// after line, and the line read last must stay readable after the end test has refilled
// the buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/log_line.h"
#include "run/reader.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_support::TempDir;

struct Reads {
  std::vector<std::string> lines;
  std::vector<std::string> last_after_end_test;
};

// The log of bytes, opened in a fresh directory, read by read(reader).
template <typename Read>
auto read_log(const std::string& bytes, Read read) {
  TempDir dir;
  dir.write("LOG", bytes);
  LineReader reader;
  EXPECT_TRUE(reader.open(dir.file("LOG"), "LOG"));
  auto result = read(reader);
  reader.close();
  return result;
}

// Reads every line of bytes as the pass loop does: a line, then the end test.
Reads raw_lines_of(const std::string& bytes) {
  return read_log(bytes, [](LineReader& reader) {
    Reads r;
    do {
      r.lines.emplace_back(reader.read_raw_line());
      const bool end = reader.at_input_end();
      r.last_after_end_test.emplace_back(reader.last_line());
      if (end) break;
    } while (true);
    return r;
  });
}

// Reads every line through each_line, with the line read last after it returns.
Reads each_line_lines_of(const std::string& bytes) {
  return read_log(bytes, [](LineReader& reader) {
    Reads r;
    reader.each_line([&r](std::string_view line) { r.lines.emplace_back(line); });
    r.last_after_end_test.emplace_back(reader.last_line());
    return r;
  });
}

std::vector<std::string> read_line_lines_of(const std::string& bytes) {
  return read_log(bytes, [](LineReader& reader) {
    std::vector<std::string> lines;
    Text<255> line;
    do {
      reader.read_line(line);
      lines.emplace_back(line.view());
    } while (!reader.at_input_end());
    return lines;
  });
}

// Logs of every line length, long enough that lines, carriage returns, line feeds and
// the blank lines between them all fall across the end of the buffer somewhere.
std::string many_lines(std::size_t count, const char* end, bool blank_lines, const char* blank = "  \t\r\n") {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += std::to_string(i) + std::string(i % 300, static_cast<char>('a' + i % 26)) + end;
    if (blank_lines && i % 7 == 0) bytes += blank;
  }
  return bytes;
}

TEST(RawLine, GivesWhatReadLineGivesAndKeepsTheLastLineThroughTheEndTest) {
  const std::string logs[] = {
      many_lines(9000, "\r\n", false),
      many_lines(9000, "\r", true),
      many_lines(9000, "\r\n", true) + "last line without an end",
      many_lines(5000, "\r\n", false) + "\x1a" + "after the Ctrl-Z\r\n",
      "  \r\n\r\nfirst lines blank\r\n",
      "one\nline\nwith\nline feeds only",
      // Line ends and Ctrl-Z side by side, and a first line past one search block.
      "a\r\x1a", "a\r\n\x1a", "\x1a", "a\rb\r", "a\r\r\r\nb", "a\r\nb\r\n\r\n\x1a\r\nc\r\n",
      "ab\x1a\rcd\r\n", "ab\r\ncd\x1a\r\n",
      std::string(200, 'x') + "\r\n" + std::string(63, 'y') + "\r" + std::string(64, 'z') + "\r\n",
      // A carriage return as the last byte of a buffer, then its line feed.
      std::string((1 << 18) - 1, 'x') + "\r\nlast\r\n",
      std::string((1 << 18) - 3, 'x') + "\r\na\r\n",
      // Unix files: line feeds end lines, and so do carriage returns past the look;
      // a line feed, a carriage return and its line feed as the last bytes of a buffer.
      many_lines(9000, "\n", false),
      many_lines(9000, "\n", true, "  \t\n\n"),
      many_lines(3000, "\n", true, " \n") + many_lines(3000, "\r\n", true) + many_lines(300, "\r", false),
      many_lines(5000, "\n", false) + "\x1a" + "after the Ctrl-Z\n",
      "\n\nfirst lines blank\n", "a\n\x1a", "a\nb", "a\n\n\nb\n",
      "a\n" + std::string(200, 'x') + "\n" + std::string(47, 'y') + "\n" + std::string(48, 'z') + "\n",
      "a\n" + std::string((1 << 18) - 3, 'x') + "\nlast\n",
      "a\n" + std::string((1 << 18) - 3, 'x') + "\r\nlast\n",
      "a\n" + std::string((1 << 18) - 3, 'x') + "\n\nlast\n",
      "a\n" + std::string((1 << 18) - 4, 'x') + "\r\nlast\n",
  };
  for (const std::string& log : logs) {
    const Reads r = raw_lines_of(log);
    ASSERT_EQ(r.lines, read_line_lines_of(log));
    EXPECT_EQ(r.last_after_end_test, r.lines);
    const Reads e = each_line_lines_of(log);
    EXPECT_EQ(e.lines, r.lines);
    EXPECT_EQ(e.last_after_end_test.back(), r.lines.back());
  }
}

TEST(RawLine, BothSearchesOfLineEndsFindEveryOneAndNothingElse) {
  // Every byte value next to carriage returns and line feeds, in every place of a
  // block; the search for one takes none of the other.
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  char block[64];
  for (int round = 0; round < 20000; ++round) {
    std::uint64_t crs = 0, lfs = 0;
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t r = next() >> 8;
      block[i] = (r & 7) == 0 ? '\r' : (r & 7) == 1 ? '\n' : static_cast<char>(r >> 3);
      if (i >= line_window) continue;
      if (block[i] == '\r') crs |= std::uint64_t{1} << i;
      if (block[i] == '\n') lfs |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(bytes_in_window_portable(block, '\r'), crs) << round;
    ASSERT_EQ(bytes_in_window(block, '\r'), crs) << round;
    ASSERT_EQ(bytes_in_window_portable(block, '\n'), lfs) << round;
    ASSERT_EQ(bytes_in_window(block, '\n'), lfs) << round;
  }
}

TEST(RawLine, TheSplitOfEachLineReadGivesItsFields) {
  TempDir dir;
  dir.write("LOG", "041510302203CA Q1ABC-1\r\n" + std::string(300, 'x') + "\r\n041510302212DDIR");
  LineReader reader;
  ASSERT_TRUE(reader.open(dir.file("LOG"), "LOG"));
  LogLine line;
  split_log_line(reader.read_raw_line(), line);
  EXPECT_EQ(line.raw_line, "041510302203CA Q1ABC-1");
  EXPECT_EQ(line.code, "CA");
  EXPECT_EQ(line.text, "Q1ABC-1");
  ASSERT_FALSE(reader.at_input_end());
  split_log_line(reader.read_raw_line(), line);
  EXPECT_EQ(line.raw_line, std::string(255, 'x'));
  ASSERT_FALSE(reader.at_input_end());
  split_log_line(reader.read_raw_line(), line);
  EXPECT_EQ(line.code, "DDIR");
  EXPECT_EQ(line.channel, 12);
  EXPECT_TRUE(reader.at_input_end());
}

TEST(RawLine, TheStampGivesItsDayHourMinuteAndSecond) {
  struct Case {
    std::string_view stamp;
    std::size_t leading_digits;
    bool ten_digits;
    std::string_view day;
    std::int32_t hour, minute, second;
  };
  const Case cases[] = {
      {"1214093005", 10, true, "1214", 9, 30, 5},
      {"0101000000", 10, true, "0101", 0, 0, 0},
      {"1231235959", 10, true, "1231", 23, 59, 59},
      {"1214993005", 10, true, "1214", 99, 30, 5},  // an hour past the day's is still read
      {"12142x3005", 5, false, "1214", 0, 30, 5},   // "2x" is no number
      {"1214 93005", 4, false, "1214", 9, 30, 5},   // a leading blank is skipped, as in a number
      {"121409300", 9, false, "1214", 9, 30, 0},    // cut short: the second is one digit
      {"1214", 4, false, "1214", 0, 0, 0},
      {"", 0, false, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_leading_digits(c.stamp), c.leading_digits) << c.stamp;
    EXPECT_EQ(stamp_is_ten_digits(c.stamp), c.ten_digits) << c.stamp;
    EXPECT_EQ(stamp_day(c.stamp), c.day) << c.stamp;
    EXPECT_EQ(stamp_hour(c.stamp), c.hour) << c.stamp;
    EXPECT_EQ(stamp_minute(c.stamp), c.minute) << c.stamp;
    EXPECT_EQ(stamp_second(c.stamp), c.second) << c.stamp;
    EXPECT_EQ(stamp_time_of_day(c.stamp), c.hour * 3600 + c.minute * 60 + c.second) << c.stamp;
  }
  EXPECT_EQ(day_month("1214"), "12");
  EXPECT_EQ(day_of_month("1214"), "14");
}

// The two questions the reading asks of a line in place, against their plain forms:
// whether its stamp is ten digits (every byte value at every place of the stamp), and its
// fields split where they stand (codes of every length, with and without a text).
TEST(RawLine, TheQuestionsInPlaceGiveThePlainAnswers) {
  const std::string good = "041510300503MR 12 Q1ABC";
  for (std::size_t at = 0; at < 10; ++at) {
    for (int b = 0; b < 256; ++b) {
      std::string raw = good;
      raw[at] = static_cast<char>(b);
      if (!fields_in_place(raw)) continue;
      ASSERT_EQ(stamp_digits_in_place(raw), stamp_is_ten_digits(stamp_in_place(raw))) << at << " " << b;
    }
  }
  // The pre-scan's test of the twelve first bytes at once: every byte value at every
  // place of the first sixteen, on lines too short for the vector test and long enough.
  for (std::size_t size = 11; size <= 20; ++size) {
    const std::string line = (good + "XXXXXXXX").substr(0, size);
    for (std::size_t at = 0; at < 16 && at < size; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string raw = line;
        raw[at] = static_cast<char>(b);
        const std::string_view head = std::string_view(raw).substr(0, 12);
        const bool plain =
            raw.size() >= 13 && head.size() == 12 && std::all_of(head.begin(), head.end(), [](char c) {
              return c >= '0' && c <= '9';
            });
        ASSERT_EQ(head_digits_in_place(raw), plain) << size << " " << at << " " << b;
        ASSERT_EQ(head_digits_in_place(raw), fields_in_place(raw) && stamp_digits_in_place(raw)) << size << " " << at;
      }
    }
  }
  const char* const tails[] = {"MR 12 Q1ABC", "C", "CA", "CA Q1ABC-1", "DDIR", "DGETX 1", "DGETXY", "M  2",
                               " 12", "XB", "XB ", "MW 1 [100]", "Y"};
  for (const char* tail : tails) {
    for (const std::string& text : {std::string(), std::string(" ") + std::string(90, 'z')}) {
      const std::string raw = "0415103005" "07" + std::string(tail) + text;
      ASSERT_TRUE(fields_in_place(raw)) << raw;
      LogLine plain, in_place;
      split_log_line(raw, plain);
      split_in_place(raw, in_place);
      EXPECT_EQ(in_place.raw_line, plain.raw_line) << raw;
      EXPECT_EQ(in_place.stamp, plain.stamp) << raw;
      EXPECT_EQ(in_place.channel, plain.channel) << raw;
      EXPECT_EQ(in_place.code, plain.code) << raw;
      EXPECT_EQ(in_place.text, plain.text) << raw;
    }
  }
}

}  // namespace
}  // namespace vk
