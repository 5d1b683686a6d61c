#pragma once
// Call-sign validation and the list of kept records in call-sign order. The list holds
// only the call sign and the record number of each kept record, never the record: the
// rewrite reads the records again from INF.SYS by their numbers.
//
// The list is never walked to file a call sign: an index beside it (a hash table of the
// call signs, each held as a number) finds a duplicate in a step or two. The nodes are
// kept in one array in the order they are filed; once the scan has filed every call sign
// they are sorted once into call-sign order, so a scan costs n log n, and the rewrite
// walks that array. A kept record costs its node and a few bytes of the index.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console.h"
#include "record.h"

namespace kv {

struct call_node {
  char call_sign[8];            // upper case, 3 to 6 characters, zero bytes after them
  std::int32_t record_number;   // position of the record in INF.SYS, from 0
};

// The kept records of one run, with the run's two counters.
struct CallList {
  // The kept call signs with their record numbers: in the order they were filed until
  // order_list sorts them into call-sign order.
  std::vector<call_node> nodes;
  // Call signs inserted, and records rejected (duplicates here, old or incorrect ones by
  // the run). Signed 16-bit, and they wrap like the BBS's own counters.
  std::int16_t nbindic = 0;
  std::int16_t rejet = 0;

  // The index of the call signs filed: their numbers, each at the place its hash gives
  // or the next free one after, 0 for a free place; never more than half full, and
  // given up by order_list. The hash is keyed by random bits from the kernel, taken at
  // the list's first filing, so that no file can be made to pile its call signs in one
  // place.
  std::vector<std::uint32_t> index;
  std::uint64_t hash_key = 0;

  // The list's takings of memory, counted for a test that makes one of them fail as
  // memory running out: its head (taking 1, by start_list), then one for each node.
  // failing_allocation is the taking (from 1) that fails; 0 for none.
  long allocations = 0;
  long failing_allocation = 0;
};

// Upper-cases the call-sign text of the record in place, up to the first character that
// is neither an ASCII letter nor a digit, and tells whether it is a call sign: 3 to 6
// characters, 1 or 2 digits, and no digit at its end.
bool upper_case_and_validate_call_sign(inf_record& buffer);

// Takes the list's first room (its head), before any record is read: err_alloc when
// memory runs out already.
void start_list(CallList& list);

// Files call sign c (3 to 6 upper-case letters and digits, as
// upper_case_and_validate_call_sign leaves it) with record number r, or rejects it as a
// duplicate; both are reported (the insertion only when shown is true: a check reports
// only what it would reject). err_alloc, before the insertion's message, when memory
// runs out; the list is then as it was.
void insere(CallList& list, Console& out, std::string_view c, std::int32_t r, bool shown = true);

// Sorts the nodes filed by insere into call-sign order: done once, after the last insere.
void order_list(CallList& list);

// Memory for the list ran out. Thrown to the program entry, which writes "Erreur
// allocation memoire" on the standard error output and ends the run with status 1.
struct OutOfMemory {};
[[noreturn]] void err_alloc();

}  // namespace kv
