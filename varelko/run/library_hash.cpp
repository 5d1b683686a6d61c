/*
 * Keeps one XXH3 state behind a void pointer: start() allocates and resets it, add() feeds
 * successive pieces, digest() reads the hash so far, stop() frees it.
 */
#include "library_hash.h"

#include <xxhash.h>

namespace vk::library_hash {

void* start() {
  XXH3_state_t* state = XXH3_createState();
  if (state != nullptr) XXH3_64bits_reset(state);
  return state;
}

void add(void* state, const void* bytes, std::size_t n) { XXH3_64bits_update(static_cast<XXH3_state_t*>(state), bytes, n); }

std::uint64_t digest(const void* state) { return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state)); }

void stop(void* state) { XXH3_freeState(static_cast<XXH3_state_t*>(state)); }

}  // namespace vk::library_hash
