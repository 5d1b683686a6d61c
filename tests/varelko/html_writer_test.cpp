// The HTML writer: texts and attribute values escaped by the writer itself, markup a type
// no runtime string turns into, numbers as the tables write them, a chart whose bars stay
// inside it and whose labels stay apart, and stacked columns with their gaps and marks.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/cp437.h"
#include "report/html_writer.h"

namespace {

using vk::html::Markup;
using vk::html::Writer;

// A runtime string cannot become markup: only a literal or a writer's output can.
static_assert(!std::is_constructible_v<Markup, std::string>);
static_assert(!std::is_constructible_v<Markup, const char*>);
static_assert(!std::is_convertible_v<std::string, Markup>);

TEST(HtmlWriter, TextsAndAttributeValuesAreEscaped) {
  Writer w;
  w.open("p", {{"title", "a\"b'c<d>&e"}}).text("<script>&amp;\"'").close("p");
  w.element("span", {{"class", "k"}}, "x</span><b>");
  EXPECT_EQ(w.str(),
            "<p title=\"a&quot;b&#39;c&lt;d&gt;&amp;e\">&lt;script&gt;&amp;amp;&quot;&#39;</p>"
            "<span class=\"k\">x&lt;/span&gt;&lt;b&gt;</span>");
}

TEST(HtmlWriter, MarkupPassesAsItIsAndTextFragmentsAreEscaped) {
  Writer inner;
  inner.element("b", "1 < 2");
  Writer w;
  w.markup(inner.take()).markup(Markup::literal("<br>")).markup(vk::html::text("<i>"));
  EXPECT_EQ(w.str(), "<b>1 &lt; 2</b><br>&lt;i&gt;");
  EXPECT_TRUE(inner.str().empty());
}

TEST(HtmlWriter, CodePage437NamesBecomeTheirGlyphs) {
  // 0x82 e acute, 0x01 the smiling face, '<' unchanged until the writer escapes it.
  EXPECT_EQ(platform::cp437_glyphs("R\x82s<\x01"), "R\xC3\xA9s<\xE2\x98\xBA");
  Writer w;
  w.text(platform::cp437_glyphs("<a&b>"));
  EXPECT_EQ(w.str(), "&lt;a&amp;b&gt;");
}

TEST(HtmlWriter, NumbersAsTheTablesWriteThem) {
  const std::string nnbsp = "\xE2\x80\xAF", minus = "\xE2\x88\x92";
  struct Case {
    std::int64_t value;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {0, "0"},
      {7, "7"},
      {100, "100"},  // three figures: no separator before the first
      {999, "999"},
      {1000, "1" + nnbsp + "000"},
      {14884, "14" + nnbsp + "884"},
      {100000, "100" + nnbsp + "000"},
      {2147483647, "2" + nnbsp + "147" + nnbsp + "483" + nnbsp + "647"},
      {-5, minus + "5"},
      {-123456, minus + "123" + nnbsp + "456"},
      {INT64_MIN, minus + "9" + nnbsp + "223" + nnbsp + "372" + nnbsp + "036" + nnbsp + "854" + nnbsp + "775" +
                      nnbsp + "808"},
  };
  for (const Case& c : cases) EXPECT_EQ(vk::html::number(c.value), c.shown) << c.value;
}

TEST(HtmlWriter, ScaleTopIsARoundStepAtOrAboveTheHighestValue) {
  struct Case {
    std::int64_t most, step, top;
  };
  const std::vector<Case> cases = {
      {0, 1, 1},     {1, 1, 1},     {4, 1, 4},      {5, 2, 6},          {12, 5, 15},         {20, 5, 20},
      {21, 10, 30},  {101, 50, 150}, {14884, 5000, 15000}, {15001, 5000, 20000}, {65535, 20000, 80000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vk::html::scale_step(c.most), c.step) << c.most;
    EXPECT_EQ(vk::html::scale_top(c.most), c.top) << c.most;
    EXPECT_GE(vk::html::scale_top(c.most), c.most);
  }
}

// The numbers of every attribute named name in the svg, in order.
std::vector<double> attribute_values(const std::string& svg, const std::string& element, const std::string& name) {
  std::vector<double> out;
  const std::regex tag("<" + element + "\\b[^>]*>");
  const std::regex attribute("\\s" + name + "=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string t = it->str();
    std::smatch m;
    if (std::regex_search(t, m, attribute)) out.push_back(std::stod(m[1].str()));
  }
  return out;
}

TEST(HtmlWriter, EveryBarInsideItsChartAndTheLabelsApart) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> values;
    int upright_labels, turned_labels;  // the bars' value labels of each kind
  };
  const std::vector<Case> cases = {
      {"small figures, upright", {0, 3, 9, 1}, 3, 0},
      {"a busy week's figures, turned", {14884, 14722, 14826, 0, 15001, 65535}, 0, 5},
  };
  for (const Case& c : cases) {
    vk::html::BarChart chart;
    chart.id = "c";
    chart.title = "t";
    chart.description = "d";
    for (std::size_t i = 0; i < 24; ++i) {
      chart.labels.push_back(std::to_string(10 + i));
      chart.values.emplace_back(i < c.values.size() ? c.values[i] : 0);
    }
    Writer w;
    vk::html::write_bar_chart(w, chart);
    const std::string svg = w.str();
    // The scale's highest line is the top no bar may rise above; the axis its floor.
    const std::vector<double> grid_y = attribute_values(svg, "line", "y1");
    ASSERT_FALSE(grid_y.empty()) << c.what;
    const double top = *std::min_element(grid_y.begin(), grid_y.end());
    EXPECT_GT(top, 0.0) << c.what;
    const std::vector<double> ys = attribute_values(svg, "rect", "y");
    const std::vector<double> hs = attribute_values(svg, "rect", "height");
    ASSERT_EQ(ys.size(), 24u) << c.what;
    for (std::size_t i = 0; i < ys.size(); ++i) {
      EXPECT_GE(ys[i], top - 0.05) << c.what << ", bar " << i;
      EXPECT_NEAR(ys[i] + hs[i], vk::html::chart::base, 0.05) << c.what << ", bar " << i;
    }
    // Each label inside the picture: its baseline below the top edge by a text's height.
    const std::vector<double> label_y = attribute_values(svg, "text", "y");
    for (double y : label_y) {
      EXPECT_GE(y, vk::html::chart::font * 0.7) << c.what;
      EXPECT_LE(y, vk::html::chart::height) << c.what;
    }
    const auto count = [&](const std::string& pattern) {
      const std::regex re(pattern);
      return static_cast<int>(std::distance(std::sregex_iterator(svg.begin(), svg.end(), re), std::sregex_iterator()));
    };
    EXPECT_EQ(count("class=\"val\" x=\"[0-9.]+\" y=\"[0-9.]+\" text-anchor"), c.upright_labels) << c.what;
    EXPECT_EQ(count("class=\"val\"[^>]*rotate\\(-90"), c.turned_labels) << c.what;
    // The slot labels, two figures wide, are thinned to every second one.
    EXPECT_EQ(count("class=\"slot\""), 12) << c.what;
    EXPECT_NE(svg.find("<desc id=\"c-desc\">d</desc>"), std::string::npos);
  }
}

// Three slots, the middle one absent with a mark: a scale of 0 to 4 in steps of 1, its
// left margin 12 units for the label "4" at 18 units and 12 more, so each slot is
// (472 - 24) / 3 units wide, its column 48 wide in its middle; a value of 1 is 210 / 4
// units high.
TEST(HtmlWriter, StackedColumnsStandOnTheAxisAndAGapIsShadedNotJoined) {
  vk::html::StackedBarChart c;
  c.id = "w";
  c.title = "T<&";
  c.description = "d";
  c.labels = {"a<", "", "c"};
  c.present = {true, false, true};
  c.series = {{"A", {1, 0, 3}}, {"B", {1, 0, 1}}};
  c.marks = {std::nullopt, 2, std::nullopt};
  Writer w;
  vk::html::write_stacked_bar_chart(w, c);
  const std::string svg = w.str();
  const std::regex shape("<(rect|line class=\"before\")[^>]*/>");
  std::vector<std::string> shapes;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), shape); it != std::sregex_iterator(); ++it) {
    shapes.push_back(it->str());
  }
  EXPECT_EQ(shapes, (std::vector<std::string>{
                        "<rect class=\"A\" x=\"74.7\" y=\"169.5\" width=\"48.0\" height=\"52.5\"/>",
                        "<rect class=\"B\" x=\"74.7\" y=\"117.0\" width=\"48.0\" height=\"52.5\"/>",
                        "<rect class=\"gap\" x=\"224.0\" y=\"12\" width=\"48.0\" height=\"210.0\"/>",
                        "<line class=\"before\" x1=\"223.5\" x2=\"272.5\" y1=\"117.0\" y2=\"117.0\"/>",
                        "<rect class=\"A\" x=\"373.3\" y=\"64.5\" width=\"48.0\" height=\"157.5\"/>",
                        "<rect class=\"B\" x=\"373.3\" y=\"12.0\" width=\"48.0\" height=\"52.5\"/>",
                    }));
  EXPECT_NE(svg.find("<title id=\"w-titre\">T&lt;&amp;</title>"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"98.7\" y=\"240\" text-anchor=\"middle\">a&lt;</text>"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"397.3\" y=\"240\" text-anchor=\"middle\">c</text>"), std::string::npos);
  // The scale: 0 to 4, every second label one a narrow screen may hide.
  EXPECT_NE(svg.find("<text x=\"18.0\" y=\"69.5\" text-anchor=\"end\" class=\"minor\">3</text>"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"18.0\" y=\"17.0\" text-anchor=\"end\">4</text>"), std::string::npos);
}

TEST(HtmlWriter, TablePatternWritesHeadBodyAndFootWithScopes) {
  vk::html::Table t;
  t.caption = "A & B";
  t.css_class = "data";
  t.scrolls = true;
  t.head.push_back({{vk::html::column_heading("Jour"), vk::html::column_heading("N")}, ""});
  t.body.push_back({{vk::html::row_heading("<x>"), vk::html::faint_zero_cell(0)}, "overflow"});
  t.foot.push_back({{vk::html::row_heading("Total"), vk::html::number_cell(1234)}, ""});
  Writer w;
  vk::html::write_table(w, t);
  EXPECT_EQ(w.str(),
            // The box that scrolls is a stop of the keyboard, named by the caption.
            "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"A &amp; B\">\n"
            "<table class=\"data\">\n<caption>A &amp; B</caption>\n"
            "<thead>\n<tr><th scope=\"col\">Jour</th><th scope=\"col\">N</th></tr>\n</thead>\n"
            "<tbody>\n<tr class=\"overflow\"><th scope=\"row\">&lt;x&gt;</th><td><span class=\"z\">0</span></td></tr>\n"
            "</tbody>\n"
            "<tfoot>\n<tr><th scope=\"row\">Total</th><td>1\xE2\x80\xAF" "234</td></tr>\n</tfoot>\n"
            "</table>\n</div>\n");
  // A name given to the box is its name, escaped too.
  t.label = "A & B \"<2>\"";
  Writer named;
  vk::html::write_table(named, t);
  EXPECT_EQ(named.str().substr(0, named.str().find('\n')),
            "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"A &amp; B &quot;&lt;2&gt;&quot;\">");
}

}  // namespace

namespace {

TEST(HtmlWriter, LengthsHaveOneDecimalAndAPoint) {
  struct Case {
    double value;
    const char* shown;
  };
  for (const Case& c : {Case{0, "0.0"}, Case{12.34, "12.3"}, Case{0.05, "0.1"}, Case{-2.25, "-2.3"}, Case{100, "100.0"},
                        Case{-0.01, "0.0"}, Case{std::numeric_limits<double>::infinity(), "0.0"}}) {
    EXPECT_EQ(vk::html::tenths(c.value), c.shown) << c.value;
  }
  EXPECT_EQ(vk::html::width_style(1, 3), "width:33.3%");
  EXPECT_EQ(vk::html::width_style(5, 3), "width:100.0%");
  EXPECT_EQ(vk::html::width_style(-1, 3), "width:0.0%");
  EXPECT_EQ(vk::html::width_style(1, 0), "width:0.0%");
}

}  // namespace
