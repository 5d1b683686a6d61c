#pragma once
// The statistics tables of a run. Every figure is held twice: scope 1 is the port pass
// being run, scope 0 all ports together. Row 0 of the per-user tables and day 0 of the
// grids are totals; user row 300, day row 37 and BBS row 40 take what no longer fits,
// under the overflow names below.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text.h"
#include "common/types.h"

namespace vk {

inline constexpr int user_rows = 299;   // ordinary user rows 1..299, overflow 300
// The call sign every connection at the console (port @) is charged to, whatever its text.
inline constexpr std::string_view console_user = "SYSOP";
inline constexpr int user_overflow = 300;
inline constexpr int day_rows = 36;     // ordinary day rows 1..36, overflow 37
inline constexpr int day_overflow = 37;
inline constexpr int bbs_rows = 39;     // ordinary BBS rows 1..39, overflow 40
inline constexpr int bbs_overflow = 40;
inline constexpr int channel_slots = 256;  // every 8-bit channel has its slot
inline constexpr int hours = 24;
inline constexpr int no_port = 20;

// The names of the overflow rows, given when a row is first used: user row 300 and BBS
// row 40 are "Autres", day row 37 "9999" (the report shows its day of the month, 99).
inline constexpr std::string_view others = "Autres";
inline constexpr std::string_view overflow_day = "9999";

// Port index of a port letter; an empty letter is port @, anything outside the
// alphabet is no_port.
inline std::uint8_t port_of(std::string_view letter) {
  if (letter.empty()) return 0;
  const char c = letter[0];
  if (c == '@') return 0;
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 1) : no_port;
}

// Counter numbers of user_counters (2..17), each a column of the function table in this
// order; 8 counts forced disconnections in scope 1 and killed messages in scope 0.
enum Counter : int {
  nbc = 2, xb = 3, xd = 4, xt = 5, xe = 6, xi = 7, xf_mk = 8, me = 9, ml = 10,
  dr = 11, de = 12, dl = 13, ye = 14, yl = 15, yr = 16, yc = 17,
  first_counter = nbc, last_counter = yc
};

// What column k of the function table counts in a report: counter k, but for the
// eighth column of LOG.T, which counts the messages killed (killed_messages, after the
// last counter). The headings and legends of every output are indexed by it.
inline constexpr int killed_messages = last_counter + 1;
constexpr int column_meaning(int k, bool all_ports) { return k == xf_mk && all_ports ? killed_messages : k; }

// One slice of every per-scope table.
struct ScopeTables {
  std::uint16_t conn_grid[day_overflow + 1][hours];
  std::uint16_t fwd_grid[day_overflow + 1][hours];
  std::uint16_t user_counters[user_overflow + 1][last_counter + 1];
  std::int32_t user_time[user_overflow + 1];
  std::uint16_t msg_killed;
  std::uint16_t msg_forwarded;
  std::uint16_t msg_fwd_received;
  std::uint16_t msg_rev_received;
  std::uint16_t msg_refused;
  std::uint16_t bbs_msgs[bbs_overflow + 1][2];
  std::int32_t bbs_bytes[bbs_overflow + 1][2];
};

// A hash index of the call signs of the user table: find_user is asked at every
// connection, by the pre-scan and by the accounting, and a look-up through the index
// costs a few steps where the scan compares up to 299 rows. It answers as the scan does
// (the highest equal row among 1..count) and keeps in step with its table without being
// told of every change: rows appended since the last look-up (the pre-scan entering
// users) are added at the next look-up, because the count has grown; the sort and the
// reset rebuild it, and so does a look-up that finds the count smaller than before.
// Rows 1..count are rewritten by nothing else; code that rewrites them otherwise must
// call rebuild. All zero bytes is an empty index, and the index is plain data, so the
// tables stay plain bytes.
template <int Rows, int Slots>
class NameIndex {
  static_assert((Slots & (Slots - 1)) == 0 && Slots >= 2 * Rows, "a power of two, at most half full");

 public:
  // The highest row among 1..count whose name equals call_sign; 0 if none.
  std::uint16_t find(const Text<6>* names, int count, std::string_view call_sign);
  // Indexes rows 1..count anew, after the rows were moved or cleared.
  void rebuild(const Text<6>* names, int count);

 private:
  static std::uint64_t key_of(std::string_view name);
  static int slot_of(std::uint64_t key) {
    return static_cast<int>((key * 0x9E3779B97F4A7C15ull) >> (64 - std::bit_width(unsigned{Slots}) + 1));
  }
  void add(int row, std::uint64_t key);
  // Brings the index to rows 1..count: the rows appended since, or all of them anew.
  void catch_up(const Text<6>* names, int count);

  int indexed_ = 0;                        // rows 1..indexed_ are in the index
  std::uint16_t slots_[Slots] = {};        // row numbers, 0 = an empty slot
  std::uint64_t keys_[Rows + 1] = {};      // the key of each indexed row
};

struct Tables {
  ScopeTables scopes[2];
  Text<4> day_table[day_overflow + 1];
  std::uint8_t day_count = 0;
  Text<6> user_table[user_overflow + 1];
  std::uint16_t user_count = 0;
  Text<6> bbs_table[bbs_overflow + 1];
  std::uint16_t bbs_count = 0;
  std::uint8_t bbs_user_flag[bbs_overflow + 1];
  std::int32_t port_time[max_port + 1];
  // The day found last by find_day: its key (the four bytes of a stamp's month and
  // day), the day count then and its row. The lines of a day come together, so this is
  // nearly always the day asked for, found without a scan of the day table. Rows 1..day_count change only by being appended,
  // which changes the count, or by the reset, which clears this.
  std::uint32_t day_found_key = 0;
  std::uint8_t day_found_count = 0;
  std::uint8_t day_found_row = 0;
  // The look-up index of user_table (the overflow row takes no part), brought up to
  // date by the look-ups that take the table to write; a reader of the table as it
  // stands scans it (user_row).
  NameIndex<user_overflow, 1024> user_names;
};

// Fixed-width arithmetic, one helper per width: 16-bit counters and sums wrap at 65536,
// 32-bit totals at 2^32, without undefined behaviour.
inline void add_wrapping(std::uint16_t& total, std::uint16_t value) {
  total = static_cast<std::uint16_t>(total + value);
}
inline void add_wrapping(std::int32_t& total, std::int32_t value) {
  total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(value));
}
// One more event counted.
inline void bump(std::uint16_t& counter) { add_wrapping(counter, 1); }

void reset_all_tables(Tables& t);
void reset_scope(Tables& t, int scope);

// The highest row among 1..count whose call sign is the one given; 0 if none: through
// the index, which the look-up brings up to date.
std::uint16_t find_user(Tables& t, std::string_view call_sign);
// The same answers by the scan of every row, for a reader of the tables as they stand.
std::uint16_t user_row(const Tables& t, std::string_view call_sign);
std::uint16_t bbs_row(const Tables& t, std::string_view call_sign);

// A user or day not in its table (row 0) counts in the overflow row once the table is
// full; gives the row to count in.
inline std::uint16_t map_user_overflow(Tables& t, std::uint16_t user) {
  if (user != 0 || t.user_count != user_rows) return user;
  t.user_table[user_overflow] = others;
  return user_overflow;
}
inline std::uint8_t map_day_overflow(Tables& t, std::uint8_t day) {
  if (day != 0 || t.day_count != day_rows) return day;
  t.day_table[day_overflow] = overflow_day;
  return day_overflow;
}
// With VK_CHECK_CACHES (the sanitizer builds) the values kept beside the tables are
// compared with the plain look-ups at every use, and a difference stops the program:
// check_day the day row kept for a key against the scan. Other builds check nothing.
#ifdef VK_CHECK_CACHES
void check_day(const Tables& t, std::string_view key, std::uint8_t kept);
#else
inline void check_day(const Tables&, std::string_view, std::uint8_t) {}
#endif

// The highest day row equal to key (the first four characters of a stamp); 0 if none:
// the day found last, or the scan.
std::uint8_t find_day_in_table(Tables& t, std::string_view key);
inline std::uint8_t find_day(Tables& t, std::string_view key) {
  if (key.size() == 4 && t.day_found_row != 0 && t.day_count == t.day_found_count) {
    std::uint32_t k;
    std::memcpy(&k, key.data(), 4);
    if (k == t.day_found_key) {
      check_day(t, key, t.day_found_row);
      return t.day_found_row;
    }
  }
  return find_day_in_table(t, key);
}

void sort_users(Tables& t);
void sort_bbs(Tables& t);

// The messages exchanged with the listed stations in a scope (the overflow row left
// out): the stations are sorted, and their table reported, only when there are some.
inline std::int32_t station_messages(const ScopeTables& s, const Tables& t) {
  std::int32_t messages = 0;
  for (int b = 1; b <= t.bbs_count; ++b) messages += s.bbs_msgs[b][0] + s.bbs_msgs[b][1];
  return messages;
}

// The writes that end the counting of a scope, before its report reads the tables: the
// pass of a port keeps the port's minutes for LOG.T, and the stations are put in call
// sign order when the scope exchanged messages with them.
void end_scope(Tables& t, int scope, std::uint8_t port);

}  // namespace vk
