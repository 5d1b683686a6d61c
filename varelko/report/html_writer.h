#pragma once
// Writing HTML that is safe by construction. Every text and every attribute value goes
// through the writer, which escapes it; markup that the code makes itself is a distinct
// type, Markup, made only from a string literal or from what a writer wrote, so a text
// from a log, a configuration or a data file can never pass for markup. The patterns the
// pages repeat (a table of figures, a bar chart with its text alternative, a chart of
// stacked columns, a card, the page's frame) are written here once.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vk::html {

class Writer;
struct PageHead;
void begin_page(Writer& w, const PageHead& head);

// Markup the program made: a literal, or the output of a Writer.
class Markup {
 public:
  Markup() = default;
  // Only a literal: a runtime string cannot become markup.
  template <std::size_t N>
  static Markup literal(const char (&text)[N]) {
    return Markup(std::string(text, N - 1));
  }
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  friend class Writer;
  friend void begin_page(Writer& w, const PageHead& head);
  explicit Markup(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// UTF-8 text with the five characters that mean something to HTML written as references.
std::string escape(std::string_view utf8);

// A port's name and label (code page 437) as one text of both pages, the label when it is
// shown: "VHF – 144.650MHz"; and as a port's title, "Port VHF – 144.650MHz".
std::string name_and_label(std::string_view name, std::string_view label);
std::string port_title(std::string_view name, std::string_view label);

// A number as the page's tables write it: its thousands apart by narrow no-break spaces
// (never one before the first digit), a negative with the minus sign.
std::string number(std::int64_t value);

// A length for an attribute or a style: one decimal, with a point whatever the locale.
std::string tenths(double value);

// "width:P%" for value out of most, within 0 to 100.
std::string width_style(std::int64_t value, std::int64_t most);

// An attribute: the name is the program's own (a literal), the value is escaped.
struct Attr {
  std::string_view name;
  std::string value;
};

class Writer {
 public:
  // <tag attr="value"...>; the tag and attribute names are the program's literals.
  Writer& open(std::string_view tag, std::initializer_list<Attr> attributes = {});
  Writer& open(std::string_view tag, const std::vector<Attr>& attributes);
  Writer& close(std::string_view tag);
  // An element that has no end tag (meta, or an empty SVG shape written <line .../>).
  Writer& empty(std::string_view tag, std::initializer_list<Attr> attributes = {});
  Writer& empty(std::string_view tag, const std::vector<Attr>& attributes);
  // <tag ...>text</tag>, the text escaped.
  Writer& element(std::string_view tag, std::initializer_list<Attr> attributes, std::string_view text);
  Writer& element(std::string_view tag, std::string_view text) { return element(tag, {}, text); }
  Writer& text(std::string_view utf8);
  Writer& number(std::int64_t value) { return text(html::number(value)); }
  Writer& markup(const Markup& m);
  Writer& newline();

  const std::string& str() const { return out_; }
  // What was written, as markup to place in another writer; the writer is left empty.
  Markup take();
  std::string take_string();

 private:
  // <tag attr="value"...> ended by end (">" or "/>").
  Writer& start_tag(std::string_view tag, const Attr* first, const Attr* last, std::string_view end);
  std::string out_;
};

// A fragment of markup: text, escaped.
Markup text(std::string_view utf8);

// ---- Tables of figures -------------------------------------------------------------

struct Cell {
  Markup content;
  bool header = false;       // a th: scope row in a body or foot row, scope col in a head row
  std::string css_class;
  std::string title;         // a tooltip, escaped
  int colspan = 1;
  bool colgroup = false;     // a head cell heading a group of columns
  bool aria_hidden = false;  // decoration: a bar of the same number the row already says
};

// Ready-made cells.
Cell text_cell(std::string_view utf8, std::string css_class = "");
Cell number_cell(std::int64_t value, std::string css_class = "");
// A zero shown faint: a table where most cells are zero reads by its other figures.
Cell faint_zero_cell(std::int64_t value);
Cell row_heading(std::string_view utf8, std::string css_class = "");
Cell column_heading(std::string_view utf8, std::string css_class = "");
Cell markup_cell(Markup m, bool header = false, std::string css_class = "");
// A horizontal bar as wide as value is of most, beside the figure it draws.
Cell bar_cell(std::int64_t value, std::int64_t most, std::string_view kind = "");

struct Row {
  std::vector<Cell> cells;
  std::string css_class;
};

struct Table {
  std::string caption;      // empty: none
  std::string css_class;
  bool scrolls = false;     // wider than a phone: wrapped in a box that scrolls sideways
  // The scrolling box's name, unique on the page (a keyboard reaches the box, and a screen
  // reader names it): the caption when empty.
  std::string label;
  std::vector<Row> head, body, foot;
};

void write_table(Writer& w, const Table& t);

// ---- Bar charts ----------------------------------------------------------------------

// Vertical bars over a scale of round steps that always reaches above the highest bar.
// Each bar's value is written above it when the labels fit apart (upright, or turned a
// quarter when they are too wide); the slots' labels are thinned to every second, fifth
// ... one when they would touch. A value that is absent (a gap in a series) draws no bar.
struct BarChart {
  std::string id;           // unique on the page; the title's and description's ids derive from it
  std::string css_class;    // classes of the svg beside "chart"
  std::string title;        // the chart's name
  std::string description;  // its text alternative: every figure it draws, in words
  std::vector<std::string> labels;              // one per slot
  std::vector<std::optional<std::int64_t>> values;
  std::string caption;      // a figcaption, empty for none
};

// Geometry the tests check the drawing against.
namespace chart {
inline constexpr int width = 440, height = 262;
inline constexpr int min_left = 40, right = 6, base = 236;  // the scale's labels widen the left margin
inline constexpr double font = 14.0;          // the scale's and the slots' labels, in the chart's units
inline constexpr double value_font = 13.0;    // the bars' values
inline constexpr double char_width = 0.62;    // of the font size: a generous figure's width
}  // namespace chart

// The round step of a scale for values up to most: 1, 2 or 5 times a power of ten, about
// four steps; and the top of the scale, the first step at or above most.
std::int64_t scale_step(std::int64_t most);
std::int64_t scale_top(std::int64_t most);

void write_bar_chart(Writer& w, const BarChart& c);

// Columns of stacked bars, one per slot, the oldest on the left: each column a stack of
// its series' values, the first series at the bottom; a slot absent (a gap in a series of
// weeks) drawn as a shaded column, never joined over; and for each slot an optional mark,
// a level drawn across its column (the same slot of an earlier period). The scale has the
// round steps of a bar chart and reaches above every stack and mark; every second scale
// label is of class "minor", which a narrow screen may hide. A column is as wide as its
// slot up to a limit, and centred in it. The slots' labels that are not empty are written
// under their slots, centred, or ending at the drawing's right edge when they would pass it,
// thinned to every second, fourth or thirteenth counted from the last when they would touch.
struct StackedSeries {
  std::string css_class;             // the colour of its bars
  std::vector<std::int64_t> values;  // one per slot
};

struct StackedBarChart {
  std::string id;           // unique on the page; the title's and description's ids derive from it
  std::string css_class;    // classes of the svg beside "chart"
  std::string title;
  std::string description;  // its text alternative
  std::vector<std::string> labels;  // one per slot, empty for none
  // One per slot, or none: a label shown has its year on a line below it where that year
  // is not the one of the label shown before it, and on the first label shown.
  std::vector<std::string> label_years;
  std::vector<bool> present;        // one per slot: false draws the slot as a gap
  std::vector<StackedSeries> series;
  std::vector<std::optional<std::int64_t>> marks;  // one per slot, or none
  Markup caption;           // the figcaption's content, empty for none
};

namespace stacked {
inline constexpr int width = 480, height = 260, right = 8, top = 12, base = 222;
inline constexpr int label_line = 18;  // from the axis to the labels' line
inline constexpr int year_line = 22;   // from the labels' line to the years', a line of the labels' font apart
inline constexpr int years_height = 284;  // the chart's height with a line of years
// The labels' size the widths are reckoned at: the largest a narrow screen gives them.
inline constexpr double font = 18.0;
inline constexpr double widest_column = 48.0;
}  // namespace stacked

void write_stacked_bar_chart(Writer& w, const StackedBarChart& c);

// ---- Cards and the page --------------------------------------------------------------

// A figure with its name, and an optional line below it.
void write_card(Writer& w, std::string_view key, std::string_view value, std::string_view sub = "");

struct PageHead {
  std::string title;
  std::string generator;
  std::string_view css;  // the page's own rules, written after the shared ones
};

// <!DOCTYPE html> to <body>, and </body></html>.
void begin_page(Writer& w, const PageHead& head);
void end_page(Writer& w);

// The style sheets, made at build time: the rules every page shares (report/pages.css),
// which begin_page writes first, and the week's page's own (report/logbook.css).
extern const std::string_view pages_css;
extern const std::string_view logbook_css;

}  // namespace vk::html
