#include "callsign.h"

#include <cstring>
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

// A node and its place in the index: a tree whose in-order walk is the list's order
// (a treap: each node gets a random priority, so whatever the order of the file, and
// even one made to defeat it, the tree stays a few dozen levels deep).
// 0 is no node; node k is slot k - 1 of the blocks. child[0] is the left subtree (call
// signs before the node's), child[1] the right one.
struct slot {
  call_node node;
  std::uint32_t child[2];
};
static_assert(sizeof(slot) <= 32, "a kept record costs at most 32 bytes");
constexpr std::uint32_t block_size = 1024;
std::vector<slot*> blocks;
std::uint32_t slots_used = 0;
std::uint32_t root = 0;

slot& at(std::uint32_t k) { return blocks[(k - 1) / block_size][(k - 1) % block_size]; }

// The priority of node k: its number mixed with random bits from the kernel, taken once,
// so it need not be stored.
std::uint64_t priority_key = 0;

std::uint64_t priority(std::uint32_t k) {
  while (priority_key == 0) {
    std::random_device kernel;
    priority_key = (static_cast<std::uint64_t>(kernel()) << 32) | kernel();
  }
  std::uint64_t x = k ^ priority_key;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

int compare(std::string_view c, const call_node& n) { return c.compare(n.call_sign); }

// Files node k under the subtree at t; returns the subtree's new top. A child that
// comes out with the higher priority is rotated above t, on the side it came from.
std::uint32_t tree_insert(std::uint32_t t, std::uint32_t k) {
  if (t == 0) return k;
  slot& top = at(t);
  const int side = compare(at(k).node.call_sign, top.node) < 0 ? 0 : 1;
  const std::uint32_t c = tree_insert(top.child[side], k);
  top.child[side] = c;
  if (priority(c) <= priority(t)) return t;
  top.child[side] = at(c).child[1 - side];
  at(c).child[1 - side] = t;
  return c;
}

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
    slot* block = new (std::nothrow) slot[block_size];
    if (block == nullptr) err_alloc();
    try {
      blocks.push_back(block);
    } catch (const std::bad_alloc&) {
      delete[] block;
      err_alloc();
    }
  }
  ++slots_used;
  slot& s = at(slots_used);
  s.child[0] = s.child[1] = 0;
  call_node* node = &s.node;
  std::memset(node->call_sign, 0, sizeof node->call_sign);
  node->record_number = 0;
  node->link = nullptr;
  return node;
}

void err_alloc() { throw OutOfMemory{}; }

void insere(Console& out, std::string_view c, std::int32_t r) {
  // find has made c 3 to 6 characters long; a longer text could not be stored.
  if (c.size() > 6) c = c.substr(0, 6);
  // The node that stays before c in the list: the last one the search passed on its
  // right, or the head.
  call_node* before = tete;
  for (std::uint32_t t = root; t != 0;) {
    slot& here = at(t);
    const int order = compare(c, here.node);
    if (order == 0) {
      out.text(msg::reject_open);
      out.data(c);
      out.text(msg::duplicate);
      rejet = plus_one(rejet);
      return;
    }
    if (order > 0) before = &here.node;
    t = here.child[order > 0 ? 1 : 0];
  }
  call_node* current = before->link;
  call_node* node = new_node();
  out.text(msg::insert_open);
  out.data(c);
  out.text(msg::insert_close);
  nbindic = plus_one(nbindic);
  node->link = current;
  before->link = node;
  node->record_number = r;
  std::memcpy(node->call_sign, c.data(), c.size());
  node->call_sign[c.size()] = '\0';
  // The node is the one new_node took last.
  root = tree_insert(root, slots_used);
}

void free_list() {
  for (slot* block : blocks) delete[] block;
  blocks.clear();
  blocks.shrink_to_fit();
  slots_used = 0;
  root = 0;
  tete = nullptr;
}

long allocations() { return allocation_count; }
void reset_allocations() { allocation_count = 0; }
void fail_allocation_at(long n) { failing_allocation = n; }

}  // namespace kv
