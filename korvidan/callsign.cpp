#include "callsign.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "messages.h"
#include "wrapping.h"

namespace kv {

call_node* tete = nullptr;
std::int16_t nbindic = 0;
std::int16_t rejet = 0;

namespace {

long allocation_count = 0;
long failing_allocation = 0;

// The nodes, taken from blocks of many so that a kept record costs its node and little
// more; 0 is no node, node k is slot k - 1 of the blocks (the head is node 1).
constexpr std::uint32_t block_size = 1024;
std::vector<std::unique_ptr<call_node[]>> blocks;
std::uint32_t slots_used = 0;

call_node& at(std::uint32_t k) { return blocks[(k - 1) / block_size][(k - 1) % block_size]; }

// A call sign of at most 6 characters as one number whose order is the call signs': its
// bytes from the high end down, zeros after the last (no character is a zero byte, so a
// shorter call sign comes first).
std::uint64_t key_of(std::string_view c) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < c.size() ? static_cast<unsigned char>(c[i]) : 0U);
  }
  return key;
}
std::uint64_t key_of(const call_node& n) { return key_of(std::string_view(n.call_sign, ::strnlen(n.call_sign, 6))); }

// A call sign as find leaves it (1 to 6 upper-case letters and digits) as one number, in
// base 37 with 0 for no character: below 37^6 (so within 32 bits), never 0, and two call
// signs have the same number only when they are the same.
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

// The index of the call signs filed: a table of their numbers, each at the place its hash
// gives or the next free one after, never more than half full. A look-up costs a step or
// two whatever the number of call signs, and never reaches the nodes, which lie anywhere
// in memory. The hash is keyed by random bits from the kernel, taken once, so that no file
// can be made to pile its call signs in one place.
std::vector<std::uint32_t> table;
std::uint64_t hash_key = 0;

std::size_t place_of(std::uint32_t code) {
  while (hash_key == 0) {
    std::random_device kernel;
    hash_key = (static_cast<std::uint64_t>(kernel()) << 32) | kernel();
  }
  std::uint64_t x = code ^ hash_key;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::size_t>(x ^ (x >> 31)) & (table.size() - 1);
}

// The place of code in the table: the one that holds it, or the free one where it goes.
std::size_t find_place(std::uint32_t code) {
  std::size_t p = place_of(code);
  while (table[p] != 0 && table[p] != code) p = (p + 1) & (table.size() - 1);
  return p;
}

// Room in the table for one more call sign: twice as many places once it is half full.
void make_room(std::size_t filed) {
  if (table.size() >= 2 * (filed + 1)) return;
  std::vector<std::uint32_t> old;
  old.swap(table);
  try {
    table.assign(old.empty() ? 1024 : 2 * old.size(), 0);
  } catch (const std::bad_alloc&) {
    table.swap(old);
    err_alloc();
  }
  for (const std::uint32_t k : old) {
    if (k != 0) table[find_place(k)] = k;
  }
}

std::size_t filed_count = 0;  // the call signs in the table

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

int find(inf_record& buffer) {
  const std::size_t text_length = call_sign_text(buffer).size();
  int length = 0;
  int digits = 0;
  bool last_is_digit = false;
  for (std::size_t i = 0; i < text_length; ++i) {
    const unsigned char c = buffer[i];
    if (!is_letter(c) && !is_digit(c)) return 0;
    if (c >= 'a' && c <= 'z') buffer[i] = static_cast<unsigned char>(c - 32);
    last_is_digit = is_digit(c);
    ++length;
    if (last_is_digit) ++digits;
  }
  return length >= 3 && length <= 6 && digits >= 1 && digits <= 2 && !last_is_digit ? 1 : 0;
}

call_node* new_node() {
  ++allocation_count;
  if (failing_allocation != 0 && allocation_count == failing_allocation) err_alloc();
  if (slots_used % block_size == 0) {
    std::unique_ptr<call_node[]> block(new (std::nothrow) call_node[block_size]);
    if (block == nullptr) err_alloc();
    try {
      blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      err_alloc();
    }
  }
  ++slots_used;
  call_node* node = &at(slots_used);
  std::memset(node->call_sign, 0, sizeof node->call_sign);
  node->record_number = 0;
  node->link = nullptr;
  return node;
}

void err_alloc() { throw OutOfMemory{}; }

void insere(Console& out, std::string_view c, std::int32_t r, bool shown) {
  // find has made c 3 to 6 characters long; a longer text could not be stored.
  if (c.size() > 6) c = c.substr(0, 6);
  const std::uint32_t code = code_of(c);
  if (!table.empty() && table[find_place(code)] != 0) {
    out.text(msg::reject_open);
    out.data(c);
    out.text(msg::duplicate);
    rejet = plus_one(rejet);
    return;
  }
  make_room(filed_count);
  call_node* node = new_node();
  if (shown) {
    out.text(msg::insert_open);
    out.data(c);
    out.text(msg::insert_close);
  }
  nbindic = plus_one(nbindic);
  node->record_number = r;
  std::memcpy(node->call_sign, c.data(), c.size());
  node->call_sign[c.size()] = '\0';
  table[find_place(code)] = code;
  ++filed_count;
}

void order_list() {
  // The index is done with: its memory goes to the sorting.
  std::vector<std::uint32_t>().swap(table);
  struct entry {
    std::uint64_t key;
    std::uint32_t node;
  };
  std::vector<entry> sorted;
  try {
    sorted.reserve(filed_count);
  } catch (const std::bad_alloc&) {
    err_alloc();
  }
  // Every node but the head (node 1) was filed.
  for (std::uint32_t k = 2; k <= slots_used; ++k) sorted.push_back(entry{key_of(at(k)), k});
  std::sort(sorted.begin(), sorted.end(), [](const entry& a, const entry& b) { return a.key < b.key; });
  call_node* before = tete;
  for (const entry& e : sorted) {
    call_node* node = &at(e.node);
    before->link = node;
    before = node;
  }
  if (before != nullptr) before->link = nullptr;
}

void free_list() {
  blocks.clear();
  blocks.shrink_to_fit();
  std::vector<std::uint32_t>().swap(table);
  filed_count = 0;
  slots_used = 0;
  tete = nullptr;
}

long allocations() { return allocation_count; }
void reset_allocations() { allocation_count = 0; }
void fail_allocation_at(long n) { failing_allocation = n; }

}  // namespace kv
