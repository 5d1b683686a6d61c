#pragma once
// Every text KORVIDAN writes, as the code page 437 bytes the BBS console shows.
// An accented letter is one escaped byte, closed off from the letter after it
// ("Ins\x8A" "re": \x8Are would be read as one out-of-range escape).

#include <string_view>

namespace kv::msg {

inline constexpr std::string_view title = "KORVIDAN V 1.2\n\n";
inline constexpr std::string_view open_error = "Erreur ouverture INF.SYS en lecture\n";
inline constexpr std::string_view read_error = "Erreur lecture INF.SYS\n";
inline constexpr std::string_view alloc_error = "Erreur allocation memoire\n";

// "rejète <call> : Indicatif inusité", "... : Indicatif incorrect", "... : deja insere"
inline constexpr std::string_view reject_open = "rej\x8A" "te <";
inline constexpr std::string_view not_used = "> : Indicatif inusit\x82" "\n";
inline constexpr std::string_view incorrect = "> : Indicatif incorrect\n";
inline constexpr std::string_view duplicate = "> : deja insere\n";
// "Insère <call>"
inline constexpr std::string_view insert_open = "Ins\x8A" "re <";
inline constexpr std::string_view insert_close = ">\n";

inline constexpr std::string_view question = "Creation INF.NEW (o/n) : ";
inline constexpr std::string_view line_end = "\n";
inline constexpr std::string_view carriage_return = "\r";
inline constexpr std::string_view progress_tail = " indicatifs ";
// "fiche incomplète de N octets à la fin de INF.SYS", shown by a check.
inline constexpr std::string_view part_record_start = "fiche incompl\x8A" "te de ";
inline constexpr std::string_view part_record_end = " octets \x85 la fin de INF.SYS\n";
inline constexpr std::string_view cannot_create = "Impossible de creer INF.NEW\n";

inline constexpr std::string_view inserted_tail = " indicatifs ins\x82r\x82s\n";
inline constexpr std::string_view rejected_tail = " indicatifs rejet\x82s\n";
inline constexpr std::string_view created = "\nFichier INF.NEW cr\x82\x82\n\n";
inline constexpr std::string_view reboot =
    "\nReboot du serveur obligatoire si modification de INF.SYS !!\n";
inline constexpr std::string_view dashes =
    "-----------------------------------------------------------\n\n";

// The line on standard error of a run that ends on an error: "korvidan : ", the file,
// " : ", the cause and a line feed. The causes are the system's, in French, or these:
// "n'est pas un fichier ordinaire" and "modifié pendant le traitement" (INF.SYS is no
// longer the file that was scanned, or a record no longer holds its call sign).
inline constexpr std::string_view program_name = "korvidan";
inline constexpr std::string_view sys_name = "INF.SYS";
inline constexpr std::string_view new_name = "INF.NEW";
inline constexpr std::string_view cause_changed = "modifi\x82" " pendant le traitement";

// "Usage : KORVIDAN [--check]", then "Lit le fichier des utilisateurs INF.SYS du
// répertoire courant, rejette les indicatifs incorrects, en double ou inutilisés depuis
// plus de 180 jours et, si l'on répond o à la question, écrit les autres, dans l'ordre
// des indicatifs, dans INF.NEW, avec les droits d'accès de INF.SYS. INF.SYS n'est
// jamais modifié." and the options: "--check  vérifie seulement : ne demande rien,
// n'écrit pas INF.NEW ; code de sortie 3 si un enregistrement serait rejeté".
inline constexpr std::string_view usage =
    "Usage : KORVIDAN [--check]\n"
    "  Lit le fichier des utilisateurs INF.SYS du r\x82" "pertoire courant, rejette les\n"
    "  indicatifs incorrects, en double ou inutilis\x82" "s depuis plus de 180 jours et,\n"
    "  si l'on r\x82" "pond o \x85 la question, \x82" "crit les autres, dans l'ordre des\n"
    "  indicatifs, dans INF.NEW, avec les droits d'acc\x8A" "s de INF.SYS.\n"
    "  INF.SYS n'est jamais modifi\x82" ".\n"
    "  --check         v\x82" "rifie seulement : ne demande rien, n'\x82" "crit pas INF.NEW ;\n"
    "                  code de sortie 3 si un enregistrement serait rejet\x82\n"
    "  -h, --help, /?  cette aide\n"
    "  --version       la version du programme\n";
inline constexpr std::string_view version = "KORVIDAN 1.2\n";

}  // namespace kv::msg
