// LOG.html: the week at a glance, one page that stands alone (its style and charts are
// inline, nothing is fetched from elsewhere, nothing runs), so that it works from a file,
// offline or on any web server, and prints. Every chart has a text alternative and its
// numbers in a table beside it; every text of the log or the configuration is escaped.

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"
#include "outputs.h"
#include "page_texts.h"

namespace vk {
namespace {

// The page's style: readable at desktop and phone widths, and on paper.
constexpr std::string_view style = R"css(
:root{--ink:#1f2933;--muted:#52606d;--faint:#9aa5b1;--line:#d9e2ec;--bg:#f0f4f8;--card:#fff;
--a:#2563eb;--b:#0d9488;--head:#102a43}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Liberation Sans",Arial,sans-serif;color:var(--ink);background:var(--bg)}
.wrap{max-width:76rem;margin:0 auto;padding:0 1rem}
header.page{background:var(--head);color:#fff;padding:1.5rem 0 1.25rem}
header.page h1{margin:0;font-size:1.9rem;line-height:1.2}
header.page .meta{margin:.4rem 0 0;color:#d9e2ec}
nav ul{list-style:none;margin:1rem 0 0;padding:0;display:flex;flex-wrap:wrap;gap:.5rem}
nav a{display:inline-block;padding:.3rem .85rem;border-radius:999px;background:rgba(255,255,255,.14);color:#fff;text-decoration:none;font-weight:500}
nav a:hover,nav a:focus{background:rgba(255,255,255,.3)}
main{padding:1rem 0 2rem}
section.report{background:var(--card);border:1px solid var(--line);border-radius:.75rem;margin:1.25rem 0;padding:1.25rem 1.5rem;box-shadow:0 1px 2px rgba(16,42,67,.06)}
section.report>h2{margin:0;font-size:1.5rem}
section.report>h2 .file{font-size:.95rem;font-weight:400;color:var(--muted);margin-left:.5rem}
section.report>.period{margin:.1rem 0 .5rem;color:var(--muted)}
h3{font-size:1.15rem;margin:1.75rem 0 .6rem;padding-top:1rem;border-top:1px solid var(--line)}
h4{font-size:1rem;margin:1rem 0 .4rem}
.cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(11rem,1fr));gap:.75rem;margin:.75rem 0}
.card{border:1px solid var(--line);border-radius:.5rem;padding:.6rem .85rem;background:#f8fafc}
.card .v{display:block;font-size:1.6rem;font-weight:650;font-variant-numeric:tabular-nums;line-height:1.25}
.card .k{display:block;color:var(--muted);font-size:.85rem}
.card .s{display:block;color:var(--muted);font-size:.8rem}
figure{margin:.5rem 0}
figcaption{color:var(--muted);font-size:.85rem}
svg.chart{display:block;width:100%;height:auto;max-height:22rem}
svg.chart .bar{fill:var(--a)}
svg.chart.fwd .bar{fill:var(--b)}
svg.chart .grid{stroke:var(--line);stroke-width:1}
svg.chart .axis{stroke:var(--faint);stroke-width:1}
svg.chart text{font-size:12px;fill:var(--muted);font-family:inherit}
svg.chart text.val{fill:var(--ink);font-size:11px}
.scroll{overflow-x:auto;-webkit-overflow-scrolling:touch;margin:.5rem 0}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
caption{text-align:left;color:var(--muted);font-size:.85rem;padding:.25rem 0}
th,td{padding:.25rem .5rem;text-align:right;white-space:nowrap}
thead th{font-weight:600;border-bottom:2px solid var(--line)}
tbody td,tbody th{border-bottom:1px solid var(--line)}
th[scope=row],.name{text-align:left}
tfoot td,tfoot th{font-weight:650;border-top:2px solid var(--line)}
table.data{min-width:100%}
.z{color:var(--faint)}
table.heat{font-size:.85rem;width:100%;min-width:46rem}
table.heat td,table.heat th{padding:.15rem .25rem;min-width:1.85rem;text-align:center}
table.heat tbody td{border:1px solid #fff}
table.heat th[scope=row],table.heat thead th:first-child{position:sticky;left:0;background:var(--card);text-align:left;padding-right:.5rem}
table.heat td.t,table.heat th.t{font-weight:650;padding-left:.5rem}
.h0{background:#f5f7fa;color:#bcccdc}.h1{background:#dbeafe}.h2{background:#bfdbfe}.h3{background:#93c5fd}
.h4{background:#3b82f6;color:#fff}.h5{background:#1d4ed8;color:#fff}
.fwdgrid .h1{background:#ccfbf1}.fwdgrid .h2{background:#99f6e4}.fwdgrid .h3{background:#5eead4}
.fwdgrid .h4{background:#14b8a6;color:#fff}.fwdgrid .h5{background:#0f766e;color:#fff}
.two{display:grid;grid-template-columns:repeat(auto-fit,minmax(20rem,1fr));gap:1.5rem}
table.rank{width:100%}
table.rank td.bar{width:55%;padding-right:0}
.b{display:block;height:.9rem;border-radius:.2rem;background:var(--a);min-width:2px}
.b.t{background:var(--b)}
.split{display:flex;height:.9rem;border-radius:.2rem;overflow:hidden;background:#f5f7fa}
.split .r{background:var(--a)}.split .s{background:var(--b)}
.key{display:inline-block;width:.8rem;height:.8rem;border-radius:.15rem;vertical-align:-.05rem;margin:0 .3rem 0 .8rem}
.key.r{background:var(--a)}.key.s{background:var(--b)}
tr.overflow th,tr.overflow td{font-style:italic;color:var(--muted)}
table.functions{font-size:.9rem}
table.functions th[scope=row],table.functions thead th:first-child,table.stations th[scope=row]{position:sticky;left:0;background:var(--card)}
table.functions tbody th{font-family:ui-monospace,"DejaVu Sans Mono",monospace}
abbr{text-decoration:none}
table.functions thead abbr{border-bottom:1px dotted var(--faint);cursor:help}
table.legend th{text-align:left}table.legend tbody th{font-family:ui-monospace,"DejaVu Sans Mono",monospace}
table.legend td{text-align:left;white-space:normal}
.note{color:var(--muted);font-size:.85rem;margin:.25rem 0}
.warn{border-left:4px solid #d97706;background:#fffbeb;padding:.5rem .75rem;margin:.5rem 0}
footer{color:var(--muted);font-size:.85rem;padding:0 0 2rem}
@media (max-width:40rem){
body{font-size:15px}
header.page h1{font-size:1.45rem}
section.report{padding:1rem .85rem;border-radius:.5rem}
.cards{grid-template-columns:repeat(2,1fr);gap:.5rem}
.card .v{font-size:1.3rem}
svg.chart text{font-size:26px}
svg.chart text.val,svg.chart text.odd{display:none}
table.rank td.bar{width:45%}
}
@media print{
body{background:#fff;font-size:11pt}
header.page{background:#fff;color:#000;padding:0}
header.page .meta{color:#000}
nav,footer{display:none}
section.report{break-before:page;border:0;box-shadow:none;padding:0;margin:0}
section.report:first-of-type{break-before:auto}
h3{break-after:avoid}
figure,table{break-inside:avoid}
.scroll{overflow:visible}
table.heat{font-size:7pt}
table.functions{font-size:8pt}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
)css";

// Text of the log or the configuration: its code page 437 glyphs, with the characters
// that mean something to HTML written as references.
std::string escaped(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += platform::cp437_glyph(static_cast<unsigned char>(c));
    }
  }
  return out;
}

// A number with its thousands apart, as French writes them (narrow no-break spaces).
std::string number(std::int64_t v) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out = v < 0 ? "\xE2\x88\x92" : "";  // minus sign
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += "\xE2\x80\xAF";
    out += digits[i];
  }
  return out;
}

// A cell's number; a zero is shown faint.
std::string cell_number(std::int64_t v) {
  return v == 0 ? "<span class=\"z\">0</span>" : number(v);
}

std::string two_digits(int h) {
  char s[4];
  std::snprintf(s, sizeof s, "%02d", h);
  return s;
}

std::string section_id(const ReportFigures& r) {
  if (r.all_ports) return "tous-les-ports";
  return "port-" + std::to_string(port_alphabet.find(r.port));
}

// The heading of a port: its name and its label, as the report's title shows them.
std::string port_title(const ReportFigures& r) {
  if (r.all_ports) return std::string(page::all_ports);
  std::string t = std::string(page::port_word) + escaped(r.name);
  if (!r.label.empty() && r.label != " ") t += " \xE2\x80\x93 " + escaped(r.label);
  return t;
}

class Page {
 public:
  Page(const LogbookHeading& heading, const std::vector<ReportFigures>& reports)
      : heading_(heading), reports_(reports) {}

  std::string build() {
    // The reports of all ports first: the week as a whole, then each port.
    std::vector<const ReportFigures*> order;
    for (const ReportFigures& r : reports_) {
      if (r.all_ports) order.push_back(&r);
    }
    for (const ReportFigures& r : reports_) {
      if (!r.all_ports) order.push_back(&r);
    }
    const std::string bbs = escaped(heading_.bbs_call);
    out_ += "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out_ += "<meta name=\"generator\" content=\"" + escaped(heading_.program) + "\">\n";
    out_ += "<title>";
    out_ += page::title;
    out_ += bbs + " \xE2\x80\x93 " + escaped(heading_.log_name) + "</title>\n<style>";
    out_ += style;
    out_ += "</style>\n</head>\n<body>\n<header class=\"page\">\n<div class=\"wrap\">\n<h1>";
    out_ += page::title;
    out_ += bbs + "</h1>\n<p class=\"meta\">";
    out_ += page::log_word;
    out_ += escaped(heading_.log_name);
    if (!reports_.empty()) {
      out_ += " \xC2\xB7 ";
      out_ += page::period_from;
      out_ += reports_.front().first_day;
      out_ += page::period_to;
      out_ += reports_.front().last_day;
    }
    out_ += " \xC2\xB7 " + number(heading_.lines);
    out_ += page::lines_read;
    const std::size_t ports = order.empty() ? 0 : order.size() - 1;
    out_ += " \xC2\xB7 " + number(static_cast<std::int64_t>(ports));
    out_ += ports == 1 ? page::one_port : page::ports_word;
    out_ += "</p>\n<nav aria-label=\"";
    out_ += page::sections_nav;
    out_ += "\"><ul>\n";
    for (const ReportFigures* r : order) {
      out_ += "<li><a href=\"#" + section_id(*r) + "\">" + port_title(*r) + "</a></li>\n";
    }
    out_ += "</ul></nav>\n</div>\n</header>\n<main class=\"wrap\">\n";
    for (const ReportFigures* r : order) report(*r);
    out_ += "</main>\n<footer class=\"wrap\"><p>";
    out_ += page::made_by;
    out_ += escaped(heading_.program);
    out_ += page::made_from;
    out_ += escaped(heading_.log_name) + ".</p></footer>\n</body>\n</html>\n";
    return std::move(out_);
  }

 private:
  std::string id(std::string_view what) const { return section_ + "-" + std::string(what); }

  void report(const ReportFigures& r) {
    section_ = section_id(r);
    out_ += "<section class=\"report\" id=\"" + section_ + "\" aria-labelledby=\"" + id("titre") + "\">\n";
    out_ += "<h2 id=\"" + id("titre") + "\">" + port_title(r) + "<span class=\"file\">" + r.file + "</span></h2>\n";
    out_ += "<p class=\"period\">";
    out_ += page::period_from;
    out_ += r.first_day;
    out_ += page::period_to;
    out_ += r.last_day + "</p>\n";
    summary(r);
    out_ += "<h3>";
    out_ += page::conn_per_hour;
    out_ += "</h3>\n";
    hour_chart(r.connections, page::conn_per_hour, "conn", "chart hours");
    heat_grid(r.connections, page::conn_grid, "heat");
    forwards(r);
    stations(r);
    most_active(r);
    function_table(r);
    out_ += "</section>\n";
  }

  void card(std::string_view key, const std::string& value, const std::string& sub = "") {
    out_ += "<div class=\"card\"><span class=\"k\">";
    out_ += key;
    out_ += "</span><span class=\"v\">" + value + "</span>";
    if (!sub.empty()) out_ += "<span class=\"s\">" + sub + "</span>";
    out_ += "</div>\n";
  }

  static std::string minutes(std::int64_t m) { return number(m) + std::string(page::minutes_unit); }

  void summary(const ReportFigures& r) {
    out_ += "<div class=\"cards\" role=\"group\" aria-label=\"";
    out_ += page::summary;
    out_ += "\">\n";
    card(page::connections, number(r.connections.total));
    card(page::connected_time, minutes(r.minutes),
         number(r.minutes / 60) + " h " + number(r.minutes - 60 * (r.minutes / 60)) + " min");
    card(page::per_connection, minutes(r.minutes_per_connection));
    card(page::per_user, minutes(r.minutes_per_user));
    card(page::users, (r.users_marked ? "&gt;" : "") + number(r.users));
    card(page::messages_read, number(r.messages_read));
    card(page::messages_killed, number(r.messages_killed));
    if (r.all_ports) card(page::log_lines, number(r.lines));
    out_ += "</div>\n";
    if (r.all_ports && !r.port_minutes.empty()) {
      std::int32_t most = 1;
      for (const PortMinutes& p : r.port_minutes) most = std::max(most, p.minutes);
      out_ += "<h4>";
      out_ += page::by_port;
      out_ += "</h4>\n<table class=\"rank\">\n<thead><tr><th scope=\"col\" class=\"name\">";
      out_ += page::port_column;
      out_ += "</th><th scope=\"col\">";
      out_ += page::minutes_column;
      out_ += "</th><td aria-hidden=\"true\"></td></tr></thead>\n<tbody>\n";
      for (const PortMinutes& p : r.port_minutes) {
        out_ += "<tr><th scope=\"row\">" + escaped(p.name);
        if (!p.label.empty() && p.label != " ") out_ += " \xE2\x80\x93 " + escaped(p.label);
        out_ += "</th><td>" + number(p.minutes) + "</td>";
        bar_cell(p.minutes, most, "");
        out_ += "</tr>\n";
      }
      out_ += "</tbody>\n</table>\n";
    }
  }

  void bar_cell(std::int64_t value, std::int64_t most, std::string_view kind) {
    const double percent = most <= 0 || value <= 0 ? 0.0 : 100.0 * static_cast<double>(value) / static_cast<double>(most);
    char width[32];
    std::snprintf(width, sizeof width, "%.1f%%", percent);
    out_ += "<td class=\"bar\" aria-hidden=\"true\"><span class=\"b";
    if (!kind.empty()) {
      out_ += " ";
      out_ += kind;
    }
    out_ += "\" style=\"width:" + std::string(width) + "\"></span></td>";
  }

  // Bars of the 24 hours of a grid's totals, drawn in SVG; the text alternative names
  // every hour that has some.
  void hour_chart(const GridFigures& g, std::string_view title, std::string_view what, std::string_view classes) {
    constexpr int width = 720, height = 250, left = 40, right = 8, top = 18, base = 215;
    constexpr double slot = (width - left - right) / 24.0;
    int most = 0;
    for (std::uint16_t v : g.hours) most = std::max<int>(most, v);
    // A scale of round steps: 1, 2 or 5 times a power of ten, about four of them.
    int step = 1;
    for (int p = 1; step * 4 < most; p *= 10) {
      for (int m : {1, 2, 5}) {
        step = m * p;
        if (step * 4 >= most) break;
      }
    }
    const int scale_top = std::max(step, (most + step - 1) / step * step);
    const std::string title_id = id(std::string(what) + "-titre");
    const std::string desc_id = id(std::string(what) + "-desc");
    out_ += "<figure>\n<svg class=\"" + std::string(classes) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
            std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" + title_id + " " + desc_id + "\">\n";
    out_ += "<title id=\"" + title_id + "\">";
    out_ += title;
    out_ += "</title>\n<desc id=\"" + desc_id + "\">" + hours_text(g) + "</desc>\n";
    for (int v = 0; v <= scale_top; v += step) {
      const int y = base - (base - top) * v / scale_top;
      out_ += "<line class=\"grid\" x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) +
              "\" y1=\"" + std::to_string(y) + "\" y2=\"" + std::to_string(y) + "\"/>";
      out_ += "<text x=\"" + std::to_string(left - 6) + "\" y=\"" + std::to_string(y + 4) +
              "\" text-anchor=\"end\">" + std::to_string(v) + "</text>\n";
    }
    for (int h = 0; h < 24; ++h) {
      const double x = left + slot * h;
      const int v = g.hours[h];
      const double bar_height = static_cast<double>(base - top) * v / scale_top;
      char rect[160];
      std::snprintf(rect, sizeof rect, "<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"2\"/>",
                    x + slot * 0.15, base - bar_height, slot * 0.7, bar_height);
      out_ += rect;
      char label[200];
      if (v != 0) {
        std::snprintf(label, sizeof label, "<text class=\"val\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d</text>",
                      x + slot / 2, base - bar_height - 4, v);
        out_ += label;
      }
      std::snprintf(label, sizeof label, "<text%s x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%02d</text>\n",
                    h % 2 == 1 ? " class=\"odd\"" : "", x + slot / 2, base + 20, h);
      out_ += label;
    }
    out_ += "<line class=\"axis\" x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) +
            "\" y1=\"" + std::to_string(base) + "\" y2=\"" + std::to_string(base) + "\"/>\n</svg>\n";
    out_ += "<figcaption>";
    out_ += page::grid_numbers;
    out_ += "</figcaption>\n</figure>\n";
  }

  static std::string hours_text(const GridFigures& g) {
    std::string t = std::string(page::total_column) + " : " + number(g.total) + ". ";
    bool first = true;
    bool all = true;
    for (int h = 0; h < 24; ++h) {
      if (g.hours[h] == 0) {
        all = false;
        continue;
      }
      if (!first) t += ", ";
      first = false;
      t += two_digits(h) + std::string(page::hour_suffix) + " : " + number(g.hours[h]);
    }
    if (!first && !all) {
      t += " ; ";
      t += page::none_at_other_hours;
    }
    return t + ".";
  }

  // A day x hour grid as a table whose cells are shaded by their count.
  void heat_grid(const GridFigures& g, std::string_view caption, std::string_view classes) {
    int most = 0;
    for (const DayFigures& d : g.days) {
      for (std::uint16_t v : d.hours) most = std::max<int>(most, v);
    }
    out_ += "<div class=\"scroll\">\n<table class=\"" + std::string(classes) + "\">\n<caption>";
    out_ += caption;
    out_ += "</caption>\n<thead><tr><th scope=\"col\">";
    out_ += page::day_column;
    out_ += "</th>";
    for (int h = 0; h < 24; ++h) out_ += "<th scope=\"col\">" + two_digits(h) + "</th>";
    out_ += "<th scope=\"col\" class=\"t\">";
    out_ += page::total_column;
    out_ += "</th></tr></thead>\n<tbody>\n";
    for (const DayFigures& d : g.days) {
      out_ += "<tr><th scope=\"row\">";
      out_ += d.overflow ? std::string(page::later_days) : d.date;
      out_ += "</th>";
      for (std::uint16_t v : d.hours) {
        const int level = v == 0 || most == 0 ? 0 : std::clamp((5 * v + most - 1) / most, 1, 5);
        out_ += "<td class=\"h" + std::to_string(level) + "\">" + number(v) + "</td>";
      }
      out_ += "<td class=\"t\">" + number(d.total) + "</td></tr>\n";
    }
    out_ += "</tbody>\n<tfoot><tr><th scope=\"row\">";
    out_ += page::total_column;
    out_ += "</th>";
    for (std::uint16_t v : g.hours) out_ += "<td>" + number(v) + "</td>";
    out_ += "<td class=\"t\">" + number(g.total) + "</td></tr></tfoot>\n</table>\n</div>\n";
  }

  void forwards(const ReportFigures& r) {
    out_ += "<h3>";
    out_ += page::forwards;
    out_ += "</h3>\n<div class=\"cards\">\n";
    card(page::forwarded, number(r.forwarded));
    card(page::fwd_received, number(r.fwd_received));
    card(page::rev_received, number(r.rev_received));
    card(page::refused, number(r.refused));
    out_ += "</div>\n";
    if (r.forwards.total == 0) {
      out_ += "<p class=\"note\">";
      out_ += page::no_forward;
      out_ += "</p>\n";
      return;
    }
    out_ += "<h4>";
    out_ += page::fwd_per_hour;
    out_ += "</h4>\n";
    hour_chart(r.forwards, page::fwd_per_hour, "fwd", "chart hours fwd");
    heat_grid(r.forwards, page::fwd_grid, "heat fwdgrid");
  }

  void stations(const ReportFigures& r) {
    out_ += "<h3>";
    out_ += page::stations;
    out_ += "</h3>\n";
    if (!r.all_ports && r.stations_overflowed) {
      out_ += "<p class=\"warn\">";
      out_ += page::station_overflow;
      out_ += "</p>\n";
    }
    if (r.stations.empty()) {
      out_ += "<p class=\"note\">";
      out_ += page::no_station;
      out_ += "</p>\n";
      return;
    }
    std::int64_t most = 1;
    for (const StationFigures& s : r.stations) {
      most = std::max<std::int64_t>(most, std::int64_t{std::max(s.received_bytes, 0)} + std::max(s.sent_bytes, 0));
    }
    out_ += "<div class=\"scroll\">\n<table class=\"data stations\">\n<thead>\n<tr><td></td><th scope=\"colgroup\" colspan=\"2\">";
    out_ += page::received;
    out_ += "</th><th scope=\"colgroup\" colspan=\"2\">";
    out_ += page::sent;
    out_ += "</th><td></td><td></td></tr>\n<tr><th scope=\"col\" class=\"name\">";
    out_ += page::station_column;
    for (int i = 0; i < 2; ++i) {
      out_ += "</th><th scope=\"col\">";
      out_ += page::messages_column;
      out_ += "</th><th scope=\"col\">";
      out_ += page::bytes_column;
    }
    out_ += "</th><th scope=\"col\">";
    out_ += page::rate_column;
    out_ += "</th><th scope=\"col\" class=\"name\">";
    out_ += page::volume_column;
    out_ += "<span class=\"key r\" aria-hidden=\"true\"></span>";
    out_ += page::received;
    out_ += "<span class=\"key s\" aria-hidden=\"true\"></span>";
    out_ += page::sent;
    out_ += "</th></tr>\n</thead>\n<tbody>\n";
    bool any_nc = false;
    for (const StationFigures& s : r.stations) {
      out_ += s.overflow ? "<tr class=\"overflow\">" : "<tr>";
      out_ += "<th scope=\"row\">" + escaped(s.call_sign) + "</th>";
      out_ += "<td>" + cell_number(s.received_messages) + "</td><td>" + cell_number(s.received_bytes) + "</td>";
      out_ += "<td>" + cell_number(s.sent_messages) + "</td><td>" + cell_number(s.sent_bytes) + "</td>";
      if (s.bits_per_second) {
        out_ += "<td>" + number(*s.bits_per_second) + "</td>";
      } else {
        any_nc = true;
        out_ += "<td><abbr title=\"non calcul\xC3\xA9\">";
        out_ += page::not_computed;
        out_ += "</abbr></td>";
      }
      char widths[96];
      std::snprintf(widths, sizeof widths, "width:%.1f%%", 100.0 * static_cast<double>(std::max(s.received_bytes, 0)) / static_cast<double>(most));
      out_ += "<td class=\"name\" aria-hidden=\"true\"><div class=\"split\"><span class=\"r\" style=\"" + std::string(widths) + "\"></span>";
      std::snprintf(widths, sizeof widths, "width:%.1f%%", 100.0 * static_cast<double>(std::max(s.sent_bytes, 0)) / static_cast<double>(most));
      out_ += "<span class=\"s\" style=\"" + std::string(widths) + "\"></span></div></td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n</div>\n";
    if (any_nc) {
      out_ += "<p class=\"note\">";
      out_ += page::not_computed_note;
      out_ += "</p>\n";
    }
  }

  // The ten users with the most connections, and the ten with the most time, with a
  // bar each; the overflow row gathers many users and takes no part.
  void most_active(const ReportFigures& r) {
    out_ += "<h3>";
    out_ += page::most_active;
    out_ += "</h3>\n";
    std::vector<const UserFigures*> users;
    for (const UserFigures& u : r.user_rows) {
      if (!u.overflow) users.push_back(&u);
    }
    if (users.empty()) {
      out_ += "<p class=\"note\">";
      out_ += page::no_user;
      out_ += "</p>\n";
      return;
    }
    out_ += "<div class=\"two\">\n";
    ranking(users, page::by_connections, "", [](const UserFigures& u) { return std::int64_t{u.counters[nbc]}; });
    ranking(users, page::by_time, "t", [](const UserFigures& u) { return std::int64_t{u.minutes}; });
    out_ += "</div>\n";
  }

  template <typename Value>
  void ranking(std::vector<const UserFigures*> users, std::string_view title, std::string_view kind, Value value) {
    std::stable_sort(users.begin(), users.end(),
                     [&](const UserFigures* a, const UserFigures* b) { return value(*a) > value(*b); });
    if (users.size() > 10) users.resize(10);
    const std::int64_t most = std::max<std::int64_t>(1, value(*users.front()));
    out_ += "<table class=\"rank\">\n<caption>";
    out_ += title;
    out_ += "</caption>\n<thead><tr><th scope=\"col\" class=\"name\">";
    out_ += page::user_column;
    out_ += "</th><th scope=\"col\">";
    out_ += kind.empty() ? page::connections : page::minutes_column;
    out_ += "</th><td aria-hidden=\"true\"></td></tr></thead>\n<tbody>\n";
    for (const UserFigures* u : users) {
      out_ += "<tr><th scope=\"row\">" + escaped(u->call_sign) + "</th><td>" + number(value(*u)) + "</td>";
      bar_cell(value(*u), most, kind);
      out_ += "</tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
  }

  void function_table(const ReportFigures& r) {
    out_ += "<h3>";
    out_ += page::functions;
    out_ += "</h3>\n";
    if (!r.all_ports && r.users_overflowed) {
      out_ += "<p class=\"warn\">";
      out_ += page::user_overflow;
      out_ += "</p>\n";
    }
    out_ += "<div class=\"scroll\">\n<table class=\"data functions\">\n<thead><tr><th scope=\"col\" class=\"name\">";
    out_ += page::call_column;
    out_ += "</th><th scope=\"col\"><abbr title=\"";
    out_ += page::legend_time;
    out_ += "\">";
    out_ += page::time_column;
    out_ += "</abbr></th>";
    for (int k = first_counter; k <= last_counter; ++k) {
      out_ += "<th scope=\"col\"><abbr title=\"";
      out_ += legend_line(k, r.all_ports);
      out_ += "\">";
      out_ += counter_heading(k, r.all_ports);
      out_ += "</abbr></th>";
    }
    out_ += "</tr></thead>\n<tbody>\n";
    for (const UserFigures& u : r.user_rows) {
      out_ += u.overflow ? "<tr class=\"overflow\">" : "<tr>";
      out_ += "<th scope=\"row\"";
      if (u.overflow) {
        out_ += " title=\"";
        out_ += page::others_row;
        out_ += "\"";
      }
      out_ += ">" + escaped(u.call_sign) + "</th>";
      out_ += "<td>" + (u.minutes == 0 ? std::string("&lt;1") : number(u.minutes)) + "</td>";
      for (int k = first_counter; k <= last_counter; ++k) out_ += "<td>" + cell_number(u.counters[k]) + "</td>";
      out_ += "</tr>\n";
    }
    out_ += "</tbody>\n<tfoot><tr><th scope=\"row\">";
    out_ += page::total_column;
    out_ += " (" + number(r.user_row_count);
    out_ += r.user_row_count == 1 ? page::one_row_word : page::rows_word;
    out_ += ")</th><td>" + number(r.user_totals.minutes) + "</td>";
    for (int k = first_counter; k <= last_counter; ++k) out_ += "<td>" + number(r.user_totals.counters[k]) + "</td>";
    out_ += "</tr></tfoot>\n</table>\n</div>\n";

    out_ += "<h4>";
    out_ += page::legend;
    out_ += "</h4>\n<table class=\"legend\">\n<thead><tr><th scope=\"col\">";
    out_ += page::legend_column;
    out_ += "</th><th scope=\"col\" class=\"name\">";
    out_ += page::meaning_column;
    out_ += "</th></tr></thead>\n<tbody>\n<tr><th scope=\"row\">";
    out_ += page::time_column;
    out_ += "</th><td>";
    out_ += page::legend_time;
    out_ += "</td></tr>\n";
    for (int k = first_counter; k <= last_counter; ++k) {
      out_ += "<tr><th scope=\"row\">";
      out_ += counter_heading(k, r.all_ports);
      out_ += "</th><td>";
      out_ += legend_line(k, r.all_ports);
      out_ += "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
  }

  static std::string_view legend_line(int k, bool all_ports) {
    return k == xf_mk && all_ports ? page::legend_killed : page::legend_lines[k];
  }

  const LogbookHeading& heading_;
  const std::vector<ReportFigures>& reports_;
  std::string section_;
  std::string out_;
};

}  // namespace

std::string logbook_html(const LogbookHeading& heading, const std::vector<ReportFigures>& reports) {
  return Page(heading, reports).build();
}

}  // namespace vk
