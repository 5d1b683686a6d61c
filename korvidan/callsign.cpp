#include "callsign.h"

#include <cstring>
#include <new>

#include "messages.h"
#include "wrapping.h"

namespace kv {

call_node* tete = nullptr;
std::int16_t nbindic = 0;
std::int16_t rejet = 0;

namespace {

long allocation_count = 0;
long failing_allocation = 0;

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
  call_node* node = nullptr;
  if (failing_allocation == 0 || allocation_count != failing_allocation) {
    node = new (std::nothrow) call_node;
  }
  if (node == nullptr) err_alloc();
  std::memset(node->call_sign, 0, sizeof node->call_sign);
  node->record_number = 0;
  node->link = nullptr;
  return node;
}

void err_alloc() { throw OutOfMemory{}; }

void insere(Console& out, std::string_view c, std::int32_t r) {
  // find has made c 3 to 6 characters long; a longer text could not be stored.
  if (c.size() > 6) c = c.substr(0, 6);
  call_node* before = tete;
  call_node* current = tete->link;
  while (current != nullptr) {
    const int order = c.compare(current->call_sign);
    if (order == 0) {
      out.text(msg::reject_open);
      out.data(c);
      out.text(msg::duplicate);
      rejet = plus_one(rejet);
      return;
    }
    if (order < 0) break;
    before = current;
    current = current->link;
  }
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
}

void free_list() {
  call_node* node = tete;
  while (node != nullptr) {
    call_node* next = node->link;
    delete node;
    node = next;
  }
  tete = nullptr;
}

long allocations() { return allocation_count; }
void reset_allocations() { allocation_count = 0; }
void fail_allocation_at(long n) { failing_allocation = n; }

}  // namespace kv
