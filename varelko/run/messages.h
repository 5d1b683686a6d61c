#pragma once
// Every text VARELKO shows on its console, as code page 437 bytes. Accented letters are
// written as escapes, each closed off so that a hex digit cannot follow it:
// 0x82 e acute, 0x83 a circumflex, 0x88 e circumflex.

#include <string_view>

namespace vk::msg {

inline constexpr std::string_view title_start = "Livre de bord du BBS ";
inline constexpr std::string_view title_version = " type TUK , Version 2.06";
inline constexpr std::string_view title_credit = " par l equipe VARELKO.";

inline constexpr std::string_view lines_read = "Nombre de lignes lues : ";
inline constexpr std::string_view port_total = "  Nombre de ports : ";

inline constexpr std::string_view extraction = " Extraction pour le port ";
inline constexpr std::string_view processing = " Traitement : ";
inline constexpr std::string_view of_total = " / ";
inline constexpr std::string_view saving = " Enregistrement sur disque.";
inline constexpr std::string_view port_done_start = "Port ";
inline constexpr std::string_view port_done_middle = " enregistr\x82" "e (LOG.";
inline constexpr std::string_view port_done_end = ").";
inline constexpr std::string_view saving_total = " Enregistrement du total des LOGs.";
inline constexpr std::string_view total_done = "Total des LOGs enregistr\x82" " (LOG.T).";
inline constexpr std::string_view page_done = "Page web enregistr\x82" "e (LOG.html).";
inline constexpr std::string_view data_done = "Donn\x82" "es enregistr\x82" "es (LOG.json).";
// "Historique mis \x85 jour (" + DIR + "/index.html)."
inline constexpr std::string_view history_done_start = "Historique mis \x85 jour (";
inline constexpr std::string_view history_done_end = "/index.html).";
// In its place when the history was left as it was: " Historique inchangé : " and the cause.
inline constexpr std::string_view history_unchanged_start = " Historique inchang\x82 : ";
inline constexpr std::string_view history_unchanged_end = ".";
inline constexpr std::string_view finished = " C est fini.";

// fatal_error
inline constexpr std::string_view stopped = " Programme arr\x88" "t\x82" ". ";
inline constexpr std::string_view fix_it = " Modifiez ce qui ne vas pas. ";
inline constexpr std::string_view restart =
    " Pour relancer faire : \"VARELKO TUKLOG.nn\" avec nn le No de la semaine. ";
inline constexpr std::string_view error_1 = "Il manque le Nom du fichier LOG.";
inline constexpr std::string_view file_start = "Le fichier ";
inline constexpr std::string_view error_2_end = " n existe pas.";
inline constexpr std::string_view error_3_end = " est vide.";
inline constexpr std::string_view error_4 = "Il n y a pas de connexions dans votre Log !";
inline constexpr std::string_view error_5 = "Le fichier LOGTUK.CNF est absent du repertoire courant.";
inline constexpr std::string_view error_6 = "Le fichier LOGTUK.CNF est vide ou incomplet.";
inline constexpr std::string_view error_7_start = "Les donnees du fichier ";
inline constexpr std::string_view error_7_end = " sont incompatibles. Voir ligne :";

// Unnumbered input/output failure.
inline constexpr std::string_view io_start = " Erreur d entree/sortie ";
inline constexpr std::string_view io_file = " sur le fichier ";
inline constexpr std::string_view io_colon = " : ";
// The log gave a pass fewer bytes than the pre-scan read from it, or other bytes (an
// input/output failure of number 5).
inline constexpr std::string_view log_shortened = "fichier raccourci pendant le traitement";
inline constexpr std::string_view log_changed = "fichier modifi\x82" " pendant le traitement";
inline constexpr std::string_view directory_busy = " Un autre VARELKO travaille dans ce r\x82" "pertoire.";

// The line on standard error of a run that ends on an error: "varelko : ", the file
// and " : " when a file is concerned, the cause, and a line feed. The causes of the
// numbered errors (0x82 e acute, 0x8A e grave):
//   1 il manque le nom du journal (varelko TUKLOG.nn)
//   2 n'est pas un fichier ordinaire (a FIFO, a device); otherwise the system's cause
//   3 le journal est vide
//   4 aucune connexion dans le journal
//   6 fichier vide ou incomplet
//   another run in the directory: un autre VARELKO travaille dans ce répertoire
//   7 ligne N : l'horodatage (10 chiffres MMJJHHMMSS) est incomplet
//     ligne N : le caractère K de l'horodatage n'est pas un chiffre
inline constexpr std::string_view program_name = "varelko";
inline constexpr std::string_view diag_1 = "il manque le nom du journal (varelko TUKLOG.nn)";
inline constexpr std::string_view diag_3 = "le journal est vide";
inline constexpr std::string_view diag_4 = "aucune connexion dans le journal";
inline constexpr std::string_view diag_6 = "fichier vide ou incomplet";
inline constexpr std::string_view diag_busy = "un autre VARELKO travaille dans ce r\x82" "pertoire";
inline constexpr std::string_view diag_7_line = "ligne ";
inline constexpr std::string_view diag_7_short = " : l'horodatage (10 chiffres MMJJHHMMSS) est incomplet";
inline constexpr std::string_view diag_7_char = " : le caract\x8A" "re ";
inline constexpr std::string_view diag_7_not_digit = " de l'horodatage n'est pas un chiffre";

// The usage text, in French:
//   Usage : VARELKO [options] [--] TUKLOG.nn
//           VARELKO --history RÉPERTOIRE [--list | --remove AAAA-MM-JJ]
//           VARELKO --history RÉPERTOIRE [--year AAAA] --import TUKLOG.nn...
//   Lit LOGTUK.CNF et le journal du BBS TUKLOG.nn (nn : numéro de la semaine)
//   dans le répertoire courant, et écrit le Livre de Bord LOG.@, LOG.A, ...
//   (un fichier par port) et LOG.T (tous les ports). Les fins de ligne DOS
//   (CR LF) et Unix (LF) sont reconnues.
//   Les options se placent n'importe où, jusqu'à -- :
//     --html                écrit aussi LOG.html (page web)
//     --json                écrit aussi LOG.json (données)
//     --history RÉPERTOIRE  archive la semaine dans RÉPERTOIRE et refait son
//                           historique (implique --html et --json) ; sans nom
//                           de journal, refait seulement l'historique
//     --year AAAA           année du dernier jour du journal (1980 à 2099), pour
//                           un journal copié sans sa date de modification
//     --import              range dans l'historique chaque journal nommé, sans
//                           rien écrire hors de RÉPERTOIRE
//     --list                une ligne par semaine stockée, admise ou non
//     --remove AAAA-MM-JJ   retire la semaine de ce premier jour de l'historique
//     -h, --help, /?        cette aide
//     --version             la version du programme
// (0x82 e acute, 0x85 a grave, 0x90 E acute, 0x97 u grave.)
inline constexpr std::string_view usage =
    "Usage : VARELKO [options] [--] TUKLOG.nn\n"
    "        VARELKO --history R\x90" "PERTOIRE [--list | --remove AAAA-MM-JJ]\n"
    "        VARELKO --history R\x90" "PERTOIRE [--year AAAA] --import TUKLOG.nn...\n"
    "  Lit LOGTUK.CNF et le journal du BBS TUKLOG.nn (nn : num\x82" "ro de la semaine)\n"
    "  dans le r\x82" "pertoire courant, et \x82" "crit le Livre de Bord LOG.@, LOG.A, ...\n"
    "  (un fichier par port) et LOG.T (tous les ports). Les fins de ligne DOS\n"
    "  (CR LF) et Unix (LF) sont reconnues.\n"
    "Les options se placent n'importe o\x97, jusqu'\x85" " -- :\n"
    "  --html                \x82" "crit aussi LOG.html (page web)\n"
    "  --json                \x82" "crit aussi LOG.json (donn\x82" "es)\n"
    "  --history R\x90" "PERTOIRE  archive la semaine dans R\x90" "PERTOIRE et refait son\n"
    "                        historique (implique --html et --json) ; sans nom\n"
    "                        de journal, refait seulement l'historique\n"
    "  --year AAAA           ann\x82" "e du dernier jour du journal (1980 \x85" " 2099), pour\n"
    "                        un journal copi\x82" " sans sa date de modification\n"
    "  --import              range dans l'historique chaque journal nomm\x82" ", sans\n"
    "                        rien \x82" "crire hors de R\x90" "PERTOIRE\n"
    "  --list                une ligne par semaine stock\x82" "e, admise ou non\n"
    "  --remove AAAA-MM-JJ   retire la semaine de ce premier jour de l'historique\n"
    "  -h, --help, /?        cette aide\n"
    "  --version             la version du programme\n";
// A command line that cannot be run: "varelko : " and what platform::misuse_text says of a
// misused option, or "année incorrecte « 2100 »" (0x82 e acute; the guillemets as
// misuse_text writes them).
inline constexpr std::string_view usage_year = "ann\x82" "e incorrecte ";
// The modes of the history misused: "--import demande --history" (or --list, --remove),
// "il manque le nom du journal", "--list et --remove ne prennent pas de nom de journal",
// "--import, --list et --remove s'excluent", "date incorrecte « v »".
inline constexpr std::string_view usage_needs_history = " demande --history";
inline constexpr std::string_view usage_no_log = "il manque le nom du journal";
inline constexpr std::string_view usage_no_log_wanted = "--list et --remove ne prennent pas de nom de journal";
inline constexpr std::string_view usage_modes_exclusive = "--import, --list et --remove s'excluent";
inline constexpr std::string_view usage_date = "date incorrecte ";
inline constexpr std::string_view version = "VARELKO 2.06\n";

}  // namespace vk::msg
