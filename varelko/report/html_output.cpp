// LOG.html: the week at a glance, one page that stands alone (its style and charts are
// inline, nothing is fetched from elsewhere, nothing runs), so that it works from a file,
// offline or on any web server, and prints. Every chart has a text alternative and its
// numbers in a table beside it. The page is written through the HTML writer, which
// escapes every text of the log or the configuration.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/calendar.h"
#include "html_writer.h"
#include "outputs.h"
#include "page_texts.h"
#include "platform/cp437.h"

namespace vk {
namespace {

using html::Cell;
using html::Row;
using html::Table;
using html::Writer;

// The buffer holds two digits and the closing null with one byte to spare. Callers pass hours from
// 0 to 23, so 7 gives "07".
std::string two_digits(int h) {
  char s[4];
  std::snprintf(s, sizeof s, "%02d", h);
  return s;
}

// The id of a report's section, and the prefix of the ids inside it. A port is named by its
// position in port_alphabet and not by its own character, so the id stays plain ASCII: the port at
// position 2 gives "port-2". The links of the navigation and report() both call this, which keeps
// each link and its target equal.
std::string section_id(const ReportModel& r) {
  if (r.all_ports) return "tous-les-ports";
  return "port-" + std::to_string(port_alphabet.find(r.port));
}

using html::name_and_label;

// The heading of a port: its name and its label, as the report's title shows them.
std::string port_title(const ReportModel& r) {
  if (r.all_ports) return std::string(page::all_ports);
  return html::port_title(r.name, r.label);
}

// A day of the period as both pages write a date, "14/12/2026" ("14/12" when its year is
// unknown).
std::string day_with_year(std::string day, std::string_view iso) {
  if (iso.size() == 10) return shown_date(iso);
  std::replace(day.begin(), day.end(), '-', '/');
  return day;
}

std::string minutes(std::int64_t m) { return html::number(m) + std::string(page::minutes_unit); }

// A column's meaning depends on the kind of report as well as on k, so column_meaning() picks the
// index into the legend lines.
std::string_view legend_line(int k, bool all_ports) { return page::legend_lines[column_meaning(k, all_ports)]; }

// The text alternative of an hour chart: the total, then every hour that has some.
std::string hours_text(const GridFigures& g) {
  // With 3 connections at 9 and 1 at 14, the text gives the total 4, then "09" and "14" with their
  // counts, then the words saying there is nothing at the other hours.
  std::string t = std::string(page::total_column) + " : " + html::number(g.total) + ". ";
  bool first = true;
  bool all = true;
  for (int h = 0; h < 24; ++h) {
    if (g.hours[h] == 0) {
      all = false;
      continue;
    }
    if (!first) t += ", ";
    first = false;
    t += two_digits(h) + std::string(page::hour_suffix) + " : " + html::number(g.hours[h]);
  }
  // The closing words need both an hour with a count and an hour without one. When all 24 hours
  // have a count, there are no other hours to speak of.
  if (!first && !all) {
    t += " ; ";
    t += page::none_at_other_hours;
  }
  return t + ".";
}

class Page {
 public:
  Page(const LogbookHeading& heading, const std::vector<ReportModel>& reports)
      : heading_(heading), reports_(reports) {}

  std::string build() {
    // The reports of all ports first: the week as a whole, then each port.
    std::vector<const ReportModel*> order;
    for (const ReportModel& r : reports_) {
      if (r.all_ports) order.push_back(&r);
    }
    for (const ReportModel& r : reports_) {
      if (!r.all_ports) order.push_back(&r);
    }
    const std::string bbs = platform::cp437_glyphs(heading_.bbs_call);
    const std::string log = platform::cp437_glyphs(heading_.log_name);
    html::begin_page(w_, {std::string(page::title) + bbs + " \xE2\x80\x93 " + log,
                          platform::cp437_glyphs(heading_.program), html::logbook_css});
    w_.open("header", {{"class", "page"}}).newline().open("div", {{"class", "wrap"}}).newline();
    w_.element("h1", std::string(page::title) + bbs).newline();
    w_.open("p", {{"class", "meta"}}).text(std::string(page::log_word) + log);
    if (!reports_.empty()) {
      w_.text(" \xC2\xB7 ");
      write_period(reports_.front());
    }
    std::string meta = " \xC2\xB7 " + html::number(heading_.lines);
    meta += page::lines_read;
    const std::size_t ports = order.empty() ? 0 : order.size() - 1;
    meta += " \xC2\xB7 " + html::number(static_cast<std::int64_t>(ports));
    meta += ports == 1 ? page::one_port : page::ports_word;
    w_.text(meta).close("p").newline();
    w_.open("nav", {{"aria-label", std::string(page::sections_nav)}}).open("ul").newline();
    for (const ReportModel* r : order) {
      w_.open("li").element("a", {{"href", "#" + section_id(*r)}}, port_title(*r)).close("li").newline();
    }
    w_.close("ul").close("nav").newline().close("div").newline().close("header").newline();
    w_.open("main", {{"class", "wrap"}}).newline();
    for (const ReportModel* r : order) report(*r);
    print_legend();
    w_.close("main").newline();
    w_.open("footer", {{"class", "wrap"}});
    std::string made = std::string(page::made_by) + platform::cp437_glyphs(heading_.program) + std::string(page::made_from) + log;
    w_.open("p").text(made);
    // When the page was made, in the local time of the run that renders it.
    if (const std::optional<ShownTime> made_on = shown_local_time(heading_.generated)) {
      w_.text(page::made_on).element("span", {{"class", "date"}}, made_on->date).text(page::made_at);
      w_.element("span", {{"class", "date"}}, made_on->time + " (" + made_on->offset + ")");
    }
    w_.text(".").close("p");
    w_.close("footer").newline();
    html::end_page(w_);
    return w_.take_string();
  }

 private:
  // Joins the current section's id and a short name, as in "port-0-titre". The same short name can
  // thus serve in each report without two elements sharing an id. It relies on section_, which
  // report() sets.
  std::string id(std::string_view what) const { return section_ + "-" + std::string(what); }

  // A scrolling box's name: what it holds, then whose report it is, unique on the page.
  std::string box_label(std::string_view what) const { return std::string(what) + " \xE2\x80\x93 " + title_; }

  // "du A au B", each date kept on one line (a browser would break it at a hyphen).
  void write_period(const ReportModel& r) {
    w_.text(page::period_from).element("span", {{"class", "date"}}, day_with_year(r.first_day, r.first_date));
    w_.text(page::period_to).element("span", {{"class", "date"}}, day_with_year(r.last_day, r.last_date));
  }

  void heading(std::string_view tag, std::string_view text) { w_.element(tag, text).newline(); }

  // A heading and what it heads printed on one page: a group that a page break does not
  // cut unless it is longer than a page.
  void keep() { w_.open("div", {{"class", "keep"}}).newline(); }
  void end_keep() { w_.close("div").newline(); }

  void note(std::string_view css_class, std::string_view text) {
    w_.element("p", {{"class", std::string(css_class)}}, text).newline();
  }

  void report(const ReportModel& r) {
    section_ = section_id(r);
    title_ = port_title(r);
    w_.open("section", {{"class", "report"}, {"id", section_}, {"aria-labelledby", id("titre")}}).newline();
    keep();
    // The report's file name set apart: on screen by a space of its own, for a screen
    // reader by a comma it speaks as a pause, so that the heading is read as words.
    w_.open("h2", {{"id", id("titre")}}).text(title_).open("span", {{"class", "file"}});
    w_.element("span", {{"class", "sr"}}, ", ").text(r.file).close("span").close("h2");
    w_.newline();
    w_.open("p", {{"class", "period"}});
    write_period(r);
    w_.close("p").newline();
    summary(r);
    end_keep();
    port_time(r);
    keep();
    heading("h3", page::conn_per_hour);
    hour_chart(r.connections, page::conn_per_hour, "conn", "hours");
    end_keep();
    heat_grid(r.connections, page::conn_grid, "heat");
    forwards(r);
    keep();
    stations(r);
    end_keep();
    keep();
    most_active(r);
    end_keep();
    function_table(r);
    w_.close("section").newline();
  }

  void summary(const ReportModel& r) {
    w_.open("div", {{"class", "cards"}, {"role", "group"}, {"aria-label", std::string(page::summary)}}).newline();
    html::write_card(w_, page::connections, html::number(r.connections.total));
    html::write_card(w_, page::connected_time, minutes(r.minutes),
                     html::number(r.minutes / 60) + " h " + html::number(r.minutes - 60 * (r.minutes / 60)) + " min");
    html::write_card(w_, page::per_connection, minutes(r.minutes_per_connection));
    html::write_card(w_, page::per_user, minutes(r.minutes_per_user));
    html::write_card(w_, page::users, (r.users_marked() ? ">" : "") + html::number(r.users));
    html::write_card(w_, page::messages_read, html::number(r.messages_read));
    html::write_card(w_, page::messages_killed, html::number(r.messages_killed));
    if (r.all_ports) html::write_card(w_, page::log_lines, html::number(r.lines));
    w_.close("div").newline();
  }

  // LOG.T's minutes of each port, under its cards.
  void port_time(const ReportModel& r) {
    if (!r.port_minutes.empty()) {
      keep();
      std::int32_t most = 1;
      for (const PortMinutes& p : r.port_minutes) most = std::max(most, p.minutes);
      // A topic of the report like the others that follow, set smaller under the cards.
      w_.element("h3", {{"class", "sub"}}, page::by_port).newline();
      Table t;
      t.css_class = "rank";
      t.head.push_back({{html::column_heading(page::port_column, "name"), html::column_heading(page::minutes_column),
                         decoration()}, ""});
      for (const PortMinutes& p : r.port_minutes) {
        t.body.push_back({{html::row_heading(name_and_label(p.name, p.label)), html::number_cell(p.minutes),
                           html::bar_cell(p.minutes, most)}, ""});
      }
      html::write_table(w_, t);
      end_keep();
    }
  }

  // An empty head cell above a column of bars.
  static Cell decoration() {
    // Hidden from screen readers like the cells that bar_cell() makes below it, so the column is
    // left out as a whole.
    Cell c;
    c.aria_hidden = true;
    return c;
  }

  // Bars of the 24 hours of a grid's totals; the text alternative names every hour
  // that has some.
  void hour_chart(const GridFigures& g, std::string_view title, std::string_view what, std::string_view classes) {
    // The argument "what" becomes part of the chart's id, so two charts of one report need
    // different ones; "conn" and "fwd" are used.
    html::BarChart c;
    c.id = id(what);
    c.css_class = std::string(classes);
    c.title = std::string(title);
    c.description = hours_text(g);
    for (int h = 0; h < 24; ++h) {
      c.labels.push_back(two_digits(h));
      // An hour without any count is passed as a present zero, not as an absent value. The chart
      // then draws a bar of no height and writes no number over it.
      c.values.emplace_back(g.hours[h]);
    }
    c.caption = std::string(page::grid_numbers);
    html::write_bar_chart(w_, c);
  }

  // A day x hour grid as a table whose cells are shaded by their count.
  void heat_grid(const GridFigures& g, std::string_view caption, std::string_view classes) {
    int most = 0;
    for (const DayFigures& d : g.days) {
      for (std::uint16_t v : d.hours) most = std::max<int>(most, v);
    }
    Table t;
    t.caption = std::string(caption);
    t.label = box_label(caption);
    t.css_class = std::string(classes);
    t.scrolls = true;
    Row head{{html::column_heading(page::day_column)}, ""};
    for (int h = 0; h < 24; ++h) head.cells.push_back(html::column_heading(two_digits(h)));
    head.cells.push_back(html::column_heading(page::total_column, "t"));
    t.head.push_back(std::move(head));
    for (const DayFigures& d : g.days) {
      Row row{{html::row_heading(d.overflow ? std::string(page::later_days) : d.date)}, ""};
      for (std::uint16_t v : d.hours) {
        const int level = v == 0 || most == 0 ? 0 : std::clamp((5 * v + most - 1) / most, 1, 5);
        row.cells.push_back(html::number_cell(v, "h" + std::to_string(level)));
      }
      row.cells.push_back(html::number_cell(d.total, "t"));
      t.body.push_back(std::move(row));
    }
    Row foot{{html::row_heading(page::total_column)}, ""};
    for (std::uint16_t v : g.hours) foot.cells.push_back(html::number_cell(v));
    foot.cells.push_back(html::number_cell(g.total, "t"));
    t.foot.push_back(std::move(foot));
    html::write_table(w_, t);
  }

  void forwards(const ReportModel& r) {
    keep();
    heading("h3", page::forwards);
    w_.open("div", {{"class", "cards"}}).newline();
    html::write_card(w_, page::forwarded, html::number(r.forwarded));
    html::write_card(w_, page::fwd_received, html::number(r.fwd_received));
    html::write_card(w_, page::rev_received, html::number(r.rev_received));
    html::write_card(w_, page::refused, html::number(r.refused));
    w_.close("div").newline();
    if (r.forwards.total == 0) {
      note("note", page::no_forward);
      end_keep();
      return;
    }
    end_keep();
    keep();
    heading("h4", page::fwd_per_hour);
    hour_chart(r.forwards, page::fwd_per_hour, "fwd", "hours fwd");
    end_keep();
    heat_grid(r.forwards, page::fwd_grid, "heat fwdgrid");
  }

  void stations(const ReportModel& r) {
    heading("h3", page::stations);
    if (r.station_warning()) note("warn", page::station_overflow);
    if (r.stations.empty()) {
      note("note", page::no_station);
      return;
    }
    std::int64_t most = 1;
    for (const StationFigures& s : r.stations) {
      most = std::max<std::int64_t>(most, std::int64_t{std::max(s.received_bytes, 0)} + std::max(s.sent_bytes, 0));
    }
    Table t;
    t.css_class = "data stations";
    t.scrolls = true;
    t.label = box_label(page::stations);
    Cell received = html::column_heading(page::received);
    received.colgroup = true;
    received.colspan = 2;
    Cell sent = html::column_heading(page::sent);
    sent.colgroup = true;
    sent.colspan = 2;
    t.head.push_back({{Cell{}, received, sent, Cell{}, Cell{}}, ""});
    Writer volume;
    volume.text(page::volume_column);
    volume.open("span", {{"class", "key r"}, {"aria-hidden", "true"}}).close("span").text(page::received);
    volume.open("span", {{"class", "key s"}, {"aria-hidden", "true"}}).close("span").text(page::sent);
    t.head.push_back({{html::column_heading(page::station_column, "name"), html::column_heading(page::messages_column),
                       html::column_heading(page::bytes_column), html::column_heading(page::messages_column),
                       html::column_heading(page::bytes_column), html::column_heading(page::rate_column),
                       html::markup_cell(volume.take(), true, "name")},
                      ""});
    bool any_nc = false;
    for (const StationFigures& s : r.stations) {
      Row row{{html::row_heading(platform::cp437_glyphs(s.call_sign)), html::faint_zero_cell(s.received_messages),
               html::faint_zero_cell(s.received_bytes), html::faint_zero_cell(s.sent_messages),
               html::faint_zero_cell(s.sent_bytes)},
              s.overflow ? "overflow" : ""};
      if (s.bits_per_second) {
        row.cells.push_back(html::number_cell(*s.bits_per_second));
      } else {
        any_nc = true;
        Writer nc;
        nc.element("abbr", {{"title", "non calcul\xC3\xA9"}}, page::not_computed);
        row.cells.push_back(html::markup_cell(nc.take()));
      }
      Writer split;
      split.open("div", {{"class", "split"}});
      split.open("span", {{"class", "r"}, {"style", html::width_style(s.received_bytes, most)}}).close("span");
      split.open("span", {{"class", "s"}, {"style", html::width_style(s.sent_bytes, most)}}).close("span");
      split.close("div");
      Cell bars = html::markup_cell(split.take(), false, "name");
      bars.aria_hidden = true;
      row.cells.push_back(std::move(bars));
      t.body.push_back(std::move(row));
    }
    html::write_table(w_, t);
    if (any_nc) note("note", page::not_computed_note);
  }

  // The ten users with the most connections, and the ten with the most time, with a
  // bar each; the overflow row gathers many users and takes no part.
  void most_active(const ReportModel& r) {
    heading("h3", page::most_active);
    // The console and the neighbouring BBSs are set apart from the users who call in: the
    // console's own report and the stations' table show them.
    std::vector<const UserFigures*> users;
    bool set_apart = false;
    for (const UserFigures& u : r.user_rows) {
      if (u.overflow) continue;
      const bool apart = r.caller(u) != CallerKind::user;
      set_apart = set_apart || apart;
      if (!apart) users.push_back(&u);
    }
    if (set_apart) note("note", page::set_apart_note);
    if (users.empty()) {
      note("note", page::no_user);
      return;
    }
    w_.open("div", {{"class", "two"}}).newline();
    ranking(users, page::by_connections, "", [](const UserFigures& u) { return std::int64_t{u.counters[nbc]}; });
    ranking(users, page::by_time, "t", [](const UserFigures& u) { return std::int64_t{u.minutes}; });
    w_.close("div").newline();
  }

  template <typename Value>
  void ranking(std::vector<const UserFigures*> users, std::string_view title, std::string_view kind, Value value) {
    // The one ranking of users: by connections, then minutes, then call sign; the table
    // by time puts minutes first.
    const bool by_time = !kind.empty();
    std::sort(users.begin(), users.end(), [&](const UserFigures* a, const UserFigures* b) {
      const std::int64_t ca = a->counters[nbc], cb = b->counters[nbc];
      return by_time ? ranks_before(a->minutes, ca, a->call_sign, b->minutes, cb, b->call_sign)
                     : ranks_before(ca, a->minutes, a->call_sign, cb, b->minutes, b->call_sign);
    });
    if (users.size() > ranked_on_week_page) users.resize(ranked_on_week_page);
    const std::int64_t most = std::max<std::int64_t>(1, value(*users.front()));
    Table t;
    t.caption = std::string(title);
    t.css_class = "rank";
    t.head.push_back({{html::column_heading(page::user_column, "name"),
                       html::column_heading(kind.empty() ? page::connections : page::minutes_column), decoration()},
                      ""});
    for (const UserFigures* u : users) {
      t.body.push_back({{html::row_heading(platform::cp437_glyphs(u->call_sign)), html::number_cell(value(*u)),
                         html::bar_cell(value(*u), most, kind)},
                        ""});
    }
    html::write_table(w_, t);
  }

  static Cell abbreviated_heading(std::string_view heading_text, std::string_view meaning) {
    // The short heading carries its meaning as the title of an abbr element, so it needs markup
    // and not a plain text cell.
    Writer w;
    w.element("abbr", {{"title", std::string(meaning)}}, heading_text);
    return html::markup_cell(w.take(), true);
  }

  void function_table(const ReportModel& r) {
    // Not kept whole: a table of many users, longer than a page, would be moved past the
    // rest of the page it could begin on. Its heading stays with its first rows.
    heading("h3", page::functions);
    if (r.user_warning()) note("warn", page::user_overflow);
    Table t;
    t.css_class = "data functions";
    t.scrolls = true;
    t.label = box_label(page::functions);
    Row head{{html::column_heading(page::call_column, "name"), abbreviated_heading(page::time_column, page::legend_time)},
             ""};
    for (int k = first_counter; k <= last_counter; ++k) {
      head.cells.push_back(abbreviated_heading(counter_heading(k, r.all_ports), legend_line(k, r.all_ports)));
    }
    t.head.push_back(std::move(head));
    for (const UserFigures& u : r.user_rows) {
      Cell call = html::row_heading(platform::cp437_glyphs(u.call_sign));
      if (u.overflow) call.title = std::string(page::others_row);
      Row row{{call, html::text_cell(u.minutes == 0 ? std::string("<1") : html::number(u.minutes))},
              u.overflow ? "overflow" : ""};
      for (int k = first_counter; k <= last_counter; ++k) row.cells.push_back(html::faint_zero_cell(u.counters[k]));
      t.body.push_back(std::move(row));
    }
    // How many rows the table has is said above it, not in its foot: the first column is
    // then as wide as the call signs, and a phone shows more of the figures beside it.
    t.caption = html::number(r.user_row_count) + std::string(r.user_row_count == 1 ? page::one_row_word : page::rows_word);
    Row foot{{html::row_heading(page::total_column), html::number_cell(r.user_totals.minutes)}, ""};
    for (int k = first_counter; k <= last_counter; ++k) foot.cells.push_back(html::number_cell(r.user_totals.counters[k]));
    t.foot.push_back(std::move(foot));
    html::write_table(w_, t);

    w_.open("div", {{"class", "legend-block"}}).newline();
    heading("h4", page::legend);
    write_legend(!r.all_ports, r.all_ports);
    w_.close("div").newline();
  }

  // The legend of the function table: the eighth column's line of a port's report, of
  // LOG.T's, or both.
  void write_legend(bool port_line, bool all_ports_line) {
    Table legend;
    legend.css_class = "legend";
    legend.head.push_back({{html::column_heading(page::legend_column), html::column_heading(page::meaning_column, "name")},
                           ""});
    legend.body.push_back({{html::row_heading(page::time_column), html::text_cell(page::legend_time)}, ""});
    const auto line = [&](int k, bool all) {
      legend.body.push_back({{html::row_heading(counter_heading(k, all)), html::text_cell(legend_line(k, all))}, ""});
    };
    for (int k = first_counter; k <= last_counter; ++k) {
      // Only the column xf_mk is written according to the flags. The others get one line each,
      // taken from the port's version, even in the legend of all ports.
      if (k != xf_mk) {
        line(k, false);
        continue;
      }
      if (port_line) line(k, false);
      if (all_ports_line) line(k, true);
    }
    html::write_table(w_, legend);
  }

  // Printed, the legend stands once after the reports, with the eighth column of both
  // kinds of report; on screen each report has its own.
  void print_legend() {
    w_.open("section", {{"class", "print-only print-legend"}, {"aria-hidden", "true"}}).newline();
    heading("h3", page::legend);
    // Both flags are set, so the column that differs has two lines here, the port's first.
    write_legend(true, true);
    w_.close("section").newline();
  }

  const LogbookHeading& heading_;
  const std::vector<ReportModel>& reports_;
  std::string section_;
  std::string title_;  // the report's, as its heading shows it
  Writer w_;
};

}  // namespace

// Returns the complete page as UTF-8. The texts of the heading and the reports come in as code
// page 437 where the page converts them, so they must not be converted beforehand.
std::string logbook_html(const LogbookHeading& heading, const std::vector<ReportModel>& reports) {
  return Page(heading, reports).build();
}

}  // namespace vk
