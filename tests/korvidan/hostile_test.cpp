// KORVIDAN against hostile input, end to end: binary garbage as INF.SYS, every byte
// value in the call signs that reach a terminal, and a standard output that is closed
// or a pipe nobody reads.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kv_test_util.h"
#include "record_model.h"
#include "test_support.h"
#include "vt100_screen.h"

extern char** environ;

namespace {

using kvtest::put32;
using kvtest::rec;
using testing_support::ProgramResult;
using testing_support::Output;
using testing_support::run_program;
using testing_support::run_without_reader;
using testing_support::TempDir;
using testing_support::Vt100Screen;

constexpr std::int32_t day = 86400;

// Garbage from a fixed seed (the engine's output is fixed by the standard).
std::string garbage(std::uint32_t seed, std::size_t n) {
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < n) s += static_cast<char>(random() & 0xFF);
  return s;
}

// Records of garbage around call signs drawn from a few, in either case, so that
// duplicates occur; used within 170 days, or more than 190 days ago.
std::string garbage_with_call_signs(std::uint32_t seed, int records, std::int32_t now) {
  std::mt19937 random(seed);
  const char* calls[] = {"q1abc", "Q1ABC", "F6XYZ", "f6xyz", "Q12A", "Q1A", "QA12C", "Q1B", "QABCD", "Q1", "Q1AB-2", "Q1ABCDE"};
  std::string sys;
  for (int i = 0; i < records; ++i) {
    std::string r = garbage(seed * 7919u + static_cast<std::uint32_t>(i), rec);
    kvtest::put_call(r, calls[random() % 12]);
    const auto age = static_cast<std::int32_t>(random() % 2 == 0 ? random() % (170 * day) : 190 * day + random() % (100 * day));
    put32(r, kvtest::last_use_at, now - age);
    sys += r;
  }
  return sys + garbage(seed, 100);  // and a partial record at the end
}

struct GarbageCase {
  const char* name;
  std::string (*make)(std::int32_t now);
  bool keeps_some;
};

// INF.NEW holds the records a plain reading of the rules keeps, in rising call-sign
// order, each the first record of its call sign with only the repaired bytes changed.
void expect_sound_new_file(const std::string& sys, const std::string& inf_new, const std::string& out,
                           std::int32_t now) {
  const std::map<std::string, kvmodel::KeptRecord> kept = kvmodel::kept_records(sys, now);
  const std::size_t records = sys.size() / rec;
  ASSERT_EQ(inf_new.size(), kept.size() * rec);
  EXPECT_NE(out.find(std::to_string(kept.size()) + " indicatifs ins\x82r\x82s\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::to_string(records - kept.size()) + " indicatifs rejet\x82s\n"), std::string::npos) << out;
  std::size_t n = 0;
  for (const auto& [call, source] : kept) {
    const std::string written = inf_new.substr(n++ * rec, rec);
    EXPECT_EQ(kvmodel::valid_call(written), call);
    const std::string expected = kvmodel::repaired(source.bytes);
    EXPECT_EQ(written, expected) << call;
  }
}

class HostileUserFile : public testing::TestWithParam<GarbageCase> {};

TEST_P(HostileUserFile, KeepsOnlyWhatTheRulesKeep) {
  const auto now = static_cast<std::int32_t>(std::time(nullptr));
  const std::string sys = GetParam().make(now);
  TempDir dir;
  dir.write("INF.SYS", sys);
  const ProgramResult r = run_program(KORVIDAN_BIN, {}, dir.path(), "o\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("INF.SYS"), sys);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"INF.NEW", "INF.SYS"}));
  expect_sound_new_file(sys, dir.read("INF.NEW"), r.out, now);
  EXPECT_EQ(!dir.read("INF.NEW").empty(), GetParam().keeps_some);
}

INSTANTIATE_TEST_SUITE_P(
    Garbage, HostileUserFile,
    testing::Values(GarbageCase{"Garbage", [](std::int32_t) { return garbage(1, rec * 300 + 123); }, false},
                    GarbageCase{"GarbageAroundCallSigns", [](std::int32_t now) { return garbage_with_call_signs(2, 300, now); }, true},
                    GarbageCase{"OneRecordWithoutZeroByte", [](std::int32_t now) {
                      std::string r = garbage(3, rec);
                      for (char& c : r) c = c == '\0' ? 'x' : c;
                      put32(r, kvtest::last_use_at, now);
                      for (std::size_t i = kvtest::last_use_at; i < kvtest::last_use_at + 4; ++i) r[i] = r[i] == '\0' ? 1 : r[i];
                      return r;
                    }, false}),
    [](const testing::TestParamInfo<GarbageCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- terminals

// Every byte value but zero in the call-sign texts of recent records (find upper-cases
// the start of some) and of old ones (shown as read): the terminal gets only glyphs and
// the program's own line ends and carriage returns.
TEST(HostileTerminal, EveryByteOfACallSignArrivesAsAGlyph) {
  constexpr std::int32_t now = 1000000000;
  std::string sys;
  for (int first = 1; first < 256; first += 15) {
    for (const std::int32_t last_use : {now, now - 200 * day}) {
      std::string r = kvtest::sound_record("", last_use, first);
      std::string text = "q1";
      for (int b = first; b < first + 15 && b < 256; ++b) text += static_cast<char>(b);
      kvtest::put_call(r, text);
      sys += r;
    }
  }
  TempDir dir;
  dir.write("INF.SYS", sys);
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "ASCII terminal");
    const std::string shown = kvtest::run_on_terminal(dir.path(), utf8 ? "C.UTF-8" : "C", now, "o");
    EXPECT_NE(shown.find("indicatifs rejet"), std::string::npos) << "the summary reached the terminal";
    std::size_t rejected = 0;
    for (std::size_t at = shown.find("te <"); at != std::string::npos; at = shown.find("te <", at + 1)) ++rejected;
    EXPECT_EQ(rejected, sys.size() / rec) << "every record is rejected with its call sign shown";
    for (char c : shown) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 0x20 || b == '\n' || b == '\r') << "byte " << static_cast<int>(b);
      if (!utf8) {
        EXPECT_LT(b, 0x7F);
      }
    }
    // The terminal may wrap the long rows and scroll; it must find nothing to obey.
    Vt100Screen t(80, 25, utf8);
    t.feed(shown);
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
    EXPECT_EQ(t.bells(), 0);
    EXPECT_EQ(t.clears(), 0);
  }
}

// ---------------------------------------------------------------- standard output

class NobodyReads : public testing::TestWithParam<Output> {};

TEST_P(NobodyReads, TheRunEndsAsUsualWithItsNewFile) {
  const auto now = static_cast<std::int32_t>(std::time(nullptr));
  // Enough records for the progress counts, which go out while INF.NEW is open.
  const std::string sys = garbage_with_call_signs(4, 40, now);
  TempDir normal;
  normal.write("INF.SYS", sys);
  const ProgramResult expected = run_program(KORVIDAN_BIN, {}, normal.path(), "o\n");
  ASSERT_EQ(expected.status, 0);

  TempDir dir;
  dir.write("INF.SYS", sys);
  const ProgramResult r = run_without_reader(KORVIDAN_BIN, {}, dir.path(), GetParam(), "o\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"INF.NEW", "INF.SYS"}));
  // With standard output closed, the files opened take its descriptor: no message may
  // end up in them.
  EXPECT_EQ(dir.read("INF.SYS"), sys);
  EXPECT_EQ(dir.read("INF.NEW"), normal.read("INF.NEW"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, NobodyReads, testing::Values(Output::closed, Output::broken_pipe),
                         [](const testing::TestParamInfo<Output>& p) {
                           return std::string(p.param == Output::closed ? "Closed" : "BrokenPipe");
                         });

}  // namespace
