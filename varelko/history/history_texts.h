#pragma once
// The texts of the history: the causes that keep a stored file out (code page 437, for
// the diagnostics), and the French texts of the index page and the column names of the
// table of weeks (UTF-8, for the page and the table).

#include <string_view>

namespace vk::history::text {

// Why a file is left out.
inline constexpr std::string_view not_ours = "ce n'est pas un fichier de donn\x82" "es de VARELKO";
inline constexpr std::string_view version_start = "version ";
inline constexpr std::string_view version_end = " non lue par ce programme";
inline constexpr std::string_view unreadable = "fichier illisible (erreur ";
inline constexpr std::string_view too_big = "fichier trop grand";
inline constexpr std::string_view missing_field = "champ absent : ";
inline constexpr std::string_view not_24_hours = "il faut 24 heures";
inline constexpr std::string_view bad_date = "date invalide";
inline constexpr std::string_view bad_period = "p\x82riode invalide";
inline constexpr std::string_view bad_stamp = "heure de g\x82n\x82ration invalide";
inline constexpr std::string_view bad_port = "port invalide";
inline constexpr std::string_view too_many_rows = "trop de lignes";
inline constexpr std::string_view no_all_ports = "pas de rapport LOG.T";

}  // namespace vk::history::text
