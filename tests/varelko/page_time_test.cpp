// When the pages say they were made: LOG.html's footer and the history index's show the
// time in the local time of the run that renders them, with that instant's offset from
// UTC; LOG.json keeps the time in UTC whatever the zone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "history/history.h"
#include "report/outputs.h"
#include "test_support.h"

namespace {

using Zone = testing_support::InTimeZone;

// The text of a page's footer, its markup taken out.
std::string footer_text(const std::string& page) {
  const std::size_t begin = page.find("<footer");
  const std::size_t end = page.find("</footer>");
  if (begin == std::string::npos || end == std::string::npos) return "";
  std::string text;
  bool in_tag = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (page[i] == '<') {
      in_tag = true;
    } else if (page[i] == '>') {
      in_tag = false;
    } else if (!in_tag) {
      text += page[i];
    }
  }
  return text;
}

vk::LogbookHeading heading(const std::string& generated) {
  vk::LogbookHeading h;
  h.program = "VARELKO 2.06";
  h.bbs_call = "Q1BBS";
  h.log_name = "TUKLOG.01";
  h.lines = 12;
  h.generated = generated;
  return h;
}

vk::history::Archive archive(const std::string& generated) {
  vk::history::ArchivedWeek week;
  week.source = "2026-12-28.json";
  week.first_day = "2026-12-28";
  week.last_day = "2027-01-03";
  week.generated = generated;
  week.bbs = "Q1BBS";
  week.log = "TUKLOG.01";
  week.reports.emplace_back();
  vk::history::Archive a;
  a.weeks.push_back(week);
  return a;
}

TEST(PageTime, BothFootersShowTheLocalTimeWithItsOffset) {
  struct Case {
    const char* zone;
    const char* generated;  // UTC
    const char* shown;      // worked out by hand from the zone's rule
  };
  const std::vector<Case> cases = {
      // Paris in winter: an hour ahead.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2027-01-04T01:53:00Z", "04/01/2027 à 02:53 (UTC+01:00)"},
      // Paris in summer: two hours ahead, past midnight, so the next day.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-07-01T22:30:00Z", "02/07/2026 à 00:30 (UTC+02:00)"},
      {"UTC0", "2027-01-04T01:53:00Z", "04/01/2027 à 01:53 (UTC+00:00)"},
      // Three hours and a half behind: the evening before, and the offset's minutes.
      {"NST3:30", "2027-01-04T01:53:00Z", "03/01/2027 à 22:23 (UTC-03:30)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.generated);
    Zone zone(c.zone);
    EXPECT_EQ(footer_text(vk::logbook_html(heading(c.generated), {})),
              std::string("Livre de Bord établi par VARELKO 2.06 à partir de TUKLOG.01, le ") + c.shown + ".");
    EXPECT_EQ(footer_text(vk::history::index_html(archive(c.generated))),
              std::string("Fait par VARELKO à partir des semaines stockées dans ce dossier ; la plus récente a été "
                          "faite le ") +
                  c.shown + ".");
  }
}

TEST(PageTime, TheDataKeepTheTimeInUtcAndThePagesDifferOnlyInTheirFooter) {
  const std::string generated = "2027-01-04T01:53:00Z";
  std::string json_paris;
  std::string html_paris;
  std::string index_paris;
  {
    Zone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    json_paris = vk::logbook_json(heading(generated), {});
    html_paris = vk::logbook_html(heading(generated), {});
    index_paris = vk::history::index_html(archive(generated));
  }
  Zone zone("UTC0");
  EXPECT_EQ(vk::logbook_json(heading(generated), {}), json_paris);
  EXPECT_NE(json_paris.find("\"2027-01-04T01:53:00Z\""), std::string::npos);
  auto without_footer = [](const std::string& page) {
    return page.substr(0, page.find("<footer")) + page.substr(page.find("</footer>"));
  };
  const std::string html_utc = vk::logbook_html(heading(generated), {});
  const std::string index_utc = vk::history::index_html(archive(generated));
  EXPECT_NE(html_utc, html_paris);
  EXPECT_EQ(without_footer(html_utc), without_footer(html_paris));
  EXPECT_NE(index_utc, index_paris);
  EXPECT_EQ(without_footer(index_utc), without_footer(index_paris));
}

}  // namespace
