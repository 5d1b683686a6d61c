#include "tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vk {

void reset_scope(Tables& t, int scope) {
  std::memset(&t.scopes[scope], 0, sizeof t.scopes[scope]);
}

void reset_all_tables(Tables& t) {
  t.day_count = 0;
  t.day_found_row = 0;
  reset_scope(t, 0);
  reset_scope(t, 1);
  for (std::int32_t& minutes : t.port_time) minutes = 0;
  for (Text<4>& day : t.day_table) day.clear();
  for (int b = 0; b <= bbs_overflow; ++b) {
    t.bbs_table[b].clear();
    t.bbs_user_flag[b] = 1;
  }
  for (Text<6>& user : t.user_table) user.clear();
  t.user_table[1] = console_user;
  t.user_count = 0;
  t.bbs_count = 0;
  t.user_names.rebuild(t.user_table, 0);
}

template <int Rows, int Slots>
std::uint64_t NameIndex<Rows, Slots>::key_of(std::string_view name) {
  // Up to six bytes and the length: equal keys are equal names, and the empty name has
  // a key like any other.
  std::uint64_t key = static_cast<std::uint64_t>(name.size()) << 48;
  auto byte = [&name](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  };
  switch (name.size()) {
    case 6: key |= byte(5); [[fallthrough]];
    case 5: key |= byte(4); [[fallthrough]];
    case 4: key |= byte(3); [[fallthrough]];
    case 3: key |= byte(2); [[fallthrough]];
    case 2: key |= byte(1); [[fallthrough]];
    case 1: key |= byte(0); break;
    default: break;
  }
  return key;
}

template <int Rows, int Slots>
void NameIndex<Rows, Slots>::add(int row, std::uint64_t key) {
  keys_[row] = key;
  int s = slot_of(key);
  while (slots_[s] != 0 && keys_[slots_[s]] != key) s = (s + 1) & (Slots - 1);
  // Rows come in rising order, so an equal name already indexed gives way: the scan's
  // answer is the highest equal row.
  slots_[s] = static_cast<std::uint16_t>(row);
}

template <int Rows, int Slots>
void NameIndex<Rows, Slots>::rebuild(const Text<6>* names, int count) {
  if (count > Rows) count = Rows;
  std::memset(slots_, 0, sizeof slots_);
  indexed_ = 0;
  for (int row = 1; row <= count; ++row) add(row, key_of(names[row].view()));
  indexed_ = count;
}

template <int Rows, int Slots>
void NameIndex<Rows, Slots>::catch_up(const Text<6>* names, int count) {
  // The tables have no row past Rows.
  if (count > Rows) count = Rows;
  if (count > indexed_) {
    for (int row = indexed_ + 1; row <= count; ++row) add(row, key_of(names[row].view()));
    indexed_ = count;
  } else if (count < indexed_) {
    rebuild(names, count);
  }
}

template <int Rows, int Slots>
std::uint16_t NameIndex<Rows, Slots>::find(const Text<6>* names, int count, std::string_view call_sign) {
  if (count != indexed_) catch_up(names, count);
  // A name longer than any row equals none of them.
  if (call_sign.size() > 6) return 0;
  const std::uint64_t key = key_of(call_sign);
  for (int s = slot_of(key); slots_[s] != 0; s = (s + 1) & (Slots - 1)) {
    if (keys_[slots_[s]] == key) return slots_[s];
  }
  return 0;
}

template class NameIndex<user_overflow, 1024>;

namespace {

// The plain scan of every row, in which each equal row sets the answer, so the highest
// equal row wins.
template <std::size_t N>
unsigned scan_rows(const Text<N>* names, int count, int last_row, std::string_view name) {
  unsigned scan = 0;
  for (int row = 1; row <= count && row <= last_row; ++row) {
    if (names[row].view() == name) scan = static_cast<unsigned>(row);
  }
  return scan;
}

#ifdef VK_CHECK_CACHES
// With VK_CHECK_CACHES (the sanitizer builds) every indexed look-up is compared with
// the scan.
template <std::size_t N>
void check_against_scan(const Text<N>* names, int count, int last_row, std::string_view name, unsigned found,
                        const char* table) {
  const unsigned scan = scan_rows(names, count, last_row, name);
  if (scan != found) {
    std::fprintf(stderr, "%s: row %u for \"%.*s\", the scan gives %u\n", table, found,
                 static_cast<int>(name.size()), name.data(), scan);
    std::abort();
  }
}
#endif

}  // namespace

#ifdef VK_CHECK_CACHES
void check_day(const Tables& t, std::string_view key, std::uint8_t kept) {
  check_against_scan(t.day_table, t.day_count, day_rows, key, kept, "day_table");
}

#endif

std::uint16_t user_row(const Tables& t, std::string_view call_sign) {
  return static_cast<std::uint16_t>(scan_rows(t.user_table, t.user_count, user_overflow, call_sign));
}

std::uint16_t bbs_row(const Tables& t, std::string_view call_sign) {
  return static_cast<std::uint16_t>(scan_rows(t.bbs_table, t.bbs_count, bbs_overflow, call_sign));
}

std::uint16_t find_user(Tables& t, std::string_view call_sign) {
  std::uint16_t found = t.user_names.find(t.user_table, t.user_count, call_sign);
#ifdef VK_CHECK_CACHES
  check_against_scan(t.user_table, t.user_count, user_overflow, call_sign, found, "user_table");
#endif
  return found;
}

// The scan runs over every row and the last equal row wins; walking from the top and
// stopping at the first equal row gives that same answer, and the day of a line is
// nearly always the latest one entered.
std::uint8_t find_day_in_table(Tables& t, std::string_view key) {
  if (key.size() == 4) {
    // Four bytes compared at once, and the row found kept for the next look-up.
    std::uint32_t k;
    std::memcpy(&k, key.data(), 4);
    for (int d = t.day_count; d >= 1; --d) {
      const std::string_view row = t.day_table[d].view();
      std::uint32_t r;
      if (row.size() == 4 && (std::memcpy(&r, row.data(), 4), r == k)) {
        t.day_found_key = k;
        t.day_found_count = t.day_count;
        t.day_found_row = static_cast<std::uint8_t>(d);
        return static_cast<std::uint8_t>(d);
      }
    }
    return 0;
  }
  for (int d = t.day_count; d >= 1; --d) {
    if (t.day_table[d] == key) return static_cast<std::uint8_t>(d);
  }
  return 0;
}

// Exchange sort; tables of three rows or fewer keep the order they were entered in.
template <typename Swap>
static void exchange_sort(Text<6>* rows, int count, Swap swap_rest) {
  if (count <= 3) return;
  int exchanges;
  do {
    exchanges = 0;
    for (int i = 1; i <= count - 1; ++i) {
      if (text_greater(rows[i].view(), rows[i + 1].view())) {
        std::swap(rows[i], rows[i + 1]);
        swap_rest(i, i + 1);
        ++exchanges;
      }
    }
  } while (exchanges != 0);
}

void sort_users(Tables& t) {
  // Runs before the first pass, while every counter is still 0: only the names move.
  exchange_sort(t.user_table, t.user_count, [](int, int) {});
  t.user_names.rebuild(t.user_table, t.user_count);
}

void sort_bbs(Tables& t) {
  exchange_sort(t.bbs_table, t.bbs_count, [&t](int a, int b) {
    std::swap(t.bbs_user_flag[a], t.bbs_user_flag[b]);
    for (ScopeTables& s : t.scopes) {
      for (int dir = 0; dir < 2; ++dir) {
        std::swap(s.bbs_msgs[a][dir], s.bbs_msgs[b][dir]);
        std::swap(s.bbs_bytes[a][dir], s.bbs_bytes[b][dir]);
      }
    }
  });
}

void end_scope(Tables& t, int scope, std::uint8_t port) {
  if (scope != 0 && port <= max_port) t.port_time[port] = t.scopes[scope].user_time[0] / 60;
  if (station_messages(t.scopes[scope], t) != 0) sort_bbs(t);
}

}  // namespace vk
