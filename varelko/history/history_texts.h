/*
 * Supplies French sentences cut into pieces, so that a caller can put dates, call signs, file
 * names and counts between them. Nothing here joins the pieces: the spaces and punctuation at
 * their ends are what separates a value from the words, so trimming one runs the two together. The
 * two encodings must stay apart, since é is the single byte 82 in code page 437 and the two bytes
 * C3 A9 in UTF-8. Every text is a compile-time view of a literal, which lives as long as the
 * program, so a view can be kept without copying it.
 */
#pragma once
// The texts of the history: the causes that keep a stored file out (code page 437, for
// the diagnostics), and the French texts of the index page and the column names of the
// table of weeks (UTF-8, for the page and the table).

#include <string_view>

namespace vk::history::text {

// Why a file is left out.
inline constexpr std::string_view symbolic_link = "lien symbolique";
inline constexpr std::string_view name_not_first_day = "nom qui n'est pas le premier jour de la semaine";
// Takes the other call sign after its open parenthesis; other_bbs_end closes it.
inline constexpr std::string_view other_bbs_start = "semaine d'un autre BBS (";
inline constexpr std::string_view other_bbs_end = ")";
inline constexpr std::string_view overlaps = "chevauche ";
inline constexpr std::string_view date_missing = "date absente";
// The 36 is part of the words, here and again in period_too_long, so a new limit means changing
// both texts as well as the check.
inline constexpr std::string_view longer_than_36_days = "p\x82riode de plus de 36 jours";
// A hex escape swallows every hex digit that follows it: written in one piece, \x82 and "ation"
// would read as 82a, too large for a char. Closing the literal after \x82 ends the escape, and the
// compiler joins the neighbouring literals afterwards. Keep the split wherever the next letter is
// a to f or a digit.
inline constexpr std::string_view ends_after_it_was_made = "finit apr\x8A" "s sa cr\x82" "ation";
inline constexpr std::string_view made_in_the_future = "cr\x82\x82" "e dans le futur";
// What ends each line naming a file left out: the command that takes it out.
inline constexpr std::string_view remove_hint_start = " (varelko --history ";
// Two values complete the command, one after "--history " and one after "--remove "; the pieces
// put no quotes round either.
inline constexpr std::string_view remove_hint_middle = " --remove ";
inline constexpr std::string_view remove_hint_end = ")";
// The last field of --list's line of a week admitted.
inline constexpr std::string_view admitted = "admise";

// Why the run's week is not stored; dates as DD/MM/YYYY.
inline constexpr std::string_view day_start = "le jour ";
// With day_start this reads "le jour 31/02/2024 n'est pas une date".
inline constexpr std::string_view day_end = " n'est pas une date";
inline constexpr std::string_view first_after_last = "le premier jour vient apr\x8A" "s le dernier";
// Shared by two refusals: after the first day, " au " and the last day comes either
// period_too_long or ends_after_made. From 01/01/2024 to 15/02/2024 is 31 + 15 = 46 days, which
// gives "la période du 01/01/2024 au 15/02/2024 dépasse 36 jours".
inline constexpr std::string_view period_start = "la p\x82riode du ";
inline constexpr std::string_view to = " au ";
inline constexpr std::string_view period_too_long = " d\x82passe 36 jours";
// Ends on "le ", so the date of making must follow before right_year asks its question.
inline constexpr std::string_view ends_after_made = " finit apr\x8A" "s sa cr\x82" "ation, le ";
inline constexpr std::string_view right_year = " : son ann\x82" "e est-elle la bonne ?";
inline constexpr std::string_view year_of_week = "l'ann\x82" "e de la semaine du ";
// The open parenthesis takes a value that give_the_year closes, before it names the option to use.
inline constexpr std::string_view year_from_file = " vient de la date du fichier (";
inline constexpr std::string_view give_the_year = ") : donnez-la avec --year";
inline constexpr std::string_view week_of_bbs = "la semaine est du BBS ";
inline constexpr std::string_view archive_of_bbs = ", l'historique du BBS ";
inline constexpr std::string_view new_call_new_folder = " (un nouvel indicatif : un nouveau dossier d'historique)";
inline constexpr std::string_view overlaps_file_start = " (";
inline constexpr std::string_view overlaps_file_end = ")";
// "celle de" calls for a name after it, where ends_before_stored has "celle du" and calls for a
// date; the two can't be swapped.
inline constexpr std::string_view ends_before_log = " finit avant celle de ";
inline constexpr std::string_view stored_before_it = ", rang\x82" "e avant elle : son ann\x82" "e est-elle la bonne ?";
inline constexpr std::string_view week_start = "la semaine du ";
inline constexpr std::string_view overlaps_stored = " chevauche celle du ";
inline constexpr std::string_view ends_before_stored = " finit avant celle du ";
// Feminine to agree with "semaine", as it follows the date of the stored week.
inline constexpr std::string_view already_stored = ", d\x82j\x85 rang\x82" "e";

// What --import says of each log, and --remove of its week (code page 437).
inline constexpr std::string_view log_line_start = " ";
inline constexpr std::string_view log_stored_start = " : semaine du ";
inline constexpr std::string_view log_stored_end = " rang\x82" "e.";
// The cause goes between this and log_refused_end, which is why the causes start in lower case and
// carry no full stop.
inline constexpr std::string_view log_refused = " : refus\x82 : ";
inline constexpr std::string_view log_refused_end = ".";
inline constexpr std::string_view removed_start = " Semaine du ";
inline constexpr std::string_view removed_end = " retir\x82" "e.";
// Has no leading space or capital, unlike removed_start, so it can't stand in its place as a line
// of its own without changing the layout.
inline constexpr std::string_view no_week_start = "aucune semaine du ";
inline constexpr std::string_view no_week_end = " dans l'historique";

// A port gone quiet: "port NAME (LOG.X) : N connexions cette semaine, contre M d'habitude
// (médiane de K semaines)", after "varelko : ".
inline constexpr std::string_view quiet_port = "port ";
// Ends with the dot, so only the port's letter is added: A gives " (LOG.A) : " once
// quiet_connections follows.
inline constexpr std::string_view quiet_file = " (LOG.";
inline constexpr std::string_view quiet_connections = ") : ";
inline constexpr std::string_view quiet_this_week = " connexions cette semaine, contre ";
inline constexpr std::string_view quiet_usually = " d'habitude (m\x82" "diane de ";
inline constexpr std::string_view quiet_weeks = " semaines)";

// Why the folder is not updated at all.
inline constexpr std::string_view foreign_link = "lien symbolique d'un autre utilisateur : ";
inline constexpr std::string_view folder_busy = "un autre VARELKO met \x85 jour cet historique";

// The link back from a stored week's page to the index (UTF-8, in the page).
inline constexpr std::string_view back_to_index = "Historique des semaines";

// The column names of semaines.csv, its first row.
inline constexpr std::string_view csv_header =
    "premier_jour,dernier_jour,rapport,port,nom,libelle,connexions,minutes,minutes_par_connexion,"
    "minutes_par_utilisateur,utilisateurs,messages_lus,messages_effaces,forwards_envoyes,forwards_recus,"
    "reverse_recus,refuses,bbs,journal,fichier";

// The texts of the index page (UTF-8).
namespace page_text {
inline constexpr std::string_view weeks_stored = " semaines stock\xC3\xA9" "es";
// For a count of one; the number comes before the space in both forms. An empty history has its
// own sentence, no_week.
inline constexpr std::string_view week_stored = " semaine stock\xC3\xA9" "e";
inline constexpr std::string_view title = "Historique du BBS ";
inline constexpr std::string_view no_week = "Aucune semaine n\xE2\x80\x99" "est encore stock\xC3\xA9" "e dans ce dossier.";
inline constexpr std::string_view comma_from = ", du ";
// Hides the outer "to" inside this namespace. Both hold the same plain ASCII bytes, so either
// encoding can take them.
inline constexpr std::string_view to = " au ";
inline constexpr std::string_view in_a_spreadsheet = ". Les chiffres de chaque semaine dans un tableur : ";
inline constexpr std::string_view sections = "Sections";
inline constexpr std::string_view the_weeks = "Les semaines";
inline constexpr std::string_view per_week = "Connexions par semaine";
inline constexpr std::string_view hours_of_day = "Heures de la journ\xC3\xA9" "e";
inline constexpr std::string_view users_nav = "Utilisateurs";
// Complete without a date; newest_made_on and "at" lengthen it with a day and a time.
inline constexpr std::string_view made_by = "Fait par VARELKO \xC3\xA0 partir des semaines stock\xC3\xA9" "es dans ce dossier";
inline constexpr std::string_view newest_made_on = " ; la plus r\xC3\xA9" "cente a \xC3\xA9t\xC3\xA9 faite le ";
inline constexpr std::string_view at = " \xC3\xA0 ";
// Promises newest first and minutes, so the table's order and unit must change together with this
// caption.
inline constexpr std::string_view weeks_caption = "Chaque semaine stock\xC3\xA9" "e, tous ports confondus, la plus r\xC3\xA9" "cente en premier ; le temps "
    "de connexion est en minutes.";
inline constexpr std::string_view week = "Semaine";
inline constexpr std::string_view connections = "Connexions";
inline constexpr std::string_view minutes = "Temps (min)";
inline constexpr std::string_view users = "Utilisateurs";
inline constexpr std::string_view messages_read = "Messages lus";
inline constexpr std::string_view messages_killed = "Messages effac\xC3\xA9s";
inline constexpr std::string_view received = "Re\xC3\xA7us en forward";
inline constexpr std::string_view reverse_received = "Re\xC3\xA7us en forward inverse";
inline constexpr std::string_view forwarded = "Forwards envoy\xC3\xA9s";
inline constexpr std::string_view total = "Total";
// Someone connected in three weeks is counted once in each, so adding the weeks would give 3 for
// one call sign.
inline constexpr std::string_view users_do_not_add_up =
    "Les utilisateurs ne s\xE2\x80\x99" "additionnent pas d\xE2\x80\x99une semaine \xC3\xA0 l\xE2\x80\x99"
    "autre : un m\xC3\xAAme indicatif compte dans chacune de ses semaines.";
// Carries its own "1", whereas weeks_missing needs the number put before it.
inline constexpr std::string_view one_week_missing = "1 semaine manquante";
inline constexpr std::string_view weeks_missing = " semaines manquantes";
// Opens a parenthesis that must be closed after the dates.
inline constexpr std::string_view open_from = " (du ";
inline constexpr std::string_view per_week_and_port = "Connexions par semaine et par port, ";
inline constexpr std::string_view week_of = "semaine du ";
inline constexpr std::string_view from = "du ";
inline constexpr std::string_view out_of_the = " sur les ";
inline constexpr std::string_view of_the_period = " de la p\xC3\xA9riode";
// The underscore is needed because "and" is a C++ operator word, the same as &&.
inline constexpr std::string_view and_ = ", et ";
inline constexpr std::string_view weeks = " semaines";
// Unlike one_week_missing, holds no number: the count is written first.
inline constexpr std::string_view one_week = " semaine";
inline constexpr std::string_view of_the_year_before = " de l\xE2\x80\x99" "ann\xC3\xA9" "e d\xE2\x80\x99" "avant";
inline constexpr std::string_view at_most = " ; au plus ";
inline constexpr std::string_view n_connections = " connexions";
inline constexpr std::string_view one_connection = " connexion";
inline constexpr std::string_view in_a_week = " en une semaine. Les chiffres sont dans le tableau qui suit.";
inline constexpr std::string_view same_week_a_year_before = "La m\xC3\xAAme semaine un an avant";
inline constexpr std::string_view week_missing = "Semaine manquante";
inline constexpr std::string_view per_week_caption = "Connexions par semaine et par port ; la derni\xC3\xA8re colonne donne la m\xC3\xAAme semaine un an avant.";
inline constexpr std::string_view week_from = "Semaine du";
inline constexpr std::string_view a_year_before = "Un an avant";
inline constexpr std::string_view missing = "manquante";
inline constexpr std::string_view busiest_hour = " connexions ; l\xE2\x80\x99heure la plus suivie est ";
inline constexpr std::string_view hour_with = " h, avec ";
inline constexpr std::string_view connections_see_table = " connexions. Les chiffres sont dans le tableau qui suit.";
// The range matches the 24 hourly counters, numbered 0 to 23.
inline constexpr std::string_view hour_by_hour = ", heure par heure (0 \xC3\xA0 23 h).";
// Starts without a space because no number precedes it, while last_weeks follows a count.
inline constexpr std::string_view last_week = "derni\xC3\xA8re semaine";
inline constexpr std::string_view last_weeks = " derni\xC3\xA8res semaines";
inline constexpr std::string_view n_stored = " stock\xC3\xA9" "es";
inline constexpr std::string_view one_stored = " stock\xC3\xA9" "e";
inline constexpr std::string_view hours_all_weeks = "Connexions par heure, toutes les semaines stock\xC3\xA9" "es";
// Stops after the "l" so that the caller can finish the article: "a " before last_week, "es " and
// a count before last_weeks.
inline constexpr std::string_view hours_of_the = "Connexions par heure, l";
inline constexpr std::string_view hours_caption = "Connexions par heure, tous ports confondus.";
inline constexpr std::string_view hour = "Heure";
inline constexpr std::string_view all_weeks = "Toutes les semaines";
inline constexpr std::string_view most_active = "Utilisateurs les plus actifs";
inline constexpr std::string_view users_note = "Sur toutes les semaines stock\xC3\xA9" "es, tous ports confondus ; la console et les BBS "
    "voisins sont compt\xC3\xA9s \xC3\xA0 part.";
inline constexpr std::string_view the_ = "Les ";
// Follows "Les " and a count, then leaves a parenthesis open for the total: "Les 20 utilisateurs
// les plus connectés (sur 143" still needs its closing mark. most_connected_stations works the
// same way.
inline constexpr std::string_view most_connected_users = " utilisateurs les plus connect\xC3\xA9s (sur ";
inline constexpr std::string_view console = "Console";
inline constexpr std::string_view console_caption = "Les connexions \xC3\xA0 la console du BBS";
inline constexpr std::string_view stations = "Stations BBS";
inline constexpr std::string_view stations_caption = "Les BBS voisins, connect\xC3\xA9s comme stations de forward";
inline constexpr std::string_view most_connected_stations = " BBS voisins les plus connect\xC3\xA9s comme stations de forward (sur ";
inline constexpr std::string_view call_sign = "Indicatif";
inline constexpr std::string_view weeks_column = "Semaines";
inline constexpr std::string_view none = "Aucun";
}  // namespace page_text

}  // namespace vk::history::text
