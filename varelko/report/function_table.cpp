// The function usage table: one row per user who connected in the scope, the two
// totals lines, the user overflow warning and the legend.

#include <string>

#include "layout.h"

namespace vk {
namespace {

void write_user_row(ReportFile& file, const ReportInput& in, int u) {
  const ScopeTables& s = in.slice();
  std::string_view name = in.tables.user_table[u];
  OutLine line = copy(name, 1, 6);
  for (std::size_t i = name.size(); i < 6; ++i) line.append(" ");
  std::int32_t minutes = s.user_time[u] / 60;
  line.append(minutes == 0 ? fit_right("<1", 7) : fit_right(minutes, 7));
  for (int k = first_counter; k <= last_counter; ++k) line.append(cell_or_dot(s.user_counters[u][k], 4));
  file.write_line(line);
}

// What each counter counts, as the legend says it; counter 8 of LOG.T counts the
// messages killed.
constexpr std::string_view counter_legends[last_counter + 1] = {
    "", "", "Nb de connexions.", "Nb de deconnexions par BYE.", "Nb de deconnexions par DISCONNECT.",
    "Nb de deconnexions par depassement de temps.", "Nb de deconnexions pour indicatif exclu.",
    "Nb de deconnexions pour indicatif non autorise.", "Nb de deconnexions forcees par le SYSOP.",
    "Nb de messages ecrits.", "Nb de messages lus.", "Nb de lectures du repertoire TUKDOS.",
    "Nb d ecriture de fichiers dans TUKDOS.", "Nb de lecture de fichiers dans TUKDOS.",
    "Nb d ecriture de fichiers sous YAPP.", "Nb de lecture de fichiers sous YAPP.",
    "Nb de lecture du repertoire YAPP.", "Nb de lecture du fichier commentaire YAPP."};
constexpr std::string_view killed_legend = "Nb de messages effaces.";

constexpr std::string_view rule =
    "------  ----- --- --- --- --- --- --- --- --- --- --- --- --- --- --- --- ---";

}  // namespace

std::string_view counter_heading(int k, bool all_ports) {
  static constexpr std::string_view headings[last_counter + 1] = {
      "", "", "NbC", "X.B", "X.D", "X.T", "X.E", "X.I", "X.F", "M.E", "M.L", "D.R", "D.E", "D.L",
      "Y.E", "Y.L", "Y.R", "Y.C"};
  if (k == xf_mk && all_ports) return "M.K";
  return k >= first_counter && k <= last_counter ? headings[k] : std::string_view();
}

std::int32_t users_with_connections(const ReportInput& in) {
  std::int32_t users = 0;
  for (int u = 1; u <= in.tables.user_count; ++u) {
    if (in.slice().user_counters[u][nbc] != 0) ++users;
  }
  return users;
}

void write_function_table(ReportFile& file, const ReportInput& in) {
  const Tables& t = in.tables;
  const ScopeTables& s = in.slice();
  const bool overflowed = users_overflowed(t);

  file.write_line("                    Principales fonctions utilisees.");
  write_spacer(file);
  OutLine heading = "Util.   Temps";
  for (int k = first_counter; k <= last_counter; ++k) {
    heading.append(" ");
    heading.append(counter_heading(k, in.all_ports()));
  }
  file.write_line(heading);
  file.write_line(rule);
  std::int32_t rows = 0;
  for (int u = 1; u <= t.user_count; ++u) {
    if (s.user_counters[u][nbc] == 0) continue;
    write_user_row(file, in, u);
    ++rows;
  }
  if (in.all_ports() && overflowed) write_user_row(file, in, user_overflow);
  file.write_line(rule);

  OutLine line = "Total:";
  line.append(fit_right(s.user_time[0] / 60, 7));
  // The totals of the counters stand staggered over two lines, under their columns:
  // the second, fourth, ... on the first line, the first, third, ... on the second.
  for (int k = first_counter + 1; k <= last_counter; k += 2) line.append(fit_right(s.user_counters[0][k], 8));
  file.write_line(line);
  line = fit_right(rows, 6);
  line.append("   ");
  for (int k = first_counter; k <= last_counter; k += 2) line.append(fit_right(s.user_counters[0][k], 8));
  file.write_line(line);
  write_spacer(file);

  if (!in.all_ports() && overflowed) {
    file.write_line("*** Depassement du nombre d indicatifs enregistrable ***");
    write_spacer(file);
  }

  file.write_line("Legende :");
  write_spacer(file);
  file.write_line("  Temps : Temps de connexion total.");
  for (int k = first_counter; k <= last_counter; ++k) {
    std::string legend = "    ";
    legend += counter_heading(k, in.all_ports());
    legend += " : ";
    legend += k == xf_mk && in.all_ports() ? killed_legend : counter_legends[k];
    file.write_line(legend);
  }
  write_spacer(file);
}

}  // namespace vk
