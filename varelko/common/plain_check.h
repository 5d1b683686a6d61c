#pragma once
// The speed devices checked against their plain forms. With VK_CHECK_CACHES (the
// sanitizer and fuzz builds) every answer of a device that a plain form also gives is
// compared with it where it is used, and a difference stops the program with a line on
// standard error naming the device; in other builds the comparison is not compiled, and
// nothing in it is evaluated.

#include <cstdio>
#include <cstdlib>

namespace vk {

[[noreturn]] inline void differs_from_plain_form(const char* device) {
  std::fprintf(stderr, "%s: the answer differs from the plain form's\n", device);
  std::abort();
}

}  // namespace vk

#ifdef VK_CHECK_CACHES
#define VK_CHECK_PLAIN(same, device) \
  do {                               \
    if (!(same)) ::vk::differs_from_plain_form(device); \
  } while (false)
#else
#define VK_CHECK_PLAIN(same, device) \
  do {                               \
  } while (false)
#endif
