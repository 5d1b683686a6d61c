#pragma once
// The layout rules every report section shares.

#include <cstdint>
#include <string_view>

#include "common/number.h"
#include "common/text.h"
#include "report_file.h"
#include "model.h"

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

// Sections of the text report, in the order write_report writes them, each from the
// report's model alone.
void write_title_block(ReportFile& file, const ReportModel& m);
void write_connection_grid(ReportFile& file, const ReportModel& m);
void write_connection_summary(ReportFile& file, const ReportModel& m);
void write_forward_block(ReportFile& file, const ReportModel& m);
void write_function_table(ReportFile& file, const ReportModel& m);

// A grid of connections or forwards: header, day rows, overflow row, rule, totals.
void write_grid(ReportFile& file, const GridFigures& grid);

}  // namespace vk
