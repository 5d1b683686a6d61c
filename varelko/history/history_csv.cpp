// semaines.csv: the table of the stored weeks for a spreadsheet, one row per week and
// report, as RFC 4180 has it (a header row, CR LF line ends, a field quoted when it holds
// a comma, a quote or a line end, its quotes doubled), in UTF-8, the dates as YYYY-MM-DD
// and every figure the whole number of the stored document.

#include <string>

#include "history.h"

namespace vk::history {
namespace {

constexpr std::string_view header =
    "premier_jour,dernier_jour,rapport,port,nom,libelle,connexions,minutes,minutes_par_connexion,"
    "minutes_par_utilisateur,utilisateurs,messages_lus,messages_effaces,forwards_envoyes,forwards_recus,"
    "reverse_recus,refuses,bbs,journal,fichier";

void field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void number(std::string& out, std::int64_t v) { out += std::to_string(v); }

}  // namespace

std::string weeks_csv(const Archive& archive) {
  std::string out(header);
  out += "\r\n";
  for (const Week& w : archive.weeks) {
    for (const ReportWeek& r : w.reports) {
      out += w.first_day;
      out += ',';
      out += w.last_day;
      out += ',';
      field(out, r.file);
      out += ',';
      out += r.port;
      out += ',';
      field(out, r.name);
      out += ',';
      field(out, r.label);
      for (std::int64_t v : {r.connections, r.minutes, r.minutes_per_connection, r.minutes_per_user, r.users,
                             r.messages_read, r.messages_killed, r.forwarded, r.fwd_received, r.rev_received,
                             r.refused}) {
        out += ',';
        number(out, v);
      }
      out += ',';
      field(out, w.bbs);
      out += ',';
      field(out, w.log);
      out += ',';
      field(out, w.source);
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace vk::history
