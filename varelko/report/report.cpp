#include "report.h"

#include <string>

#include "layout.h"

namespace vk {

void write_report(const Config& config, const Tables& tables, const RunState& run, int scope,
                  std::vector<ReportFigures>* figures) {
  std::string name = "LOG.";
  name.push_back(scope == 0 ? 'T' : port_alphabet[run.current_port]);
  const ReportInput in{config, tables, run, scope};
  ReportFile file(name);
  write_spacer(file);
  write_title_block(file, in);
  write_connection_grid(file, in);
  write_connection_summary(file, in);
  write_forward_block(file, in);
  write_function_table(file, in);
  file.close();
  if (figures != nullptr) figures->push_back(report_figures(in));
}

void write_title_block(ReportFile& file, const ReportInput& in) {
  OutLine line = "           Livre de Bord du BBS de ";
  line.append(in.config.bbs_call);
  line.append(" pour ");
  if (in.all_ports()) {
    line.append("la totalite des ports.");
  } else {
    line.append("le port ");
    line.append(in.config.port_names[in.run.current_port]);
    line.append(" ");
    line.append(in.config.port_labels[in.run.current_port]);
    line.append(".");
  }
  file.write_line(line);
  write_spacer(file);
  file.write_line("                  Nombre de connexions par jour et heure.");
  write_spacer(file);
  const Tables& t = in.tables;
  std::string_view first = t.day_table[1];
  std::string_view last = t.day_table[t.day_count];
  line = "                   Pour la periode du ";
  line.append(period_date(first));
  line.append(" au ");
  line.append(period_date(last));
  line.append(".");
  file.write_line(line);
  write_spacer(file);
}

namespace {

void write_grid_row(ReportFile& file, OutLine line, const std::uint16_t (&cells)[hours]) {
  std::uint16_t total = 0;
  for (int h = 0; h < hours; ++h) {
    line.append(cell_or_dot(cells[h], 3));
    add_wrapping(total, cells[h]);
  }
  line.append(fit_right(total, 5));
  file.write_line(line);
}

}  // namespace

void write_grid(ReportFile& file, const ReportInput& in,
                const std::uint16_t (&grid)[day_overflow + 1][hours]) {
  const Tables& t = in.tables;
  file.write_line("Jr 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 Totl");
  for (int d = 1; d <= t.day_count; ++d) {
    write_grid_row(file, OutLine(day_label(t, d)), grid[d]);
  }
  if (days_overflowed(t)) {
    write_grid_row(file, OutLine(day_label(t, day_overflow)), grid[day_overflow]);
  }
  file.write_line("-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ----");
  // The totals are staggered over two lines, so that every hour gets six characters
  // and each number still ends under its hour.
  std::int32_t grand_total = 0;
  for (int h = 0; h < hours; ++h) grand_total += grid[0][h];
  OutLine odd = "Tt";
  for (int h = 1; h < hours; h += 2) odd.append(fit_right(grid[0][h], 6));
  file.write_line(odd);
  OutLine even = fit_right(grid[0][0], 5);
  for (int h = 2; h < hours; h += 2) even.append(fit_right(grid[0][h], 6));
  even.append(fit_right(grand_total, 8));
  file.write_line(even);
}

void write_connection_grid(ReportFile& file, const ReportInput& in) {
  write_grid(file, in, in.slice().conn_grid);
  write_spacer(file);
}

void write_connection_summary(ReportFile& file, const ReportInput& in) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();
  const std::int32_t minutes = s.user_time[0] / 60;
  const std::uint16_t connections = s.user_counters[0][nbc];

  OutLine line = "  Temps total de connexion         : ";
  line.append(fit_right(minutes, 6));
  line.append(" minutes ,( ");
  line.append(decimal(minutes / 60));
  line.append(" H ");
  line.append(decimal(minutes - 60 * (minutes / 60)));
  line.append(" min.)");
  file.write_line(line);

  if (in.all_ports()) {
    for (int q = 0; q <= in.run.port_count && q <= max_port; ++q) {
      if (t.port_time[q] <= 0) continue;
      line = "  Dont voie ";
      std::string_view label = in.config.port_labels[q];
      line.append(label);
      for (std::size_t i = label.size(); i < 22; ++i) line.append(" ");
      line.append(" : ");
      NumberText value = decimal(t.port_time[q]);
      for (std::size_t i = value.size(); i < 6; ++i) line.append(" ");
      line.append(value);
      line.append(" minutes.");
      file.write_line(line);
    }
  }

  const std::int32_t active_users = users_with_connections(in);

  line = "  Temps moyen par connexion        : ";
  line.append(fit_right(connections == 0 ? 0 : minutes / connections, 6));
  line.append(" min/connexion.");
  file.write_line(line);

  line = "  Temps moyen par utilisateur      : ";
  line.append(fit_right(active_users == 0 ? 0 : minutes / active_users, 6));
  line.append(" min/utilisateur.");
  file.write_line(line);

  line = "  Nombre de messages effaces       : ";
  line.append(fit_right(s.msg_killed, 6));
  file.write_line(line);

  line = "  Nombre de messages lus           : ";
  line.append(fit_right(s.user_counters[0][ml], 6));
  file.write_line(line);

  // More users connected than the table holds: LOG.T marks the count with ">".
  Text<20> users;
  if (users_count_marked(in, active_users)) users = ">";
  users.append(decimal(active_users));
  line = "  Nombre d utilisateurs            : ";
  line.append(fit_right(users, 6));
  file.write_line(line);

  if (in.all_ports()) {
    line = "  Nombre de lignes du LOG          : ";
    line.append(fit_right(in.run.line_count, 6));
    file.write_line(line);
  }
  write_spacer(file);
}

}  // namespace vk
