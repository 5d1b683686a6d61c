// The forward block: the grid of forwarded messages, the four forwarding totals and
// the traffic exchanged with each neighbouring BBS.

#include "layout.h"

namespace vk {
namespace {

void write_bbs_row(ReportFile& file, const StationFigures& s) {
  OutLine line = "  ";
  line.append(s.call_sign);
  // Pads the call sign to 8 columns, so that with the two leading blanks the colon falls under the
  // first "+" of the rule: a call sign of 5 characters gets 3 blanks.
  for (std::size_t i = s.call_sign.size(); i < 8; ++i) line.append(" ");
  line.append(":");
  // Widened to one type so that a single loop writes the 16-bit and 32-bit values, in the order of
  // the headings.
  const std::int64_t values[4] = {s.received_messages, s.received_bytes, s.sent_messages, s.sent_bytes};
  for (std::int64_t v : values) {
    // A field of 9 and two blanks match the 11 dashes of a column in the rule.
    line.append(fit_right(v, 9));
    line.append("  :");
  }
  if (s.bits_per_second) {
    line.append(fit_right(*s.bits_per_second, 8));
  } else {
    line.append(" nc");
  }
  file.write_line(line);
}

}  // namespace

void write_forward_block(ReportFile& file, const ReportModel& m) {
  // A grid without messages is left out together with its title; the four totals below are written
  // even when they are 0.
  if (m.forwards.total != 0) {
    file.write_line("           Nombre de messages Forwardes par Jour et Heure.");
    write_spacer(file);
    write_grid(file, m.forwards);
    write_spacer(file);
  }

  OutLine line = "  Nombre de messages forwardes                : ";
  line.append(fit_right(m.forwarded, 8));
  file.write_line(line);
  line = "  Nombre de messages recus en forward         : ";
  line.append(fit_right(m.fwd_received, 8));
  file.write_line(line);
  line = "  Nombre de messages recus en forward inverse : ";
  line.append(fit_right(m.rev_received, 8));
  file.write_line(line);
  line = "  Nombre de messages refuses car deja recus   : ";
  line.append(fit_right(m.refused, 8));
  file.write_line(line);
  write_spacer(file);

  // Only the headings and rows depend on this test. The blank line after them is written either
  // way, so the block ends alike with or without the table.
  if (m.station_table) {
    file.write_line("          :         Recus         :        Envoyes        : Rendement");
    file.write_line("    BBS   :   NbMess  :   Taille  :   NbMess  :   Taille  :  Bits/s");
    file.write_line("----------+-----------+-----------+-----------+-----------+-----------");
    for (const StationFigures& s : m.stations) write_bbs_row(file, s);
  }
  write_spacer(file);

  if (m.station_warning()) {
    file.write_line("*** Depassement du nombre d indicatifs forwardes enregistrable ***");
    write_spacer(file);
  }
}

}  // namespace vk
