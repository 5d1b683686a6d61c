/*
 * Builds HTML pages, tables and SVG charts as text. A Writer appends tags and content to one
 * buffer: plain text and attribute values go through escape, while Markup is finished HTML and
 * goes in unchanged. Table cells hold their content as Markup from the start, and write_table
 * later wraps them in rows and sections. The chart functions first work out scale, margins and
 * label spacing from the data, then write the shapes in painting order. Opening and closing a tag
 * only append, so callers must close elements in reverse order, and begin_page comes before a
 * page's content and end_page after it.
 */
#include "html_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model.h"
#include "page_texts.h"
#include "platform/cp437.h"

namespace vk::html {

// One pass over the bytes, so the ampersands it adds are not escaped again. Going byte by byte
// suits UTF-8, since the bytes of a multi-byte character are never equal to these ASCII ones. Both
// quotes are replaced, which lets start_tag use the same function for values between double
// quotes.
std::string escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The result is still plain text, not HTML: it has to go through text or an attribute value to be
// escaped. The bytes between name and label are an en dash with a space on either side.
std::string name_and_label(std::string_view name, std::string_view label) {
  std::string t = platform::cp437_glyphs(name);
  if (label_shown(label)) t += " \xE2\x80\x93 " + platform::cp437_glyphs(label);
  return t;
}

// The word and the name are joined directly, so any space between them has to be part of
// port_word.
std::string port_title(std::string_view name, std::string_view label) {
  return std::string(page::port_word) + name_and_label(name, label);
}

// Groups the digits in threes from the right with a narrow no-break space, so that a figure does
// not wrap. For 1234567, seven digits, a space goes in before index 1 (six left) and index 4
// (three left): 1 234 567.
std::string number(std::int64_t value) {
  // The magnitude as an unsigned number, so that the lowest 64-bit value has one too.
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out = value < 0 ? "\xE2\x88\x92" : "";  // minus sign
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += "\xE2\x80\xAF";
    out += digits[i];
  }
  return out;
}

std::string tenths(double value) {
  if (!std::isfinite(value)) return "0.0";
  const long long t = std::llround(std::fabs(value) * 10.0);
  std::string out = value < 0 && t != 0 ? "-" : "";
  return out + std::to_string(t / 10) + "." + std::to_string(t % 10);
}

// The share is held between 0 and 100, and a most of zero or less gives 0 before any division. A
// value of 1 out of 3 gives "width:33.3%".
std::string width_style(std::int64_t value, std::int64_t most) {
  const double percent =
      most <= 0 || value <= 0 ? 0.0 : std::min(100.0, 100.0 * static_cast<double>(value) / static_cast<double>(most));
  return "width:" + tenths(percent) + "%";
}

Writer& Writer::open(std::string_view tag, std::initializer_list<Attr> attrs) {
  return start_tag(tag, attrs.begin(), attrs.end(), ">");
}

Writer& Writer::open(std::string_view tag, const std::vector<Attr>& attrs) {
  return start_tag(tag, attrs.data(), attrs.data() + attrs.size(), ">");
}

// Writes whatever tag it is given, without comparing it with the one opened last; the caller keeps
// the nesting right.
Writer& Writer::close(std::string_view tag) {
  out_ += "</";
  out_ += tag;
  out_ += '>';
  return *this;
}

// The "/>" ending is for elements without content, such as the line and rect of the SVG charts.
Writer& Writer::empty(std::string_view tag, std::initializer_list<Attr> attrs) {
  return start_tag(tag, attrs.begin(), attrs.end(), "/>");
}

Writer& Writer::empty(std::string_view tag, const std::vector<Attr>& attrs) {
  return start_tag(tag, attrs.data(), attrs.data() + attrs.size(), "/>");
}

// The content is escaped here. For content that is already Markup, use open, markup and close in
// turn, as write_row does.
Writer& Writer::element(std::string_view tag, std::initializer_list<Attr> attrs, std::string_view content) {
  open(tag, attrs);
  text(content);
  return close(tag);
}

Writer& Writer::text(std::string_view utf8) {
  out_ += escape(utf8);
  return *this;
}

// No escaping takes place here, so data must have been escaped before it became Markup.
Writer& Writer::markup(const Markup& m) {
  out_ += m.str();
  return *this;
}

Writer& Writer::newline() {
  out_ += '\n';
  return *this;
}

// A moved-from string is valid but its content is unspecified; clearing it makes the Writer start
// again from an empty buffer. take_string does the same.
Markup Writer::take() {
  Markup m(std::move(out_));
  out_.clear();
  return m;
}

std::string Writer::take_string() {
  std::string s = std::move(out_);
  out_.clear();
  return s;
}

// Only attribute values are escaped. The tag and the attribute names are written as they stand, so
// they must come from the program, not from data. Attributes keep the order given, and a name
// given twice is written twice.
Writer& Writer::start_tag(std::string_view tag, const Attr* first, const Attr* last, std::string_view end) {
  out_ += '<';
  out_ += tag;
  for (; first != last; ++first) {
    out_ += ' ';
    out_ += first->name;
    out_ += "=\"";
    out_ += escape(first->value);
    out_ += '"';
  }
  out_ += end;
  return *this;
}

Markup text(std::string_view utf8) {
  Writer w;
  w.text(utf8);
  return w.take();
}

// ---- Tables ---------------------------------------------------------------------------

Cell text_cell(std::string_view utf8, std::string css_class) {
  Cell c;
  c.content = text(utf8);
  c.css_class = std::move(css_class);
  return c;
}

Cell number_cell(std::int64_t value, std::string css_class) { return text_cell(number(value), std::move(css_class)); }

// A zero is wrapped in a span of class "z" so that the style sheet can set it apart; other values
// become ordinary number cells.
Cell faint_zero_cell(std::int64_t value) {
  if (value != 0) return number_cell(value);
  Writer w;
  w.element("span", {{"class", "z"}}, "0");
  return markup_cell(w.take());
}

// Only marks the cell as a header. Whether it heads a row or a column is settled in write_row,
// from the section the row stands in, which is why column_heading can simply call this.
Cell row_heading(std::string_view utf8, std::string css_class) {
  Cell c = text_cell(utf8, std::move(css_class));
  c.header = true;
  return c;
}

Cell column_heading(std::string_view utf8, std::string css_class) { return row_heading(utf8, std::move(css_class)); }

Cell markup_cell(Markup m, bool header, std::string css_class) {
  Cell c;
  c.content = std::move(m);
  c.header = header;
  c.css_class = std::move(css_class);
  return c;
}

// The bar is an empty span whose width is the value's share of most. It is hidden from screen
// readers, as it has no text to read out.
Cell bar_cell(std::int64_t value, std::int64_t most, std::string_view kind) {
  Writer w;
  w.open("span", {{"class", kind.empty() ? std::string("b") : "b " + std::string(kind)}, {"style", width_style(value, most)}})
      .close("span");
  Cell c = markup_cell(w.take(), false, "bar");
  c.aria_hidden = true;
  return c;
}

namespace {

// <tag>, or <tag class="..."> when there are classes.
void open_classed(Writer& w, std::string_view tag, const std::string& css_class) {
  if (css_class.empty()) {
    w.open(tag);
  } else {
    w.open(tag, {{"class", css_class}});
  }
}

void write_row(Writer& w, const Row& row, bool head) {
  open_classed(w, "tr", row.css_class);
  for (const Cell& c : row.cells) {
    std::vector<Attr> attrs;
    // A header over a group of columns takes "colgroup" wherever it stands; otherwise "col" in the
    // thead and "row" in the tbody and tfoot. Ordinary cells get no scope.
    if (c.header) attrs.push_back({"scope", c.colgroup ? "colgroup" : head ? "col" : "row"});
    if (c.colspan > 1) attrs.push_back({"colspan", std::to_string(c.colspan)});
    if (!c.css_class.empty()) attrs.push_back({"class", c.css_class});
    if (!c.title.empty()) attrs.push_back({"title", c.title});
    if (c.aria_hidden) attrs.push_back({"aria-hidden", "true"});
    const std::string_view tag = c.header ? "th" : "td";
    // The content was escaped when the cell was made; passing it through text here would show its
    // entities and tags as characters.
    w.open(tag, attrs).markup(c.content).close(tag);
  }
  w.close("tr").newline();
}

void write_rows(Writer& w, std::string_view tag, const std::vector<Row>& rows) {
  // A section without rows leaves no tag at all, so a table may do without a head or a foot.
  if (rows.empty()) return;
  w.open(tag).newline();
  for (const Row& r : rows) write_row(w, r, tag == "thead");
  w.close(tag).newline();
}

}  // namespace

void write_table(Writer& w, const Table& t) {
  // A box that scrolls is reached by the keyboard too, so that its columns out of view can
  // be brought in without a mouse; a named region, so that a reader says what it holds.
  if (t.scrolls) {
    w.open("div", {{"class", "scroll"}, {"tabindex", "0"}, {"role", "region"},
                   {"aria-label", t.label.empty() ? t.caption : t.label}})
        .newline();
  }
  open_classed(w, "table", t.css_class);
  w.newline();
  if (!t.caption.empty()) w.element("caption", t.caption).newline();
  write_rows(w, "thead", t.head);
  write_rows(w, "tbody", t.body);
  write_rows(w, "tfoot", t.foot);
  w.close("table").newline();
  if (t.scrolls) w.close("div").newline();
}

// ---- Charts ---------------------------------------------------------------------------

std::int64_t scale_step(std::int64_t most) {
  std::int64_t step = 1;
  for (std::int64_t p = 1; step * 4 < most; p *= 10) {
    for (std::int64_t m : {1, 2, 5}) {
      step = m * p;
      if (step * 4 >= most) break;
    }
  }
  return step;
}

// Rounds most up to a whole number of steps: 37 with step 10 gives 40, and 45 with step 20 gives
// 60. The result is at least one step even when most is 0, so the charts can divide by it, and
// loops going up by the step end exactly on it.
std::int64_t scale_top(std::int64_t most) {
  const std::int64_t step = scale_step(most);
  if (most <= step) return step;
  return (most / step + (most % step != 0 ? 1 : 0)) * step;
}

namespace {

// The characters of a UTF-8 text: what its width on the chart goes by.
double characters(std::string_view utf8) {
  double n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Bytes of the form 10xxxxxx continue a character already counted, so an accented letter
    // counts once. A figure such as 1 234 with its narrow space counts 4.5.
    if ((c & 0xC0) == 0x80) continue;
    // A narrow no-break space (E2 80 AF) is about half a figure wide.
    n += utf8.compare(i, 3, "\xE2\x80\xAF") == 0 ? 0.5 : 1.0;
  }
  return n;
}

double text_width(std::string_view utf8, double font = chart::font) { return characters(utf8) * chart::char_width * font; }

// A chart's <figure> and <svg> opened, its title and description given to readers of
// the figure as its name.
void open_chart(Writer& w, const std::string& id, const std::string& css_class, int width, int height,
                std::string_view title, std::string_view description) {
  // Both ids are built from the chart's id, so two charts on one page need different ids, or
  // aria-labelledby would point to the wrong text. The figure and the svg stay open here; the
  // calling function closes them after its shapes.
  const std::string title_id = id + "-titre";
  const std::string desc_id = id + "-desc";
  const std::string classes = css_class.empty() ? std::string("chart") : "chart " + css_class;
  w.open("figure").newline();
  w.open("svg", {{"class", classes},
                 {"viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height)},
                 {"role", "img"},
                 {"aria-labelledby", title_id + " " + desc_id}})
      .newline();
  w.element("title", {{"id", title_id}}, title).newline();
  w.element("desc", {{"id", desc_id}}, description).newline();
}

}  // namespace

// The measurements depend on each other in this order: largest value, scale, widest tick, left
// margin, slot width, placing of the values, and only then the height left for the bars. The count
// is at least 1, so that a chart without values still has a slot width to divide by.
void write_bar_chart(Writer& w, const BarChart& c) {
  const std::size_t n = std::max<std::size_t>(1, c.values.size());
  std::int64_t most = 0;
  double widest_value = 0;
  for (const auto& v : c.values) {
    // An absent value is not a zero: it gets no bar at all, while a zero gets a bar of no height.
    // Neither has a figure written above it, so zeros do not count towards the widest value.
    if (!v) continue;
    most = std::max(most, *v);
    if (*v != 0) widest_value = std::max(widest_value, text_width(number(*v), chart::value_font));
  }
  const std::int64_t step = scale_step(most);
  const std::int64_t top_value = scale_top(most);
  double widest_tick = 0;
  for (std::int64_t v = 0; v <= top_value; v += step) widest_tick = std::max(widest_tick, text_width(number(v)));
  // The ticks end 6 units left of the plot, so the 8 added here leave about 2 at the outer edge. A
  // widest tick of 31.2 asks for 32 + 8 = 40, unless min_left is larger.
  const double left = std::max<double>(chart::min_left, std::ceil(widest_tick) + 8);
  const double slot = (chart::width - left - chart::right) / static_cast<double>(n);

  // The bars' values: upright when each fits its slot, turned a quarter when only the
  // figures' height fits, left out when not even that does (the table holds them).
  enum class Values { upright, turned, none };
  Values values = Values::none;
  if (widest_value == 0 || widest_value <= slot * 0.9) {
    values = Values::upright;
  } else if (chart::value_font * 1.1 <= slot) {
    values = Values::turned;
  }
  // Turned figures take up their length in height, so the tallest bar needs that much room above
  // it. Otherwise one line is kept.
  const double label_room = values == Values::turned ? widest_value + 6 : chart::value_font + 6;
  const double top = 4 + label_room;
  const double plot = chart::base - top;

  // The slots' labels: every k-th when they would touch.
  double widest_label = 0;
  for (const std::string& l : c.labels) widest_label = std::max(widest_label, text_width(l));
  // The first loop widens the spacing until a label and a small gap fit; the second goes on to a
  // divisor of the slot count, for even spacing, but stops at 12. With 24 slots of 20 units and 90
  // needed, 5 is enough and 6 is chosen. With 31 slots nothing from 4 to 11 divides, so a start of
  // 4 ends at 12.
  std::size_t every = 1;
  while (every < n && widest_label + chart::font * 0.4 > slot * static_cast<double>(every)) ++every;
  while (every < n && n % every != 0 && every < 12) ++every;

  open_chart(w, c.id, c.css_class, chart::width, chart::height, c.title, c.description);
  const std::string x1 = tenths(left), x2 = std::to_string(chart::width - chart::right);
  for (std::int64_t v = 0; v <= top_value; v += step) {
    const double line_y = chart::base - plot * static_cast<double>(v) / static_cast<double>(top_value);
    const std::string y = tenths(line_y);
    w.empty("line", {{"class", "grid"}, {"x1", x1}, {"x2", x2}, {"y1", y}, {"y2", y}});
    // In SVG, y is the baseline of the text; lowering it by about a third of the font size centres
    // the figure on its grid line.
    w.element("text", {{"class", "tick"}, {"x", tenths(left - 6)}, {"y", tenths(line_y + chart::font * 0.35)},
                       {"text-anchor", "end"}},
              number(v))
        .newline();
  }
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    const double x = left + slot * static_cast<double>(i);
    const double middle = x + slot / 2;
    if (c.values[i]) {
      const std::int64_t v = *c.values[i];
      const double drawn = top_value <= 0 || v <= 0 ? 0.0 : plot * static_cast<double>(v) / static_cast<double>(top_value);
      // The top rounded as it is written, the height from it: every bar stands on the axis.
      const double y = std::round((chart::base - drawn) * 10.0) / 10.0;
      const double h = chart::base - y;
      w.empty("rect", {{"class", "bar"}, {"x", tenths(x + slot * 0.15)}, {"y", tenths(y)}, {"width", tenths(slot * 0.7)},
                       {"height", tenths(h)}});
      if (v != 0 && values == Values::upright) {
        w.element("text", {{"class", "val"}, {"x", tenths(middle)}, {"y", tenths(y - 4)}, {"text-anchor", "middle"}},
                  number(v));
      } else if (v != 0 && values == Values::turned) {
        // The text is turned about its own starting point, so the same px and py go into the
        // rotation. It then runs upwards from just above the bar, and its baseline is vertical,
        // hence the shift to the right to centre the figures on the bar.
        const std::string px = tenths(middle + chart::value_font * 0.35), py = tenths(y - 4);
        w.element("text", {{"class", "val"}, {"x", px}, {"y", py}, {"transform", "rotate(-90 " + px + " " + py + ")"}},
                  number(v));
      }
    }
    // The label does not depend on the value, so a slot with an absent value keeps its label.
    // There may be fewer labels than values.
    if (i < c.labels.size() && i % every == 0) {
      w.element("text", {{"class", "slot"}, {"x", tenths(middle)}, {"y", tenths(chart::base + chart::font + 4)},
                         {"text-anchor", "middle"}},
                c.labels[i]);
    }
    w.newline();
  }
  const std::string base = std::to_string(chart::base);
  // SVG paints in document order, so the axis comes last to lie over the feet of the bars.
  w.empty("line", {{"class", "axis"}, {"x1", x1}, {"x2", x2}, {"y1", base}, {"y2", base}}).newline();
  w.close("svg").newline();
  if (!c.caption.empty()) w.element("figcaption", c.caption).newline();
  w.close("figure").newline();
}

namespace {

// A series may be shorter than the slots; what it lacks counts as 0.
std::int64_t stacked_value(const std::vector<std::int64_t>& v, std::size_t i) { return i < v.size() ? v[i] : 0; }

// Where a stacked chart's parts stand: its scale, its columns, and which slots are labelled.
struct StackedLayout {
  std::size_t slots = 1;
  std::int64_t step = 1;
  std::int64_t top_value = 0;
  double left = 0;
  double right_edge = 0;
  double column = 0;
  double bar = 0;
  double plot = 0;
  std::size_t every = 13;  // a label on every such slot, counted from the last one

  // The scale has to come first, since the left margin depends on the width of its top figure, and
  // the column width on that margin. The top value has at least as many digits as the other ticks,
  // so measuring it alone is enough.
  explicit StackedLayout(const StackedBarChart& c) {
    slots = std::max<std::size_t>(1, c.present.size());
    std::int64_t most = 0;
    for (std::size_t i = 0; i < c.present.size(); ++i) {
      if (c.present[i]) {
        std::int64_t stack = 0;
        // Negative parts count as 0, as write_stacked_column leaves them out too; the drawn stack
        // thus never rises above the scale.
        for (const StackedSeries& s : c.series) stack += std::max<std::int64_t>(0, stacked_value(s.values, i));
        most = std::max(most, stack);
      }
      // Marks count even over a gap, because they are drawn there as well.
      if (i < c.marks.size() && c.marks[i]) most = std::max(most, *c.marks[i]);
    }
    step = scale_step(most);
    top_value = scale_top(most);
    left = std::ceil(text_width(number(top_value), stacked::font)) + 12;
    right_edge = stacked::width - stacked::right;
    column = (right_edge - left) / static_cast<double>(slots);
    // Leaves at least one unit between neighbouring bars, and keeps bars from growing too wide
    // when there are few slots.
    bar = std::min(stacked::widest_column, column - 1);
    plot = stacked::base - stacked::top;
    // Every first, second, fourth or thirteenth slot (a quarter of a year of weeks), the
    // first that keeps the labels apart.
    double widest_label = 0;
    for (const std::string& l : c.labels) widest_label = std::max(widest_label, text_width(l, stacked::font));
    for (const std::string& l : c.label_years) widest_label = std::max(widest_label, text_width(l, stacked::font));
    // A label needs a quarter more than its own width. Labels 30 wide need 37.5: columns of 10
    // reach that with every fourth slot (40), while columns of 9 do not (36) and keep the 13 set
    // above.
    for (std::size_t k : {1, 2, 4}) {
      if (column * static_cast<double>(k) >= widest_label * 1.25) {
        every = k;
        break;
      }
    }
  }

  // A height above the base, not a y position; callers subtract it from the base, since y grows
  // downwards in SVG. It is proportional to the value, so the heights of a stack's parts add up to
  // the height of their sum.
  double level(std::int64_t v) const {
    return top_value <= 0 || v <= 0 ? 0.0 : plot * static_cast<double>(v) / static_cast<double>(top_value);
  }
  double bar_x(std::size_t i) const { return left + column * static_cast<double>(i) + (column - bar) / 2; }
};

void write_stacked_scale(Writer& w, const StackedLayout& l) {
  const std::string x1 = tenths(l.left), x2 = tenths(l.right_edge);
  int line = 0;
  for (std::int64_t v = 0; v <= l.top_value; v += l.step, ++line) {
    const std::string y = tenths(stacked::base - l.level(v));
    w.empty("line", {{"class", line == 0 ? "axis" : "grid"}, {"x1", x1}, {"x2", x2}, {"y1", y}, {"y2", y}}).newline();
    std::vector<Attr> attrs{{"x", tenths(l.left - 6)}, {"y", tenths(stacked::base - l.level(v) + 5)}, {"text-anchor", "end"}};
    // Every second line's figure is marked "minor", starting with the first above the axis, so
    // that the style sheet can treat it differently.
    if (line % 2 != 0) attrs.push_back({"class", "minor"});
    w.open("text", attrs).number(v).close("text").newline();
  }
}

// Slot i's column: a gap where the slot has no week, else its series stacked from the base;
// then the mark of the year before.
void write_stacked_column(Writer& w, const StackedBarChart& c, const StackedLayout& l, std::size_t i) {
  const double bar_x = l.bar_x(i);
  if (i < c.present.size() && !c.present[i]) {
    w.empty("rect", {{"class", "gap"}, {"x", tenths(bar_x)}, {"y", std::to_string(stacked::top)}, {"width", tenths(l.bar)},
                     {"height", tenths(l.plot)}})
        .newline();
  } else if (i < c.present.size()) {
    // Moves up by each part's height, so the first series lies at the bottom. It is kept
    // unrounded, so that rounding to tenths does not add up from part to part.
    double base = stacked::base;
    for (const StackedSeries& s : c.series) {
      const std::int64_t v = stacked_value(s.values, i);
      if (v <= 0) continue;
      const double h = l.level(v);
      base -= h;
      w.empty("rect", {{"class", s.css_class}, {"x", tenths(bar_x)}, {"y", tenths(base)}, {"width", tenths(l.bar)},
                       {"height", tenths(h)}})
          .newline();
    }
  }
  // Written after the bars so as to lie over them, and half a unit wider on each side. A slot
  // shown as a gap can have a mark too.
  if (i < c.marks.size() && c.marks[i]) {
    const std::string y = tenths(stacked::base - l.level(*c.marks[i]));
    w.empty("line", {{"class", "before"}, {"x1", tenths(bar_x - 0.5)}, {"x2", tenths(bar_x + l.bar + 0.5)}, {"y1", y},
                     {"y2", y}})
        .newline();
  }
}

// Slot i's label, where the slots' spacing shows it, and the year below it where that is
// not the year of the label shown before (shown_year, updated).
void write_stacked_label(Writer& w, const StackedBarChart& c, const StackedLayout& l, std::size_t i,
                         const std::string*& shown_year) {
  // Counting back from the last slot means the newest end of the chart has its label, if not
  // empty. With 53 slots and a spacing of 13, slots 0, 13, 26, 39 and 52 are labelled.
  if (i >= c.labels.size() || c.labels[i].empty() || (l.slots - 1 - i) % l.every != 0) return;
  const double middle = l.left + l.column * static_cast<double>(i) + l.column / 2;
  // A label centred near the right edge could run past it; it is then set to end at that edge
  // instead.
  const bool past = middle + text_width(c.labels[i], stacked::font) / 2 > l.right_edge;
  const std::string label_x = tenths(past ? l.right_edge : middle);
  const char* anchor = past ? "end" : "middle";
  w.element("text", {{"x", label_x}, {"y", std::to_string(stacked::base + stacked::label_line)}, {"text-anchor", anchor}},
            c.labels[i])
      .newline();
  if (i >= c.label_years.size()) return;
  if (shown_year == nullptr || *shown_year != c.label_years[i]) {
    w.element("text", {{"class", "year"}, {"x", label_x},
                       {"y", std::to_string(stacked::base + stacked::label_line + stacked::year_line)}, {"text-anchor", anchor}},
              c.label_years[i])
        .newline();
  }
  // Updated only for labels actually shown, so a year that begins on an unlabelled slot appears
  // under the next labelled one. The pointer refers to the chart's own list, which must stay
  // unchanged while the slots are written.
  shown_year = &c.label_years[i];
}

}  // namespace

void write_stacked_bar_chart(Writer& w, const StackedBarChart& c) {
  const StackedLayout layout(c);
  open_chart(w, c.id, c.css_class, stacked::width, c.label_years.empty() ? stacked::height : stacked::years_height,
             c.title, c.description);
  write_stacked_scale(w, layout);
  const std::string* shown_year = nullptr;
  // The slots must go from left to right, because shown_year carries the last year written from
  // one label to the next.
  for (std::size_t i = 0; i < layout.slots; ++i) {
    write_stacked_column(w, c, layout, i);
    write_stacked_label(w, c, layout, i, shown_year);
  }
  w.close("svg").newline();
  // This caption is Markup and may hold tags, unlike that of write_bar_chart, which is plain text
  // and gets escaped.
  if (!c.caption.empty()) w.open("figcaption").markup(c.caption).close("figcaption").newline();
  w.close("figure").newline();
}

// ---- Cards and the page ---------------------------------------------------------------

void write_card(Writer& w, std::string_view key, std::string_view value, std::string_view sub) {
  w.open("div", {{"class", "card"}});
  w.element("span", {{"class", "k"}}, key);
  w.element("span", {{"class", "v"}}, value);
  // Without a sub text the third line is left out altogether, not written empty.
  if (!sub.empty()) w.element("span", {{"class", "s"}}, sub);
  w.close("div").newline();
}

void begin_page(Writer& w, const PageHead& head) {
  w.markup(Markup::literal("<!DOCTYPE html>\n"));
  w.open("html", {{"lang", "fr"}}).newline().open("head").newline();
  // The charset comes before the title, so that browsers know the encoding before they meet text.
  // In HTML a meta element has no closing tag, so open alone is enough.
  w.open("meta", {{"charset", "utf-8"}}).newline();
  w.open("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}}).newline();
  if (!head.generator.empty()) w.open("meta", {{"name", "generator"}, {"content", head.generator}}).newline();
  w.element("title", head.title).newline();
  // The style sheets are the program's own text, not data: they go in as they stand, the
  // shared rules first, then the page's own.
  std::string_view own = head.css;
  if (!own.empty() && own.front() == '\n') own.remove_prefix(1);
  w.open("style");
  // Browsers do not decode entities inside a style element, so escaping would break selectors with
  // ">" and quoted values. The page's own rules come second so that they win over shared ones of
  // equal weight.
  w.markup(Markup(std::string(pages_css) + std::string(own)));
  w.close("style").newline();
  w.close("head").newline().open("body").newline();
}

// Closes the body and html that begin_page left open; everything opened in between must be closed
// by then.
void end_page(Writer& w) { w.close("body").newline().close("html").newline(); }

}  // namespace vk::html
