// index.html: the stored weeks at a glance, one page that stands alone like the week's
// own (its style and charts inline, nothing fetched, nothing run), made from the archive
// alone through the page writer, which escapes every text. Every chart has a text
// alternative and its figures in a table. A week missing between two stored ones is shown
// missing, never joined over; the weeks before the oldest stored one are not shown at
// all: the archive had not begun.

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "common/calendar.h"
#include "history.h"
#include "history_texts.h"
#include "platform/cp437.h"
#include "report/html_writer.h"
#include "report/model.h"
#include "report/page_texts.h"

namespace vk::history {

// The page's style sheet, made from history/history.css at build time.
extern const std::string_view index_css;

namespace {

namespace tx = text::page_text;

// A text of a stored week for the page: the model's code page 437 as UTF-8, a control
// character shown as its glyph as on the BBS's screen. The page's writer escapes it.
std::string clean(std::string_view s) { return platform::cp437_glyphs(s); }

// A link to a file of the folder: every byte but the unreserved ones percent-encoded, so
// that no name can leave the folder or become a scheme.
std::string href(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "./";
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

using html::Cell;
using html::Row;
using html::Table;
using html::Writer;

// How many user rows the ranking shows, and how many weeks the charts span at most.
constexpr std::size_t ranked_users = ranked_on_index;
constexpr std::size_t ranked_stations = 40;
constexpr int chart_weeks = 52;
constexpr int recent_weeks = 13;

using html::number;

// A slot's label on the chart's axis, "DD/MM", and its year, which the chart writes where
// the year changes from one label shown to the next (and on the first), so that no week is
// read in the wrong year.
std::string axis_day(std::string_view iso) { return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)); }

// "1 semaine stockée", "3 semaines stockées".
std::string stored_weeks(std::int64_t n) {
  return number(n) + std::string(n > 1 ? tx::weeks_stored : tx::week_stored);
}

std::string port_name(const ReportFigures& r) {
  return html::port_title(r.name, r.label);
}

// The ports the archive knows, in the alphabet's order, each named as its newest week
// names it.
struct Port {
  char letter;
  std::string shown;
  int colour;
};

std::vector<Port> ports_of(const Archive& a) {
  // The ports a report has, @ to H, in the order of the alphabet of ports.
  const std::string_view alphabet = table_ports;
  std::map<char, std::string> names;
  for (const ArchivedWeek& w : a.weeks) {
    for (const ReportFigures& r : w.reports) {
      if (r.port != 'T') names[r.port] = port_name(r);
    }
  }
  std::vector<Port> out;
  for (char c : alphabet) {
    auto it = names.find(c);
    if (it != names.end()) out.push_back(Port{c, it->second, static_cast<int>(alphabet.find(c))});
  }
  return out;
}

std::int64_t port_connections(const ArchivedWeek& w, char port) {
  for (const ReportFigures& r : w.reports) {
    if (r.port == port) return r.connections;
  }
  return 0;
}

// A cell that holds a note and keeps it in view as a wide table scrolls.
Cell held_cell(std::string_view text, int colspan, std::string css_class = "") {
  Writer w;
  w.element("span", {{"class", "held"}}, text);
  Cell c = html::markup_cell(w.take(), false, std::move(css_class));
  c.colspan = colspan;
  return c;
}

Row heading_row(std::initializer_list<std::string_view> names) {
  Row r;
  for (std::string_view n : names) r.cells.push_back(html::column_heading(std::string(n)));
  return r;
}

class IndexPage {
 public:
  explicit IndexPage(const Archive& a) : a_(a) {
    // The slots from the newest stored week back to the oldest one, that one included.
    std::int64_t span = 0;
    if (!a.weeks.empty()) {
      newest_day_ = day_number(a.weeks.back().first_day);
      span = slot_of(a.weeks.front()) + 1;
    }
    // The week slots of the charts: slot 0 is the newest stored week, slot k the week k
    // weeks before it; a stored week takes the slot nearest its first day.
    for (const ArchivedWeek& w : a.weeks) {
      const std::int64_t slot = slot_of(w);
      if (slot >= 0 && slot < 2 * chart_weeks) slots_[static_cast<std::size_t>(slot)] = &w;
    }
    chart_slots_ = static_cast<int>(std::min<std::int64_t>(chart_weeks, span));
    recent_slots_ = static_cast<int>(std::min<std::int64_t>(recent_weeks, span));
    ports_ = ports_of(a);
  }

  std::string page() {
    html::begin_page(w_, {std::string(tx::title) + bbs(), "", index_css});
    head();
    w_.open("main", {{"class", "wrap"}}).newline();
    if (a_.weeks.empty()) {
      w_.open("section").element("p", tx::no_week);
      w_.close("section").newline();
    } else {
      // The charts first: the table of every week, as long as the archive, ends the page.
      per_week();
      hours();
      users();
      weeks_table();
    }
    w_.close("main").newline();
    foot();
    html::end_page(w_);
    return w_.take_string();
  }

 private:
  std::int64_t slot_of(const ArchivedWeek& w) const { return (newest_day_ - day_number(w.first_day) + 3) / 7; }

  std::string bbs() const { return a_.weeks.empty() ? std::string() : clean(a_.weeks.back().bbs); }

  void head() {
    w_.open("header", {{"class", "page"}}).open("div", {{"class", "wrap"}}).newline();
    w_.element("h1", std::string(tx::title) + bbs()).newline();
    const std::size_t n = a_.weeks.size();
    std::string said = stored_weeks(static_cast<std::int64_t>(n));
    if (n != 0) said += std::string(tx::comma_from) + shown_date(a_.weeks.front().first_day) + std::string(tx::to) +
                      shown_date(a_.weeks.back().last_day);
    w_.open("p", {{"class", "meta"}}).text(said + std::string(tx::in_a_spreadsheet));
    w_.element("a", {{"href", "./semaines.csv"}}, "semaines.csv").text(".").close("p").newline();
    if (n != 0) {
      w_.open("nav", {{"aria-label", std::string(tx::sections)}}).open("ul");
      for (const auto& [id, name] : {std::pair<const char*, std::string_view>{"semaines", tx::the_weeks},
                                     {"par-semaine", tx::per_week},
                                     {"heures", tx::hours_of_day},
                                     {"utilisateurs", tx::users_nav}}) {
        w_.open("li").element("a", {{"href", std::string("#") + id}}, name).close("li");
      }
      w_.close("ul").close("nav").newline();
    }
    w_.close("div").close("header").newline();
  }

  void foot() {
    w_.open("footer", {{"class", "wrap"}}).open("p").text(tx::made_by);
    // When the newest week was made, in the local time of the run that renders the index;
    // the date, and the time with its offset, each kept on one line.
    if (!a_.weeks.empty()) {
      if (const std::optional<ShownTime> made = shown_local_time(a_.weeks.back().generated)) {
        w_.text(tx::newest_made_on).element("span", {{"class", "date"}}, made->date).text(tx::at);
        w_.element("span", {{"class", "date"}}, made->time + " (" + made->offset + ")");
      }
    }
    w_.text(".").close("p").close("footer").newline();
  }

  void begin_section(const char* id, std::string_view title) {
    const std::string title_id = std::string(id) + "-titre";
    w_.open("section", {{"id", id}, {"aria-labelledby", title_id}}).newline();
    w_.element("h2", {{"id", title_id}}, title).newline();
  }

  // The weeks, newest first, each linked to its page, the missing ones between them said.
  void weeks_table() {
    begin_section("semaines", tx::the_weeks);
    Table t;
    t.caption = tx::weeks_caption;
    t.css_class = "weeks";
    t.scrolls = true;
    // The forwards received as LOG.T counts them: by forward and by reverse forward apart.
    t.head.push_back(heading_row({tx::week, tx::connections, tx::minutes, tx::users, tx::messages_read, tx::messages_killed,
                                  tx::received, tx::reverse_received, tx::forwarded}));
    constexpr int figure_count = 8;
    std::int64_t sums[figure_count] = {};
    for (std::size_t i = a_.weeks.size(); i-- > 0;) {
      const ArchivedWeek& w = a_.weeks[i];
      const ReportFigures& total = w.total();
      const std::int64_t figures[figure_count] = {total.connections,   total.minutes,         total.users,
                                                  total.messages_read, total.messages_killed, total.fwd_received,
                                                  total.rev_received,  total.forwarded};
      Row r;
      r.css_class = "week";
      const std::string dates = shown_date(w.first_day) + " \xE2\x80\x93 " + shown_date(w.last_day);
      if (!w.page.empty()) {
        Writer link;
        link.element("a", {{"href", href(w.page)}}, dates);
        r.cells.push_back(html::markup_cell(link.take(), true));
      } else {
        r.cells.push_back(html::row_heading(dates));
      }
      for (int k = 0; k < figure_count; ++k) {
        r.cells.push_back(html::faint_zero_cell(figures[k]));
        if (k != 2) sums[k] += figures[k];
      }
      t.body.push_back(std::move(r));
      if (i > 0) gap_row(t, a_.weeks[i - 1], w);
    }
    // The total as the table's last row, not its foot: a printed table repeats its foot
    // on every page, and each total is printed once.
    Row total;
    total.css_class = "total";
    total.cells.push_back(html::row_heading(tx::total));
    for (int k = 0; k < figure_count; ++k) total.cells.push_back(k == 2 ? html::text_cell("") : html::number_cell(sums[k]));
    t.body.push_back(std::move(total));
    html::write_table(w_, t);
    w_.element("p", {{"class", "note"}},
               tx::users_do_not_add_up)
        .newline();
    w_.close("section").newline();
  }

  // The weeks missing between an older and a newer stored week.
  static void gap_row(Table& t, const ArchivedWeek& older, const ArchivedWeek& newer) {
    const std::int64_t a = day_number(older.first_day), b = day_number(newer.first_day);
    const std::int64_t missing = (b - a + 3) / 7 - 1;
    if (missing < 1) return;
    std::string said = missing == 1 ? std::string(tx::one_week_missing) : number(missing) + std::string(tx::weeks_missing);
    said += std::string(tx::open_from) + shown_date(date_of_day(a + 7)) + std::string(tx::to) +
            shown_date(date_of_day(b - 1)) + ")";
    Row r;
    r.css_class = "gap";
    r.cells.push_back(held_cell(said, 9));
    t.body.push_back(std::move(r));
  }

  const ArchivedWeek* slot(int k) const { return k < 2 * chart_weeks ? slots_[static_cast<std::size_t>(k)] : nullptr; }

  std::string slot_date(int k) const { return date_of_day(newest_day_ - 7 * k); }

  // Connections per week by port from the oldest stored week (at most 52 weeks back) to the
  // newest, and the same weeks a year before.
  // The weeks of the chart's slots: a stacked column of each port per week, newest on the
  // right, the same week a year before marked on it; then its figures in a table.
  void per_week() {
    begin_section("par-semaine", tx::per_week);
    html::StackedBarChart c;
    c.id = "semaines-graphe";
    c.css_class = "weeks";
    c.title = std::string(tx::per_week_and_port) +
              (chart_slots_ == 1 ? std::string(tx::week_of) + shown_date(slot_date(0))
                                 : std::string(tx::from) + shown_date(slot_date(chart_slots_ - 1)) + std::string(tx::to) +
                                       shown_date(slot_date(0)));
    c.description = per_week_description();
    for (const Port& p : ports_) c.series.push_back({"p" + std::to_string(p.colour), {}});
    bool gaps = false, before = false;
    for (int k = chart_slots_ - 1; k >= 0; --k) {
      const ArchivedWeek* w = slot(k);
      c.present.push_back(w != nullptr);
      gaps = gaps || w == nullptr;
      for (std::size_t p = 0; p < ports_.size(); ++p) {
        c.series[p].values.push_back(w ? port_connections(*w, ports_[p].letter) : 0);
      }
      const ArchivedWeek* b = slot(k + chart_weeks);
      before = before || b != nullptr;
      c.marks.push_back(b ? std::optional<std::int64_t>(std::max<std::int64_t>(0, b->total().connections)) : std::nullopt);
      const std::string day = slot_date(k);
      c.labels.push_back(axis_day(day));
      c.label_years.push_back(day.substr(0, 4));
    }
    c.caption = per_week_keys(before, gaps);
    html::write_stacked_bar_chart(w_, c);
    per_week_table();
    w_.close("section").newline();
  }

  // The chart told in words: the weeks it holds, of the year before, its highest week.
  std::string per_week_description() const {
    std::int64_t most = 0;
    int stored = 0, before = 0;
    for (int k = 0; k < chart_slots_; ++k) {
      for (const ArchivedWeek* w : {slot(k), slot(k + chart_weeks)}) {
        if (w != nullptr) most = std::max(most, w->total().connections);
      }
      stored += slot(k) != nullptr;
      before += slot(k + chart_weeks) != nullptr;
    }
    std::string d = stored_weeks(stored);
    if (chart_slots_ > 1) d += std::string(tx::out_of_the) + number(chart_slots_) + std::string(tx::of_the_period);
    if (before != 0) {
      d += std::string(tx::and_) + number(before) + std::string(before > 1 ? tx::weeks : tx::one_week) +
           std::string(tx::of_the_year_before);
    }
    d += std::string(tx::at_most) + number(most) + std::string(most > 1 ? tx::n_connections : tx::one_connection) +
         std::string(tx::in_a_week);
    return d;
  }

  // The chart's keys: a colour per port, the mark of the year before, a missing week.
  html::Markup per_week_keys(bool before, bool gaps) const {
    Writer keys;
    keys.open("ul", {{"class", "keys"}});
    for (const Port& p : ports_) {
      keys.open("li").open("span", {{"class", "key p" + std::to_string(p.colour)}}).close("span").text(p.shown);
      keys.close("li");
    }
    if (before) {
      keys.open("li").open("span", {{"class", "key before"}}).close("span");
      keys.text(tx::same_week_a_year_before).close("li");
    }
    if (gaps) keys.open("li").open("span", {{"class", "key missing"}}).close("span").text(tx::week_missing).close("li");
    keys.close("ul");
    return keys.take();
  }

  // The figures of the chart, newest week first.
  void per_week_table() {
    Table t;
    t.caption = tx::per_week_caption;
    t.css_class = "per-week";
    t.scrolls = true;
    Row head;
    head.cells.push_back(html::column_heading(tx::week_from));
    for (const Port& p : ports_) head.cells.push_back(html::column_heading(p.shown));
    head.cells.push_back(html::column_heading(page::all_ports));
    head.cells.push_back(html::column_heading(tx::a_year_before));
    t.head.push_back(std::move(head));
    for (int k = 0; k < chart_slots_; ++k) {
      const ArchivedWeek* w = slot(k);
      const ArchivedWeek* b = slot(k + chart_weeks);
      Row r;
      r.cells.push_back(html::row_heading(shown_date(w ? w->first_day : slot_date(k))));
      if (w == nullptr) {
        r.cells.push_back(held_cell(tx::missing, static_cast<int>(ports_.size()) + 1, "missing"));
      } else {
        for (const Port& p : ports_) r.cells.push_back(html::faint_zero_cell(port_connections(*w, p.letter)));
        r.cells.push_back(html::faint_zero_cell(w->total().connections));
      }
      r.cells.push_back(b ? html::faint_zero_cell(b->total().connections) : html::text_cell("\xE2\x80\x93"));
      t.body.push_back(std::move(r));
    }
    html::write_table(w_, t);
  }

  void hour_chart(const std::string& id, const std::string& title, const std::int64_t (&h)[24]) {
    std::int64_t total = 0;
    int busiest = 0;
    html::BarChart c;
    c.id = id;
    c.css_class = "hours";
    c.title = title;
    for (int i = 0; i < 24; ++i) {
      total += h[i];
      if (h[i] > h[busiest]) busiest = i;
      c.labels.push_back(std::to_string(i));
      c.values.emplace_back(h[i]);
    }
    c.description = number(total) + std::string(tx::busiest_hour) + std::to_string(busiest) + std::string(tx::hour_with) +
                    number(h[busiest]) + std::string(tx::connections_see_table);
    c.caption = title + std::string(tx::hour_by_hour);
    html::write_bar_chart(w_, c);
  }

  void hours() {
    std::int64_t all[24] = {}, recent[24] = {};
    std::int64_t recent_count = 0;
    for (const ArchivedWeek& w : a_.weeks) {
      // The latest weeks are the chart's newest slots, the newest week's and the 12 before.
      const bool is_recent = slot_of(w) < recent_slots_;
      recent_count += is_recent;
      for (int i = 0; i < 24; ++i) {
        all[i] += w.total().hours[i];
        if (is_recent) recent[i] += w.total().hours[i];
      }
    }
    // The latest weeks, as many as the archive spans up to 13.
    const std::string latest = recent_slots_ == 1 ? std::string(tx::last_week)
                                                  : std::to_string(recent_slots_) + std::string(tx::last_weeks);
    const std::string the = recent_slots_ == 1 ? "a " : "es ";  // "la", "les"
    const std::string stored = number(recent_count) + std::string(recent_count > 1 ? tx::n_stored : tx::one_stored);
    begin_section("heures", tx::hours_of_day);
    w_.open("div", {{"class", "two"}}).newline().open("div");
    hour_chart("heures-tout", std::string(tx::hours_all_weeks), all);
    w_.close("div").newline().open("div");
    hour_chart("heures-recent", std::string(tx::hours_of_the) + the + latest + " (" + stored + ")", recent);
    w_.close("div").newline().close("div").newline();
    Table t;
    t.caption = tx::hours_caption;
    t.css_class = "hours";
    t.scrolls = true;
    t.head.push_back(heading_row({std::string(tx::hour), std::string(tx::all_weeks), "L" + the + latest}));
    std::int64_t sum_all = 0, sum_recent = 0;
    for (int i = 0; i < 24; ++i) {
      t.body.push_back(Row{{html::row_heading(std::to_string(i) + " h"), html::faint_zero_cell(all[i]),
                            html::faint_zero_cell(recent[i])},
                           ""});
      sum_all += all[i];
      sum_recent += recent[i];
    }
    t.body.push_back(Row{{html::row_heading(tx::total), html::number_cell(sum_all), html::number_cell(sum_recent)}, "total"});
    html::write_table(w_, t);
    w_.close("section").newline();
  }

  void users() {
    const std::set<std::string>& stations = a_.stations;
    const std::map<std::string, Standing>& all = a_.users;
    // The BBS stations and the console (the SYSOP at the keyboard) are set apart from the
    // users who call in; a station is a station even when it also came by the console.
    std::vector<Standing> people, bbs, keyboard;
    for (const std::string& s : stations) {
      auto it = all.find(s);
      bbs.push_back(it != all.end() ? it->second : Standing{s, 0, 0, 0});
    }
    for (const auto& [call, s] : all) {
      switch (caller_kind(call, stations.count(call) != 0)) {
        case CallerKind::station: break;  // its standing is among the stations'
        case CallerKind::console: keyboard.push_back(s); break;
        case CallerKind::user: people.push_back(s); break;
      }
    }
    auto order = [](const Standing& a, const Standing& b) {
      return ranks_before(a.connections, a.minutes, a.call_sign, b.connections, b.minutes, b.call_sign);
    };
    std::sort(people.begin(), people.end(), order);
    std::sort(bbs.begin(), bbs.end(), order);
    std::sort(keyboard.begin(), keyboard.end(), order);
    begin_section("utilisateurs", tx::most_active);
    w_.element("p", {{"class", "note"}},
               tx::users_note)
        .newline();
    standings("users", std::string(tx::the_) + std::to_string(ranked_users) + std::string(tx::most_connected_users) +
                           number(static_cast<std::int64_t>(people.size())) + ")",
              people, ranked_users);
    if (!keyboard.empty()) {
      w_.element("h3", {{"id", "console-titre"}}, tx::console).newline();
      standings("console", std::string(tx::console_caption), keyboard, ranked_users);
    }
    w_.element("h3", {{"id", "stations-titre"}}, tx::stations).newline();
    std::string stations_caption(tx::stations_caption);
    if (bbs.size() > ranked_stations) {
      stations_caption = std::string(tx::the_) + std::to_string(ranked_stations) + std::string(tx::most_connected_stations) +
                         number(static_cast<std::int64_t>(bbs.size())) + ")";
    }
    standings("stations", stations_caption, bbs, ranked_stations);
    w_.close("section").newline();
  }

  void standings(const std::string& cls, const std::string& caption, const std::vector<Standing>& rows,
                 std::size_t limit) {
    Table t;
    t.caption = caption;
    t.css_class = cls;
    t.scrolls = true;
    t.head.push_back(heading_row({std::string(tx::call_sign), std::string(tx::connections), std::string(tx::minutes),
                                  std::string(tx::weeks_column)}));
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
      const Standing& s = rows[i];
      t.body.push_back(Row{{html::row_heading(clean(s.call_sign)), html::faint_zero_cell(s.connections),
                            html::faint_zero_cell(s.minutes), html::faint_zero_cell(s.weeks)},
                           ""});
    }
    if (rows.empty()) {
      Cell none = html::text_cell(tx::none);
      none.colspan = 4;
      t.body.push_back(Row{{none}, ""});
    }
    html::write_table(w_, t);
  }

  const Archive& a_;
  std::int64_t newest_day_ = 0;
  int chart_slots_ = 0, recent_slots_ = 0;
  const ArchivedWeek* slots_[2 * chart_weeks] = {};
  std::vector<Port> ports_;
  Writer w_;
};

}  // namespace

std::string index_html(const Archive& archive) { return IndexPage(archive).page(); }

}  // namespace vk::history
