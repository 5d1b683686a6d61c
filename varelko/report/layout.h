#pragma once
// The layout rules every report section shares.

#include <cstdint>
#include <string_view>

#include "common/number.h"
#include "common/text.h"
#include "report_file.h"
#include "stats/tables.h"

namespace vk {

// The line being assembled; text past 80 characters is dropped (no line gets there).
using OutLine = Text<80>;

// A number field of width w: blanks in front of a shorter text, a longer one cut to
// its first w characters (1000 in a field of 3 shows 100).
inline Text<80> fit_right(std::string_view digits, std::size_t w) {
  Text<80> field;
  for (std::size_t i = digits.size(); i < w; ++i) field.append(" ");
  field.append(digits.substr(0, w));
  return field;
}

inline Text<80> fit_right(std::int64_t value, std::size_t w) { return fit_right(decimal(value), w); }

// A day-row cell: "." for 0.
inline Text<80> cell_or_dot(std::int64_t value, std::size_t w) {
  return value == 0 ? fit_right(".", w) : fit_right(value, w);
}

// The only separator between blocks: a line holding one blank.
inline void write_spacer(ReportFile& file) { file.write_line(" "); }

// Everything one report is written from.
struct ReportInput {
  const Config& config;
  Tables& tables;
  const RunState& run;
  int scope;
  const ScopeTables& slice() const { return tables.scopes[scope]; }
  bool all_ports() const { return scope == 0; }
};

// Sections of the report, in the order write_report writes them.
void write_title_block(ReportFile& file, const ReportInput& in);
void write_connection_grid(ReportFile& file, const ReportInput& in);
void write_connection_summary(ReportFile& file, const ReportInput& in);
void write_forward_block(ReportFile& file, const ReportInput& in);
void write_function_table(ReportFile& file, const ReportInput& in);

// A grid of connections or forwards: header, day rows, "99" row, rule, totals.
void write_grid(ReportFile& file, const ReportInput& in,
                const std::uint16_t (&grid)[day_overflow + 1][hours]);

}  // namespace vk
