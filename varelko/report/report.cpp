/*
 * Turns one scope's tables into a model and prints that model as a French text report, line by
 * line. The model is built first and is the only source of the figures, so the text and whatever
 * later uses the collected models agree. Each block writer takes the same open ReportFile and
 * appends to it, so the order of calls in write_text_report is the order of the sections on the
 * page.
 */
#include "report.h"

#include <string>

#include "layout.h"

namespace vk {

void write_report(const Config& config, const Tables& tables, const RunState& run, int scope,
                  std::vector<ReportModel>* models) {
  ReportModel model = report_model(ReportInput{config, tables, run, scope});
  write_text_report(model);
  // The move empties the local model, so it has to come after the text is written. A write that
  // fails throws before this point, and the vector then gains no entry.
  if (models != nullptr) models->push_back(std::move(model));
}

void write_text_report(const ReportModel& m) {
  ReportFile file(m.file);
  write_spacer(file);
  write_title_block(file, m);
  write_connection_grid(file, m);
  write_connection_summary(file, m);
  write_forward_block(file, m);
  write_function_table(file, m);
  // Flushes the buffered lines and puts the file under its name. Leaving without this call would
  // drop the new report and keep the previous file.
  file.close();
}

void write_title_block(ReportFile& file, const ReportModel& m) {
  OutLine line = "           Livre de Bord du BBS de ";
  line.append(m.bbs_call);
  line.append(" pour ");
  if (m.all_ports) {
    line.append("la totalite des ports.");
  } else {
    line.append("le port ");
    line.append(m.name);
    line.append(" ");
    line.append(m.label);
    line.append(".");
  }
  file.write_line(line);
  write_spacer(file);
  file.write_line("                  Nombre de connexions par jour et heure.");
  write_spacer(file);
  line = "                   Pour la periode du ";
  line.append(m.first_day);
  line.append(" au ");
  line.append(m.last_day);
  line.append(".");
  file.write_line(line);
  write_spacer(file);
}

void write_grid(ReportFile& file, const GridFigures& grid) {
  file.write_line("Jr 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 Totl");
  for (const DayFigures& d : grid.days) {
    OutLine line(d.label);
    // Three characters per hour match the header: after a two-character label, hour 23 ends in
    // column 74 and the total, five wide, in column 79.
    for (std::uint16_t v : d.hours) line.append(cell_or_dot(v, 3));
    line.append(fit_right(d.total, 5));
    file.write_line(line);
  }
  file.write_line("-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ----");
  // The totals are staggered over two lines, so that every hour gets six characters
  // and each number still ends under its hour.
  OutLine odd = "Tt";
  for (int h = 1; h < hours; h += 2) odd.append(fit_right(grid.hours[h], 6));
  file.write_line(odd);
  // Width 5 ends hour 0 in column 5, under "00", and steps of six bring hour 22 to column 71. The
  // total then needs 8 to end in column 79, under the daily totals.
  OutLine even = fit_right(grid.hours[0], 5);
  for (int h = 2; h < hours; h += 2) even.append(fit_right(grid.hours[h], 6));
  even.append(fit_right(grid.total, 8));
  file.write_line(even);
}

void write_connection_grid(ReportFile& file, const ReportModel& m) {
  write_grid(file, m.connections);
  write_spacer(file);
}

// One line of the summary: its label, the figure's field, what follows it.
static void write_figure_line(ReportFile& file, std::string_view label, const Text<80>& field,
                              std::string_view unit = {}) {
  OutLine line(label);
  line.append(field);
  line.append(unit);
  file.write_line(line);
}

void write_connection_summary(ReportFile& file, const ReportModel& m) {
  const std::int32_t minutes = m.minutes;

  OutLine line = "  Temps total de connexion         : ";
  line.append(fit_right(minutes, 6));
  line.append(" minutes ,( ");
  line.append(decimal(minutes / 60));
  line.append(" H ");
  // The remainder after whole hours: 125 minutes print as 2 H 5 min.
  line.append(decimal(minutes - 60 * (minutes / 60)));
  line.append(" min.)");
  file.write_line(line);

  for (const PortMinutes& p : m.port_minutes) {
    line = "  Dont voie ";
    line.append(p.label);
    // Padding the label to 22 puts the colon in column 36, as in the fixed lines around it. A
    // longer label is not cut and pushes the rest right.
    for (std::size_t i = p.label.size(); i < 22; ++i) line.append(" ");
    line.append(" : ");
    NumberText value = decimal(p.minutes);
    for (std::size_t i = value.size(); i < 6; ++i) line.append(" ");
    line.append(value);
    line.append(" minutes.");
    file.write_line(line);
  }

  write_figure_line(file, "  Temps moyen par connexion        : ", fit_right(m.minutes_per_connection, 6),
                    " min/connexion.");
  write_figure_line(file, "  Temps moyen par utilisateur      : ", fit_right(m.minutes_per_user, 6),
                    " min/utilisateur.");
  write_figure_line(file, "  Nombre de messages effaces       : ", fit_right(m.messages_killed, 6));
  write_figure_line(file, "  Nombre de messages lus           : ", fit_right(m.messages_read, 6));
  Text<20> users;
  // The mark is joined to the number before alignment, so ">250" takes four of the six columns.
  if (m.users_marked()) users = ">";
  users.append(decimal(m.users));
  write_figure_line(file, "  Nombre d utilisateurs            : ", fit_right(users, 6));
  if (m.all_ports) write_figure_line(file, "  Nombre de lignes du LOG          : ", fit_right(m.lines, 6));
  write_spacer(file);
}

}  // namespace vk
