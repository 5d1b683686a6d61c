#pragma once
// The texts of the history: the causes that keep a stored file out (code page 437, for
// the diagnostics), and the French texts of the index page and the column names of the
// table of weeks (UTF-8, for the page and the table).

#include <string_view>

namespace vk::history::text {

// Why a file is left out.
inline constexpr std::string_view too_big = "fichier trop grand";
inline constexpr std::string_view symbolic_link = "lien symbolique";
inline constexpr std::string_view name_not_first_day = "nom qui n'est pas le premier jour de la semaine";
inline constexpr std::string_view other_bbs_start = "semaine d'un autre BBS (";
inline constexpr std::string_view other_bbs_end = ")";
inline constexpr std::string_view overlaps = "chevauche ";

// Why the run's week is not stored; dates as DD/MM/YYYY.
inline constexpr std::string_view day_start = "le jour ";
inline constexpr std::string_view day_end = " n'est pas une date";
inline constexpr std::string_view first_after_last = "le premier jour vient apr\x8A" "s le dernier";
inline constexpr std::string_view period_start = "la p\x82riode du ";
inline constexpr std::string_view to = " au ";
inline constexpr std::string_view period_too_long = " d\x82passe 36 jours";
inline constexpr std::string_view ends_after_made = "la semaine finit apr\x8A" "s sa cr\x82" "ation";
inline constexpr std::string_view week_start = "la semaine du ";
inline constexpr std::string_view overlaps_stored = " chevauche celle du ";
inline constexpr std::string_view ends_before_stored = " finit avant celle du ";
inline constexpr std::string_view already_stored = ", d\x82j\x85 rang\x82" "e";

// Why the folder is not updated at all.
inline constexpr std::string_view foreign_link = "lien symbolique d'un autre utilisateur : ";
inline constexpr std::string_view folder_busy = "un autre VARELKO met \x85 jour cet historique";

// The link back from a stored week's page to the index (UTF-8, in the page).
inline constexpr std::string_view back_to_index = "Historique des semaines";

}  // namespace vk::history::text
