// The function usage table: one row per user who connected in the scope, the two
// totals lines, the user overflow warning and the legend.

#include <string>

#include "layout.h"

namespace vk {
namespace {

void write_user_row(ReportFile& file, const UserFigures& u) {
  const std::string_view name = u.call_sign;
  OutLine line = copy(name, 1, 6);
  for (std::size_t i = name.size(); i < 6; ++i) line.append(" ");
  line.append(u.minutes == 0 ? fit_right("<1", 7) : fit_right(u.minutes, 7));
  for (int k = first_counter; k <= last_counter; ++k) line.append(cell_or_dot(u.counters[k], 4));
  file.write_line(line);
}

// What each column counts, as the legend says it, by column_meaning.
constexpr std::string_view counter_legends[killed_messages + 1] = {
    "", "", "Nb de connexions.", "Nb de deconnexions par BYE.", "Nb de deconnexions par DISCONNECT.",
    "Nb de deconnexions par depassement de temps.", "Nb de deconnexions pour indicatif exclu.",
    "Nb de deconnexions pour indicatif non autorise.", "Nb de deconnexions forcees par le SYSOP.",
    "Nb de messages ecrits.", "Nb de messages lus.", "Nb de lectures du repertoire TUKDOS.",
    "Nb d ecriture de fichiers dans TUKDOS.", "Nb de lecture de fichiers dans TUKDOS.",
    "Nb d ecriture de fichiers sous YAPP.", "Nb de lecture de fichiers sous YAPP.",
    "Nb de lecture du repertoire YAPP.", "Nb de lecture du fichier commentaire YAPP.", "Nb de messages effaces."};

constexpr std::string_view rule =
    "------  ----- --- --- --- --- --- --- --- --- --- --- --- --- --- --- --- ---";

}  // namespace

void write_function_table(ReportFile& file, const ReportModel& m) {
  file.write_line("                    Principales fonctions utilisees.");
  write_spacer(file);
  OutLine heading = "Util.   Temps";
  for (int k = first_counter; k <= last_counter; ++k) {
    heading.append(" ");
    heading.append(counter_heading(k, m.all_ports));
  }
  file.write_line(heading);
  file.write_line(rule);
  for (const UserFigures& u : m.user_rows) write_user_row(file, u);
  file.write_line(rule);

  const UserFigures& totals = m.user_totals;
  OutLine line = "Total:";
  line.append(fit_right(totals.minutes, 7));
  // The totals of the counters stand staggered over two lines, under their columns:
  // the second, fourth, ... on the first line, the first, third, ... on the second.
  for (int k = first_counter + 1; k <= last_counter; k += 2) line.append(fit_right(totals.counters[k], 8));
  file.write_line(line);
  line = fit_right(m.user_row_count, 6);
  line.append("   ");
  for (int k = first_counter; k <= last_counter; k += 2) line.append(fit_right(totals.counters[k], 8));
  file.write_line(line);
  write_spacer(file);

  if (m.user_warning()) {
    file.write_line("*** Depassement du nombre d indicatifs enregistrable ***");
    write_spacer(file);
  }

  file.write_line("Legende :");
  write_spacer(file);
  file.write_line("  Temps : Temps de connexion total.");
  for (int k = first_counter; k <= last_counter; ++k) {
    std::string legend = "    ";
    legend += counter_heading(k, m.all_ports);
    legend += " : ";
    legend += counter_legends[column_meaning(k, m.all_ports)];
    file.write_line(legend);
  }
  write_spacer(file);
}

}  // namespace vk
