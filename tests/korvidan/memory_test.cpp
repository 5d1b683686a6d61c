// What the run holds in memory: the call sign and record number of each kept record,
// never the records themselves. Every allocation of this test program is counted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "kv_test_util.h"
#include "test_support.h"

namespace {

// Each block carries its size in front, so a release knows what it gives back.
constexpr std::size_t header = 16;
std::size_t live = 0;
std::size_t peak = 0;

void* take(std::size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + header));
  if (p == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(p) = n;
  live += n;
  if (live > peak) peak = live;
  return p + header;
}

void give(void* q) {
  if (q == nullptr) return;
  auto* p = static_cast<unsigned char*>(q) - header;
  live -= *reinterpret_cast<std::size_t*>(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

namespace {

TEST(Memory, RunHoldsNoRecordBeyondItsOneBuffer) {
  constexpr std::int32_t now = 1700000000;
  testing_support::TempDir dir;
  std::string sys;
  int kept = 0;
  for (char d = '1'; d <= '9'; ++d) {
    for (char a = 'A'; a <= 'Z'; ++a) {
      for (char b = 'A'; b <= 'J'; ++b) {
        sys += kvtest::sound_record(std::string("Q") + d + a + b, now, kept++);
      }
    }
  }
  dir.write("INF.SYS", sys);
  const std::size_t file_size = sys.size();  // 2340 records: 697320 bytes
  sys.clear();
  sys.shrink_to_fit();

  // The run's output goes to files and its input comes from one: the test's own
  // strings are made before the count starts.
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fputc('o', in);
  std::fflush(in);
  std::rewind(in);
  kv::Settings s;
  s.in_fd = fileno(in);
  s.out_fd = fileno(out);
  s.err_fd = fileno(out);
  s.dir = dir.path();
  s.clock = [] { return std::int64_t{now}; };
  const char* argv[] = {"KORVIDAN", nullptr};

  const std::size_t before = live;
  peak = live;
  const int status = kv::korvidan_main(1, argv, s);
  const std::size_t held = peak - before;
  std::fclose(in);
  std::fclose(out);

  ASSERT_EQ(status, 0);
  EXPECT_EQ(dir.read("INF.NEW").size(), file_size);
  // A node is a 7-byte call sign, a record number and a link; even with what the run
  // needs besides, far less than one record of 298 bytes per kept record.
  EXPECT_LT(held, static_cast<std::size_t>(kept) * 64) << "held " << held << " bytes";
}

}  // namespace
