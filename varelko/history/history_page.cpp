// index.html: the stored weeks at a glance, one page that stands alone like the week's
// own (its style and charts inline, nothing fetched, nothing run), made from the archive
// alone through the page writer, which escapes every text. Every chart has a text
// alternative and its figures in a table. A week missing between two stored ones is shown
// missing, never joined over; the weeks before the oldest stored one are not shown at
// all: the archive had not begun.

#include <algorithm>
#include <map>
#include <set>

#include "common/calendar.h"
#include "history.h"
#include "report/html_writer.h"
#include "report/model.h"
#include "report/page_texts.h"

namespace vk::history {

// The page's style sheet, made from history/history.css at build time.
extern const std::string_view index_css;

namespace {

// A text of a stored week for the page: the model's code page 437 as UTF-8, a control
// character shown as its glyph as on the BBS's screen. The page's writer escapes it.
std::string clean(std::string_view s) { return html::from_cp437(s); }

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

// A slot's label on the chart's axis: "DD/MM", with its year where the year changes along
// the axis (and on its first label), so that no week is read in the wrong year.
std::string axis_date(std::string_view iso, std::string_view before) {
  if (before.empty() || before.substr(0, 4) != iso.substr(0, 4)) return shown_date(iso);
  return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2));
}

// "1 semaine stockée", "3 semaines stockées".
std::string stored_weeks(std::int64_t n) {
  return number(n) + (n > 1 ? " semaines stock\xC3\xA9" "es" : " semaine stock\xC3\xA9" "e");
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
  const std::string_view alphabet = port_alphabet.substr(0, 9);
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

Row heading_row(std::initializer_list<std::string> names) {
  Row r;
  for (const std::string& n : names) r.cells.push_back(html::column_heading(n));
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
    html::begin_page(w_, {"Historique du BBS " + bbs(), "", index_css});
    head();
    w_.open("main", {{"class", "wrap"}}).newline();
    if (a_.weeks.empty()) {
      w_.open("section").element("p", "Aucune semaine n\xE2\x80\x99" "est encore stock\xC3\xA9" "e dans ce dossier.");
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
    w_.element("h1", "Historique du BBS " + bbs()).newline();
    const std::size_t n = a_.weeks.size();
    std::string said = stored_weeks(static_cast<std::int64_t>(n));
    if (n != 0) said += ", du " + shown_date(a_.weeks.front().first_day) + " au " + shown_date(a_.weeks.back().last_day);
    w_.open("p", {{"class", "meta"}}).text(said + ". Les chiffres de chaque semaine dans un tableur : ");
    w_.element("a", {{"href", "./semaines.csv"}}, "semaines.csv").text(".").close("p").newline();
    if (n != 0) {
      w_.open("nav", {{"aria-label", "Sections"}}).open("ul");
      for (const auto& [id, name] : {std::pair<const char*, const char*>{"semaines", "Les semaines"},
                                     {"par-semaine", "Connexions par semaine"},
                                     {"heures", "Heures de la journ\xC3\xA9" "e"},
                                     {"utilisateurs", "Utilisateurs"}}) {
        w_.open("li").element("a", {{"href", std::string("#") + id}}, name).close("li");
      }
      w_.close("ul").close("nav").newline();
    }
    w_.close("div").close("header").newline();
  }

  void foot() {
    std::string said = "Fait par VARELKO \xC3\xA0 partir des semaines stock\xC3\xA9" "es dans ce dossier";
    if (!a_.weeks.empty()) {
      const std::string& g = a_.weeks.back().generated;
      said += " ; la plus r\xC3\xA9" "cente a \xC3\xA9t\xC3\xA9 faite le " + shown_date(g.substr(0, 10)) + " \xC3\xA0 " +
              g.substr(11, 5) + " UTC";
    }
    w_.open("footer", {{"class", "wrap"}}).element("p", said + ".").close("footer").newline();
  }

  void begin_section(const char* id, std::string_view title) {
    const std::string title_id = std::string(id) + "-titre";
    w_.open("section", {{"id", id}, {"aria-labelledby", title_id}}).newline();
    w_.element("h2", {{"id", title_id}}, title).newline();
  }

  // The weeks, newest first, each linked to its page, the missing ones between them said.
  void weeks_table() {
    begin_section("semaines", "Les semaines");
    Table t;
    t.caption = "Chaque semaine stock\xC3\xA9" "e, tous ports confondus, la plus r\xC3\xA9" "cente en premier ; le temps "
                "de connexion est en minutes.";
    t.css_class = "weeks";
    t.scrolls = true;
    // The forwards received as LOG.T counts them: by forward and by reverse forward apart.
    t.head.push_back(heading_row({"Semaine", "Connexions", "Temps (min)", "Utilisateurs", "Messages lus",
                                  "Messages effac\xC3\xA9s", "Re\xC3\xA7us en forward",
                                  "Re\xC3\xA7us en forward inverse", "Forwards envoy\xC3\xA9s"}));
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
    total.cells.push_back(html::row_heading("Total"));
    for (int k = 0; k < figure_count; ++k) total.cells.push_back(k == 2 ? html::text_cell("") : html::number_cell(sums[k]));
    t.body.push_back(std::move(total));
    html::write_table(w_, t);
    w_.element("p", {{"class", "note"}},
               "Les utilisateurs ne s\xE2\x80\x99" "additionnent pas d\xE2\x80\x99une semaine \xC3\xA0 l\xE2\x80\x99"
               "autre : un m\xC3\xAAme indicatif compte dans chacune de ses semaines.")
        .newline();
    w_.close("section").newline();
  }

  // The weeks missing between an older and a newer stored week.
  static void gap_row(Table& t, const ArchivedWeek& older, const ArchivedWeek& newer) {
    const std::int64_t a = day_number(older.first_day), b = day_number(newer.first_day);
    const std::int64_t missing = (b - a + 3) / 7 - 1;
    if (missing < 1) return;
    std::string said = missing == 1 ? "1 semaine manquante" : number(missing) + " semaines manquantes";
    said += " (du " + shown_date(date_of_day(a + 7)) + " au " + shown_date(date_of_day(b - 1)) + ")";
    Row r;
    r.css_class = "gap";
    r.cells.push_back(held_cell(said, 9));
    t.body.push_back(std::move(r));
  }

  const ArchivedWeek* slot(int k) const { return k < 2 * chart_weeks ? slots_[static_cast<std::size_t>(k)] : nullptr; }

  std::string slot_date(int k) const { return date_of_day(newest_day_ - 7 * k); }

  // Connections per week by port from the oldest stored week (at most 52 weeks back) to the
  // newest, and the same weeks a year before.
  void per_week() {
    begin_section("par-semaine", "Connexions par semaine");
    std::int64_t most = 0;
    int stored = 0, before = 0;
    for (int k = 0; k < chart_slots_; ++k) {
      for (const ArchivedWeek* w : {slot(k), slot(k + chart_weeks)}) {
        if (w != nullptr) most = std::max(most, w->total().connections);
      }
      stored += slot(k) != nullptr;
      before += slot(k + chart_weeks) != nullptr;
    }
    html::StackedBarChart c;
    c.id = "semaines-graphe";
    c.css_class = "weeks";
    c.title = "Connexions par semaine et par port, " +
              (chart_slots_ == 1 ? "semaine du " + shown_date(slot_date(0))
                                 : "du " + shown_date(slot_date(chart_slots_ - 1)) + " au " + shown_date(slot_date(0)));
    c.description = stored_weeks(stored);
    if (chart_slots_ > 1) c.description += " sur les " + number(chart_slots_) + " de la p\xC3\xA9riode";
    if (before != 0) {
      c.description += ", et " + number(before) + (before > 1 ? " semaines" : " semaine") +
                       " de l\xE2\x80\x99" "ann\xC3\xA9" "e d\xE2\x80\x99" "avant";
    }
    c.description += " ; au plus " + number(most) + (most > 1 ? " connexions" : " connexion") +
                     " en une semaine. Les chiffres sont dans le tableau qui suit.";
    for (const Port& p : ports_) c.series.push_back({"p" + std::to_string(p.colour), {}});
    bool gaps = false;
    // The newest week on the right.
    for (int k = chart_slots_ - 1; k >= 0; --k) {
      const ArchivedWeek* w = slot(k);
      c.present.push_back(w != nullptr);
      gaps = gaps || w == nullptr;
      for (std::size_t p = 0; p < ports_.size(); ++p) {
        c.series[p].values.push_back(w ? port_connections(*w, ports_[p].letter) : 0);
      }
      const ArchivedWeek* b = slot(k + chart_weeks);
      c.marks.push_back(b ? std::optional<std::int64_t>(std::max<std::int64_t>(0, b->total().connections)) : std::nullopt);
      c.labels.push_back(axis_date(slot_date(k), k == chart_slots_ - 1 ? std::string() : slot_date(k + 1)));
    }
    Writer keys;
    keys.open("ul", {{"class", "keys"}});
    for (const Port& p : ports_) {
      keys.open("li").open("span", {{"class", "key p" + std::to_string(p.colour)}}).close("span").text(p.shown);
      keys.close("li");
    }
    if (before != 0) {
      keys.open("li").open("span", {{"class", "key before"}}).close("span");
      keys.text("La m\xC3\xAAme semaine un an avant").close("li");
    }
    if (gaps) keys.open("li").open("span", {{"class", "key missing"}}).close("span").text("Semaine manquante").close("li");
    keys.close("ul");
    c.caption = keys.take();
    html::write_stacked_bar_chart(w_, c);

    // The figures of the chart.
    Table t;
    t.caption = "Connexions par semaine et par port ; la derni\xC3\xA8re colonne donne la m\xC3\xAAme semaine un an avant.";
    t.css_class = "per-week";
    t.scrolls = true;
    Row head;
    head.cells.push_back(html::column_heading("Semaine du"));
    for (const Port& p : ports_) head.cells.push_back(html::column_heading(p.shown));
    head.cells.push_back(html::column_heading(page::all_ports));
    head.cells.push_back(html::column_heading("Un an avant"));
    t.head.push_back(std::move(head));
    for (int k = 0; k < chart_slots_; ++k) {
      const ArchivedWeek* w = slot(k);
      const ArchivedWeek* b = slot(k + chart_weeks);
      Row r;
      r.cells.push_back(html::row_heading(shown_date(w ? w->first_day : slot_date(k))));
      if (w == nullptr) {
        r.cells.push_back(held_cell("manquante", static_cast<int>(ports_.size()) + 1, "missing"));
      } else {
        for (const Port& p : ports_) r.cells.push_back(html::faint_zero_cell(port_connections(*w, p.letter)));
        r.cells.push_back(html::faint_zero_cell(w->total().connections));
      }
      r.cells.push_back(b ? html::faint_zero_cell(b->total().connections) : html::text_cell("\xE2\x80\x93"));
      t.body.push_back(std::move(r));
    }
    html::write_table(w_, t);
    w_.close("section").newline();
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
    c.description = number(total) + " connexions ; l\xE2\x80\x99heure la plus suivie est " + std::to_string(busiest) +
                    " h, avec " + number(h[busiest]) + " connexions. Les chiffres sont dans le tableau qui suit.";
    c.caption = title + ", heure par heure (0 \xC3\xA0 23 h).";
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
    const std::string latest = recent_slots_ == 1 ? "derni\xC3\xA8re semaine"
                                                  : std::to_string(recent_slots_) + " derni\xC3\xA8res semaines";
    const std::string the = recent_slots_ == 1 ? "a " : "es ";  // "la", "les"
    const std::string stored = number(recent_count) + (recent_count > 1 ? " stock\xC3\xA9" "es" : " stock\xC3\xA9" "e");
    begin_section("heures", "Heures de la journ\xC3\xA9" "e");
    w_.open("div", {{"class", "two"}}).newline().open("div");
    hour_chart("heures-tout", "Connexions par heure, toutes les semaines stock\xC3\xA9" "es", all);
    w_.close("div").newline().open("div");
    hour_chart("heures-recent", "Connexions par heure, l" + the + latest + " (" + stored + ")", recent);
    w_.close("div").newline().close("div").newline();
    Table t;
    t.caption = "Connexions par heure, tous ports confondus.";
    t.css_class = "hours";
    t.scrolls = true;
    t.head.push_back(heading_row({"Heure", "Toutes les semaines", "L" + the + latest}));
    std::int64_t sum_all = 0, sum_recent = 0;
    for (int i = 0; i < 24; ++i) {
      t.body.push_back(Row{{html::row_heading(std::to_string(i) + " h"), html::faint_zero_cell(all[i]),
                            html::faint_zero_cell(recent[i])},
                           ""});
      sum_all += all[i];
      sum_recent += recent[i];
    }
    t.body.push_back(Row{{html::row_heading("Total"), html::number_cell(sum_all), html::number_cell(sum_recent)}, "total"});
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
      if (stations.count(call) != 0) continue;
      (call == console_user ? keyboard : people).push_back(s);
    }
    auto order = [](const Standing& a, const Standing& b) {
      return ranks_before(a.connections, a.minutes, a.call_sign, b.connections, b.minutes, b.call_sign);
    };
    std::sort(people.begin(), people.end(), order);
    std::sort(bbs.begin(), bbs.end(), order);
    std::sort(keyboard.begin(), keyboard.end(), order);
    begin_section("utilisateurs", "Utilisateurs les plus actifs");
    w_.element("p", {{"class", "note"}},
               "Sur toutes les semaines stock\xC3\xA9" "es, tous ports confondus ; la console et les BBS "
               "voisins sont compt\xC3\xA9s \xC3\xA0 part.")
        .newline();
    standings("users", "Les " + std::to_string(ranked_users) + " utilisateurs les plus connect\xC3\xA9s (sur " +
                           number(static_cast<std::int64_t>(people.size())) + ")",
              people, ranked_users);
    if (!keyboard.empty()) {
      w_.element("h3", {{"id", "console-titre"}}, "Console").newline();
      standings("console", "Les connexions \xC3\xA0 la console du BBS", keyboard, ranked_users);
    }
    w_.element("h3", {{"id", "stations-titre"}}, "Stations BBS").newline();
    std::string stations_caption = "Les BBS voisins, connect\xC3\xA9s comme stations de forward";
    if (bbs.size() > ranked_stations) {
      stations_caption = "Les " + std::to_string(ranked_stations) +
                         " BBS voisins les plus connect\xC3\xA9s comme stations de forward (sur " +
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
    t.head.push_back(heading_row({"Indicatif", "Connexions", "Temps (min)", "Semaines"}));
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
      const Standing& s = rows[i];
      t.body.push_back(Row{{html::row_heading(clean(s.call_sign)), html::faint_zero_cell(s.connections),
                            html::faint_zero_cell(s.minutes), html::faint_zero_cell(s.weeks)},
                           ""});
    }
    if (rows.empty()) {
      Cell none = html::text_cell("Aucun");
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
