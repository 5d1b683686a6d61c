#pragma once
// The two outputs beside the text reports, written after LOG.T from the figures of every
// report of the run: LOG.html, the week as a web page for people, and LOG.json, every
// figure as data for programs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace vk {

// LOG.json's "format" and "version": what the history reads back from its stored weeks.
inline constexpr std::string_view logbook_format = "varelko-logbook";
inline constexpr int logbook_version = 2;

// What the run knows beside the reports' figures.
struct LogbookHeading {
  std::string program;   // "VARELKO <version>"
  std::string bbs_call;
  std::string log_name;  // as the messages show it
  std::int32_t lines = 0;
  std::string generated;  // when the outputs were made, "YYYY-MM-DDTHH:MM:SSZ" (UTC)
  friend bool operator==(const LogbookHeading&, const LogbookHeading&) = default;
};

// The reports in the order their files were written, LOG.T last.
std::string logbook_json(const LogbookHeading& heading, const std::vector<ReportModel>& reports);
std::string logbook_html(const LogbookHeading& heading, const std::vector<ReportModel>& reports);

}  // namespace vk
