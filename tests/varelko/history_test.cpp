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
#include <map>

#include <gtest/gtest.h>

#include "common/calendar.h"
#include "ending_signals.h"
#include "common/failure.h"
#include "platform/files.h"
#include "history/history.h"
#include "archive_support.h"
#include "logbook_reading.h"
#include "report/logbook_reader.h"
#include "report/outputs.h"
#include "run/console.h"
#include "run/run.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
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

// A week as a run holds it: its heading and its reports' models.
struct Week {
  vk::LogbookHeading heading;
  std::vector<vk::ReportModel> reports;
};

Week week_of(const std::string& first, const std::string& last, const std::string& generated,
             const std::string& bbs = "Q1BBS", int seed = 1,
             const std::function<void(std::vector<vk::ReportModel>&)>& change = nullptr) {
  Week w;
  w.heading.program = "VARELKO 2.06";
  w.heading.bbs_call = bbs;
  w.heading.log_name = "TUKLOG.51";
  w.heading.lines = 362;
  w.heading.generated = generated;
  for (char p : std::string("@AT")) w.reports.push_back(report_model(p, first, last, p == 'T' ? seed + 1 : seed));
  for (vk::ReportModel& r : w.reports) r.bbs_call = bbs;
  if (change) change(w.reports);
  return w;
}

// A stored week as a run writes its LOG.json, of the BBS given.
std::string stored(const std::string& first, const std::string& last, const std::string& generated,
                   const std::string& bbs = "Q1BBS", int seed = 1,
                   const std::function<void(std::vector<vk::ReportModel>&)>& change = nullptr) {
  const Week w = week_of(first, last, generated, bbs, seed, change);
  return vk::logbook_json(w.heading, w.reports);
}

// A stored document's text with each of its occurrences of from changed to to: a planted
// file made from a real one.
std::string edited(std::string doc, const std::string& from, const std::string& to) {
  for (std::size_t at = doc.find(from); at != std::string::npos; at = doc.find(from, at + to.size())) {
    doc.replace(at, from.size(), to);
  }
  return doc;
}

std::string good() { return stored("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z"); }

// The admitted week's figures, as the archive folds them in.
history::Archive archive_of(const std::vector<std::string>& documents) {
  history::Archive a;
  for (const std::string& d : documents) {
    const vk::Logbook book = vk::read_logbook(d);
    history::fold_week(a, book, book.reports.back().first_date + ".json", "");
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
// decided over all of them before any is taken in; nothing of the folder is touched. A
// name that is no first day's is not the history's: neither read nor named.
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

  const std::vector<history::SetAside> aside = history::update_history(dir.path(), nullptr).set_aside;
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
                       "2027-06-07.json: finit apr\x8As sa cr\x82" "ation",
                   }));
  std::vector<std::string> after = dir.entries();
  std::vector<std::string> expected = before_names;
  // The admitted week without its page gets it again, made from its data.
  expected.push_back("2026-12-14.html");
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
  EXPECT_EQ(a.weeks[1].page, "2026-12-14.html");
  // Only the admitted weeks reach the table and the index.
  const std::string csv = dir.read("semaines.csv");
  EXPECT_EQ(csv.find("2026-11-"), std::string::npos);
  EXPECT_EQ(csv.find("2027-"), std::string::npos);
}

// The files a mistake or another user plants beside the real weeks, each left out with
// the cause that tells it: the BBS is that of most weeks (a newer week of another BBS
// takes nothing over), no time zone changes what is admitted, and two weeks sharing one
// day are both left out.
TEST(Archive, EachPlantedFileIsLeftOutWithItsCause) {
  TempDir dir;
  struct Row {
    std::string name;
    std::string document;
    std::string cause;  // empty: admitted
  };
  const std::string base = stored("2026-10-05", "2026-10-11", "2026-10-12T06:00:00Z");
  const std::vector<Row> rows = {
      {"2024-03-01.json",
       edited(stored("2024-03-01", "2024-03-07", "2025-12-14T06:00:00Z"), "\"last\": \"2024-03-07\"",
              "\"last\": \"2025-12-13\""),
       "p\x82riode de plus de 36 jours"},
      {"2026-10-05.json", edited(base, "\"last\": \"2026-10-11\"", "\"last\": null"), "date absente"},
      {"2026-10-19.json", stored("2026-10-19", "2026-10-25", "2099-01-01T00:00:00Z"), "cr\x82\x82" "e dans le futur"},
      {"2026-10-26.json", stored("2026-10-26", "2026-11-01", "2026-11-02T06:00:00Z", "Q8OLD"),
       "semaine d'un autre BBS (Q8OLD)"},
      {"2026-11-02.json", stored("2026-11-02", "2026-11-08", "2026-11-09T06:00:00Z"), ""},
      {"2026-11-09.json", stored("2026-11-09", "2026-11-15", "2026-11-16T06:00:00Z"), ""},
      {"2026-11-16.json", stored("2026-11-16", "2026-11-22", "2026-11-23T06:00:00Z"), ""},
      {"2026-11-23.json", good(), "nom qui n'est pas le premier jour de la semaine"},
      // 14-20 and 20-26 December share the 20th.
      {"2026-12-14.json", good(), "chevauche 2026-12-20.json"},
      {"2026-12-20.json", stored("2026-12-20", "2026-12-26", "2026-12-27T06:00:00Z"), "chevauche 2026-12-14.json"},
      // Made at half past midnight in Paris on its last day, 23:30 the day before in UTC.
      {"2026-11-30.json", stored("2026-11-30", "2026-12-06", "2026-12-05T23:30:00Z"), ""},
      {"2026-12-28.json", stored("2026-12-28", "2027-01-03", "2027-01-04T06:00:00Z", "Q9NEW"),
       "semaine d'un autre BBS (Q9NEW)"},
  };
  ASSERT_EQ(vk::day_number("2025-12-13") - vk::day_number("2024-03-01") + 1, 653);
  for (const Row& r : rows) dir.write(r.name, r.document);
  std::vector<std::string> expected, admitted;
  for (const Row& r : rows) {
    if (!r.cause.empty()) expected.push_back(r.name + ": " + r.cause);
    if (r.cause.empty()) admitted.push_back(r.name);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(admitted.begin(), admitted.end());
  const history::Archive a = history::update_history(dir.path(), nullptr);
  std::vector<std::string> aside, weeks;
  for (const history::SetAside& x : a.set_aside) aside.push_back(x.file + ": " + x.cause);
  for (const history::ArchivedWeek& w : a.weeks) weeks.push_back(w.source);
  EXPECT_EQ(aside, expected);
  EXPECT_EQ(weeks, admitted);
  // The same under another time zone.
  const char* tz = std::getenv("TZ");
  const std::string tz_before = tz != nullptr ? tz : "";
  ::setenv("TZ", "Pacific/Kiritimati", 1);
  ::tzset();
  std::vector<std::string> there;
  for (const history::SetAside& x : history::load_archive(dir.path()).set_aside) there.push_back(x.file + ": " + x.cause);
  if (tz != nullptr) {
    ::setenv("TZ", tz_before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(there, expected);
}

// The BBS of the archive is that of most of its weeks, on a tie that of the oldest: a
// young archive is not taken over by a newer week of another BBS either.
TEST(Archive, TheBbsOfMostWeeksIsTheArchivesOnATieTheOldests) {
  TempDir dir;
  dir.write("2026-12-07.json", stored("2026-12-07", "2026-12-13", "2026-12-14T06:00:00Z", "Q1BBS"));
  dir.write("2026-12-14.json", stored("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z", "Q9XYZ"));
  history::Archive a = history::load_archive(dir.path());
  ASSERT_EQ(a.weeks.size(), 1u);
  EXPECT_EQ(a.weeks[0].bbs, "Q1BBS");
  dir.write("2026-12-21.json", stored("2026-12-21", "2026-12-27", "2026-12-28T06:00:00Z", "Q9XYZ"));
  a = history::load_archive(dir.path());
  ASSERT_EQ(a.weeks.size(), 2u);
  EXPECT_EQ(a.weeks[0].source, "2026-12-14.json");
  ASSERT_EQ(a.set_aside.size(), 1u);
  EXPECT_EQ(a.set_aside[0].cause, "semaine d'un autre BBS (Q1BBS)");
}

TEST(Archive, AFolderMissingIsMadeAndOneThatCannotBeListedIsAFailureNamingIt) {
  TempDir dir;
  const std::string made = dir.file("historique");
  EXPECT_TRUE(history::update_history(made, nullptr).set_aside.empty());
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

// The week a run hands over, its data written from its models.
struct RunWeek {
  Week week;
  std::string json, html;
  history::NewWeek handed() const {
    history::NewWeek w;
    w.json = json;
    w.html = html;
    w.heading = &week.heading;
    w.reports = &week.reports;
    const vk::ReportModel& all = week.reports.back();
    w.first_date = all.first_date;
    w.last_date = all.last_date;
    auto key = [](const std::string& iso) { return iso.empty() ? std::string() : iso.substr(5, 2) + iso.substr(8, 2); };
    w.first_key = key(all.first_date);
    w.last_key = key(all.last_date);
    w.bbs = week.heading.bbs_call;
    w.generated = week.heading.generated;
    return w;
  }
};

RunWeek run_week(const std::string& first, const std::string& last, const std::string& generated,
                 const std::string& bbs = "Q1BBS", int seed = 1, const std::string& html = "<html><body></body></html>") {
  RunWeek r;
  r.week = week_of(first, last, generated, bbs, seed);
  r.json = vk::logbook_json(r.week.heading, r.week.reports);
  r.html = html;
  return r;
}

TEST(Archive, TheRunsWeekIsStoredUnderItsFirstDayAndReplacesAnEarlierCopy) {
  TempDir dir;
  const RunWeek w1 = run_week("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z", "Q1BBS", 1,
                              "<html><body><p>one</p></body></html>");
  const RunWeek w2 = run_week("2026-12-14", "2026-12-20", "2026-12-21T07:00:00Z", "Q1BBS", 2,
                              "<html><body><p>two</p></body></html>");
  const history::NewWeek n1 = w1.handed(), n2 = w2.handed();
  history::update_history(dir.path(), &n1);
  const history::Archive a = history::update_history(dir.path(), &n2);
  EXPECT_EQ(dir.read("2026-12-14.json"), w2.json);
  // The stored page is the week's page with the one way back to the index.
  EXPECT_EQ(dir.read("2026-12-14.html"),
            "<html><body>\n<nav class=\"retour\"><a href=\"index.html\">Historique des semaines</a></nav>"
            "<p>two</p></body></html>");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"2026-12-14.html", "2026-12-14.json", "index.html", "semaines.csv"}));
  // The archive is the run's own figures: the second week's.
  ASSERT_EQ(a.weeks.size(), 1u);
  EXPECT_EQ(a.weeks[0].generated, "2026-12-21T07:00:00Z");
  EXPECT_EQ(a.weeks[0].page, "2026-12-14.html");
}

// A week is stored only when the rebuild that follows admits it and every week admitted
// before; otherwise nothing of the folder changes and the cause says why, with the dates.
// The folder: three weeks of Q1BBS, one of which (30 November) is left out because a
// planted file overlaps it.
TEST(Storing, AWeekThatWouldMisleadTheArchiveIsRefusedWithItsCause) {
  struct Case {
    const char* first;
    const char* last;
    const char* generated;
    const char* bbs;
    std::string cause;
  };
  const std::string already = ", d\x82j\x85 rang\x82" "e";
  for (const Case& c : {
           // Shorter than a stored week of its first day, admitted or not.
           Case{"2026-12-14", "2026-12-17", "2026-12-18T06:00:00Z", "Q1BBS",
                "la semaine du 14/12/2026 au 17/12/2026 finit avant celle du 14/12/2026 au 20/12/2026" + already},
           Case{"2026-11-30", "2026-12-04", "2026-12-05T06:00:00Z", "Q1BBS",
                "la semaine du 30/11/2026 au 04/12/2026 finit avant celle du 30/11/2026 au 06/12/2026" + already},
           // Overlapping a week admitted, then a file that the rebuild leaves out.
           Case{"2026-11-03", "2026-11-09", "2026-12-21T06:00:00Z", "Q1BBS",
                "la semaine du 03/11/2026 au 09/11/2026 chevauche celle du 02/11/2026 au 08/11/2026" + already},
           Case{"2026-12-01", "2026-12-05", "2026-12-21T06:00:00Z", "Q1BBS",
                "la semaine du 01/12/2026 au 05/12/2026 chevauche celle du 30/11/2026 au 06/12/2026 (2026-11-30.json)"},
           Case{"2026-12-21", "2026-12-27", "2026-12-28T06:00:00Z", "Q2XYZ",
                "la semaine est du BBS Q2XYZ, l'historique du BBS Q1BBS (un nouvel indicatif : un nouveau dossier "
                "d'historique)"},
           Case{"2026-12-21", "2026-12-27", "2026-12-21T06:00:00Z", "Q1BBS",
                "la semaine du 21/12/2026 au 27/12/2026 finit apr\x8As sa cr\x82" "ation, le 21/12/2026 : son ann\x82" "e "
                "est-elle la bonne ?"},
           // Stored: the same week again, a longer one of a first day, a new week, one
           // made on its own last day (the day before in UTC), a week of another year.
           Case{"2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z", "Q1BBS", ""},
           Case{"2026-11-02", "2026-11-09", "2026-12-21T06:00:00Z", "Q1BBS", ""},
           Case{"2026-12-21", "2026-12-27", "2026-12-28T06:00:00Z", "Q1BBS", ""},
           Case{"2026-12-21", "2026-12-27", "2026-12-26T23:30:00Z", "Q1BBS", ""},
           Case{"2025-11-03", "2025-11-09", "2025-11-10T06:00:00Z", "Q1BBS", ""},
       }) {
    SCOPED_TRACE(std::string(c.first) + " " + c.last + " " + c.bbs);
    TempDir dir;
    dir.write("2026-11-02.json", stored("2026-11-02", "2026-11-08", "2026-11-09T06:00:00Z"));
    dir.write("2026-11-30.json", stored("2026-11-30", "2026-12-06", "2026-12-07T06:00:00Z"));
    dir.write("2026-12-06.json", stored("2026-12-06", "2026-12-07", "2026-12-08T06:00:00Z", "Q1BBS"));
    dir.write("2026-12-14.json", good());
    const std::vector<std::string> before = dir.entries();
    const RunWeek w = run_week(c.first, c.last, c.generated, c.bbs);
    const history::NewWeek n = w.handed();
    std::string cause;
    try {
      const history::Archive a = history::update_history(dir.path(), &n);
      bool admitted = false;
      for (const history::ArchivedWeek& x : a.weeks) admitted = admitted || x.first_day == c.first;
      EXPECT_TRUE(admitted) << "stored, and then left out";
      EXPECT_EQ(dir.read(std::string(c.first) + ".json"), w.json);
    } catch (const history::HistoryRefused& refused) {
      cause = refused.cause;
      EXPECT_EQ(refused.status, 65);
      EXPECT_EQ(dir.entries(), before);
    }
    EXPECT_EQ(cause, c.cause);
  }
}

// Why a run's week cannot be stored whatever the folder holds, dates as DD/MM/YYYY; a year
// taken from the log's date is trusted only when that date is at most a week after the
// week's last day.
TEST(Storing, APeriodThatIsNoSoundWeekIsRefusedWithItsCause) {
  struct Case {
    const char* first_date;
    const char* last_date;
    const char* first_key;
    const char* last_key;
    const char* file_day;
    std::string cause;
  };
  for (const Case& c : {
           Case{"", "2026-03-06", "0229", "0306", "", "le jour 0229 n'est pas une date"},
           Case{"2026-12-01", "", "1201", "0000", "", "le jour 0000 n'est pas une date"},
           Case{"2026-12-22", "2026-12-21", "1222", "1221", "", "le premier jour vient apr\x8As le dernier"},
           Case{"2026-06-01", "2026-12-20", "0601", "1220", "",
                "la p\x82riode du 01/06/2026 au 20/12/2026 d\x82passe 36 jours"},
           Case{"2026-11-03", "2026-11-09", "1103", "1109", "2026-11-16", ""},
           Case{"2026-11-03", "2026-11-09", "1103", "1109", "2026-11-17",
                "l'ann\x82" "e de la semaine du 03/11 au 09/11 vient de la date du fichier (17/11/2026) : donnez-la avec --year"},
       }) {
    history::NewWeek w;
    w.first_date = c.first_date;
    w.last_date = c.last_date;
    w.first_key = c.first_key;
    w.last_key = c.last_key;
    w.file_day = c.file_day;
    w.bbs = "Q1BBS";
    w.generated = "2026-12-21T06:00:00Z";
    EXPECT_EQ(history::period_refusal(w), c.cause) << c.first_key << " " << c.last_key;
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
  archive.weeks.push_back(w);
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
                        Case{"x\x7F", "x?"}, Case{"\"=1\"", "\"\"\"=1\"\"\""}, Case{"a=b", "a=b"},
                        // A spreadsheet that splits on semicolons starts a cell after each.
                        Case{"V;@SUM(1)", "V;'@SUM(1)"}, Case{"a;=b;+c;d", "a;'=b;'+c;d"}, Case{";-1", ";'-1"},
                        Case{"a;\t=1", "a;?=1"}}) {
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
    archive.weeks.push_back(w);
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
    history::fold_week(a, vk::read_logbook(stored(first, first, "2026-12-21T06:00:00Z")), std::string(first) + ".json", "");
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
  // Without the table the list comes back empty, and the comparison in the test then fails with
  // the rows it expected.
  if (from == std::string::npos || to == std::string::npos) return rows;
  const std::string table = page.substr(from, to - from);
  const std::string head = "<tr><th scope=\"row\">";
  // Only rows that open with a row heading are taken, which leaves out a line of column titles.
  // The search stays within the table cut out above, so other tables of the page add nothing.
  for (std::size_t at = table.find(head); at != std::string::npos; at = table.find(head, at + 1)) {
    const std::size_t date = at + head.size();
    const std::size_t end = table.find("</tr>", date);
    const std::string row = table.substr(date, end - date);
    // The date is the text up to the first tag: "07/12/2026</th>..." gives "07/12/2026", and the
    // word found anywhere in the same row adds " manquante".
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
      history::fold_week(a, vk::read_logbook(stored(first, first, "2026-12-21T06:00:00Z")), std::string(first) + ".json", "");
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
    history::fold_week(a, vk::read_logbook(stored(first, first, "2026-12-21T06:00:00Z")), std::string(first) + ".json", "");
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
    history::fold_week(a, vk::read_logbook(stored(first, first, "2027-01-11T06:00:00Z")), std::string(first) + ".json", "");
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
      history::fold_week(year, vk::read_logbook(stored(first, first, "2026-03-02T06:00:00Z")), std::string(first) + ".json", "");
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

// The file's modification time set to the local time when ("YYYY-MM-DD HH:MM:SS").
void written_on(const std::string& path, const std::string& when) {
  std::tm tm{};
  ASSERT_NE(strptime(when.c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr);
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct RunOutcome {
  // A value that no expected status equals, so an outcome that was never filled in cannot pass for
  // success.
  int status = -1;
  std::string screen, diagnostic, notes;
};

// args holds the arguments alone, with no program name in front. The directory is changed only for
// the run, so paths such as "hist" are relative to dir, and the messages name the files in that
// short form.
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
  EXPECT_EQ(o.notes, "varelko : hist/2026-12-07.json : ce n'est pas un fichier de donn\x82" "es de VARELKO"
                     " (varelko --history hist --remove 2026-12-07)\n");
}

TEST(HistoryRun, TheWeeksRunStoresItsOwnDataAndPageAndSaysSoAfterTheData) {
  TempDir dir;
  for (const char* name : {"LOGTUK.CNF", "TUKLOG.51"}) {
    dir.write(name, testing_support::read_file(std::string(EXAMPLES_DIR) + "/" + name));
  }
  written_on(dir.file("TUKLOG.51"), "2026-12-21 08:00:00");
  const RunOutcome o = run_in(dir.path(), {"--history", "hist", "TUKLOG.51"});
  ASSERT_EQ(o.status, 0) << o.screen;
  const std::string data = dir.read("LOG.json");
  const std::string first = vk::read_logbook(data).reports.back().first_date;
  EXPECT_EQ(first, "2026-12-14");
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

void set_written(const std::string& path, const std::string& when) { written_on(path, when); }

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
// the local time written_at ("YYYY-MM-DD HH:MM:SS"; empty: at 08:00 the day after its last
// day of 2026, as a log of the week is).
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
  std::string when = written_at;
  if (when.empty()) {
    std::string last = "1220";
    for (const auto& [from, to] : days) {
      if (from == "1220") last = to;
    }
    when = vk::date_of_day(vk::day_number("2026-" + last.substr(0, 2) + "-" + last.substr(2, 2)) + 1) + " 08:00:00";
  }
  set_written(dir.file(sub + "/" + log_name), when);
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
  // Each row as the final screen gives it, less its trailing blanks.
  for (std::size_t at = 0; at < line.size(); at += 80) {
    std::string row = line.substr(at, 80);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row + "\n";
  }
  return out;
}

// Last year's log copied without its date: its year is not taken from a date weeks after
// its last day, and the refusal says to give it; a log dated within the week after its
// last day that overlaps a stored week is refused with both weeks; given its
// own date it is stored under its own year. Each time the folder is as it was and the
// reports are there.
TEST(HistoryRun, ABackFilledLogIsRefusedUnderTheWrongYearAndStoredUnderItsOwn) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-11-02.json", stored("2026-11-02", "2026-11-08", "2026-11-09T06:00:00Z"));
  const std::vector<std::string> before = contents(dir, "hist");
  const std::string hist = dir.file("hist");
  struct Case {
    const char* written;
    std::string cause;
  };
  for (const Case& c : {
           Case{"2026-12-30 12:00:00",
                "l'ann\x82" "e de la semaine du 03/11 au 09/11 vient de la date du fichier (30/12/2026) : "
                "donnez-la avec --year"},
           Case{"2026-11-16 12:00:00",
                "la semaine du 03/11/2026 au 09/11/2026 chevauche celle du 02/11/2026 au 08/11/2026, d\x82j\x85 rang\x82"
                "e"},
       }) {
    SCOPED_TRACE(c.written);
    const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.45", november, c.written);
    RunOutcome o = run_in(bbs, {"--history", hist.c_str(), "TUKLOG.45"});
    EXPECT_EQ(o.status, 65);
    EXPECT_NE(o.screen.find("(LOG.json).\n" + on_screen(unchanged + c.cause + ".")), std::string::npos) << o.screen;
    EXPECT_EQ(o.screen.find("Historique mis"), std::string::npos);
    EXPECT_EQ(o.diagnostic, "varelko : TUKLOG.45 : " + c.cause + "\n");
    EXPECT_EQ(contents(dir, "hist"), before);
    EXPECT_TRUE(dir.exists("bbs/LOG.T") && dir.exists("bbs/LOG.json") && dir.exists("bbs/LOG.html"));
  }

  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.45", november, "2025-11-10 08:00:00");
  const RunOutcome o = run_in(bbs, {"--history", hist.c_str(), "TUKLOG.45"});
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
  // Opening this name for writing would go through the link and overwrite the target. Putting a
  // finished file in place by rename replaces the link itself, which is what the checks below tell
  // apart.
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("hist/index.html").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("hist/semaines.csv").c_str()), 0);
  EXPECT_EQ(run_in(dir.path(), {"--history", "hist"}).status, 0);
  EXPECT_EQ(dir.read("target"), "not to be written");
  struct stat st;
  // lstat looks at the name itself. stat would follow a link left in place, find the target a
  // regular file and let the test pass.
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

// ---- What the folder keeps -------------------------------------------------------------

// A week's data is put in place before its page, and a rebuild makes again, from the data,
// the page of an admitted week that is missing or older than its data (a run stopped
// between the two renames): the page never shows other figures than the data. A page
// newer than its data, and the pages of weeks left out, are left alone.
TEST(HistoryFolder, APageMissingOrOlderThanItsDataIsMadeAgainFromIt) {
  TempDir dir;
  const std::string older = stored("2026-12-07", "2026-12-13", "2026-12-14T06:00:00Z", "Q1BBS", 2);
  dir.write("2026-12-07.json", older);
  dir.write("2026-12-07.html", "a page of other figures");
  const struct timespec before[2] = {{1797000000, 0}, {1797000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("2026-12-07.html").c_str(), before, 0), 0);
  dir.write("2026-12-14.json", good());
  dir.write("2026-12-14.html", "kept");
  dir.write("2026-11-23.json", stored("2026-11-23", "2026-11-29", "2026-11-30T06:00:00Z"));
  dir.write("2026-11-26.json", stored("2026-11-26", "2026-11-30", "2026-12-01T06:00:00Z"));
  history::update_history(dir.path(), nullptr);
  const vk::Logbook book = vk::read_logbook(older);
  EXPECT_EQ(dir.read("2026-12-07.html"), history::stored_page(vk::logbook_html(book.heading, book.reports)));
  EXPECT_EQ(dir.read("2026-12-14.html"), "kept");
  EXPECT_FALSE(dir.exists("2026-11-23.html"));
  EXPECT_FALSE(dir.exists("2026-11-26.html"));

  // Storing renames the data into place, then the page.
  const RunWeek w = run_week("2026-12-21", "2026-12-27", "2026-12-28T06:00:00Z");
  const history::NewWeek n = w.handed();
  std::vector<platform::CallRecord> trace;
  platform::sync_directories();
  platform::record_calls(&trace);
  history::update_history(dir.path(), &n);
  platform::record_calls(nullptr);
  std::vector<std::string> renamed;
  for (const platform::CallRecord& c : trace) {
    if (c.kind == platform::CallKind::rename && c.path.find("2026-12-21.") != std::string::npos) {
      renamed.push_back(c.path.substr(c.path.rfind('/') + 1));
    }
  }
  EXPECT_EQ(renamed, (std::vector<std::string>{"2026-12-21.json", "2026-12-21.html"}));
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The folder a run makes is never writable by others, whatever the umask; made by root in
// the BBS user's folder, it and every file a root run makes in it are the BBS user's, so
// that the user's own runs from cron go on writing it.
TEST(HistoryFolder, AFolderMadeIsNeverWritableByOthersAndAsRootTheBbsUsers) {
  TempDir dir;
  const mode_t umask_before = ::umask(0);
  history::update_history(dir.file("h"), nullptr);
  ::umask(umask_before);
  EXPECT_EQ(mode_of(dir.file("h")), 0775u);
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  ASSERT_EQ(::mkdir(dir.file("bbs").c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir.file("bbs").c_str(), 65534, 65534), 0);
  const RunWeek w = run_week("2026-12-14", "2026-12-20", "2026-12-21T06:00:00Z");
  const history::NewWeek n = w.handed();
  history::update_history(dir.file("bbs/hist"), &n);
  for (const char* name : {"hist", "hist/2026-12-14.json", "hist/2026-12-14.html", "hist/index.html", "hist/semaines.csv"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file(std::string("bbs/") + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, 65534u) << name;
    EXPECT_EQ(st.st_gid, 65534u) << name;
  }
}

// ---- A week's run with the history ------------------------------------------------------

// The BBS directory itself as the history: the run's own lock serves, LOG.json is no
// stored week and is not named, the week is stored.
TEST(HistoryRun, TheCurrentDirectoryAsTheHistoryStoresTheWeek) {
  TempDir dir;
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {});
  const RunOutcome o = run_in(bbs, {"--history", ".", "TUKLOG.51"});
  EXPECT_EQ(o.status, 0) << o.screen << o.diagnostic;
  EXPECT_EQ(o.notes, "");
  EXPECT_TRUE(dir.exists("bbs/2026-12-14.json"));
  EXPECT_NE(o.screen.find("Historique mis \x85 jour (./index.html).\n"), std::string::npos) << o.screen;
}

// A weekly run reads each stored week once, in one go with the rebuild: the week it
// stores is taken from its own figures, never read back from the folder.
TEST(HistoryRun, AWeeklyRunReadsEachStoredWeekOnce) {
  TempDir dir;
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {});
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-11-30.json", stored("2026-11-30", "2026-12-06", "2026-12-07T06:00:00Z"));
  dir.write("hist/2026-12-07.json", stored("2026-12-07", "2026-12-13", "2026-12-14T06:00:00Z"));
  dir.write("hist/2026-12-14.json", good());
  const std::string hist = dir.file("hist");
  std::vector<platform::CallRecord> trace;
  platform::sync_directories();
  platform::record_calls(&trace);
  const RunOutcome o = run_in(bbs, {"--history", hist.c_str(), "TUKLOG.51"});
  platform::record_calls(nullptr);
  ASSERT_EQ(o.status, 0) << o.screen;
  std::map<std::string, int> opened;
  for (const platform::CallRecord& c : trace) {
    if (c.kind == platform::CallKind::open_read_in_folder) ++opened[c.path.substr(c.path.rfind('/') + 1)];
  }
  EXPECT_EQ(opened, (std::map<std::string, int>{{"2026-11-30.json", 1}, {"2026-12-07.json", 1}, {"2026-12-14.json", 1}}));
}

// A week run on its own last day, late in the evening (the next day already in UTC east of
// it, the same day here), is stored.
TEST(HistoryRun, AWeekMadeOnItsOwnLastDayIsStored) {
  TempDir dir;
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {}, "2026-12-20 21:00:00");
  std::tm tm{};
  ASSERT_NE(strptime("2026-12-20 21:30:00", "%Y-%m-%d %H:%M:%S", &tm), nullptr);
  tm.tm_isdst = -1;
  ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", std::to_string(std::mktime(&tm)).c_str(), 1), 0);
  const RunOutcome o = run_in(bbs, {"--history", "hist", "TUKLOG.51"});
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(dir.exists("bbs/hist/2026-12-14.json"));
}

// A port whose connections fell below half their median over the weeks of the 91 days
// before is named on standard error, once; the console, a port of too few weeks, one at
// half its median exactly and a week 98 days before are not counted. The sample week
// gives 31 connections to port A (VHF) and 26 to port B (UHF).
TEST(HistoryRun, APortGoneQuietIsNamedOnStandardError) {
  TempDir dir;
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {});
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  struct Stored {
    const char* first;
    std::int64_t a, b;
  };
  // Port A: 60, 70, 90, 100 over the last four weeks, a median of 80; the week 98 days
  // before (1000) would make it 90. Port B: 52 each week, twice the week's 26.
  for (const Stored& w : {Stored{"2026-09-07", 1000, 52}, Stored{"2026-11-16", 90, 52}, Stored{"2026-11-23", 60, 52},
                          Stored{"2026-11-30", 100, 52}, Stored{"2026-12-07", 70, 52}}) {
    const std::string first = w.first;
    const std::string last = vk::date_of_day(vk::day_number(first) + 6);
    const std::string made = vk::date_of_day(vk::day_number(first) + 7) + "T06:00:00Z";
    dir.write("hist/" + first + ".json", stored(first, last, made, "Q1BBS", 1, [&](std::vector<vk::ReportModel>& r) {
      r[0].connections.total = 5000;
      r[1].connections.total = static_cast<std::int32_t>(w.a);
      vk::ReportModel b = r[1];
      b.port = 'B';
      b.file = "LOG.B";
      b.connections.total = static_cast<std::int32_t>(w.b);
      r.insert(r.begin() + 2, b);
    }));
  }
  const RunOutcome o = run_in(bbs, {"--history", dir.file("hist").c_str(), "TUKLOG.51"});
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(o.diagnostic, "");
  EXPECT_EQ(o.notes, "varelko : port VHF (LOG.A) : 31 connexions cette semaine, contre 80 d'habitude (m\x82" "diane de 4 "
                     "semaines)\n");
  EXPECT_NE(o.screen.find("Historique mis"), std::string::npos);
}

// ---- The history's own commands ---------------------------------------------------------

const std::vector<std::string> utf8_env = {"LC_ALL=C.UTF-8", "SOURCE_DATE_EPOCH=1798700000"};

// The sample week's days moved back by weeks: 14..20 December less 7 * weeks days.
std::vector<std::pair<std::string, std::string>> weeks_back(int weeks) {
  std::vector<std::pair<std::string, std::string>> days;
  for (int d = 0; d < 7; ++d) {
    const std::string to = vk::date_of_day(vk::day_number("2026-12-14") + d - 7 * weeks);
    days.emplace_back("12" + std::to_string(14 + d), to.substr(5, 2) + to.substr(8, 2));
  }
  return days;
}

// Back-filling in one command: each log named stored in its order, or refused with its
// cause (a year its file's date cannot give, a week before the one stored before it, a log
// missing), one plain line each; the folder rebuilt once; the BBS directory byte for byte
// as it was; status 65 when a log was refused. The year given serves a log whose date
// cannot.
TEST(HistoryCommands, ImportStoresEachLogInOrderAndTouchesNothingOutsideTheFolder) {
  TempDir dir;
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.45", november);
  bbs_with_log(dir, "bbs", "TUKLOG.51", {});
  bbs_with_log(dir, "bbs", "TUKLOG.44", weeks_back(7));
  bbs_with_log(dir, "bbs", "TUKLOG.50", weeks_back(1), "2027-01-30 12:00:00");
  const std::vector<std::string> before = contents(dir, "bbs");
  const std::string hist = dir.file("hist");
  testing_support::ProgramResult r = testing_support::run_program(
      VARELKO_BIN, {"--history", hist, "--import", "TUKLOG.45", "TUKLOG.51", "TUKLOG.44", "TUKLOG.50", "TUKLOG.99"}, bbs,
      "", utf8_env);
  EXPECT_EQ(r.status, 65);
  const std::string older =
      "la semaine du 26/10/2026 au 01/11/2026 finit avant celle de TUKLOG.51, rang\xC3\xA9" "e avant elle : son "
      "ann\xC3\xA9" "e est-elle la bonne ?";
  const std::string year = "l'ann\xC3\xA9" "e de la semaine du 07/12 au 13/12 vient de la date du fichier (30/01/2027) : "
                           "donnez-la avec --year";
  EXPECT_EQ(r.out, " TUKLOG.45 : semaine du 03/11/2026 au 09/11/2026 rang\xC3\xA9" "e.\n"
                   " TUKLOG.51 : semaine du 14/12/2026 au 20/12/2026 rang\xC3\xA9" "e.\n"
                   " TUKLOG.44 : refus\xC3\xA9 : " + older + ".\n"
                   " TUKLOG.50 : refus\xC3\xA9 : " + year + ".\n"
                   " TUKLOG.99 : refus\xC3\xA9 : fichier ou r\xC3\xA9pertoire absent.\n"
                   "Historique mis \xC3\xA0 jour (" + hist + "/index.html).\n");
  EXPECT_EQ(r.err, "varelko : TUKLOG.44 : " + older + "\nvarelko : TUKLOG.50 : " + year +
                       "\nvarelko : TUKLOG.99 : fichier ou r\xC3\xA9pertoire absent\n");
  EXPECT_EQ(contents(dir, "bbs"), before);
  EXPECT_EQ(names_in(hist), (std::vector<std::string>{"2026-11-03.html", "2026-11-03.json", "2026-12-14.html",
                                                      "2026-12-14.json", "index.html", "semaines.csv"}));
  r = testing_support::run_program(VARELKO_BIN, {"--history", hist, "--year", "2026", "--import", "TUKLOG.50"}, bbs, "",
                                   utf8_env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, " TUKLOG.50 : semaine du 07/12/2026 au 13/12/2026 rang\xC3\xA9" "e.\n"
                   "Historique mis \xC3\xA0 jour (" + hist + "/index.html).\n");
  EXPECT_EQ(contents(dir, "bbs"), before);
}

// The sample week's days moved to the week of first day `first` ("YYYY-MM-DD").
std::vector<std::pair<std::string, std::string>> week_from(const std::string& first) {
  std::vector<std::pair<std::string, std::string>> days;
  for (int d = 0; d < 7; ++d) {
    const std::string to = vk::date_of_day(vk::day_number(first) + d);
    days.emplace_back("12" + std::to_string(14 + d), to.substr(5, 2) + to.substr(8, 2));
  }
  return days;
}

// A year back-filled as the guide says it (the old logs copied into one folder per year of
// the weeks' last days, some keeping their dates and some not, one command per year given
// that year, run in the BBS's directory) gives the same stored weeks, index and table, byte for byte, and the
// same list of weeks, as the 52 weekly runs on the same logs, each run the day after its
// week ends; the BBS's directory and the copies are left as they were.
TEST(HistoryCommands, WeeksImportedGiveTheIndexOfTheWeeklyRuns) {
  TempDir dir;
  std::vector<std::string> env = utf8_env;
  env.push_back("TZ=Europe/Paris");
  // From 2 June 2025 (week 23) to the week of 25 May 2026 (week 22): 30 weeks ending in
  // 2025, then 22 ending in 2026, the first of them from 29 December to 4 January.
  const std::string bbs = bbs_with_log(dir, "bbs", "TUKLOG.51", {});
  ASSERT_EQ(testing_support::run_program(VARELKO_BIN, {"--html", "--json", "TUKLOG.51"}, bbs, "", env).status, 0);
  ASSERT_EQ(::mkdir(dir.file("bbs/2025").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(dir.file("bbs/2026").c_str(), 0777), 0);
  ::mkdir(dir.file("weekly").c_str(), 0777);
  dir.write("weekly/LOGTUK.CNF", testing_support::read_file(std::string(EXAMPLES_DIR) + "/LOGTUK.CNF"));
  for (int k = 0; k < 52; ++k) {
    const std::string first = vk::date_of_day(vk::day_number("2025-06-02") + 7 * k);
    const std::string last = vk::date_of_day(vk::day_number(first) + 6);
    const int week = k < 30 ? 23 + k : k - 29;
    const std::string log = std::string("TUKLOG.") + (week < 10 ? "0" : "") + std::to_string(week);
    // The week's log as the BBS leaves it, last written the morning after its last day; it
    // is named by the same path as its copy, the only text of a week that tells the two apart.
    const std::string year = last.substr(0, 4);
    bbs_with_log(dir, "weekly/" + year, log, week_from(first), vk::date_of_day(vk::day_number(last) + 1) + " 08:00:00");
    const testing_support::ProgramResult r =
        testing_support::run_program(VARELKO_BIN, {"--history", "../h1", year + "/" + log}, dir.file("weekly"), "", env);
    ASSERT_EQ(r.status, 0) << first << r.out << r.err;
    // Its copy: those of 2025 keeping their dates, those of 2026 made after the last week
    // without keeping them.
    bbs_with_log(dir, "bbs/" + year, log, week_from(first),
                 last < "2026" ? vk::date_of_day(vk::day_number(last) + 1) + " 08:00:00" : "2026-06-03 12:00:00");
  }
  const auto everything = [&] {
    std::vector<std::string> all;
    for (const char* sub : {"bbs", "bbs/2025", "bbs/2026"}) {
      for (const std::string& n : names_in(dir.file(sub))) {
        struct stat st;
        if (::stat(dir.file(std::string(sub) + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          all.push_back(std::string(sub) + "/" + n + "=" + dir.read(std::string(sub) + "/" + n));
        }
      }
    }
    return all;
  };
  const std::vector<std::string> before = everything();
  for (const char* year : {"2025", "2026"}) {
    std::vector<std::string> args = {"--history", "historique", "--year", year, "--import"};
    for (const std::string& n : names_in(dir.file(std::string("bbs/") + year))) {
      if (n.rfind("TUKLOG.", 0) == 0) args.push_back(std::string(year) + "/" + n);
    }
    const testing_support::ProgramResult r = testing_support::run_program(VARELKO_BIN, args, bbs, "", env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(everything(), before);
  const std::vector<std::string> stored = names_in(dir.file("h1"));
  ASSERT_EQ(stored.size(), 2u * 52u + 2u);
  EXPECT_EQ(stored.front(), "2025-06-02.html");
  EXPECT_EQ(names_in(dir.file("bbs/historique")), stored);
  for (const std::string& n : stored) EXPECT_EQ(dir.read("h1/" + n), dir.read("bbs/historique/" + n)) << n;
  const testing_support::ProgramResult weekly =
      testing_support::run_program(VARELKO_BIN, {"--history", "h1", "--list"}, dir.path(), "", env);
  const testing_support::ProgramResult imported =
      testing_support::run_program(VARELKO_BIN, {"--history", "bbs/historique", "--list"}, dir.path(), "", env);
  EXPECT_EQ(weekly.out, imported.out);
  EXPECT_NE(weekly.out.find("2025-12-29.json\t2025-12-29\t2026-01-04\tQ1BBS\t"), std::string::npos) << weekly.out;
  EXPECT_EQ(history::load_archive(dir.file("h1")).weeks.size(), 52u);
}

// --list: one line per stored file that may be a week, in name order, its fields apart by
// tabs, empty where the file does not tell them; other names are not the history's.
TEST(HistoryCommands, ListGivesEachCandidateItsFieldsAndItsStatus) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-11-02.json", stored("2026-11-02", "2026-11-08", "2026-11-09T06:00:00Z"));
  dir.write("hist/2026-11-09.json", stored("2026-11-09", "2026-11-15", "2026-11-16T06:00:00Z", "Q9XYZ"));
  ASSERT_EQ(::symlink("2026-11-02.json", dir.file("hist/2026-11-16.json").c_str()), 0);
  dir.write("hist/2026-11-23.json", edited(stored("2026-11-23", "2026-11-29", "2026-11-30T06:00:00Z"),
                                           "\"last\": \"2026-11-29\"", "\"last\": null"));
  dir.write("hist/LOG.json", good());
  const std::string total = std::to_string(report_model('T', "2026-11-02", "2026-11-08", 2).connections.total);
  const testing_support::ProgramResult r =
      testing_support::run_program(VARELKO_BIN, {"--history", "hist", "--list"}, dir.path(), "", utf8_env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2026-11-02.json\t2026-11-02\t2026-11-08\tQ1BBS\t" + total + "\tadmise\n"
                   "2026-11-09.json\t2026-11-09\t2026-11-15\tQ9XYZ\t" + total + "\tsemaine d'un autre BBS (Q9XYZ)\n"
                   "2026-11-16.json\t\t\t\t\tlien symbolique\n"
                   "2026-11-23.json\t2026-11-23\t\tQ1BBS\t" + total + "\tdate absente\n");
}

// --remove: the week's data and page taken out through the folder (a link there removed,
// never what it leads to), then the rebuild; a week that is not there is said so, 65.
TEST(HistoryCommands, RemoveTakesTheWeeksTwoFilesOutAndRebuilds) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("hist").c_str(), 0777), 0);
  dir.write("hist/2026-12-07.json", stored("2026-12-07", "2026-12-13", "2026-12-14T06:00:00Z"));
  dir.write("hist/2026-12-07.html", "page");
  dir.write("hist/2026-12-14.json", good());
  dir.write("target", "kept");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("hist/2026-12-14.html").c_str()), 0);
  testing_support::ProgramResult r =
      testing_support::run_program(VARELKO_BIN, {"--history", "hist", "--remove", "2026-12-14"}, dir.path(), "", utf8_env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, " Semaine du 14/12/2026 retir\xC3\xA9" "e.\nHistorique mis \xC3\xA0 jour (hist/index.html).\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names_in(dir.file("hist")),
            (std::vector<std::string>{"2026-12-07.html", "2026-12-07.json", "index.html", "semaines.csv"}));
  EXPECT_EQ(dir.read("target"), "kept");
  EXPECT_EQ(dir.read("hist/semaines.csv").find("2026-12-14"), std::string::npos);
  r = testing_support::run_program(VARELKO_BIN, {"--history", "hist", "--remove", "2026-12-14"}, dir.path(), "", utf8_env);
  EXPECT_EQ(r.status, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "varelko : hist : aucune semaine du 14/12/2026 dans l'historique\n");
  r = testing_support::run_program(VARELKO_BIN, {"--history", "absent", "--list"}, dir.path(), "", utf8_env);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("varelko : absent : ", 0), 0u) << r.err;
  EXPECT_FALSE(dir.exists("absent"));
}

}  // namespace
