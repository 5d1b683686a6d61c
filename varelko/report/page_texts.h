/*
 * Holds the fixed wording of the week's page as compile-time string views, to be joined with the
 * figures of ReportModel and LogbookHeading. Many are fragments, not whole labels, and carry the
 * blank that separates them from the value beside them, so trimming one runs words together. The
 * legend alone is an array, indexed by a column's meaning, and its order has to follow the
 * counters.
 */
#pragma once
// Every French text of the web page LOG.html. The page is UTF-8, so these are UTF-8
// texts, accents included (unlike the console's texts, which are code page 437 bytes).

#include <string_view>

#include "stats/tables.h"

namespace vk::page {

inline constexpr std::string_view title = "Livre de Bord du BBS ";
inline constexpr std::string_view log_word = "Journal ";
// Pairs with period_to around the two ends of the period: "du 14-12 au 20-12".
inline constexpr std::string_view period_from = "du ";
inline constexpr std::string_view period_to = " au ";
inline constexpr std::string_view lines_read = " lignes lues";
inline constexpr std::string_view ports_word = " ports";
// Singular of ports_word; the leading blank lets either follow the number directly.
inline constexpr std::string_view one_port = " port";
inline constexpr std::string_view sections_nav = "Rapports";
inline constexpr std::string_view all_ports = "Tous les ports";
inline constexpr std::string_view port_word = "Port ";
// This and the next three pieces read as one sentence in this order, each supplying its own blanks
// and the comma.
inline constexpr std::string_view made_by = "Livre de Bord établi par ";
inline constexpr std::string_view made_from = " à partir de ";
inline constexpr std::string_view made_on = ", le ";
inline constexpr std::string_view made_at = " à ";

// The connection summary.
inline constexpr std::string_view summary = "En bref";
inline constexpr std::string_view connections = "Connexions";
inline constexpr std::string_view connected_time = "Temps total de connexion";
// The model divides whole minutes and drops the remainder: 7 minutes over 2 connections give 3.
// With no connection it gives 0.
inline constexpr std::string_view per_connection = "Temps moyen par connexion";
inline constexpr std::string_view per_user = "Temps moyen par utilisateur";
inline constexpr std::string_view users = "Utilisateurs";
inline constexpr std::string_view messages_read = "Messages lus";
inline constexpr std::string_view messages_killed = "Messages effacés";
inline constexpr std::string_view log_lines = "Lignes du LOG";
inline constexpr std::string_view minutes_unit = " min";
// report_model fills these rows for LOG.T alone, and skips a port whose time is not above zero.
inline constexpr std::string_view by_port = "Temps de connexion par voie";
inline constexpr std::string_view port_column = "Voie";
inline constexpr std::string_view minutes_column = "Minutes";

// The grids.
inline constexpr std::string_view conn_per_hour = "Connexions par heure";
inline constexpr std::string_view conn_grid = "Nombre de connexions par jour et heure";
inline constexpr std::string_view fwd_per_hour = "Messages forwardés par heure";
inline constexpr std::string_view fwd_grid = "Nombre de messages forwardés par jour et heure";
inline constexpr std::string_view day_column = "Jour";
// A day's total is a 16-bit sum that wraps past 65535, while the grid's total is added in 32 bits.
inline constexpr std::string_view total_column = "Total";
// Wording for days past the day table, which share one overflow row and so have no date.
inline constexpr std::string_view later_days = "Jours suivants";
inline constexpr std::string_view hour_suffix = " h";
// The feminine agrees with "connexions"; a masculine noun such as "messages" would need "aucun".
inline constexpr std::string_view none_at_other_hours = "aucune aux autres heures";
inline constexpr std::string_view grid_numbers = "Les chiffres de chaque heure sont dans la ligne Total de la grille.";

// The forward block.
inline constexpr std::string_view forwards = "Messages forwardés";
// Same words as forwards but a separate constant, so one can be reworded without the other.
inline constexpr std::string_view forwarded = "Messages forwardés";
inline constexpr std::string_view fwd_received = "Reçus en forward";
inline constexpr std::string_view rev_received = "Reçus en forward inverse";
inline constexpr std::string_view refused = "Refusés car déjà reçus";
inline constexpr std::string_view no_forward = "Aucun message forwardé dans ce rapport.";
inline constexpr std::string_view stations = "Trafic avec les BBS voisins";
inline constexpr std::string_view no_station = "Aucun message échangé avec un BBS voisin dans ce rapport.";
inline constexpr std::string_view station_column = "BBS";
inline constexpr std::string_view received = "Reçus";
inline constexpr std::string_view sent = "Envoyés";
inline constexpr std::string_view messages_column = "Messages";
inline constexpr std::string_view bytes_column = "Octets";
// Bytes received and sent, times 8, over the call sign's connected seconds: 6000 bytes in 480 s
// give 100.
inline constexpr std::string_view rate_column = "Bits/s";
inline constexpr std::string_view volume_column = "Volume échangé";
// Stands for an empty bits_per_second, which differs from a computed rate of 0.
inline constexpr std::string_view not_computed = "nc";
inline constexpr std::string_view not_computed_note =
    "nc : non calculé (indicatif aussi utilisé comme utilisateur, ou sans temps de connexion).";
inline constexpr std::string_view station_overflow = "Dépassement du nombre d’indicatifs forwardés enregistrable.";

// The users.
inline constexpr std::string_view most_active = "Utilisateurs les plus actifs";
inline constexpr std::string_view by_connections = "Par nombre de connexions";
inline constexpr std::string_view by_time = "Par temps de connexion (minutes)";
inline constexpr std::string_view user_column = "Indicatif";
inline constexpr std::string_view functions = "Principales fonctions utilisées";
inline constexpr std::string_view call_column = "Util.";
inline constexpr std::string_view time_column = "Temps";
inline constexpr std::string_view rows_word = " utilisateurs";
inline constexpr std::string_view one_row_word = " utilisateur";
inline constexpr std::string_view no_user = "Aucune connexion dans ce rapport.";
// A hex escape takes in every hex digit after it. The "s" ends this one; a letter from a to f
// there would need the literal split.
inline constexpr std::string_view set_apart_note =
    "La console (SYSOP) et les BBS voisins ne sont pas class\xC3\xA9s parmi les utilisateurs.";
// Inside this namespace the name hides the row index user_overflow that model.cpp uses.
inline constexpr std::string_view user_overflow = "Dépassement du nombre d’indicatifs enregistrable.";
inline constexpr std::string_view legend = "Légende";
inline constexpr std::string_view legend_column = "Colonne";
inline constexpr std::string_view meaning_column = "Signification";
// The 299 is written out, not derived from user_rows, so resizing the user table means rewording
// this.
inline constexpr std::string_view others_row = "toutes les connexions au-delà du 299e indicatif";

// The legend, one line per meaning of a column of the function table (column_meaning).
inline constexpr std::string_view legend_time = "Temps de connexion total, en minutes.";
// Entries line up with the headings in counter_heading: 2 is "NbC", 18 is "M.K". The two empty
// ones keep the numbering, since counters start at 2. Column 8 takes entry 8 in a port report and
// 18 in LOG.T. A missing line would still compile, shifting later meanings and leaving the last
// empty.
inline constexpr std::string_view legend_lines[killed_messages + 1] = {
    "", "",
    "Nb de connexions.",
    "Nb de déconnexions par BYE.",
    "Nb de déconnexions par DISCONNECT.",
    "Nb de déconnexions par dépassement de temps.",
    "Nb de déconnexions pour indicatif exclu.",
    "Nb de déconnexions pour indicatif non autorisé.",
    "Nb de déconnexions forcées par le SYSOP.",
    "Nb de messages écrits.",
    "Nb de messages lus.",
    "Nb de lectures du répertoire TUKDOS.",
    "Nb d’écritures de fichiers dans TUKDOS.",
    "Nb de lectures de fichiers dans TUKDOS.",
    "Nb d’écritures de fichiers sous YAPP.",
    "Nb de lectures de fichiers sous YAPP.",
    "Nb de lectures du répertoire YAPP.",
    "Nb de lectures du fichier commentaire YAPP.",
    "Nb de messages effacés.",
};

}  // namespace vk::page
