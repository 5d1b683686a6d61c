#pragma once
// The hash of the log's bytes (XXH3, 64 bits) through the library's own functions,
// compiled apart from the reader, which has the same hash compiled inline into its
// reading of each buffer: the plain form the reader's hash is checked against.

#include <cstddef>
#include <cstdint>

namespace vk::library_hash {

// A new state, or nullptr when memory runs out.
void* start();
void add(void* state, const void* bytes, std::size_t n);
std::uint64_t digest(const void* state);
void stop(void* state);

}  // namespace vk::library_hash
