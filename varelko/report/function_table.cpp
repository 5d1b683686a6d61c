// The function usage table: one row per user who connected in the scope, the two
// totals lines, the user overflow warning and the legend.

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
  for (int k = 2; k <= 17; ++k) line.append(cell_or_dot(s.user_counters[u][k], 4));
  file.write_line(line);
}

constexpr std::string_view rule =
    "------  ----- --- --- --- --- --- --- --- --- --- --- --- --- --- --- --- ---";

}  // namespace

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
  OutLine heading = "Util.   Temps NbC X.B X.D X.T X.E X.I ";
  heading.append(in.all_ports() ? "M.K" : "X.F");
  heading.append(" M.E M.L D.R D.E D.L Y.E Y.L Y.R Y.C");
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
  for (int k = 3; k <= 17; k += 2) line.append(fit_right(s.user_counters[0][k], 8));
  file.write_line(line);
  line = fit_right(rows, 6);
  line.append("   ");
  for (int k = 2; k <= 16; k += 2) line.append(fit_right(s.user_counters[0][k], 8));
  file.write_line(line);
  write_spacer(file);

  if (!in.all_ports() && overflowed) {
    file.write_line("*** Depassement du nombre d indicatifs enregistrable ***");
    write_spacer(file);
  }

  file.write_line("Legende :");
  write_spacer(file);
  file.write_line("  Temps : Temps de connexion total.");
  file.write_line("    NbC : Nb de connexions.");
  file.write_line("    X.B : Nb de deconnexions par BYE.");
  file.write_line("    X.D : Nb de deconnexions par DISCONNECT.");
  file.write_line("    X.T : Nb de deconnexions par depassement de temps.");
  file.write_line("    X.E : Nb de deconnexions pour indicatif exclu.");
  file.write_line("    X.I : Nb de deconnexions pour indicatif non autorise.");
  file.write_line(in.all_ports() ? "    M.K : Nb de messages effaces."
                                 : "    X.F : Nb de deconnexions forcees par le SYSOP.");
  file.write_line("    M.E : Nb de messages ecrits.");
  file.write_line("    M.L : Nb de messages lus.");
  file.write_line("    D.R : Nb de lectures du repertoire TUKDOS.");
  file.write_line("    D.E : Nb d ecriture de fichiers dans TUKDOS.");
  file.write_line("    D.L : Nb de lecture de fichiers dans TUKDOS.");
  file.write_line("    Y.E : Nb d ecriture de fichiers sous YAPP.");
  file.write_line("    Y.L : Nb de lecture de fichiers sous YAPP.");
  file.write_line("    Y.R : Nb de lecture du repertoire YAPP.");
  file.write_line("    Y.C : Nb de lecture du fichier commentaire YAPP.");
  write_spacer(file);
}

}  // namespace vk
