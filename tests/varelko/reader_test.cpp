#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/files.h"
#include "common/log_line.h"
#include "run/library_hash.h"
#include "run/reader.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_support::TempDir;

// Every line the pre-scan would deliver: the end test before each read. A read_limit
// above 0 makes every read of the file deliver at most that many bytes; ends, when
// given, are the line ends the file is read with.
// utf8, when true, has the file taken as UTF-8 where it is.
std::vector<std::string> lines_of(const std::string& bytes, std::size_t read_limit = 0,
                                  LineEnds ends = LineEnds::not_looked, bool utf8 = false) {
  TempDir dir;
  dir.write("LOG", bytes);
  LineReader reader;
  EXPECT_TRUE(reader.open(dir.file("LOG"), "LOG", ends));
  platform::limit_reads(read_limit);
  if (utf8) reader.take_utf8_as_cp437();
  std::vector<std::string> lines;
  Text<255> line;
  while (!reader.at_input_end()) {
    reader.read_line(line);
    lines.emplace_back(line.view());
  }
  platform::limit_reads(0);
  reader.close();
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LineEnds) {
  EXPECT_EQ(lines_of("ab\r\ncd\r\n"), (Lines{"ab", "cd"}));
  EXPECT_EQ(lines_of("ab\rcd\r"), (Lines{"ab", "cd"}));         // CR alone ends a line
  EXPECT_EQ(lines_of("ab\ncd\r\nef"), (Lines{"ab\ncd", "ef"})); // in a DOS file a LF alone does not
  EXPECT_EQ(lines_of("ab\ncd\nef"), (Lines{"ab", "cd", "ef"}));  // in a Unix file it does
  EXPECT_EQ(lines_of("ab\r\n\ncd"), (Lines{"ab", "cd"}));       // only one LF is skipped; the end test eats the next
  EXPECT_EQ(lines_of("ab"), (Lines{"ab"}));                     // no line end at all
  EXPECT_EQ(lines_of(""), (Lines{}));
}

// A UTF-8 file reaches the lines as code page 437, a character split between two reads
// included, and its line ends are told from the converted text.
TEST(LineReader, Utf8FileReadAsCodePage437) {
  const std::string utf8 = "R\xC3\xA9seau\n\xE2\x96\x91\xC3\x89t\xC3\xA9\n";
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
    EXPECT_EQ(lines_of(utf8, limit, LineEnds::not_looked, true), (Lines{"R\x82seau", "\xB0\x90t\x82"})) << limit;
  }
  // Not UTF-8 throughout (a code page 437 byte among it): read as it is.
  EXPECT_EQ(lines_of("R\xC3\xA9seau\r\n\x82t\x82\r\n", 0, LineEnds::not_looked, true),
            (Lines{"R\xC3\xA9seau", "\x82t\x82"}));
  // Past the first Ctrl-Z nothing counts, and nothing is read.
  EXPECT_EQ(lines_of("\xC3\xA9\r\n\x1A\xFF", 1, LineEnds::not_looked, true), (Lines{"\x82"}));
}

TEST(LineReader, BlankLinesAndLeadingControlsAreSkippedBetweenLines) {
  EXPECT_EQ(lines_of("\r\n  \t\r\n ab\r\n\r\n\x01\x02 cd \r\n   \r\n"), (Lines{"ab", "cd "}));
}

TEST(LineReader, CtrlZEndsTheFileWhereverItStands) {
  EXPECT_EQ(lines_of("ab\r\ncd\r\n\x1a" "ef\r\n"), (Lines{"ab", "cd"}));
  EXPECT_EQ(lines_of("ab\x1a" "cd\r\nef\r\n"), (Lines{"ab"}));
  EXPECT_EQ(lines_of("\x1a" "ab"), (Lines{}));
  // A Ctrl-Z in the skipped rest of an overlong line still ends the file.
  EXPECT_EQ(lines_of(std::string(300, 'x') + "\x1a" "\rnext\r"), (Lines{std::string(255, 'x')}));
}

TEST(LineReader, KeepsAtMost255CharactersOfALine) {
  std::string long_line = std::string(100000, 'a') + "\r\n" + "b\r\n";
  EXPECT_EQ(lines_of(long_line), (Lines{std::string(255, 'a'), "b"}));
}

// A file is a Unix file when its first 65,536 bytes before any Ctrl-Z hold a line feed
// and no carriage return. Each case gives the lines of both readings where they differ.
TEST(LineReader, UnixFileOrDosFileByItsFirstBytes) {
  const std::string x(300, 'x');
  const std::string x255(255, 'x');
  // A line feed, then x up to a carriage return at byte `at` (counted from 0).
  auto cr_at = [](std::size_t at) { return "a\n" + std::string(at - 2, 'x') + "\rb\nc\n"; };
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      // Unix: line feeds end lines, blank lines and leading controls are skipped.
      {"ab\n\n  \tcd\nef", {"ab", "cd", "ef"}},
      // A line feed in a DOS line stays in it, so the line is not split into a bad stamp.
      {"0415103022\n03CA Q1ABC-1\r\nab\ncd\r\n", {"0415103022\n03CA Q1ABC-1", "ab\ncd"}},
      // No line end at all: one line.
      {"ab", {"ab"}},
      // The only carriage return lies past the first 65,536 bytes: a Unix file, where it
      // ends a line as a line feed does.
      {cr_at(65536), {"a", x255, "b", "c"}},
      // The 65,536th byte is a carriage return: a DOS file.
      {cr_at(65535), {"a\n" + std::string(253, 'x'), "b\nc\n"}},
      // Past the look, a carriage return and its line feed make one line end.
      {cr_at(70000) + "d\r\ne\n", {"a", x255, "b", "c", "d", "e"}},
      // A Ctrl-Z ends the look as it ends the file: the carriage return after it counts for
      // nothing.
      {"ab\ncd\x1a\r\n", {"ab", "cd"}},
      {"a\n" + x + "\x1a\rnext\r", {"a", x255}},
      // The rest of an overlong line is skipped up to its line feed in a Unix file, up to
      // its carriage return in a DOS file.
      {x + "\nnext\n", {x255, "next"}},
      {x + "\nnext\r\nlast", {x255, "last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    EXPECT_EQ(lines_of(c.bytes), c.lines);
    // Reads that deliver little at a time do not change the look.
    EXPECT_EQ(lines_of(c.bytes, 1000), c.lines);
    EXPECT_EQ(lines_of(c.bytes, 7), c.lines);
  }
  // A carriage return found only past the first read, but within the look: a DOS file.
  EXPECT_EQ(lines_of(cr_at(60000), 1000), (Lines{"a\n" + std::string(253, 'x'), "b\nc\n"}));
}

TEST(LineReader, LineEndsGivenAtTheOpenAreKept) {
  // A pass reads the log as the pre-scan found it, whatever its first bytes say now.
  EXPECT_EQ(lines_of("ab\ncd\n", 0, LineEnds::dos), (Lines{"ab\ncd\n"}));
  EXPECT_EQ(lines_of("ab\r\ncd\ne", 0, LineEnds::unix_style), (Lines{"ab", "cd", "e"}));
}

TEST(LineReader, LinesAcrossTheBufferBoundary) {
  // Lines long enough that the buffer refills in the middle of a line and between CR and
  // LF; in a DOS file a lone LF stays in its line in every buffer, in a Unix file every
  // LF ends one; also with reads that fill the buffer a little at a time.
  for (const char* end : {"\r\n", "\n"}) {
    for (std::size_t read_limit : {std::size_t{0}, std::size_t{4093}}) {
      SCOPED_TRACE(std::string(end == std::string("\n") ? "Unix" : "DOS") + " " + std::to_string(read_limit));
      std::string bytes;
      Lines expected;
      for (int i = 0; i < 3000; ++i) {
        std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 250), 'z');
        if (end[0] == '\r' && i % 3 == 0) line += "\nq";
        bytes += line + end;
        expected.push_back(line.substr(0, 255));
      }
      EXPECT_EQ(lines_of(bytes, read_limit), expected);
    }
  }
}

TEST(LineReader, ReadFailureIsAnInputOutputFailure) {
  TempDir dir;
  dir.write("LOG", "ab\r\n");
  LineReader reader;
  ASSERT_TRUE(reader.open(dir.file("LOG"), "TUKLOG.12"));
  platform::reset_calls();
  platform::fail_at(1, 5);
  try {
    reader.at_input_end();
    platform::fail_at(0);
    FAIL() << "no failure";
  } catch (const IoFailure& e) {
    platform::fail_at(0);
    EXPECT_EQ(e.file, "TUKLOG.12");
    EXPECT_EQ(e.error_number, 5);
  }
}

// A reading again from the start takes exactly the bytes the first reading took (to the
// end, or to and with the first Ctrl-Z), whatever the file has become since; a file that
// no longer holds them is an input/output failure that says so.
TEST(LineReader, ReadingAgainTakesTheFirstReadingsBytes) {
  struct Case {
    const char* what;
    std::string first;
    std::string now;  // the file when it is read again
    std::uint64_t taken;
    Lines again;      // empty with shortened
    bool shortened;
  };
  const Case cases[] = {
      {"unchanged", "ab\r\ncd\r\n", "ab\r\ncd\r\n", 8, {"ab", "cd"}, false},
      {"grown", "ab\r\ncd\r\n", "ab\r\ncd\r\nef\r\n", 8, {"ab", "cd"}, false},
      {"grown, no last line end", "ab\r\ncd", "ab\r\ncdef\r\n", 6, {"ab", "cd"}, false},
      {"a Ctrl-Z, then more", "ab\r\n\x1a" "cd\r\n", "ab\r\n\x1a" "cd\r\nef\r\n", 5, {"ab"}, false},
      {"the Ctrl-Z gone", "ab\r\n\x1a" "cd", "ab\r\nxycd\r\n", 5, {"ab", "x"}, false},
      {"cut", "ab\r\ncd\r\n", "ab\r\nc", 8, {}, true},
      {"emptied", "ab\r\n", "", 4, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("LOG", c.first);
    LineReader reader;
    ASSERT_TRUE(reader.open(dir.file("LOG"), "TUKLOG.12"));
    Lines first;
    while (!reader.at_input_end()) first.emplace_back(reader.read_raw_line());
    EXPECT_EQ(reader.bytes_taken(), c.taken);
    // Rewritten in place: the same open file sees the new bytes.
    dir.write("LOG", c.now);
    reader.rewind(reader.bytes_taken());
    Lines again;
    try {
      // As a pass reads: the first line without the end test.
      do {
        again.emplace_back(reader.read_raw_line());
      } while (!reader.at_input_end());
      EXPECT_FALSE(c.shortened) << "no failure";
      EXPECT_EQ(again, c.again);
    } catch (const IoFailure& e) {
      EXPECT_TRUE(c.shortened) << e.description;
      EXPECT_EQ(e.file, "TUKLOG.12");
      EXPECT_EQ(e.error_number, 5);
      EXPECT_EQ(e.description, "fichier raccourci pendant le traitement");
    }
  }
}

// The hash of the bytes taken, compiled inline into the reading of each buffer, is the
// library's hash of those bytes at once: over several buffers, reads that deliver a few
// bytes at a time, a Ctrl-Z past the first buffer (the bytes after it left out), a Unix
// file, and the same again after the rewind.
TEST(LineReader, TheHashOfTheBytesTakenIsTheLibrarysHashOfThem) {
  std::string log;
  std::uint32_t seed = 77;
  while (log.size() < 700000) {
    seed = seed * 1103515245u + 12345u;
    log += std::string(1 + (seed >> 16) % 90, static_cast<char>('A' + (seed >> 8) % 26));
    log += (seed & 1) != 0 ? "\r\n" : "\r";
  }
  auto library_hash_of = [](std::string_view bytes) {
    void* state = library_hash::start();
    library_hash::add(state, bytes.data(), bytes.size());
    const std::uint64_t digest = library_hash::digest(state);
    library_hash::stop(state);
    return digest;
  };
  std::string unix_log = log;
  std::erase(unix_log, '\r');
  const std::string with_ctrl_z = log.substr(0, 300001) + "\x1a" + log.substr(300001);
  struct Case {
    const char* what;
    const std::string& file;
    std::size_t taken;
    std::size_t read_limit;
  };
  const Case cases[] = {
      {"whole", log, log.size(), 0},
      {"a few bytes at each read", log, log.size(), 1000},
      {"to a Ctrl-Z", with_ctrl_z, 300002, 0},
      {"unix", unix_log, unix_log.size(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("LOG", c.file);
    LineReader reader;
    ASSERT_TRUE(reader.open(dir.file("LOG"), "LOG"));
    platform::limit_reads(c.read_limit);
    const std::uint64_t want = library_hash_of(std::string_view(c.file).substr(0, c.taken));
    for (int reading = 0; reading < 2; ++reading) {
      std::size_t lines = 0;
      reader.each_line([&lines](std::string_view) { ++lines; });
      EXPECT_GT(lines, 1000u);
      EXPECT_EQ(reader.bytes_taken(), c.taken);
      EXPECT_EQ(reader.bytes_hash(), want) << "reading " << reading;
      reader.rewind(reader.bytes_taken());
    }
    platform::limit_reads(0);
  }
}

TEST(LineReader, OnlyRegularFilesOpen) {
  TempDir dir;
  LineReader reader;
  EXPECT_FALSE(reader.open(dir.path(), "dir"));
  EXPECT_FALSE(reader.open(dir.file("missing"), "missing"));
}

struct SplitCase {
  const char* raw;
  const char* stamp;
  int channel;
  const char* code;
  const char* text;
};

class SplitLogLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLogLine, Fields) {
  const SplitCase& c = GetParam();
  LogLine line;
  split_log_line(c.raw, line);
  EXPECT_EQ(line.stamp, c.stamp);
  EXPECT_EQ(line.channel, c.channel);
  EXPECT_EQ(line.code, c.code);
  EXPECT_EQ(line.text, c.text);
  // A line with its fields in place is asked for them unsplit: the same answers, the
  // code's letters as the split's (a blank for an empty code).
  const std::string_view raw = c.raw;
  if (fields_in_place(raw)) {
    EXPECT_EQ(stamp_in_place(raw), line.stamp);
    EXPECT_EQ(channel_in_place(raw), line.channel);
    if (line.stamp.find(' ') == std::string_view::npos) {
      EXPECT_EQ(code_letter_in_place(raw), line.code.empty() ? ' ' : line.code[0]);
      EXPECT_EQ(port_letter_in_place(raw), copy(line.code, 2, 1));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLogLine,
    ::testing::Values(
        SplitCase{"041510302203CA Q1ABC-1", "0415103022", 3, "CA", "Q1ABC-1"},
        SplitCase{"041510302212DDIR", "0415103022", 12, "DDIR", ""},
        SplitCase{"041510302212DDIRX", "0415103022", 12, "DDIR", ""},
        SplitCase{"041510302212", "0415103022", 12, "", ""},
        SplitCase{"0415103022121", "0415103022", 12, "1", ""},
        SplitCase{"04151030 2212DDIR x", "04151030 2", 21, "", "2212DDIR x"},
        SplitCase{"041510302212D x", "0415103022", 12, "D", "x"},
        SplitCase{"0415103022AB", "0415103022", 0, "", ""},
        SplitCase{"0415103022", "0415103022", 0, "", ""},
        SplitCase{"0415103022-1CA x", "0415103022", 255, "CA", "x"},
        SplitCase{"0415103022 5CA x", "0415103022", 5, "", "5CA x"},
        SplitCase{"   \t041510302203CA Q1ABC-1", "0415103022", 3, "CA", "Q1ABC-1"},
        SplitCase{"", "", 0, "", ""},
        SplitCase{"041510302299CXYZW a  b", "0415103022", 99, "CXYZ", "a  b"},
        // The first blank past the first 16 and past the first 24 characters.
        SplitCase{"041510302212DDIRxxxxxxx a", "0415103022", 12, "DDIR", "a"},
        SplitCase{"041510302212MWxxxxxxxxxxxxxxxxxx [5] b", "0415103022", 12, "MWxx", "[5] b"}),
    testing_support::named_by([](const SplitCase& c) { return std::string(c.raw); }));

// The channel columns as the in-place questions read them, against the split, for
// every pair of bytes.
TEST(SplitLogLine, TheChannelInPlaceIsTheSplitsForEveryPairOfBytes) {
  LogLine line;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::string raw = "0415103022";
      raw += static_cast<char>(a);
      raw += static_cast<char>(b);
      raw += "CA Q1ABC-1";
      const bool digits = a >= '0' && a <= '9' && b >= '0' && b <= '9';
      ASSERT_EQ(fields_in_place(raw), digits) << a << " " << b;
      if (!digits) continue;
      split_log_line(raw, line);
      ASSERT_EQ(channel_in_place(raw), line.channel) << a << " " << b;
    }
  }
}

TEST(SplitLogLine, TextKeeps78Characters) {
  LogLine line;
  std::string raw = "041510302203MS " + std::string(100, 't');
  split_log_line(raw, line);
  EXPECT_EQ(line.text, std::string(78, 't'));
}

TEST(SplitLogLine, EachLeadingDropKeepsAtMost250Characters) {
  LogLine line;
  std::string raw = " " + std::string(254, 'x');
  split_log_line(raw, line);
  EXPECT_EQ(line.raw_line.size(), 250u);
  const std::string blanks(255, ' ');
  split_log_line(blanks, line);
  EXPECT_TRUE(line.raw_line.empty());
}

}  // namespace
}  // namespace vk
