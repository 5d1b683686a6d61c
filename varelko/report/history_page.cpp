// index.html: the stored weeks at a glance, one page that stands alone like the week's
// own (its style and charts inline, nothing fetched, nothing run), made from the archive
// alone. Every chart has a text alternative and its figures in a table; every text of a
// stored document or a file name is escaped; a week missing between two stored ones is
// shown missing, never joined over.

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/cp437.h"
#include "history.h"
#include "html_writer.h"
#include "model.h"

namespace vk::history {
namespace {

// The raw string has its own delimiter, so quotes and brackets in the rules cannot end it. Classes
// p0 to p8 are reached by number: per_week writes "p" plus Port::colour, so a letter added to the
// alphabet of ports_of needs a matching class here.
constexpr std::string_view style = R"css(
:root{--ink:#1f2933;--muted:#52606d;--faint:#9aa5b1;--line:#d9e2ec;--bg:#f0f4f8;--card:#fff;--head:#102a43}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Liberation Sans",Arial,sans-serif;color:var(--ink);background:var(--bg)}
.wrap{max-width:76rem;margin:0 auto;padding:0 1rem}
header.page{background:var(--head);color:#fff;padding:1.5rem 0 1.25rem}
header.page h1{margin:0;font-size:1.9rem;line-height:1.2}
header.page .meta{margin:.4rem 0 0;color:#d9e2ec}
header.page a{color:#fff}
nav ul{list-style:none;margin:1rem 0 0;padding:0;display:flex;flex-wrap:wrap;gap:.5rem}
nav a{display:inline-block;padding:.3rem .85rem;border-radius:999px;background:rgba(255,255,255,.14);color:#fff;text-decoration:none;font-weight:500}
main{padding:1rem 0 2rem}
section{background:var(--card);border:1px solid var(--line);border-radius:.75rem;margin:1.25rem 0;padding:1.25rem 1.5rem}
section>h2{margin:0 0 .5rem;font-size:1.5rem}
h3{font-size:1.15rem;margin:1.5rem 0 .5rem}
figure{margin:.5rem 0}
figcaption{color:var(--muted);font-size:.85rem}
svg.chart{display:block;width:100%;max-width:48rem;height:auto}
svg.chart .grid{stroke:var(--line);stroke-width:1}
svg.chart .axis{stroke:var(--faint);stroke-width:1}
svg.chart .gap{fill:#f5f7fa}
svg.chart .before{stroke:var(--ink);stroke-width:2}
svg.chart .bar{fill:#2563eb}
svg.chart text{font-size:14px;fill:var(--muted);font-family:inherit;font-variant-numeric:tabular-nums}
svg.chart text.val{fill:var(--ink);font-size:13px}
.p0{fill:#64748b;background:#64748b}.p1{fill:#2563eb;background:#2563eb}.p2{fill:#0d9488;background:#0d9488}
.p3{fill:#d97706;background:#d97706}.p4{fill:#9333ea;background:#9333ea}.p5{fill:#dc2626;background:#dc2626}
.p6{fill:#65a30d;background:#65a30d}.p7{fill:#0891b2;background:#0891b2}.p8{fill:#db2777;background:#db2777}
ul.keys{list-style:none;padding:0;margin:.25rem 0;display:flex;flex-wrap:wrap;gap:.25rem 1rem;font-size:.85rem;color:var(--muted)}
.key{display:inline-block;width:.8rem;height:.8rem;border-radius:.15rem;vertical-align:-.05rem;margin-right:.3rem}
.key.missing{background:#f5f7fa;border:1px solid var(--line)}
.key.before{background:none;border-top:2px solid var(--ink);height:0;vertical-align:.2rem}
.scroll{overflow-x:auto;-webkit-overflow-scrolling:touch;margin:.5rem 0}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
caption{text-align:left;color:var(--muted);font-size:.85rem;padding:.25rem 0}
th,td{padding:.25rem .5rem;text-align:right;white-space:nowrap}
thead th{font-weight:600;border-bottom:2px solid var(--line);white-space:normal;vertical-align:bottom}
tbody td,tbody th{border-bottom:1px solid var(--line)}
th[scope=row]{text-align:left}
tbody th[scope=row],thead th:first-child{position:sticky;left:0;background:var(--card)}
tfoot td,tfoot th{font-weight:650;border-top:2px solid var(--line)}
td.missing{text-align:left;font-style:italic;color:var(--muted)}
tr.gap td{text-align:left;font-style:italic;color:var(--muted);background:#f8fafc}
.held{position:sticky;left:.5rem;display:inline-block;max-width:calc(100vw - 4rem);white-space:normal}
table.weeks tbody th[scope=row]{white-space:normal;min-width:6.5rem}
.z{color:var(--faint)}
.two{display:grid;grid-template-columns:repeat(auto-fit,minmax(18rem,1fr));gap:1.5rem}
.note{color:var(--muted);font-size:.85rem;margin:.25rem 0}
footer{color:var(--muted);font-size:.85rem;padding:0 0 2rem}
@media (max-width:40rem){
body{font-size:15px}
header.page h1{font-size:1.45rem}
section{padding:1rem .75rem;border-radius:.5rem}
svg.chart.weeks text{font-size:18px}
svg.chart.weeks text.minor{display:none}
}
@page{size:A4;margin:12mm}
@media print{
body{background:#fff;font-size:10pt}
header.page{background:#fff;color:#000;padding:0}
header.page .meta,header.page a{color:#000}
nav{display:none}
section{border:0;padding:0;margin:0 0 1rem}
svg.chart{max-width:32rem}
h2,h3{break-after:avoid}
figure,table,tr{break-inside:avoid}
.scroll{overflow:visible}
tbody th[scope=row],thead th:first-child{position:static}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
)css";

// How many user rows the ranking shows, and how many weeks the charts span.
constexpr std::size_t ranked_users = 20;
constexpr std::size_t ranked_stations = 40;
// 52 weeks are 364 days, so a slot and the one 52 further back start on the same weekday. The
// array slots_ holds twice this many, the second half being the year before.
constexpr int chart_weeks = 52;
// Counted in days by hours(): 13 weeks are 91 days, and a week that begins exactly 91 days before
// the newest one is already outside.
constexpr int recent_weeks = 13;

// A text for the page: well-formed UTF-8 (an ill-formed byte, as a file name may hold,
// shows as U+FFFD), a control character shown as its code page 437 glyph as on the BBS's
// screen, the characters that HTML forbids in a page as U+FFFD; then escaped by the
// page writer.
std::string escaped(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // Tab and line feed fall below 0x20 too, so they become glyphs instead of white space.
      if (c < 0x20 || c == 0x7F) {
        out += platform::cp437_glyph(c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The lead byte gives the length. A stray continuation byte, C0 and C1 (which could only begin
    // overlong forms) and F5 upwards give 0, which marks the byte as ill-formed.
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    std::uint32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    // The length is checked against the end of the text before any further byte is read, so a
    // sequence cut off at the end is rejected without reading past it.
    bool ok = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values above 10FFFF have the right bit pattern but are not
    // UTF-8. Two-byte forms need no such test, as C2 is the lowest lead byte let through.
    ok = ok && !(n == 3 && cp < 0x800) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
         !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      out += "\xEF\xBF\xBD";
      // Skip one byte, not the whole supposed sequence, so that a good character right after a
      // broken one survives: E2 80 41 gives two replacement characters and then "A".
      ++i;
      continue;
    }
    // Well-formed but barred from HTML: the C1 controls and the noncharacters. The mask finds the
    // last two code points of each plane, for example 1FFFF & FFFE = FFFE. Here one replacement
    // stands for the whole sequence.
    const bool forbidden = (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
    if (forbidden) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.data() + i, n);
    }
    i += n;
  }
  // Escaping comes last, over text that is already well-formed. The result is markup: callers put
  // it into the page as it stands and must not escape it again.
  return html::escape(out);
}

// A link to a file of the folder: every byte but the unreserved ones percent-encoded, so
// that no name can leave the folder or become a scheme.
std::string href(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "./";
  for (char ch : name) {
    // Without the cast a byte above 7F could be negative where char is signed, and the two lookups
    // in hex would index outside the table.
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
  // A space becomes %20, so "a b" gives "./a%20b". What comes out holds no quote, ampersand or
  // angle bracket, so weeks_table can put it straight into an attribute.
  return out;
}

// A number as the week's page writes it.
std::string number(std::int64_t v) { return html::number(v); }

// A zero is wrapped in the faint class so that the other figures stand out. The total rows call
// number instead and keep their zeros at full strength.
std::string cell(std::int64_t v) { return v == 0 ? "<span class=\"z\">0</span>" : number(v); }

// "2026-12-14" as "14/12/2026".
std::string shown_date(std::string_view iso) {
  // Cuts by position, so the text must be in the form yyyy-mm-dd; substr throws if it has fewer
  // than eight characters.
  return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" + std::string(iso.substr(0, 4));
}
std::string short_date(std::string_view iso) {
  return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2));
}

// One decimal is enough for chart coordinates. SVG needs a point as the decimal mark, which
// snprintf writes under the default "C" locale.
std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// The left margin of a chart: room for its widest scale label at the phone's font size
// (18 units, as the style sheet sets it below 40rem), a figure about 0.62 of it wide.
int left_margin(std::int64_t top) {
  const std::string widest = std::to_string(top);
  // One space for each full group of three digits after the first: "1000" is 4 digits and 1 space,
  // so 5 characters.
  const std::size_t chars = widest.size() + (widest.size() - 1) / 3;  // the thousands' spaces
  // For 1000 this is 5 * 18 * 0.62 = 55.8, rounded to 56, plus 12 for the gaps on both sides of
  // the label: 68 units.
  return 12 + static_cast<int>(static_cast<double>(chars) * 18 * 0.62 + 0.5);
}

// A round top for a chart's scale: 1, 2 or 5 times a power of ten, at least max.
std::int64_t scale_top(std::int64_t max) {
  // Candidates are tried in rising order (1, 2, 5, 10, 20, 50, ...), so the first that reaches max
  // is the smallest: 130 gives 200. A max of zero or less gives 1, so the result can be divided
  // by.
  std::int64_t step = 1;
  for (;;) {
    for (std::int64_t m : {1, 2, 5}) {
      if (m * step >= max) return m * step;
    }
    step *= 10;
  }
}

// Returns finished markup, both parts already escaped. Port::shown carries it into the chart's key
// and the table heads without another pass.
std::string port_name(const ReportWeek& r) {
  std::string t = "Port " + escaped(r.name);
  if (label_shown(r.label)) t += " \xE2\x80\x93 " + escaped(r.label);
  return t;
}

// The ports the archive knows, in the alphabet's order, each named as its newest week
// names it.
struct Port {
  char letter;
  std::string shown;
  // The letter's place in the alphabet of ports_of, from 0 for '@' to 8 for 'H'. It depends on the
  // letter alone, so a port keeps its colour whichever others are stored.
  int colour;
};

std::vector<Port> ports_of(const Archive& a) {
  static constexpr std::string_view alphabet = "@ABCDEFGH";
  std::map<char, std::string> names;
  for (const Week& w : a.weeks) {
    for (const ReportWeek& r : w.reports) {
      // The weeks run from oldest to newest, so a later assignment overwrites an earlier one and
      // the newest name stays. 'T' is left out because per_week takes the figures of all ports
      // from Week::total().
      if (r.port != 'T') names[r.port] = port_name(r);
    }
  }
  std::vector<Port> out;
  // A letter outside the alphabet may have been gathered above, but it is dropped here and gets
  // neither a colour nor a column.
  for (char c : alphabet) {
    auto it = names.find(c);
    if (it != names.end()) out.push_back(Port{c, it->second, static_cast<int>(alphabet.find(c))});
  }
  return out;
}

// A week without a report for the port gives 0, so in the chart and the table it looks the same as
// a port that had no connections.
std::int64_t port_connections(const Week& w, char port) {
  for (const ReportWeek& r : w.reports) {
    if (r.port == port) return r.connections;
  }
  return 0;
}

// A user's figures over the archive.
struct Standing {
  std::string call_sign;
  std::int64_t connections = 0;
  std::int64_t minutes = 0;
  // Goes up by one for each UserWeek row added, so it is a count of weeks as long as a week holds
  // one row per call sign.
  std::int64_t weeks = 0;
};

// Builds the page for one archive. The constructor places the weeks in slots and collects the
// ports; page() then has each section append its markup to out_, so the order of the calls is the
// order on the page. The archive's weeks must be sorted oldest first: front() and back() are read
// as the ends of the period.
class IndexPage {
 public:
  explicit IndexPage(const Archive& a) : a_(a) {
    // With no week stored this stays 0 and stands for no real date; page() then skips the sections
    // that would use it.
    if (!a.weeks.empty()) newest_day_ = day_number(a.weeks.back().first_day);
    // The week slots of the charts: slot 0 is the newest stored week, slot k the week k
    // weeks before it; a stored week takes the slot nearest its first day.
    for (const Week& w : a.weeks) {
      // Adding 3 before dividing rounds to the nearest week: 3 days before the newest is still
      // slot 0, 4 days is (4 + 3) / 7 = slot 1, 10 days slot 1 and 11 days slot 2.
      const std::int64_t slot = (newest_day_ - day_number(w.first_day) + 3) / 7;
      // Weeks 104 or more slots back are left out of the weekly chart but still count in the other
      // sections. If two weeks fall in the same slot, the later in the archive, so the newer,
      // takes it.
      if (slot < 2 * chart_weeks) slots_[static_cast<std::size_t>(slot)] = &w;
    }
    ports_ = ports_of(a);
  }

  std::string page() {
    head();
    out_ += "<main class=\"wrap\">\n";
    if (a_.weeks.empty()) {
      // The literals are split after some escapes because \x takes in all the hexadecimal digits
      // that follow: written together, \x99 and the "e" of "est" would be read as one number. Keep
      // the split when changing these texts.
      out_ += "<section><p>Aucune semaine n\xE2\x80\x99" "est encore stock\xC3\xA9" "e dans ce dossier.</p></section>\n";
    } else {
      // The charts first: the table of every week, as long as the archive, ends the page.
      per_week();
      hours();
      users();
      weeks_table();
    }
    out_ += "</main>\n";
    foot();
    // Moves the text out, so an IndexPage gives its page once.
    return std::move(out_);
  }

 private:
  std::string bbs() const { return a_.weeks.empty() ? std::string() : escaped(a_.weeks.back().bbs); }

  void head() {
    out_ += "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n<title>Historique du BBS ";
    out_ += bbs();
    out_ += "</title>\n<style>";
    out_ += style;
    out_ += "</style>\n</head>\n<body>\n<header class=\"page\"><div class=\"wrap\">\n<h1>Historique du BBS ";
    out_ += bbs();
    out_ += "</h1>\n<p class=\"meta\">";
    const std::size_t n = a_.weeks.size();
    out_ += number(static_cast<std::int64_t>(n));
    // French uses the singular for zero as well as for one, hence the test for more than one.
    out_ += n > 1 ? " semaines stock\xC3\xA9" "es" : " semaine stock\xC3\xA9" "e";
    // front() and back() are undefined on an empty vector, so the period is written only when
    // there is a week.
    if (n != 0) {
      out_ += ", du " + shown_date(a_.weeks.front().first_day) + " au " + shown_date(a_.weeks.back().last_day);
    }
    out_ += ". Les chiffres de chaque semaine dans un tableur : <a href=\"./semaines.csv\">semaines.csv</a>.</p>\n";
    // The targets must match the id of each section. They are written by hand here and in
    // weeks_table, per_week, hours and users.
    if (n != 0) {
      out_ += "<nav aria-label=\"Sections\"><ul>"
              "<li><a href=\"#semaines\">Les semaines</a></li>"
              "<li><a href=\"#par-semaine\">Connexions par semaine</a></li>"
              "<li><a href=\"#heures\">Heures de la journ\xC3\xA9" "e</a></li>"
              "<li><a href=\"#utilisateurs\">Utilisateurs</a></li></ul></nav>\n";
    }
    out_ += "</div></header>\n";
  }

  void foot() {
    out_ += "<footer class=\"wrap\"><p>Fait par VARELKO \xC3\xA0 partir des semaines stock\xC3\xA9" "es dans ce dossier";
    if (!a_.weeks.empty()) {
      // The stamp is cut by position: ten characters of date, one separator, then hh:mm. From
      // "2026-12-14T08:30:00Z" come 14/12/2026 and 08:30. The time is shown as stored, with no
      // conversion.
      const std::string& g = a_.weeks.back().generated;
      out_ += " ; la plus r\xC3\xA9" "cente a \xC3\xA9t\xC3\xA9 faite le " + shown_date(g.substr(0, 10)) + " \xC3\xA0 " +
              g.substr(11, 5) + " UTC";
    }
    out_ += ".</p></footer>\n</body>\n</html>\n";
  }

  // The weeks, newest first, each linked to its page, the missing ones between them said.
  void weeks_table() {
    out_ += "<section id=\"semaines\" aria-labelledby=\"semaines-titre\">\n<h2 id=\"semaines-titre\">Les semaines</h2>\n";
    out_ += "<div class=\"scroll\"><table class=\"weeks\">\n<caption><span class=\"held\">Chaque semaine stock\xC3\xA9" "e, tous ports "
            "confondus, la plus r\xC3\xA9" "cente en premier ; le temps de connexion est en minutes.</span></caption>\n";
    out_ += "<thead><tr><th scope=\"col\">Semaine</th><th scope=\"col\">Connexions</th><th scope=\"col\">Temps "
            "(min)</th><th scope=\"col\">Utilisateurs</th><th scope=\"col\">Messages lus</th><th scope=\"col\">"
            "Messages effac\xC3\xA9s</th><th scope=\"col\">Forwards re\xC3\xA7us</th><th scope=\"col\">Forwards "
            "envoy\xC3\xA9s</th></tr></thead>\n<tbody>\n";
    std::int64_t sums[7] = {};
    // The decrement inside the test lets an unsigned index run down to 0 and stop there without
    // wrapping.
    for (std::size_t i = a_.weeks.size(); i-- > 0;) {
      const Week& w = a_.weeks[i];
      const ReportWeek& t = w.total();
      // The order must follow the column heads above, and index 2 must stay the users, as the sums
      // and the total row treat that place differently. Forwards received are the sum of two
      // counters.
      const std::int64_t figures[7] = {t.connections,     t.minutes,   t.users, t.messages_read, t.messages_killed,
                                       t.fwd_received + t.rev_received, t.forwarded};
      out_ += "<tr class=\"week\"><th scope=\"row\">";
      const std::string dates = shown_date(w.first_day) + " \xE2\x80\x93 " + shown_date(w.last_day);
      if (!w.page.empty()) {
        out_ += "<a href=\"" + href(w.page) + "\">" + dates + "</a>";
      } else {
        out_ += dates;
      }
      out_ += "</th>";
      for (int k = 0; k < 7; ++k) {
        out_ += "<td>" + cell(figures[k]) + "</td>";
        if (k != 2) sums[k] += figures[k];
      }
      out_ += "</tr>\n";
      // The rows go from newest to oldest, so the gap row follows the newer week and stands just
      // above the older one. The oldest week has nothing before it to compare with.
      if (i > 0) gap_row(a_.weeks[i - 1], w);
    }
    out_ += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>";
    for (int k = 0; k < 7; ++k) out_ += k == 2 ? "<td></td>" : "<td>" + number(sums[k]) + "</td>";
    out_ += "</tr></tfoot>\n</table></div>\n";
    out_ += "<p class=\"note\">Les utilisateurs ne s\xE2\x80\x99" "additionnent pas d\xE2\x80\x99une semaine \xC3\xA0 "
            "l\xE2\x80\x99" "autre : un m\xC3\xAAme indicatif compte dans chacune de ses semaines.</p>\n</section>\n";
  }

  // The weeks missing between an older and a newer stored week.
  void gap_row(const Week& older, const Week& newer) {
    const std::int64_t a = day_number(older.first_day), b = day_number(newer.first_day);
    // Rounded to whole weeks like the slots: first days 21 days apart give 24 / 7 - 1 = 2 missing
    // weeks, 10 days give 0 and 11 days give 1. Weeks that start a few days off are thus not taken
    // for a gap.
    const std::int64_t missing = (b - a + 3) / 7 - 1;
    if (missing < 1) return;
    out_ += "<tr class=\"gap\"><td colspan=\"8\"><span class=\"held\">";
    out_ += missing == 1 ? "1 semaine manquante" : number(missing) + " semaines manquantes";
    // The gap runs from a week after the older first day to the eve of the newer one: with first
    // days 0 and 21, days 7 to 20.
    out_ += " (du " + shown_date(date_of_day(a + 7)) + " au " + shown_date(date_of_day(b - 1)) + ")</span></td></tr>\n";
  }

  // A null result means that no week is stored there, or that k is past the two years held. k must
  // not be negative.
  const Week* slot(int k) const { return k < 2 * chart_weeks ? slots_[static_cast<std::size_t>(k)] : nullptr; }

  // The nominal first day of a slot. A stored week may begin up to three days to either side of
  // it, so the table shows the week's own date when there is one.
  std::string slot_date(int k) const { return date_of_day(newest_day_ - 7 * k); }

  // Connections per week by port over the last 52 weeks, and the same weeks a year before.
  void per_week() {
    out_ += "<section id=\"par-semaine\" aria-labelledby=\"par-semaine-titre\">\n<h2 id=\"par-semaine-titre\">"
            "Connexions par semaine</h2>\n";
    // Starting from 1 keeps the scale above zero when no week had a connection.
    std::int64_t max = 1;
    int stored = 0, before = 0;
    for (int k = 0; k < 2 * chart_weeks; ++k) {
      if (const Week* w = slot(k)) {
        // Both years count towards the maximum, so that the year-before lines fit under the same
        // scale.
        max = std::max(max, w->total().connections);
        (k < chart_weeks ? stored : before) += 1;
      }
    }
    const std::int64_t top = scale_top(max);
    // The plot: 52 columns, the newest on the right.
    constexpr int width = 480, height = 260, right = 8, plot_top = 12, bottom = 222;
    const int left = left_margin(top);
    // What the label margin leaves is shared out: with a top of 200 the margin is 45, and (480 -
    // 45 - 8) / 52 gives about 8.2 units a week.
    const double column = static_cast<double>(width - left - right) / chart_weeks;
    const std::string from = slot_date(chart_weeks - 1), to = slot_date(0);
    out_ += "<figure>\n<svg class=\"chart weeks\" viewBox=\"0 0 " + std::to_string(width) + " " +
            std::to_string(height) + "\" role=\"img\" aria-labelledby=\"semaines-graphe semaines-graphe-desc\">\n";
    out_ += "<title id=\"semaines-graphe\">Connexions par semaine et par port, du " + shown_date(from) + " au " +
            shown_date(to) + "</title>\n<desc id=\"semaines-graphe-desc\">";
    out_ += number(stored) + " semaines stock\xC3\xA9" "es sur les " + std::to_string(chart_weeks) +
            " de la p\xC3\xA9riode";
    if (before != 0) out_ += ", et " + number(before) + " semaines de l\xE2\x80\x99" "ann\xC3\xA9" "e d\xE2\x80\x99" "avant";
    out_ += " ; au plus " + number(max) + " connexions en une semaine. Les chiffres sont dans le tableau qui suit."
            "</desc>\n";
    // SVG paints in document order, so the grid is drawn first and the bars cover it.
    axis(top, left, width - right, plot_top, bottom);
    for (int k = 0; k < chart_weeks; ++k) {
      // Slot 0 lands in the last column and slot 51 in the first, so time runs from left to right.
      const double x = left + column * (chart_weeks - 1 - k);
      const Week* w = slot(k);
      // A missing week gets a grey band over the full height, while a stored week without
      // connections leaves its column blank; the two must stay distinct.
      if (w == nullptr) {
        out_ += "<rect class=\"gap\" x=\"" + fmt(x + 0.5) + "\" y=\"" + std::to_string(plot_top) + "\" width=\"" +
                fmt(column - 1) + "\" height=\"" + std::to_string(bottom - plot_top) + "\"/>\n";
      } else {
        // The ports are stacked from the bottom up. SVG's y grows downwards, so each bar first
        // lowers base by its height and then starts there: 50 connections under a top of 200 take
        // 50 * 210 / 200 = 52.5 units.
        double base = bottom;
        for (const Port& p : ports_) {
          const std::int64_t v = port_connections(*w, p.letter);
          if (v <= 0) continue;
          const double h = static_cast<double>(v) * (bottom - plot_top) / static_cast<double>(top);
          base -= h;
          out_ += "<rect class=\"p" + std::to_string(p.colour) + "\" x=\"" + fmt(x + 0.5) + "\" y=\"" + fmt(base) +
                  "\" width=\"" + fmt(column - 1) + "\" height=\"" + fmt(h) + "\"/>\n";
        }
      }
      // Done for missing weeks too, since last year's figure may be stored when this year's is
      // not, and after the bars so that the line lies on top of them.
      if (const Week* b = slot(k + chart_weeks)) {
        const double y = bottom - static_cast<double>(std::max<std::int64_t>(0, b->total().connections)) *
                                      (bottom - plot_top) / static_cast<double>(top);
        out_ += "<line class=\"before\" x1=\"" + fmt(x) + "\" x2=\"" + fmt(x + column) + "\" y1=\"" + fmt(y) +
                "\" y2=\"" + fmt(y) + "\"/>\n";
      }
      // A date every quarter, the newest one ending at the plot's right edge.
      if (k % 13 == 0) {
        // The newest date is anchored at its end, since centred on the last narrow column it would
        // run past the right edge. Dates fall on slots 0, 13, 26 and 39.
        const bool last = k == 0;
        out_ += "<text x=\"" + fmt(last ? x + column : x + column / 2) + "\" y=\"" + std::to_string(bottom + 18) +
                "\" text-anchor=\"" + (last ? "end" : "middle") + "\">" + short_date(slot_date(k)) + "</text>\n";
      }
    }
    out_ += "</svg>\n<figcaption><ul class=\"keys\">";
    for (const Port& p : ports_) {
      out_ += "<li><span class=\"key p" + std::to_string(p.colour) + "\"></span>" + p.shown + "</li>";
    }
    out_ += "<li><span class=\"key before\"></span>La m\xC3\xAAme semaine un an avant</li>"
            "<li><span class=\"key missing\"></span>Semaine "
            "manquante</li></ul></figcaption>\n</figure>\n";

    // The figures of the chart.
    out_ += "<div class=\"scroll\"><table class=\"per-week\">\n<caption><span class=\"held\">Connexions par semaine et par port ; la "
            "derni\xC3\xA8re colonne donne la m\xC3\xAAme semaine un an avant.</span></caption>\n<thead><tr><th scope=\"col\">"
            "Semaine du</th>";
    for (const Port& p : ports_) out_ += "<th scope=\"col\">" + p.shown + "</th>";
    out_ += "<th scope=\"col\">Tous les ports</th><th scope=\"col\">Un an avant</th></tr></thead>\n<tbody>\n";
    for (int k = 0; k < chart_weeks; ++k) {
      const Week* w = slot(k);
      const Week* b = slot(k + chart_weeks);
      // This table goes newest first, the reverse of the chart, and gives each of the 52 slots a
      // row even when its week is missing.
      out_ += "<tr><th scope=\"row\">" + shown_date(w ? w->first_day : slot_date(k)) + "</th>";
      if (w == nullptr) {
        // Spans the port columns and the one for all ports, so that the year-before figure stays
        // in its own column.
        out_ += "<td class=\"missing\" colspan=\"" + std::to_string(ports_.size() + 1) +
                "\"><span class=\"held\">manquante</span></td>";
      } else {
        for (const Port& p : ports_) out_ += "<td>" + cell(port_connections(*w, p.letter)) + "</td>";
        out_ += "<td>" + cell(w->total().connections) + "</td>";
      }
      // A dash means that no week is stored a year before; a week stored with no connections shows
      // a 0.
      out_ += "<td>" + (b ? cell(b->total().connections) : std::string("\xE2\x80\x93")) + "</td></tr>\n";
    }
    out_ += "</tbody>\n</table></div>\n</section>\n";
  }

  // Five lines at quarters of the scale, from the baseline at y1 up to y0. With a top of 200 the
  // labels are 0, 50, 100, 150 and 200; the odd ones carry the class minor, which the style hides
  // on narrow screens to make room for larger text.
  void axis(std::int64_t top, int x0, int x1, int y0, int y1) {
    for (int i = 0; i <= 4; ++i) {
      const double y = y1 - static_cast<double>(y1 - y0) * i / 4;
      out_ += "<line class=\"" + std::string(i == 0 ? "axis" : "grid") + "\" x1=\"" + std::to_string(x0) + "\" x2=\"" +
              std::to_string(x1) + "\" y1=\"" + fmt(y) + "\" y2=\"" + fmt(y) + "\"/>\n";
      out_ += "<text x=\"" + std::to_string(x0 - 6) + "\" y=\"" + fmt(y + 5) + "\" text-anchor=\"end\"" +
              std::string(i % 2 ? " class=\"minor\"" : "") + ">" + number(top * i / 4) + "</text>\n";
    }
  }

  // The array is taken by reference with its size, so that passing anything but 24 hours does not
  // compile. The id must be unique on the page.
  void hour_chart(const std::string& id, const std::string& title, const std::int64_t (&h)[24]) {
    std::int64_t total = 0;
    int busiest = 0;
    html::BarChart c;
    c.id = id;
    c.css_class = "hours";
    c.title = title;
    for (int i = 0; i < 24; ++i) {
      total += h[i];
      // The strict comparison keeps the earliest of equally busy hours; with no connections at all
      // it stays at hour 0.
      if (h[i] > h[busiest]) busiest = i;
      c.labels.push_back(std::to_string(i));
      c.values.emplace_back(h[i]);
    }
    c.description = number(total) + " connexions ; l\xE2\x80\x99heure la plus suivie est " + std::to_string(busiest) +
                    " h, avec " + number(h[busiest]) + " connexions. Les chiffres sont dans le tableau qui suit.";
    c.caption = title + ", heure par heure (0 \xC3\xA0 23 h).";
    html::Writer w;
    html::write_bar_chart(w, c);
    out_ += w.str();
  }

  void hours() {
    std::int64_t all[24] = {}, recent[24] = {};
    int recent_count = 0;
    for (const Week& w : a_.weeks) {
      // Measured in days from the newest stored week and not from today, so an archive that is no
      // longer fed keeps its recent figures. The count shows how many of the 13 weeks are really
      // stored.
      const bool is_recent = newest_day_ - day_number(w.first_day) < 7 * recent_weeks;
      recent_count += is_recent;
      for (int i = 0; i < 24; ++i) {
        all[i] += w.total().hours[i];
        if (is_recent) recent[i] += w.total().hours[i];
      }
    }
    out_ += "<section id=\"heures\" aria-labelledby=\"heures-titre\">\n<h2 id=\"heures-titre\">Heures de la "
            "journ\xC3\xA9" "e</h2>\n<div class=\"two\">\n<div>";
    hour_chart("heures-tout", "Connexions par heure, toutes les semaines stock\xC3\xA9" "es", all);
    out_ += "</div>\n<div>";
    hour_chart("heures-recent", "Connexions par heure, les " + std::to_string(recent_weeks) +
                                    " derni\xC3\xA8res semaines (" + number(recent_count) + " stock\xC3\xA9" "es)",
               recent);
    out_ += "</div>\n</div>\n<div class=\"scroll\"><table class=\"hours\">\n<caption>Connexions par heure, tous ports "
            "confondus.</caption>\n<thead><tr><th scope=\"col\">Heure</th><th scope=\"col\">Toutes les semaines</th>"
            "<th scope=\"col\">Les " +
            std::to_string(recent_weeks) + " derni\xC3\xA8res semaines</th></tr></thead>\n<tbody>\n";
    std::int64_t sum_all = 0, sum_recent = 0;
    for (int i = 0; i < 24; ++i) {
      out_ += "<tr><th scope=\"row\">" + std::to_string(i) + " h</th><td>" + cell(all[i]) + "</td><td>" +
              cell(recent[i]) + "</td></tr>\n";
      sum_all += all[i];
      sum_recent += recent[i];
    }
    out_ += "</tbody>\n<tfoot><tr><th scope=\"row\">Total</th><td>" + number(sum_all) + "</td><td>" +
            number(sum_recent) + "</td></tr></tfoot>\n</table></div>\n</section>\n";
  }

  void users() {
    std::set<std::string> stations;
    // Gathered over the whole archive before any user is sorted out: a call sign listed as a
    // station in a single week is kept from the users' ranking for all its weeks.
    for (const Week& w : a_.weeks) stations.insert(w.stations.begin(), w.stations.end());
    std::map<std::string, Standing> all;
    for (const Week& w : a_.weeks) {
      for (const UserWeek& u : w.users) {
        // Indexing the map creates a zeroed entry at the first meeting with a call sign, and later
        // weeks add to it.
        Standing& s = all[u.call_sign];
        s.call_sign = u.call_sign;
        s.connections += u.connections;
        s.minutes += u.minutes;
        s.weeks += 1;
      }
    }
    std::vector<Standing> people, bbs;
    for (const std::string& s : stations) {
      auto it = all.find(s);
      // A station without a user row in any week is still listed, with zeros.
      bbs.push_back(it != all.end() ? it->second : Standing{s, 0, 0, 0});
    }
    for (auto& [call, s] : all) {
      if (stations.count(call) == 0) people.push_back(s);
    }
    auto order = [](const Standing& a, const Standing& b) {
      if (a.connections != b.connections) return a.connections > b.connections;
      if (a.minutes != b.minutes) return a.minutes > b.minutes;
      // Call signs are unique here, being the map's keys, so this last test leaves no ties and the
      // order is the same on each run although std::sort is not stable.
      return a.call_sign < b.call_sign;
    };
    std::sort(people.begin(), people.end(), order);
    std::sort(bbs.begin(), bbs.end(), order);
    out_ += "<section id=\"utilisateurs\" aria-labelledby=\"utilisateurs-titre\">\n<h2 id=\"utilisateurs-titre\">"
            "Utilisateurs les plus actifs</h2>\n";
    out_ += "<p class=\"note\">Sur toutes les semaines stock\xC3\xA9" "es, tous ports confondus ; les BBS voisins "
            "sont compt\xC3\xA9s \xC3\xA0 part.</p>\n";
    // The number in brackets counts all the people ranked, before standings cuts the list to its
    // limit.
    standings("users", "Les " + std::to_string(ranked_users) + " utilisateurs les plus connect\xC3\xA9s (sur " +
                           number(static_cast<std::int64_t>(people.size())) + ")",
              people, ranked_users);
    out_ += "<h3 id=\"stations-titre\">Stations BBS</h3>\n";
    standings("stations", "Les BBS voisins, connect\xC3\xA9s comme stations de forward", bbs, ranked_stations);
    out_ += "</section>\n";
  }

  // cls and caption go in as they are, so the caller must pass finished markup; the call signs are
  // escaped here. Rows must arrive sorted, since those beyond limit are simply left out.
  void standings(const std::string& cls, const std::string& caption, const std::vector<Standing>& rows,
                 std::size_t limit) {
    out_ += "<div class=\"scroll\"><table class=\"" + cls + "\">\n<caption>" + caption +
            "</caption>\n<thead><tr><th scope=\"col\">Indicatif</th><th scope=\"col\">Connexions</th><th "
            "scope=\"col\">Temps (min)</th><th scope=\"col\">Semaines</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
      const Standing& s = rows[i];
      out_ += "<tr><th scope=\"row\">" + escaped(s.call_sign) + "</th><td>" + cell(s.connections) + "</td><td>" +
              cell(s.minutes) + "</td><td>" + cell(s.weeks) + "</td></tr>\n";
    }
    if (rows.empty()) out_ += "<tr><td colspan=\"4\">Aucun</td></tr>\n";
    out_ += "</tbody>\n</table></div>\n";
  }

  const Archive& a_;
  std::int64_t newest_day_ = 0;
  // Pointers into a_.weeks, null where no week is stored. They hold only while the archive lives
  // and its vector is left unchanged.
  const Week* slots_[2 * chart_weeks] = {};
  std::vector<Port> ports_;
  std::string out_;
};

}  // namespace

// The builder lives only for this expression, so its pointers into the archive cannot outlast the
// call.
std::string index_html(const Archive& archive) { return IndexPage(archive).page(); }

}  // namespace vk::history
