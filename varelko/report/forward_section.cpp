// The forward block: the grid of forwarded messages, the four forwarding totals and
// the traffic exchanged with each neighbouring BBS.

#include "layout.h"

namespace vk {
namespace {

void write_bbs_row(ReportFile& file, const ReportInput& in, int b) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();
  if (!station_has_row(s, b)) return;
  OutLine line = "  ";
  std::string_view name = t.bbs_table[b];
  line.append(name);
  for (std::size_t i = name.size(); i < 8; ++i) line.append(" ");
  line.append(":");
  const std::int64_t values[4] = {s.bbs_msgs[b][0], s.bbs_bytes[b][0], s.bbs_msgs[b][1],
                                  s.bbs_bytes[b][1]};
  for (std::int64_t v : values) {
    line.append(fit_right(v, 9));
    line.append("  :");
  }
  if (const std::optional<std::int32_t> rate = bits_per_second(in, b)) {
    line.append(fit_right(*rate, 8));
  } else {
    line.append(" nc");
  }
  file.write_line(line);
}

}  // namespace

std::optional<std::int32_t> bits_per_second(const ReportInput& in, int b) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();
  std::uint16_t u = user_row(t, t.bbs_table[b]);
  if (u == 0 || t.bbs_user_flag[b] == 0 || s.user_time[u] <= 0) return std::nullopt;
  std::uint32_t bits = (static_cast<std::uint32_t>(s.bbs_bytes[b][0]) +
                        static_cast<std::uint32_t>(s.bbs_bytes[b][1])) * 8u;
  return static_cast<std::int32_t>(bits) / s.user_time[u];
}

void write_forward_block(ReportFile& file, const ReportInput& in) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();

  std::int32_t forwarded = 0;
  for (int h = 0; h < hours; ++h) forwarded += s.fwd_grid[0][h];
  if (forwarded != 0) {
    file.write_line("           Nombre de messages Forwardes par Jour et Heure.");
    write_spacer(file);
    write_grid(file, in, s.fwd_grid);
    write_spacer(file);
  }

  OutLine line = "  Nombre de messages forwardes                : ";
  line.append(fit_right(s.msg_forwarded, 8));
  file.write_line(line);
  line = "  Nombre de messages recus en forward         : ";
  line.append(fit_right(s.msg_fwd_received, 8));
  file.write_line(line);
  line = "  Nombre de messages recus en forward inverse : ";
  line.append(fit_right(s.msg_rev_received, 8));
  file.write_line(line);
  line = "  Nombre de messages refuses car deja recus   : ";
  line.append(fit_right(s.msg_refused, 8));
  file.write_line(line);
  write_spacer(file);

  // The stations were sorted by write_report, before any section was written.
  if (station_messages(s, t) != 0) {
    file.write_line("          :         Recus         :        Envoyes        : Rendement");
    file.write_line("    BBS   :   NbMess  :   Taille  :   NbMess  :   Taille  :  Bits/s");
    file.write_line("----------+-----------+-----------+-----------+-----------+-----------");
    for (int b = 1; b <= t.bbs_count; ++b) write_bbs_row(file, in, b);
    if (in.all_ports() && bbs_overflowed(t)) write_bbs_row(file, in, bbs_overflow);
  }
  write_spacer(file);

  if (!in.all_ports() && bbs_overflowed(t)) {
    file.write_line("*** Depassement du nombre d indicatifs forwardes enregistrable ***");
    write_spacer(file);
  }
}

}  // namespace vk
