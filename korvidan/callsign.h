#pragma once
// Call-sign validation and the list of kept records in call-sign order. The list holds
// only the call sign and the record number of each kept record, never the record: the
// rewrite reads the records again from INF.SYS by their numbers.
//
// The list is never walked to file a call sign: an index beside it (a hash table of the
// call signs, each held as a number) finds a duplicate in a step or two, and once the scan has filed every call sign
// the nodes are sorted once and linked in call-sign order, so a scan costs n log n. The
// nodes are taken from blocks of many, so a kept record costs its node and a few bytes
// of the index.

#include <cstdint>
#include <string_view>

#include "console.h"
#include "record.h"

namespace kv {

struct call_node {
  char call_sign[7];            // upper case, 3 to 6 characters and a zero byte
  std::int32_t record_number;   // position of the record in INF.SYS, from 0
  call_node* link;              // the next node in call-sign order, or none
};

// The head of the list: its call sign and record number are never used; its link is
// the first real node once order_list has linked them. The nodes live until the end of
// the run (until free_list).
extern call_node* tete;
// Call signs inserted, and records rejected (duplicates here, old or incorrect ones by
// the run). Signed 16-bit, and they wrap like the BBS's own counters.
extern std::int16_t nbindic;
extern std::int16_t rejet;

// Validates the call-sign text of the record and turns it to upper case in place, up
// to the first character that is neither an ASCII letter nor a digit. 1 when the call
// sign has 3 to 6 characters, 1 or 2 digits and does not end in a digit; 0 otherwise.
int find(inf_record& buffer);

// Files call sign c (3 to 6 upper-case letters and digits, as find leaves it) with
// record number r in call-sign order, or rejects it as a duplicate; both are reported
// (the insertion only when shown is true: a check reports only what it would reject).
void insere(Console& out, std::string_view c, std::int32_t r, bool shown = true);

// Links the nodes filed by insere, from tete, in call-sign order: done once, after the
// last insere (the links are not kept while filing). err_alloc when memory runs out.
void order_list();

// The list's allocations: a new node with an empty link, or err_alloc when memory runs out.
call_node* new_node();

// Memory for the list ran out. Thrown to the program entry, which writes "Erreur
// allocation memoire" on the standard error output and ends the run with status 1.
struct OutOfMemory {};
[[noreturn]] void err_alloc();

// Frees the head and every node; the next run starts from an empty state.
void free_list();

// Test hooks: the node allocations made so far (the head included), and the one (from
// 1) that must fail; 0 turns the failure off. A run starts counting anew.
long allocations();
void reset_allocations();
void fail_allocation_at(long n);

}  // namespace kv
