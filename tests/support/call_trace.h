#pragma once
// Reading the file layer's record of a run's calls (platform::record_calls), for the
// tests that act at chosen calls of a run.

#include <cstddef>
#include <map>
#include <string>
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

// Each directory that trace renames a file into (as the layer names it: the path up to its
// last slash, or "." for a bare name), with whether a sync of that directory comes after
// the last rename into it, so that the new names are on the disk.
inline std::map<std::string, bool> directories_synced_after_last_rename(const std::vector<platform::CallRecord>& trace) {
  std::map<std::string, bool> synced;
  for (const platform::CallRecord& c : trace) {
    if (c.kind == platform::CallKind::rename) {
      const std::size_t slash = c.path.rfind('/');
      synced[slash == std::string::npos ? std::string(".") : c.path.substr(0, slash + 1)] = false;
    } else if (c.kind == platform::CallKind::sync_directory) {
      const auto it = synced.find(c.path);
      if (it != synced.end()) it->second = true;
    }
  }
  return synced;
}

}  // namespace testing_support
