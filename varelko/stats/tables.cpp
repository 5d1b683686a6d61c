#include "tables.h"

#include <cstring>
#include <utility>

namespace vk {

void reset_scope(Tables& t, int scope) {
  std::memset(&t.scopes[scope], 0, sizeof t.scopes[scope]);
  for (ChannelSlot& slot : t.channel_table) slot = ChannelSlot{};
}

void reset_all_tables(Tables& t, Config& config, RunState& run) {
  t.day_count = 0;
  reset_scope(t, 0);
  reset_scope(t, 1);
  for (std::int32_t& minutes : t.port_time) minutes = 0;
  for (Text<4>& day : t.day_table) day.clear();
  for (int b = 0; b <= bbs_overflow; ++b) {
    t.bbs_table[b].clear();
    t.bbs_user_flag[b] = 1;
  }
  for (Text<6>& user : t.user_table) user.clear();
  t.user_table[1] = "SYSOP";
  config.port_names[9] = "TOTAL";
  t.user_count = 0;
  t.bbs_count = 0;
  run.port_count = 0;
}

// The scan runs over every row and the last equal row wins; walking from the top and
// stopping at the first equal row gives that same answer.
std::uint16_t find_user(const Tables& t, std::string_view call_sign) {
  for (int u = t.user_count; u >= 1; --u) {
    if (t.user_table[u].view() == call_sign) return static_cast<std::uint16_t>(u);
  }
  return 0;
}

std::uint16_t find_bbs(const Tables& t, std::string_view call_sign) {
  for (int b = t.bbs_count; b >= 1; --b) {
    if (t.bbs_table[b].view() == call_sign) return static_cast<std::uint16_t>(b);
  }
  return 0;
}

std::uint8_t find_day(const Tables& t, std::string_view key) {
  for (int d = t.day_count; d >= 1; --d) {
    if (t.day_table[d].view() == key) return static_cast<std::uint8_t>(d);
  }
  return 0;
}

void map_user_overflow(Tables& t, Work& w) {
  if (w.user_index == 0 && t.user_count == user_rows) {
    w.user_index = user_overflow;
    t.user_table[user_overflow] = "Autres";
  }
}

void map_day_overflow(Tables& t, Work& w) {
  if (w.day_index == 0 && t.day_count == day_rows) {
    w.day_index = day_overflow;
    t.day_table[day_overflow] = "9999";
  }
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

}  // namespace vk
