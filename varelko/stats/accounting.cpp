#include "accounting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vk {

Accounting::Accounting(Tables& t, std::uint8_t port_count)
    : t_(t), port_count_(port_count > max_port ? static_cast<std::uint8_t>(max_port) : port_count),
      passes_(static_cast<std::size_t>(port_count_) + 1), caller_slots_(1024, 0) {}

namespace {

// Up to six bytes and the length: equal keys are equal call signs (of at most six
// characters, as a session keeps them).
std::uint64_t key_of(std::string_view name) {
  std::uint64_t key = static_cast<std::uint64_t>(name.size()) << 48;
  for (std::size_t i = 0; i < name.size() && i < 6; ++i) {
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  }
  return key;
}

std::size_t slot_of(std::uint64_t key, std::size_t slots) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

std::uint32_t Accounting::caller_of(std::string_view call_sign) {
  const std::uint64_t key = key_of(call_sign);
  const std::size_t mask = caller_slots_.size() - 1;
  std::size_t s = slot_of(key, caller_slots_.size());
  while (caller_slots_[s] != 0) {
    const std::uint32_t c = caller_slots_[s] - 1;
    if (callers_[c].key == key) return c;
    s = (s + 1) & mask;
  }
  const auto c = static_cast<std::uint32_t>(callers_.size());
  Caller caller{};
  caller.key = key;
  caller.call_sign = call_sign;
  caller.station = no_station;
  callers_.push_back(caller);
  caller_slots_[s] = c + 1;
  // At most half full, so that a look-up takes a step or two.
  if (callers_.size() * 2 > caller_slots_.size()) grow_callers();
  return c;
}

void Accounting::grow_callers() {
  std::vector<std::uint32_t> slots(caller_slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t c = 0; c < callers_.size(); ++c) {
    std::size_t s = slot_of(callers_[c].key, slots.size());
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = c + 1;
  }
  caller_slots_ = std::move(slots);
}

#ifdef VK_CHECK_CACHES
void Accounting::check_session(std::uint8_t port, int channel) const {
  const PortPass& pass = passes_[port];
  const std::string_view call_sign = callers_[pass.session_caller[channel]].call_sign.view();
  const std::uint16_t user = user_row(t_, call_sign);
  if (user != pass.session_user[channel]) {
    std::fprintf(stderr, "port %u channel %d: user %u kept, the look-up of \"%.*s\" gives %u\n", port, channel,
                 pass.session_user[channel], static_cast<int>(call_sign.size()), call_sign.data(), user);
    std::abort();
  }
}
#endif

void Accounting::finish(std::string_view stamp) {
  for (std::uint8_t port = 0; port <= port_count_; ++port) close_sessions(port, stamp);
  settle();
}

// The station table as the passes build it, one after the other: in each pass the
// stations not met before get their rows in the order of their first forward there,
// while the table has room; the others go to "Autres", for good, since the table never
// shrinks. A station's flag is cleared by the first line at which it works as a user
// while it has its row: in the pass that entered it, after its first forward; in any
// later pass, anywhere.
void Accounting::settle() {
  for (std::uint8_t port = 1; port <= port_count_; ++port) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> met;
    for (std::uint32_t s = 0; s < stations_.size(); ++s) {
      const Station& st = stations_[s];
      if (st.entered == 0 && !st.in_others && st.ports[port].first_forward != 0) {
        met.emplace_back(st.ports[port].first_forward, s);
      }
    }
    std::sort(met.begin(), met.end());
    for (const auto& [line, s] : met) {
      if (rows_.size() < static_cast<std::size_t>(bbs_rows)) {
        stations_[s].entered = port;
        rows_.push_back(s);
      } else {
        stations_[s].in_others = true;
        if (others_from_ == past_passes) others_from_ = port;
      }
    }
  }
  for (Station& st : stations_) {
    if (st.entered == 0) continue;
    const Caller& caller = callers_[st.caller];
    for (std::uint8_t port = st.entered; port <= port_count_; ++port) {
      const std::uint64_t mark = caller.last_mark[port];
      if (port == st.entered ? mark > st.ports[port].first_forward : mark != 0) {
        st.user_from = port;
        break;
      }
    }
  }
}

void Accounting::show_stations(std::uint8_t port) {
  const bool all = port > port_count_;
  const std::uint8_t last = all ? port_count_ : port;
  std::uint16_t count = 0;
  for (std::uint32_t s : rows_) {
    const Station& st = stations_[s];
    if (st.entered > last) break;
    ++count;
    t_.bbs_table[count] = callers_[st.caller].call_sign.view();
    t_.bbs_user_flag[count] = st.user_from <= last ? 0 : 1;
  }
  t_.bbs_count = count;
  for (int b = count + 1; b <= bbs_overflow; ++b) {
    t_.bbs_table[b].clear();
    t_.bbs_user_flag[b] = 1;
  }
  if (others_from_ <= last) t_.bbs_table[bbs_overflow] = others;

  // The traffic of the scope the report reads, row by row: the port's own, or that of
  // every pass for LOG.T.
  ScopeTables& s = t_.scopes[all ? 0 : 1];
  std::memset(s.bbs_msgs, 0, sizeof s.bbs_msgs);
  std::memset(s.bbs_bytes, 0, sizeof s.bbs_bytes);
  auto add = [&s, all, port, this](int row, const Station& st) {
    for (std::uint8_t p = 1; p <= port_count_; ++p) {
      if (!all && p != port) continue;
      for (int dir = 0; dir < 2; ++dir) {
        add_wrapping(s.bbs_msgs[row][dir], st.ports[p].msgs[dir]);
        add_wrapping(s.bbs_bytes[row][dir], st.ports[p].bytes[dir]);
      }
    }
  };
  for (int b = 1; b <= count; ++b) add(b, stations_[rows_[static_cast<std::size_t>(b - 1)]]);
  for (const Station& st : stations_) {
    if (st.in_others) add(bbs_overflow, st);
  }
}

void Accounting::show_port(std::uint8_t port) {
  std::memcpy(&t_.scopes[1], &passes_[port].scope, sizeof t_.scopes[1]);
  show_stations(port);
}

void Accounting::show_all_ports() {
  std::memset(&t_.scopes[1], 0, sizeof t_.scopes[1]);
  show_stations(all_ports_slot);
}

}  // namespace vk
