#include "callsign.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "messages.h"
#include "wrapping.h"

namespace kv {

namespace {

// A node's call sign as one number whose order is the call signs': its eight bytes from
// the high end down, zeros after the last character (no character is a zero byte, so a
// shorter call sign comes first).
std::uint64_t key_of(const call_node& n) {
  static_assert(sizeof n.call_sign == sizeof(std::uint64_t));
  std::uint64_t key = 0;
  std::memcpy(&key, n.call_sign, sizeof key);
  if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
  return key;
}

// A call sign as upper_case_and_validate_call_sign leaves it (1 to 6 upper-case letters
// and digits) as one number, in base 37 with 0 for no character: below 37^6 (so within
// 32 bits), never 0, and two call signs have the same number only when they are the same.
std::uint32_t code_of(std::string_view c) {
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    std::uint32_t digit = 0;
    if (i < c.size()) {
      const auto ch = static_cast<unsigned char>(c[i]);
      digit = ch <= '9' ? ch - '0' + 1U : ch - 'A' + 11U;
    }
    code = code * 37U + digit;
  }
  return code;
}

std::size_t place_of(CallList& list, std::uint32_t code) {
  while (list.hash_key == 0) {
    std::random_device kernel;
    list.hash_key = (static_cast<std::uint64_t>(kernel()) << 32) | kernel();
  }
  std::uint64_t x = code ^ list.hash_key;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::size_t>(x ^ (x >> 31)) & (list.index.size() - 1);
}

// The place of code in the index: the one that holds it, or the free one where it goes.
std::size_t find_place(CallList& list, std::uint32_t code) {
  std::size_t p = place_of(list, code);
  while (list.index[p] != 0 && list.index[p] != code) p = (p + 1) & (list.index.size() - 1);
  return p;
}

// Room in the index for one more call sign: twice as many places once it is half full.
void make_room(CallList& list) {
  if (list.index.size() >= 2 * (list.nodes.size() + 1)) return;
  std::vector<std::uint32_t> old;
  old.swap(list.index);
  try {
    list.index.assign(old.empty() ? 1024 : 2 * old.size(), 0);
  } catch (const std::bad_alloc&) {
    list.index.swap(old);
    err_alloc();
  }
  for (const std::uint32_t k : old) {
    if (k != 0) list.index[find_place(list, k)] = k;
  }
}

// One more taking of the list's memory, which the test hook may make fail.
void count_allocation(CallList& list) {
  ++list.allocations;
  if (list.failing_allocation != 0 && list.allocations == list.failing_allocation) err_alloc();
}

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

#ifdef VK_CHECK_CACHES
// With VK_CHECK_CACHES (the sanitizer and fuzz builds) every answer of the index is
// compared with its plain form, a scan of the nodes filed, and a difference stops the
// program.
void check_index(const CallList& list, std::string_view c, bool filed) {
  call_node probe{};
  std::memcpy(probe.call_sign, c.data(), c.size());
  const std::uint64_t key = key_of(probe);
  const bool scanned =
      std::any_of(list.nodes.begin(), list.nodes.end(), [key](const call_node& n) { return key_of(n) == key; });
  if (scanned != filed) {
    std::fprintf(stderr, "call-sign index: %d for \"%.*s\", the scan of the list gives %d\n", filed ? 1 : 0,
                 static_cast<int>(c.size()), c.data(), scanned ? 1 : 0);
    std::abort();
  }
}
#endif

}  // namespace

bool upper_case_and_validate_call_sign(inf_record& buffer) {
  const std::size_t text_length = call_sign_text(buffer).size();
  int length = 0;
  int digits = 0;
  bool last_is_digit = false;
  for (std::size_t i = 0; i < text_length; ++i) {
    const unsigned char c = buffer[i];
    if (!is_letter(c) && !is_digit(c)) return false;
    if (c >= 'a' && c <= 'z') buffer[i] = static_cast<unsigned char>(c - 32);
    last_is_digit = is_digit(c);
    ++length;
    if (last_is_digit) ++digits;
  }
  return length >= 3 && length <= 6 && digits >= 1 && digits <= 2 && !last_is_digit;
}

void start_list(CallList& list) {
  count_allocation(list);
  // Room for the first nodes: a small file needs no other.
  try {
    list.nodes.reserve(1024);
  } catch (const std::bad_alloc&) {
    err_alloc();
  }
}

void err_alloc() { throw OutOfMemory{}; }

void insere(CallList& list, Console& out, std::string_view c, std::int32_t r, bool shown) {
  // The call sign has 3 to 6 characters; a longer text could not be stored.
  if (c.size() > 6) c = c.substr(0, 6);
  const std::uint32_t code = code_of(c);
  const bool filed = !list.index.empty() && list.index[find_place(list, code)] != 0;
#ifdef VK_CHECK_CACHES
  check_index(list, c, filed);
#endif
  if (filed) {
    out.text(msg::reject_open);
    out.data(c);
    out.text(msg::duplicate);
    list.rejet = plus_one(list.rejet);
    return;
  }
  make_room(list);
  count_allocation(list);
  call_node node{};
  std::memcpy(node.call_sign, c.data(), c.size());
  node.record_number = r;
  try {
    list.nodes.push_back(node);
  } catch (const std::bad_alloc&) {
    err_alloc();
  }
  if (shown) {
    out.text(msg::insert_open);
    out.data(c);
    out.text(msg::insert_close);
  }
  list.nbindic = plus_one(list.nbindic);
  list.index[find_place(list, code)] = code;
}

void order_list(CallList& list) {
  // The index is done with.
  std::vector<std::uint32_t>().swap(list.index);
  std::sort(list.nodes.begin(), list.nodes.end(),
            [](const call_node& a, const call_node& b) { return key_of(a) < key_of(b); });
}

}  // namespace kv
