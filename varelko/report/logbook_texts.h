#pragma once
// Why a LOG.json is refused: the causes its reader gives, in code page 437 (they are shown
// on standard error after the file's name). A cause that names a field ends with it.

#include <string_view>

namespace vk::logbook_text {

// Not a document of ours in this version.
inline constexpr std::string_view not_ours = "ce n'est pas un fichier de donn\x82" "es de VARELKO";
inline constexpr std::string_view version_start = "version ";
inline constexpr std::string_view version_end = " non lue par ce programme";
inline constexpr std::string_view too_big = "fichier trop grand";

// The text is no JSON.
inline constexpr std::string_view empty = "document vide";
inline constexpr std::string_view cut = "document coup\x82";
inline constexpr std::string_view malformed = "JSON mal form\x82";
inline constexpr std::string_view after_end = "donn\x82" "es apr\x8As le document";
inline constexpr std::string_view too_deep = "imbrication trop profonde";
inline constexpr std::string_view bad_utf8 = "UTF-8 mal form\x82";
inline constexpr std::string_view bad_string = "texte mal form\x82 (\x82" "chappement inconnu ou UTF-16 mal form\x82)";
inline constexpr std::string_view control_in_string = "caract\x8Are de contr\x93le dans un texte";
inline constexpr std::string_view bad_number = "nombre mal form\x82 ou trop grand";
inline constexpr std::string_view bad_literal = "JSON mal form\x82 (true, false ou null attendu)";

// A field of ours that is wrong; each is followed by the field's name.
inline constexpr std::string_view missing_field = "champ absent : ";
inline constexpr std::string_view twice = "champ en double : ";
inline constexpr std::string_view object_expected = "objet attendu : ";
inline constexpr std::string_view array_expected = "tableau attendu : ";
inline constexpr std::string_view text_expected = "texte attendu : ";
inline constexpr std::string_view number_expected = "nombre attendu : ";
inline constexpr std::string_view boolean_expected = "vrai ou faux attendu : ";
inline constexpr std::string_view not_integer = "nombre non entier : ";
inline constexpr std::string_view out_of_range = "nombre hors limites : ";
inline constexpr std::string_view too_long = "texte trop long : ";
inline constexpr std::string_view not_cp437 = "caract\x8Are absent du code page 437 : ";
inline constexpr std::string_view bad_date = "date invalide : ";
inline constexpr std::string_view bad_day = "jour invalide : ";
inline constexpr std::string_view bad_stamp = "heure de g\x82n\x82ration invalide";
inline constexpr std::string_view not_24_hours = "il faut 24 heures : ";
inline constexpr std::string_view too_many_rows = "trop de lignes : ";
inline constexpr std::string_view misplaced_overflow = "ligne Autres mal plac\x82" "e : ";

// The reports as a whole.
inline constexpr std::string_view bad_period = "p\x82riode invalide";
inline constexpr std::string_view bad_port = "port invalide";
inline constexpr std::string_view too_many_reports = "trop de rapports";
inline constexpr std::string_view no_all_ports = "pas de rapport LOG.T en dernier";

}  // namespace vk::logbook_text
