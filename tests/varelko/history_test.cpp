// The history of the weeks: the strict reader of the stored documents, a stored week's
// figures, the files of the folder that are set aside, which of two weeks of one first
// day stands, semaines.csv, and the index's week rows and gaps, its charts beginning at
// the oldest stored week.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <ctime>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/calendar.h"
#include "ending_signals.h"
#include "common/failure.h"
#include "platform/files.h"
#include "history/history.h"
#include "report/logbook_reader.h"
#include "report/outputs.h"
#include "run/console.h"
#include "run/run.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using Json = nlohmann::ordered_json;
namespace history = vk::history;

// ---- Stored weeks, written by LOG.json's writer ------------------------------------------

// A report of a stored week: its period, its figures from seed, two users and a station.
vk::ReportModel report_model(char port, const std::string& first, const std::string& last, int seed) {
  vk::ReportModel m;
  m.port = port;
  m.all_ports = port == 'T';
  m.file = std::string("LOG.") + port;
  if (!m.all_ports) {
    m.name = std::string("VHF") + port;
    m.label = "144.650 MH";
  }
  m.bbs_call = "Q1BBS";
  m.first_day = first.substr(8, 2) + "-" + first.substr(5, 2);
  m.last_day = last.substr(8, 2) + "-" + last.substr(5, 2);
  m.first_date = first;
  m.last_date = last;
  vk::DayFigures& day = m.connections.days.emplace_back();
  day.label = first.substr(8, 2);
  day.date = m.first_day;
  day.iso_date = first;
  for (int h = 0; h < 24; ++h) {
    day.hours[h] = static_cast<std::uint16_t>((h * 7 + seed) % 5);
    day.total = static_cast<std::uint16_t>(day.total + day.hours[h]);
    m.connections.hours[h] = day.hours[h];
  }
  m.connections.total = day.total + seed;
  m.minutes = 100 * seed + 7;
  m.minutes_per_connection = 3;
  m.minutes_per_user = 9;
  m.messages_killed = static_cast<std::uint16_t>(seed);
  m.messages_read = static_cast<std::uint16_t>(10 + seed);
  m.users = 4 + seed;
  m.forwarded = static_cast<std::uint16_t>(20 + seed);
  m.fwd_received = static_cast<std::uint16_t>(30 + seed);
  m.rev_received = 2;
  m.refused = 1;
  m.station_table = true;
  vk::StationFigures& station = m.stations.emplace_back();
  station.call_sign = "Q1BBX";
  vk::UserFigures u;
  u.call_sign = "Q1ABC";
  u.minutes = 50 + seed;
  u.counters[vk::nbc] = static_cast<std::uint16_t>(5 + seed);
  m.user_rows.push_back(u);
  u.call_sign = "Q1BBX";
  u.minutes = 8;
  u.counters[vk::nbc] = 2;
  m.user_rows.push_back(u);
  m.user_row_count = 2;
  return m;
}

// A stored week as a run writes its LOG.json, of the BBS given.
std::string stored(const std::string& first, const std::string& last, const std::string& generated,
                   const std::string& bbs = "Q1BBS", int seed = 1,
                   const std::function<void(std::vector<vk::ReportModel>&)>& change = nullptr) {
  vk::LogbookHeading h;
  h.program = "VARELKO 2.06";
  h.bbs_call = bbs;
  h.log_name = "TUKLOG.51";
  h.lines = 362;
  h.generated = generated;
  std::vector<vk::ReportModel> reports;
  for (char p : std::string("@AT")) reports.push_back(report_model(p, first, last, p == 'T' ? seed + 1 : seed));
  for (vk::ReportModel& r : reports) r.bbs_call = bbs;
  if (change) change(reports);
  return vk::logbook_json(h, reports);
}

std::string good() { return stored("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z"); }

// The admitted week's figures, as the archive folds them in.
history::Archive archive_of(const std::vector<std::string>& documents) {
  history::Archive a;
  for (const std::string& d : documents) {
    const vk::Logbook book = vk::read_logbook(d);
    a.fold(book, book.reports.back().first_date + ".json", "");
  }
  return a;
}

TEST(Archive, AWeeksModelsAreFoldedInWithoutTheirOverflowRows) {
  const std::string doc = stored("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z", "Q1BBS", 3,
                                 [](std::vector<vk::ReportModel>& r) {
                                   vk::UserFigures others;
                                   others.call_sign = "Autres";
                                   others.overflow = true;
                                   others.counters[vk::nbc] = 99;
                                   r.back().user_rows.push_back(others);
                                   r.back().users_overflowed = true;
                                 });
  history::Archive a = archive_of({doc, stored("2026-12-21", "2026-12-27", "2026-12-28T06:00:00Z")});
  ASSERT_EQ(a.weeks.size(), 2u);
  const history::ArchivedWeek& w = a.weeks[0];
  EXPECT_EQ(w.first_day, "2026-12-14");
  EXPECT_EQ(w.last_day, "2026-12-20");
  EXPECT_EQ(w.generated, "2026-12-21T06:00:00Z");
  EXPECT_EQ(w.bbs, "Q1BBS");
  ASSERT_EQ(w.reports.size(), 3u);
  EXPECT_EQ(w.total().port, 'T');
  EXPECT_EQ(w.total().connections, report_model('T', "2026-12-14", "2026-12-20", 4).connections.total);
  EXPECT_EQ(w.total().minutes, 407);
  EXPECT_EQ(w.total().fwd_received, 34);
  EXPECT_EQ(w.total().rev_received, 2);
  EXPECT_EQ(w.reports[1].name, "VHFA");
  // Q1ABC: 5 + 4 connections the first week, 5 + 2 the second; "Autres" is no user.
  ASSERT_EQ(a.users.size(), 2u);
  EXPECT_EQ(a.users.at("Q1ABC").connections, 9 + 7);
  EXPECT_EQ(a.users.at("Q1ABC").weeks, 2);
  EXPECT_EQ(a.users.count("Autres"), 0u);
  EXPECT_EQ(a.stations, std::set<std::string>{"Q1BBX"});
}

TEST(Archive, MarkupInNamesIsShownAsTheTextItIs) {
  const std::string t = stored("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z", "<b>&", 1,
                               [](std::vector<vk::ReportModel>& r) {
                                 r[1].name = "</td>&amp;";
                                 r.back().user_rows[0].call_sign = "<a&b>";
                               });
  const std::string page = history::index_html(archive_of({t}));
  EXPECT_EQ(page.find("<a&b>"), std::string::npos);
  EXPECT_EQ(page.find("</td>&amp;"), std::string::npos);
  EXPECT_NE(page.find("&lt;a&amp;b&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;/td&gt;&amp;amp;"), std::string::npos);
}

// ---- The folder ---------------------------------------------------------------------

// Each kind of file that is not a sound week of this archive is left out with its cause,
// decided over all of them before any is taken in; nothing of the folder is touched.
TEST(Archive, EachFileThatIsNoSoundWeekIsLeftOutWithItsCause) {
  TempDir dir;
  dir.write("2026-12-07.json", stored("2026-12-07", "2026-12-13", "2026-12-14T06:00:00Z"));
  dir.write("2026-12-07.html", "<!DOCTYPE html>\n");
  dir.write("2026-12-14.json", good());
  // A copy under another name, and one whose name is not its first day.
  dir.write("copie.json", good());
  dir.write("2026-11-30.json", stored("2026-11-23", "2026-11-29", "2026-11-30T06:00:00Z"));
  // A link to a stored week, and one to nothing.
  ASSERT_EQ(::symlink("2026-12-14.json", dir.file("2026-12-28.json").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/target", dir.file("2026-12-21.json").c_str()), 0);
  // A week of another BBS, one from the future, two that overlap each other.
  dir.write("2026-11-16.json", stored("2026-11-16", "2026-11-22", "2026-11-23T06:00:00Z", "Q9XYZ"));
  dir.write("2027-06-07.json", stored("2027-06-07", "2027-06-13", "2026-12-21T06:00:00Z"));
  dir.write("2026-11-02.json", stored("2026-11-02", "2026-11-08", "2026-11-09T06:00:00Z"));
  dir.write("2026-11-03.json", stored("2026-11-03", "2026-11-09", "2026-11-10T06:00:00Z"));
  // What the reader refuses, and what is no regular file.
  dir.write("2026-10-05.json", good().substr(0, 1000));
  std::string v3 = good();
  v3.replace(v3.find("\"version\": 2"), 12, "\"version\": 3");
  dir.write("2026-10-12.json", v3);
  dir.write("2026-10-19.json", std::string(history::max_document_bytes + 1, ' '));
  ASSERT_EQ(::mkdir(dir.file("2026-10-26.json").c_str(), 0777), 0);
  ASSERT_EQ(::mkfifo(dir.file("2026-09-28.json").c_str(), 0666), 0);
  dir.write(".hidden.json", "not read");
  dir.write("notes.txt", "kept");
  std::vector<std::string> before_names = dir.entries();
  std::vector<std::string> before_bytes;
  // Neither the pipe nor the folder is read here.
  auto bytes_of = [&dir](const std::string& n) {
    return n == "2026-09-28.json" || n == "2026-10-26.json" ? std::string() : testing_support::read_file(dir.file(n));
  };
  for (const std::string& n : before_names) before_bytes.push_back(bytes_of(n));

  const std::vector<history::SetAside> aside = history::update_history(dir.path(), nullptr);
  std::vector<std::string> names;
  for (const history::SetAside& s : aside) names.push_back(s.file + ": " + s.cause);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "2026-09-28.json: n'est pas un fichier ordinaire",
                       "2026-10-05.json: document coup\x82",
                       "2026-10-12.json: version 3 non lue par ce programme",
                       "2026-10-19.json: fichier trop grand",
                       "2026-10-26.json: c'est un r\x82pertoire",
                       "2026-11-02.json: chevauche 2026-11-03.json",
                       "2026-11-03.json: chevauche 2026-11-02.json",
                       "2026-11-16.json: semaine d'un autre BBS (Q9XYZ)",
                       "2026-11-30.json: nom qui n'est pas le premier jour de la semaine",
                       "2026-12-21.json: lien symbolique",
                       "2026-12-28.json: lien symbolique",
                       "2027-06-07.json: la semaine finit apr\x8As sa cr\x82" "ation",
                       "copie.json: nom qui n'est pas le premier jour de la semaine",
                   }));
  std::vector<std::string> after = dir.entries();
  std::vector<std::string> expected = before_names;
  expected.push_back("index.html");
  expected.push_back("semaines.csv");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
  for (std::size_t i = 0; i < before_names.size(); ++i) {
    EXPECT_EQ(bytes_of(before_names[i]), before_bytes[i]) << before_names[i];
  }
  const history::Archive a = history::load_archive(dir.path());
  ASSERT_EQ(a.weeks.size(), 2u);
  EXPECT_EQ(a.weeks[0].page, "2026-12-07.html");
  EXPECT_EQ(a.weeks[1].page, "");  // no page stored beside it: no link
  // Only the admitted weeks reach the table and the index.
  const std::string csv = dir.read("semaines.csv");
  EXPECT_EQ(csv.find("2026-11-"), std::string::npos);
  EXPECT_EQ(csv.find("2027-"), std::string::npos);
}

// The stored weeks are taken apart on as many threads as the run's processors allow, or
// on none: on one processor or on all of them, a folder of many weeks, some left out, gives
// the same files and the same list of files left out.
TEST(Archive, OneProcessorOrManyTheFolderGivesTheSameFiles) {
  TempDir dir;
  const std::int64_t first = vk::day_number("2026-09-07");
  for (int w = 0; w < 16; ++w) {
    const std::string from = vk::date_of_day(first + 7 * w), to = vk::date_of_day(first + 7 * w + 6);
    dir.write(from + ".json", stored(from, to, vk::date_of_day(first + 7 * w + 7) + "T06:00:00Z", "Q1BBS", w + 1));
  }
  dir.write("2026-09-14.json", good().substr(0, 900));
  dir.write("2026-10-12.json", stored("2026-10-05", "2026-10-11", "2026-10-12T06:00:00Z"));
  dir.write("2026-11-09.json", "{}");
  auto rebuild = [&dir] {
    std::vector<std::string> out;
    for (const history::SetAside& s : history::update_history(dir.path(), nullptr)) out.push_back(s.file + ": " + s.cause);
    out.push_back(dir.read("index.html"));
    out.push_back(dir.read("semaines.csv"));
    return out;
  };
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const std::vector<std::string> many = rebuild();
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const std::vector<std::string> single = rebuild();
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  ASSERT_EQ(many.size(), 5u);
  EXPECT_EQ(many[0], "2026-09-14.json: document coup\x82");
  EXPECT_EQ(many[1], "2026-10-12.json: nom qui n'est pas le premier jour de la semaine");
  EXPECT_EQ(many[2], "2026-11-09.json: ce n'est pas un fichier de donn\x82" "es de VARELKO");
  EXPECT_EQ(single, many);
  EXPECT_EQ(history::load_archive(dir.path()).weeks.size(), 13u);
}

// The BBS of the archive is that of its newest week: an older week of another BBS is left
// out, and a newest of another BBS leaves out the older ones.
TEST(Archive, TheNewestWeekGivesTheArchiveItsBbs) {
  TempDir dir;
  dir.write("2026-12-07.json", stored("2026-12-07", "2026-12-13", "2026-12-14T06:00:00Z", "Q9XYZ"));
  dir.write("2026-12-14.json", stored("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z", "Q1BBS"));
  history::Archive a = history::load_archive(dir.path());
  ASSERT_EQ(a.weeks.size(), 1u);
  EXPECT_EQ(a.weeks[0].bbs, "Q1BBS");
  dir.write("2026-12-21.json", stored("2026-12-21", "2026-12-27", "2026-12-28T06:00:00Z", "Q9XYZ"));
  a = history::load_archive(dir.path());
  ASSERT_EQ(a.weeks.size(), 2u);
  EXPECT_EQ(a.weeks[0].source, "2026-12-07.json");
  EXPECT_EQ(a.weeks[1].source, "2026-12-21.json");
  ASSERT_EQ(a.set_aside.size(), 1u);
  EXPECT_EQ(a.set_aside[0].cause, "semaine d'un autre BBS (Q1BBS)");
}

TEST(Archive, AFolderMissingIsMadeAndOneThatCannotBeListedIsAFailureNamingIt) {
  TempDir dir;
  const std::string made = dir.file("historique");
  EXPECT_TRUE(history::update_history(made, nullptr).empty());
  EXPECT_TRUE(dir.exists("historique/index.html"));
  EXPECT_TRUE(dir.exists("historique/semaines.csv"));
  dir.write("file", "x");
  try {
    history::update_history(dir.file("file"), nullptr);
    FAIL() << "a file taken for a folder";
  } catch (const vk::IoFailure& f) {
    EXPECT_EQ(f.file, dir.file("file"));
    EXPECT_EQ(f.error_number, ENOTDIR);
  }
}

history::NewWeek new_week(std::string_view json, std::string_view html, const std::string& first,
                          const std::string& last, const std::string& generated = "2026-12-21T06:00:00Z") {
  auto key = [](const std::string& iso) { return iso.substr(5, 2) + iso.substr(8, 2); };
  return history::NewWeek{json, html, first, last, key(first), key(last), "Q1BBS", generated};
}

TEST(Archive, TheRunsWeekIsStoredUnderItsFirstDayAndReplacesAnEarlierCopy) {
  TempDir dir;
  const std::string first = stored("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z", "Q1BBS", 1);
  const std::string again = stored("2026-12-14", "2026-12-20", "2026-12-21T07:00:00Z", "Q1BBS", 2);
  const history::NewWeek w1 = new_week(first, "<html><body><p>one</p></body></html>", "2026-12-14", "2026-12-20");
  history::update_history(dir.path(), &w1);
  const history::NewWeek w2 = new_week(again, "<html><body><p>two</p></body></html>", "2026-12-14", "2026-12-20");
  history::update_history(dir.path(), &w2);
  EXPECT_EQ(dir.read("2026-12-14.json"), again);
  // The stored page is the week's page with the one way back to the index.
  EXPECT_EQ(dir.read("2026-12-14.html"),
            "<html><body>\n<nav class=\"retour\"><a href=\"index.html\">Historique des semaines</a></nav>"
            "<p>two</p></body></html>");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"2026-12-14.html", "2026-12-14.json", "index.html", "semaines.csv"}));
}

// Why a run's week is not stored beside the weeks admitted, dates as DD/MM/YYYY.
TEST(Storing, AWeekThatWouldMisleadTheArchiveIsRefusedWithItsCause) {
  history::ArchivedWeek stored_week;
  stored_week.first_day = "2026-11-02";
  stored_week.last_day = "2026-11-08";
  history::ArchivedWeek december;
  december.first_day = "2026-12-14";
  december.last_day = "2026-12-20";
  const std::vector<history::ArchivedWeek> admitted{stored_week, december};
  struct Case {
    const char* first_date;
    const char* last_date;
    const char* first_key;
    const char* last_key;
    const char* generated;
    std::string cause;
  };
  const std::string gen = "2026-12-21T06:00:00Z";
  for (const Case& c : {
           Case{"", "2026-03-06", "0229", "0306", "2026-03-07T06:00:00Z", "le jour 0229 n'est pas une date"},
           Case{"", "2026-03-06", "0230", "0306", "2026-03-07T06:00:00Z", "le jour 0230 n'est pas une date"},
           Case{"", "2026-12-20", "1332", "1220", "2026-12-21T06:00:00Z", "le jour 1332 n'est pas une date"},
           Case{"2026-12-01", "", "1201", "0000", "2026-12-21T06:00:00Z", "le jour 0000 n'est pas une date"},
           Case{"2026-12-22", "2026-12-21", "1222", "1221", "2026-12-22T06:00:00Z",
                "le premier jour vient apr\x8As le dernier"},
           // The forged first line of a December log: a period of months.
           Case{"2026-06-01", "2026-12-20", "0601", "1220", "2026-12-21T06:00:00Z",
                "la p\x82riode du 01/06/2026 au 20/12/2026 d\x82passe 36 jours"},
           Case{"2026-10-01", "2026-11-05", "1001", "1105", "2026-12-21T06:00:00Z",
                "la semaine du 01/10/2026 au 05/11/2026 chevauche celle du 02/11/2026 au 08/11/2026, d\x82j\x85 rang\x82" "e"},
           Case{"2026-10-01", "2026-11-06", "1001", "1106", "2026-12-21T06:00:00Z",
                "la p\x82riode du 01/10/2026 au 06/11/2026 d\x82passe 36 jours"},
           Case{"2026-12-21", "2026-12-27", "1221", "1227", "2026-12-21T06:00:00Z",
                "la semaine finit apr\x8As sa cr\x82" "ation"},
           // A log of 2025 given the year of its copy overlaps the real week.
           Case{"2026-11-03", "2026-11-09", "1103", "1109", "2026-12-21T06:00:00Z",
                "la semaine du 03/11/2026 au 09/11/2026 chevauche celle du 02/11/2026 au 08/11/2026, d\x82j\x85 rang\x82" "e"},
           Case{"2026-12-14", "2026-12-17", "1214", "1217", "2026-12-21T06:00:00Z",
                "la semaine du 14/12/2026 au 17/12/2026 finit avant celle du 14/12/2026 au 20/12/2026, d\x82j\x85 rang\x82" "e"},
           // Stored: the same week again, the whole week after a mid-week run, a new week.
           Case{"2026-12-14", "2026-12-20", "1214", "1220", "2026-12-21T06:00:00Z", ""},
           Case{"2026-11-02", "2026-11-09", "1102", "1109", "2026-12-21T06:00:00Z", ""},
           Case{"2026-12-21", "2026-12-27", "1221", "1227", "2026-12-28T06:00:00Z", ""},
           Case{"2025-11-03", "2025-11-09", "1103", "1109", "2026-12-21T06:00:00Z", ""},
       }) {
    const history::NewWeek w{"", "", c.first_date, c.last_date, c.first_key, c.last_key, "Q1BBS", c.generated};
    EXPECT_EQ(history::storing_refusal(w, admitted), c.cause) << c.first_date << " " << c.last_date;
  }
}

// ---- semaines.csv ---------------------------------------------------------------------

TEST(WeeksCsv, OneRowPerWeekAndReportQuotedAsRfc4180) {
  history::ArchivedWeek w;
  w.source = "2026-12-14.json";
  w.first_day = "2026-12-14";
  w.last_day = "2026-12-20";
  w.bbs = "Q1BBS";
  w.log = "TUKLOG.51";
  history::ReportFigures a;
  a.file = "LOG.A";
  a.port = 'A';
  a.name = "VHF, \"haut\"";
  a.label = "144.650 MH";
  a.connections = 12;
  a.minutes = 345;
  a.minutes_per_connection = 28;
  a.minutes_per_user = 86;
  a.users = 4;
  a.messages_read = 1;
  a.messages_killed = 2;
  a.forwarded = 3;
  a.fwd_received = 4;
  a.rev_received = 5;
  a.refused = 6;
  history::ReportFigures t = a;
  t.file = "LOG.T";
  t.port = 'T';
  t.name = t.label = "";
  t.connections = 70000;
  w.reports = {a, t};
  history::Archive archive;
  archive.fold(w);
  EXPECT_EQ(history::weeks_csv(archive),
            "premier_jour,dernier_jour,rapport,port,nom,libelle,connexions,minutes,minutes_par_connexion,"
            "minutes_par_utilisateur,utilisateurs,messages_lus,messages_effaces,forwards_envoyes,forwards_recus,"
            "reverse_recus,refuses,bbs,journal,fichier\r\n"
            "2026-12-14,2026-12-20,LOG.A,A,\"VHF, \"\"haut\"\"\",144.650 MH,12,345,28,86,4,1,2,3,4,5,6,Q1BBS,"
            "TUKLOG.51,2026-12-14.json\r\n"
            "2026-12-14,2026-12-20,LOG.T,T,,,70000,345,28,86,4,1,2,3,4,5,6,Q1BBS,TUKLOG.51,2026-12-14.json\r\n");
}

// Texts from LOGTUK.CNF or a stored week reach a spreadsheet as texts: no formula, no
// control byte; a field holding a comma and nothing else special is quoted; the console's
// port letter and the figures are as they are.
TEST(WeeksCsv, NoTextRunsAsAFormulaOrCarriesAControlByte) {
  struct Case {
    std::string text;
    std::string cell;
  };
  for (const Case& c : {Case{"=1+2", "'=1+2"}, Case{"+cmd|a", "'+cmd|a"}, Case{"-2+3", "'-2+3"},
                        Case{"@SUM(A1)", "'@SUM(A1)"}, Case{"a,b", "\"a,b\""}, Case{"=a,b", "\"'=a,b\""},
                        Case{std::string("V\0H\x1B" "F", 5), "V?H?F"}, Case{"\t=1", "?=1"}, Case{"a\rb\n", "a?b?"},
                        Case{"x\x7F", "x?"}, Case{"\"=1\"", "\"\"\"=1\"\"\""}, Case{"a=b", "a=b"}}) {
    SCOPED_TRACE(c.text);
    history::ArchivedWeek w;
    w.source = "2026-12-14.json";
    w.first_day = "2026-12-14";
    w.last_day = "2026-12-20";
    w.bbs = c.text;
    w.log = c.text;
    history::ReportFigures r;
    r.file = "LOG.@";
    r.port = '@';
    r.name = c.text;
    r.label = c.text;
    r.connections = -5;
    r.minutes = 7;
    w.reports = {r};
    history::Archive archive;
    archive.fold(w);
    const std::string csv = history::weeks_csv(archive);
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(row, "2026-12-14,2026-12-20,LOG.@,@," + c.cell + "," + c.cell + ",-5,7,0,0,0,0,0,0,0,0,0," + c.cell + "," +
                       c.cell + ",2026-12-14.json\r\n");
  }
}

// ---- The index's weeks --------------------------------------------------------------

TEST(IndexPage, WeeksMissingBetweenTwoStoredOnesAreSaid) {
  history::Archive a;
  for (const char* first : {"2026-11-16", "2026-12-07", "2026-12-14"}) {
    a.fold(vk::read_logbook(stored(first, first, "2026-12-21T06:00:00Z")), std::string(first) + ".json", "");
  }
  const std::string page = history::index_html(a);
  // 16 November to 7 December: the weeks of 23 and 30 November are missing.
  EXPECT_NE(page.find("2 semaines manquantes (du 23/11/2026 au 06/12/2026)"), std::string::npos);
  EXPECT_EQ(page.find("1 semaine manquante"), std::string::npos);
}

// The rows of the index's table of connections per week, newest first: each row's date,
// and "manquante" for a week the archive lacks.
std::vector<std::string> per_week_rows(const std::string& page) {
  std::vector<std::string> rows;
  const std::size_t from = page.find("<table class=\"per-week\">");
  const std::size_t to = page.find("</table>", from);
  if (from == std::string::npos || to == std::string::npos) return rows;
  const std::string table = page.substr(from, to - from);
  const std::string head = "<tr><th scope=\"row\">";
  for (std::size_t at = table.find(head); at != std::string::npos; at = table.find(head, at + 1)) {
    const std::size_t date = at + head.size();
    const std::size_t end = table.find("</tr>", date);
    const std::string row = table.substr(date, end - date);
    rows.push_back(row.substr(0, row.find('<')) + (row.find("manquante") != std::string::npos ? " manquante" : ""));
  }
  return rows;
}

std::size_t count(const std::string& page, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
  return n;
}

// Weeks before the oldest stored one are not missing: the archive had not begun.
TEST(IndexPage, TheChartsBeginAtTheOldestStoredWeek) {
  struct Case {
    std::vector<const char*> firsts;
    std::vector<std::string> rows;
    const char* recent;  // the hours' chart of the latest weeks
  };
  for (const Case& c : {
           Case{{"2026-12-14"}, {"14/12/2026"}, "Connexions par heure, la derni\xC3\xA8re semaine (1 stock\xC3\xA9" "e)"},
           // 23 November to 14 December: the weeks of 30 November and 7 December are missing.
           Case{{"2026-11-23", "2026-12-14"},
                {"14/12/2026", "07/12/2026 manquante", "30/11/2026 manquante", "23/11/2026"},
                "Connexions par heure, les 4 derni\xC3\xA8res semaines (2 stock\xC3\xA9" "es)"},
       }) {
    history::Archive a;
    for (const char* first : c.firsts) {
      a.fold(vk::read_logbook(stored(first, first, "2026-12-21T06:00:00Z")), std::string(first) + ".json", "");
    }
    const std::string page = history::index_html(a);
    EXPECT_EQ(per_week_rows(page), c.rows) << c.firsts.size();
    // A shaded column in the chart for each missing week, none for the weeks before.
    EXPECT_EQ(count(page, "<rect class=\"gap\""), c.rows.size() - c.firsts.size()) << c.firsts.size();
    EXPECT_NE(page.find(c.recent), std::string::npos) << c.recent;
  }
}

// The hours of "the 13 last weeks" are those of the chart's 13 newest slots: a week 84
// days before the newest is one of them, one 91 days before is the 14th.
TEST(IndexPage, TheLatestWeeksAreTheChartsThirteenNewestSlots) {
  history::Archive a;
  for (const char* first : {"2026-09-14", "2026-09-21", "2026-12-14"}) {
    a.fold(vk::read_logbook(stored(first, first, "2026-12-21T06:00:00Z")), std::string(first) + ".json", "");
  }
  ASSERT_EQ(vk::day_number("2026-12-14") - vk::day_number("2026-09-14"), 91);
  const std::string page = history::index_html(a);
  EXPECT_NE(page.find("Connexions par heure, les 13 derni\xC3\xA8res semaines (2 stock\xC3\xA9" "es)"),
            std::string::npos);
  // Hour 0 of LOG.T holds seed + 1 = 2 connections each week (report_model): two weeks of three.
  const std::size_t row = page.find("<th scope=\"row\">0 h</th>");
  ASSERT_NE(row, std::string::npos);
  EXPECT_EQ(page.substr(row, page.find("</tr>", row) - row),
            "<th scope=\"row\">0 h</th><td>6</td><td>4</td>");
}

// The index shows each figure as the week's report gives it and names what it ranks: the
// chart's axis with the year where it changes, the console and the stations apart from the
// users, the stations counted "sur N" when they are cut.
TEST(IndexPage, AxisYearsConsoleAndStationsAreShownForWhatTheyAre) {
  history::Archive a;
  for (const char* first : {"2026-12-21", "2027-01-04"}) {
    a.fold(vk::read_logbook(stored(first, first, "2027-01-11T06:00:00Z")), std::string(first) + ".json", "");
    a.add_user("SYSOP", 900, 900);
    // 39 stations of its own each, and the fixture's Q1BBX in both: 79.
    for (int i = 0; i < 39; ++i) a.add_station(std::string(first).substr(2, 2) + "BB" + std::to_string(i));
  }
  const std::string page = history::index_html(a);
  // The axis's texts in their order: each label shown, and below it its year, if said.
  auto axis_texts = [](const std::string& html) {
    std::vector<std::string> texts;
    for (std::size_t at = 0; (at = html.find("<text ", at)) != std::string::npos; ++at) {
      const std::size_t close = html.find('>', at);
      const std::string tag = html.substr(at, close - at);
      if (tag.find(" y=\"240\"") == std::string::npos && tag.find(" y=\"262\"") == std::string::npos) continue;
      texts.push_back(html.substr(close + 1, html.find('<', close) - close - 1));
    }
    return texts;
  };
  EXPECT_EQ(axis_texts(page), (std::vector<std::string>{"21/12", "2026", "28/12", "04/01", "2027"}));
  {
    // 52 slots, from 3 March 2025 to 23 February 2026, show every thirteenth label counted
    // from the newest: the year is under the first shown and where it changes from one
    // shown label to the next, whatever the slots between them.
    history::Archive year;
    for (const char* first : {"2025-03-03", "2026-02-23"}) {
      year.fold(vk::read_logbook(stored(first, first, "2026-03-02T06:00:00Z")), std::string(first) + ".json", "");
    }
    EXPECT_EQ(axis_texts(history::index_html(year)),
              (std::vector<std::string>{"26/05", "2025", "25/08", "24/11", "23/02", "2026"}));
  }
  const std::size_t users = page.find("class=\"users\""), console = page.find("class=\"console\"");
  ASSERT_NE(users, std::string::npos);
  ASSERT_NE(console, std::string::npos);
  EXPECT_EQ(page.substr(users, console - users).find("SYSOP"), std::string::npos);
  EXPECT_NE(page.find("SYSOP", console), std::string::npos);
  EXPECT_NE(page.find("Les 40 BBS voisins les plus connect\xC3\xA9s comme stations de forward (sur 79)"),
            std::string::npos);
}

// ---- The run's part ------------------------------------------------------------------

struct RunOutcome {
  int status = -1;
  std::string screen, diagnostic, notes;
};

RunOutcome run_in(const std::string& dir, std::vector<const char*> args) {
  // The directories of files the tests before put in place, gone since, are not this
  // run's to sync.
  platform::sync_directories();
  vk::Console console;
  RunOutcome o;
  {
    const testing_support::InDirectory in_dir(dir);
    o.status = vk::run_varelko(static_cast<int>(args.size()), args.data(), console, &o.diagnostic, &o.notes);
  }
  o.screen = console.final_screen();
  return o;
}

TEST(HistoryRun, TheRebuildAloneShowsItsOneLineAndNamesTheFilesLeftOut) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-12-14.json", good());
  dir.write("hist/2026-12-07.json", "[]");
  const RunOutcome o = run_in(dir.path(), {"--history", "hist"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, "Historique mis \x85 jour (hist/index.html).\n");
  EXPECT_EQ(o.diagnostic, "");
  EXPECT_EQ(o.notes, "varelko : hist/2026-12-07.json : ce n'est pas un fichier de donn\x82" "es de VARELKO\n");
}

TEST(HistoryRun, TheWeeksRunStoresItsOwnDataAndPageAndSaysSoAfterTheData) {
  TempDir dir;
  for (const char* name : {"LOGTUK.CNF", "TUKLOG.51"}) {
    dir.write(name, testing_support::read_file(std::string(EXAMPLES_DIR) + "/" + name));
  }
  const RunOutcome o = run_in(dir.path(), {"--history", "hist", "TUKLOG.51"});
  ASSERT_EQ(o.status, 0) << o.screen;
  const std::string data = dir.read("LOG.json");
  const std::string first = nlohmann::json::parse(data)["reports"].back()["period"]["first"];
  EXPECT_EQ(dir.read("hist/" + first + ".json"), data);
  // The stored page: the week's with its one way back to the index after the body's tag.
  std::string page = dir.read("LOG.html");
  page.insert(page.find("<body>") + 6, "\n<nav class=\"retour\"><a href=\"index.html\">Historique des semaines</a></nav>");
  EXPECT_TRUE(dir.read("hist/" + first + ".html") == page);
  const std::string after_data = "Donn\x82" "es enregistr\x82" "es (LOG.json).\nHistorique mis \x85 jour (hist/index.html).\n";
  EXPECT_NE(o.screen.find(after_data), std::string::npos) << o.screen;
  EXPECT_EQ(o.notes, "");
}

// ---- A week's run and the folder --------------------------------------------------------

// The file's modification time set to the local time when ("YYYY-MM-DD HH:MM:SS").
void set_written(const std::string& path, const std::string& when) {
  std::tm tm{};
  ASSERT_NE(strptime(when.c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr);
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A BBS directory with the sample's configuration and its week's log, each day "MMDD" of
// the log's lines as days gives it (the sample runs from 1214 to 1220), last written at
// the local time written_at ("YYYY-MM-DD HH:MM:SS"; empty: now).
std::string bbs_with_log(TempDir& dir, const std::string& sub, const std::string& log_name,
                         const std::vector<std::pair<std::string, std::string>>& days,
                         const std::string& written_at = "") {
  ::mkdir(dir.file(sub).c_str(), 0777);
  dir.write(sub + "/LOGTUK.CNF", testing_support::read_file(std::string(EXAMPLES_DIR) + "/LOGTUK.CNF"));
  std::string log = testing_support::read_file(std::string(EXAMPLES_DIR) + "/TUKLOG.51");
  for (std::size_t at = 0; at + 4 <= log.size();) {
    for (const auto& [from, to] : days) {
      if (log.compare(at, 4, from) == 0) {
        log.replace(at, 4, to);
        break;
      }
    }
    const std::size_t end = log.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  dir.write(sub + "/" + log_name, log);
  if (!written_at.empty()) set_written(dir.file(sub + "/" + log_name), written_at);
  return dir.file(sub);
}

// The sample's days moved to 3..9 November.
const std::vector<std::pair<std::string, std::string>> november = {
    {"1214", "1103"}, {"1215", "1104"}, {"1216", "1105"}, {"1217", "1106"},
    {"1218", "1107"}, {"1219", "1108"}, {"1220", "1109"}};

// Every entry of a folder with its bytes, to show that nothing of it changed.
std::vector<std::string> contents(const TempDir& dir, const std::string& sub) {
  std::vector<std::string> out;
  for (const std::string& n : names_in(dir.file(sub))) {
    out.push_back(n + "=" + dir.read(sub + "/" + n));
  }
  return out;
}

const std::string unchanged = " Historique inchang\x82 : ";

// A line as the 80-column screen shows it, carried on to the rows below.
std::string on_screen(const std::string& line) {
  std::string out;
  for (std::size_t at = 0; at < line.size(); at += 80) out += line.substr(at, 80) + "\n";
  return out;
}

// Last year's log copied without its date takes this year's and would overlap the real
// week: refused, the folder as it was, the reports there; given its date it is stored
// under its own year.
TEST(HistoryRun, ABackFilledLogIsRefusedUnderTheWrongYearAndStoredUnderItsOwn) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-11-02.json", stored("2026-11-02", "2026-11-08", "2026-11-09T06:00:00Z"));
  const std::vector<std::string> before = contents(dir, "hist");
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.45", november, "2026-12-30 12:00:00");
  const std::string hist = dir.file("hist");
  RunOutcome o = run_in(bbs, {"--history", hist.c_str(), "TUKLOG.45"});
  const std::string cause =
      "la semaine du 03/11/2026 au 09/11/2026 chevauche celle du 02/11/2026 au 08/11/2026, d\x82j\x85 rang\x82" "e";
  EXPECT_EQ(o.status, 65);
  EXPECT_NE(o.screen.find("(LOG.json).\n" + on_screen(unchanged + cause + ".")), std::string::npos) << o.screen;
  EXPECT_EQ(o.screen.find("Historique mis"), std::string::npos);
  EXPECT_EQ(o.diagnostic, "varelko : TUKLOG.45 : " + cause + "\n");
  EXPECT_EQ(contents(dir, "hist"), before);
  EXPECT_TRUE(dir.exists("bbs/LOG.T") && dir.exists("bbs/LOG.json") && dir.exists("bbs/LOG.html"));

  bbs_with_log(dir, "bbs", "TUKLOG.45", november, "2025-11-10 08:00:00");
  o = run_in(bbs, {"--history", hist.c_str(), "TUKLOG.45"});
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(o.diagnostic, "");
  EXPECT_TRUE(dir.exists("hist/2025-11-03.json"));
  EXPECT_EQ(history::load_archive(hist).weeks.size(), 2u);
}

// The year given on the command line stands for the modification time's, for a log
// copied without its date.
TEST(HistoryRun, ABackFilledLogGivenItsYearIsStoredUnderIt) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-11-02.json", stored("2026-11-02", "2026-11-08", "2026-11-09T06:00:00Z"));
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.45", november, "2026-12-30 12:00:00");
  const std::string hist = dir.file("hist");
  const RunOutcome o = run_in(bbs, {"--year", "2025", "--history", hist.c_str(), "TUKLOG.45"});
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(dir.exists("hist/2025-11-03.json"));
  EXPECT_NE(dir.read("bbs/LOG.json").find("\"2025-11-09\""), std::string::npos);
}

// A first line rewritten to another day, or to a day that is no date: nothing is stored,
// the folder is not even made, and the cause names the day as the log writes it.
TEST(HistoryRun, AForgedOrImpossibleFirstDayStoresNothing) {
  struct Case {
    const char* first;
    std::string cause;
  };
  for (const Case& c : {Case{"0601", "la p\x82riode du 01/06/2026 au 20/12/2026 d\x82passe 36 jours"},
                        Case{"0229", "le jour 0229 n'est pas une date"},
                        Case{"0230", "le jour 0230 n'est pas une date"},
                        Case{"1332", "le jour 1332 n'est pas une date"}}) {
    SCOPED_TRACE(c.first);
    TempDir dir;
    const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {});
    std::string log = dir.read("bbs/TUKLOG.51");
    log.replace(0, 4, c.first);
    dir.write("bbs/TUKLOG.51", log);
    set_written(dir.file("bbs/TUKLOG.51"), "2026-12-21 08:00:00");
    const std::string hist = dir.file("hist");
    const RunOutcome o = run_in(bbs, {"--history", hist.c_str(), "TUKLOG.51"});
    EXPECT_EQ(o.status, 65);
    EXPECT_NE(o.screen.find(on_screen(unchanged + c.cause + ".")), std::string::npos) << o.screen;
    EXPECT_EQ(o.diagnostic, "varelko : TUKLOG.51 : " + c.cause + "\n");
    EXPECT_FALSE(dir.exists("hist"));
  }
}

// A link at DIR planted by another user is not followed: nothing is written where it
// points; one of root's own is.
TEST(HistoryRun, ALinkAtTheFolderOfAnotherUserIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("roots").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(dir.file("roots").c_str(), dir.file("hist").c_str()), 0);
  ASSERT_EQ(::lchown(dir.file("hist").c_str(), 65534, 65534), 0);
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {});
  const std::string hist = dir.file("hist");
  for (const bool with_log : {true, false}) {
    std::vector<const char*> args{"--history", hist.c_str()};
    if (with_log) args.push_back("TUKLOG.51");
    const RunOutcome o = run_in(bbs, args);
    const std::string cause = "lien symbolique d'un autre utilisateur : " + hist;
    EXPECT_EQ(o.status, 65);
    EXPECT_NE(o.screen.find(on_screen(unchanged + cause + ".")), std::string::npos) << o.screen;
    EXPECT_EQ(o.diagnostic, "varelko : " + hist + " : " + cause + "\n");
    EXPECT_TRUE(names_in(dir.file("roots")).empty());
  }
  ASSERT_EQ(::lchown(dir.file("hist").c_str(), 0, 0), 0);
  EXPECT_EQ(run_in(bbs, {"--history", hist.c_str(), "TUKLOG.51"}).status, 0);
  EXPECT_TRUE(dir.exists("roots/index.html"));
}

// Every signal that ends a process, while each file of the folder is being replaced (its
// first write, and its rename), in a child process: the child ends by the signal and no
// temporary file is left in the folder.
TEST(HistoryRun, ASignalAtEachWriteIntoTheFolderLeavesNoTemporaryFile) {
  TempDir trial;
  const std::string trial_bbs = bbs_with_log(trial, "bbs", "TUKLOG.51", {});
  const std::string trial_hist = trial.file("hist");
  std::vector<platform::CallRecord> trace;
  platform::sync_directories();
  platform::reset_calls();
  platform::record_calls(&trace);
  ASSERT_EQ(run_in(trial_bbs, {"--history", trial_hist.c_str(), "TUKLOG.51"}).status, 0);
  platform::record_calls(nullptr);
  const std::vector<std::string> whole = names_in(trial_hist);
  std::vector<long> calls;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].path.rfind(trial_hist + "/", 0) != 0) continue;
    if (trace[i].kind == platform::CallKind::create) calls.push_back(static_cast<long>(i) + 2);
    if (trace[i].kind == platform::CallKind::rename) calls.push_back(static_cast<long>(i) + 1);
  }
  EXPECT_GE(calls.size(), 8u);
  for (const auto& [at, sig] : testing_support::each_signal_at_each_call(calls)) {
    SCOPED_TRACE(testing_support::signal_name(sig) + " at call " + std::to_string(at));
    TempDir dir;
    const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {});
    const std::string hist = dir.file("hist");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing_support::no_core_file();
      platform::sync_directories();
      platform::reset_calls();
      platform::at_call(at, [sig = sig] { ::raise(sig); });
      run_in(bbs, {"--history", hist.c_str(), "TUKLOG.51"});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    for (const std::string& n : names_in(hist)) {
      EXPECT_TRUE(std::binary_search(whole.begin(), whole.end(), n)) << "left in the folder: " << n;
    }
  }
}

// Two runs from two BBS directories on one folder, the first held up just before it puts
// its index in place: the second leaves the folder alone and says why; the first's index
// and table show the same weeks.
TEST(HistoryRun, ASecondRunOnTheSameFolderWaitsForNothingAndChangesNothing) {
  TempDir dir;
  const std::string first_bbs = bbs_with_log(dir, "bbs1", "TUKLOG.45", november);
  const std::string second_bbs = bbs_with_log(dir, "bbs2", "TUKLOG.51", {});
  const std::string hist = dir.file("hist");
  // Where the first run renames its index into place, from a run of its own.
  TempDir trial;
  const std::string trial_bbs = bbs_with_log(trial, "bbs", "TUKLOG.45", november);
  const std::string trial_hist = trial.file("hist");
  std::vector<platform::CallRecord> trace;
  platform::sync_directories();
  platform::reset_calls();
  platform::record_calls(&trace);
  ASSERT_EQ(run_in(trial_bbs, {"--history", trial_hist.c_str(), "TUKLOG.45"}).status, 0);
  platform::record_calls(nullptr);
  long at = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].kind == platform::CallKind::rename && trace[i].path == trial_hist + "/index.html") at = static_cast<long>(i) + 1;
  }
  ASSERT_GT(at, 0);

  RunOutcome second;
  platform::sync_directories();
  platform::reset_calls();
  platform::at_call(at, [&] { second = run_in(second_bbs, {"--history", hist.c_str(), "TUKLOG.51"}); });
  const RunOutcome first = run_in(first_bbs, {"--history", hist.c_str(), "TUKLOG.45"});
  platform::at_call(0, nullptr);
  EXPECT_EQ(first.status, 0) << first.screen;
  EXPECT_EQ(second.status, 75);
  const std::string cause = "un autre VARELKO met \x85 jour cet historique";
  EXPECT_NE(second.screen.find(on_screen(unchanged + cause + ".")), std::string::npos) << second.screen;
  EXPECT_EQ(second.diagnostic, "varelko : " + hist + " : " + cause + "\n");
  EXPECT_EQ(names_in(hist),
            (std::vector<std::string>{"2026-11-03.html", "2026-11-03.json", "index.html", "semaines.csv"}));
  const std::string csv = dir.read("hist/semaines.csv");
  EXPECT_EQ(csv.find("2026-12-14"), std::string::npos);
  EXPECT_EQ(dir.read("hist/index.html").find("14/12/2026"), std::string::npos);
}

TEST(HistoryRun, ALinkAtTheIndexIsReplacedNeverFollowed) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("target", "not to be written");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("hist/index.html").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("hist/semaines.csv").c_str()), 0);
  EXPECT_EQ(run_in(dir.path(), {"--history", "hist"}).status, 0);
  EXPECT_EQ(dir.read("target"), "not to be written");
  struct stat st;
  ASSERT_EQ(::lstat(dir.file("hist/index.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(::lstat(dir.file("hist/semaines.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}


}  // namespace

namespace {

// Every file call of a rebuild made to fail in turn, in a folder holding an earlier index:
// a failure reading a stored week leaves that week out and the rebuild goes on; any other
// stops the run with the failure's status. Either way the index and the table are each
// last time's bytes or this time's, and no temporary file is left.
TEST(HistoryRun, EveryFileCallOfARebuildFailingLeavesTheFolderSound) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-12-07.json", stored("2026-12-07", "2026-12-13", "2026-12-14T06:00:00Z", "Q1BBS", 2));
  dir.write("hist/2026-12-14.json", good());
  dir.write("hist/index.html", "last time's index");
  dir.write("hist/semaines.csv", "last time's table");
  const std::vector<std::string> names = dir.entries();

  TempDir clean_dir;
  ASSERT_EQ(::mkdir(clean_dir.file("hist").c_str(), 0777), 0);
  for (const char* n : {"2026-12-07.json", "2026-12-14.json"}) {
    clean_dir.write(std::string("hist/") + n, dir.read(std::string("hist/") + n));
  }
  platform::sync_directories();
  platform::reset_calls();
  ASSERT_EQ(run_in(clean_dir.path(), {"--history", "hist"}).status, 0);
  const long total = platform::calls();
  const std::string index = clean_dir.read("hist/index.html"), table = clean_dir.read("hist/semaines.csv");
  ASSERT_GT(total, 10);

  for (long n = 1; n <= total; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    dir.write("hist/index.html", "last time's index");
    dir.write("hist/semaines.csv", "last time's table");
    platform::sync_directories();
    platform::reset_calls();
    platform::fail_at(n, EIO);
    const RunOutcome o = run_in(dir.path(), {"--history", "hist"});
    platform::fail_at(0);
    const std::vector<std::string> now = dir.entries();
    EXPECT_EQ(now, names) << "a temporary file left, or a file gone";
    const std::string i = dir.read("hist/index.html"), t = dir.read("hist/semaines.csv");
    if (o.status == 0 && o.notes.empty()) {
      // A failure that loses nothing (closing a file read to its end).
      EXPECT_EQ(i, index);
      EXPECT_EQ(t, table);
    } else if (o.status == 0) {
      // A stored week that could not be read: left out, the rest made anew.
      EXPECT_NE(o.notes.find(" : erreur du p\x82riph\x82rique"), std::string::npos) << o.notes;
      EXPECT_EQ(i.rfind("<!DOCTYPE html>\n", 0), 0u);
      EXPECT_NE(i, index);
      EXPECT_EQ(t.rfind("premier_jour,", 0), 0u);
    } else {
      EXPECT_EQ(o.status, EIO);
      EXPECT_NE(o.diagnostic.find("erreur du p\x82riph\x82rique"), std::string::npos) << o.diagnostic;
      EXPECT_TRUE(i == "last time's index" || i == index) << i.substr(0, 40);
      EXPECT_TRUE(t == "last time's table" || t == table) << t.substr(0, 40);
    }
  }
}

}  // namespace
