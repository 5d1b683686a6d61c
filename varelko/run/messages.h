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
// The log gave a pass fewer bytes than the pre-scan read from it (an input/output
// failure of number 5).
inline constexpr std::string_view log_shortened = "fichier raccourci pendant le traitement";
inline constexpr std::string_view directory_busy = " Un autre VARELKO travaille dans ce r\x82" "pertoire.";

// Command line: "Lit LOGTUK.CNF et le journal du BBS TUKLOG.nn (nn : numéro de la
// semaine) dans le répertoire courant, et écrit le Livre de Bord LOG.@, LOG.A, ... (un
// fichier par port) et LOG.T (tous les ports). Les fins de ligne DOS (CR LF) et Unix
// (LF) sont reconnues." and the options, --html and --json among them.
inline constexpr std::string_view usage =
    "Usage : VARELKO [--html] [--json] TUKLOG.nn\n"
    "  Lit LOGTUK.CNF et le journal du BBS TUKLOG.nn (nn : num\x82" "ro de la semaine)\n"
    "  dans le r\x82" "pertoire courant, et \x82" "crit le Livre de Bord LOG.@, LOG.A, ...\n"
    "  (un fichier par port) et LOG.T (tous les ports). Les fins de ligne DOS\n"
    "  (CR LF) et Unix (LF) sont reconnues.\n"
    "  --html, --json  \x82" "crit aussi LOG.html (page web) et/ou LOG.json (donn\x82" "es)\n"
    "  -h, --help, /?  cette aide\n"
    "  --version       la version du programme\n";
inline constexpr std::string_view version = "VARELKO 2.06\n";

}  // namespace vk::msg
