#pragma once
// What the hostile-input tests ask of every complete run, whatever its input: the set of
// reports it leaves and the shape of their lines.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "test_support.h"

namespace testing_reports {

// The reports of a complete run in dir, whose other entries are inputs: LOG.@ up to the
// highest port, and LOG.T; every line at most 79 characters and ended by CR LF.
inline void expect_sound_reports(const testing_support::TempDir& dir, const std::set<std::string>& inputs) {
  std::set<std::string> reports;
  for (const std::string& name : dir.entries()) {
    if (inputs.count(name) == 0) reports.insert(name);
  }
  ASSERT_EQ(reports.count("LOG.T"), 1u);
  const std::string ports = "@ABCDEFGH";
  std::size_t count = 0;
  while (count < ports.size() && reports.count(std::string("LOG.") + ports[count]) == 1) ++count;
  EXPECT_GE(count, 1u);
  EXPECT_EQ(reports.size(), count + 1) << "reports other than LOG.@ .. and LOG.T";
  for (const std::string& name : reports) {
    const std::string text = dir.read(name);
    ASSERT_FALSE(text.empty()) << name;
    for (const std::string& line : testing_support::report_lines(text)) {
      EXPECT_LE(line.size(), 79u) << name << ": " << line;
    }
  }
}

}  // namespace testing_reports
