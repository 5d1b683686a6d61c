#pragma once
// Reading the file layer's record of a run's calls (platform::record_calls), for the
// tests that act at chosen calls of a run.

#include <cstddef>
#include <vector>

#include "platform/files.h"

namespace testing_support {

// The numbers of the calls of the given kind in trace, counted from 1 as at_call and
// fail_at count them.
inline std::vector<long> call_numbers(const std::vector<platform::CallRecord>& trace, platform::CallKind kind) {
  std::vector<long> numbers;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].kind == kind) numbers.push_back(static_cast<long>(i) + 1);
  }
  return numbers;
}

}  // namespace testing_support
