"""The sample week's LOG.html in a real browser: headless Chromium loads it from the
file, its DOM holds every report's sections and charts, and screenshots at desktop and
phone widths and a printed PDF are made for a person to look at. The sample week and a
busy one (made by loggen) are laid out at a phone's and a desktop's width and measured
there: the page no wider than the screen, no card's figure broken over two lines, no
caption cut, the chart's labels apart and readable; and printed on A4, the legend once,
no chart or day grid cut across two pages.

usage: browser_test.py VARELKO EXAMPLES_DIR OUTPUT_DIR LOGGEN"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from webcheck import find_all, local_name, parse_page, run_varelko, sample_week, text_of


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("browser_test: chromium is not installed (Debian package chromium)")


def run_chromium(browser, profile, *args):
    command = [browser, "--headless", "--disable-gpu", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--no-first-run", "--hide-scrollbars",
               "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # the sandbox refuses to start as root
    done = subprocess.run(command + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=180)
    assert done.returncode == 0, f"chromium {args}: status {done.returncode}\n{done.stderr.decode(errors='replace')[-2000:]}"
    return done.stdout


VARELKO = None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", head[16:24])


# What both pages must give a phone: every column of every table in reach (on the screen,
# or brought in by scrolling the table's box, which a keyboard reaches and a reader names),
# the rows' names held in view as a box scrolls to its end, and every date on one line.
# Adds its findings to out.
REACH = """
function reach(out) {
  out.unreachable = []; out.names_lost = []; out.dates_wrapped = [];
  document.querySelectorAll('table').forEach(function (t, n) {
    var name = (t.getAttribute('class') || 'table') + ' #' + n;
    var box = t.closest('.scroll');
    var scrolls = box && box.scrollWidth > box.clientWidth + 1;
    if (scrolls && (box.tabIndex !== 0 || !box.getAttribute('aria-label') || box.getAttribute('role') !== 'region'))
      out.unreachable.push(name + ': a box that scrolls, that no keyboard reaches or that has no name');
    if (box) box.scrollLeft = box.scrollWidth;
    var b = box ? box.getBoundingClientRect() : {left: 0, right: window.innerWidth};
    var left = Math.max(0, b.left), right = Math.min(window.innerWidth, b.right);
    Array.prototype.forEach.call(t.rows, function (row) {
      var cells = row.cells;
      if (!cells.length) return;
      var last = cells[cells.length - 1].getBoundingClientRect();
      if (last.width > 0 && last.right > right + 1)
        out.unreachable.push(name + ': a column ends at ' + Math.round(last.right) + ' px, the box at ' + Math.round(right));
      var first = cells[0];
      if (scrolls && first.tagName === 'TH' && first.colSpan === 1 && cells.length > 1 && first.textContent.trim()) {
        var f = first.getBoundingClientRect();
        if (f.left < left - 1) out.names_lost.push(name + ': ' + first.textContent.trim().slice(0, 30));
      }
    });
    if (box) box.scrollLeft = 0;
  });
  // A date, with or without its year, split over two lines.
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), node, date = /\\d\\d[-\\/]\\d\\d(?:[-\\/]\\d{4})?/g, m;
  while ((node = walker.nextNode())) {
    if (node.parentElement.closest('svg, script, pre, .sr')) continue;
    date.lastIndex = 0;
    while ((m = date.exec(node.nodeValue))) {
      var r = document.createRange(); r.setStart(node, m.index); r.setEnd(node, m.index + m[0].length);
      var tops = {};
      Array.prototype.forEach.call(r.getClientRects(), function (q) { if (q.width > 0) tops[Math.round(q.top)] = 1; });
      if (Object.keys(tops).length > 1) out.dates_wrapped.push(m[0]);
    }
  }
  // A time with its offset ("05:14 (UTC+01:00)") held on one line at every width, however
  // the text round it wraps.
  walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  var time = /\\d\\d:\\d\\d \\(UTC[-+]\\d\\d:\\d\\d\\)/g;
  while ((node = walker.nextNode())) {
    if (node.parentElement.closest('svg, script, pre, .sr')) continue;
    time.lastIndex = 0;
    while ((m = time.exec(node.nodeValue))) {
      if (getComputedStyle(node.parentElement).whiteSpace.indexOf('nowrap') < 0) out.dates_wrapped.push(m[0]);
    }
  }
  // A cell that holds nothing but dates (a week, "14/12/2026 – 20/12/2026") on one line.
  document.querySelectorAll('th, td').forEach(function (c) {
    var text = c.textContent.trim();
    if (!/^[-\\d\\/\\s\u2013]+$/.test(text) || !/\\d\\d[-\\/]\\d\\d/.test(text)) return;
    var r = document.createRange(); r.selectNodeContents(c);
    var tops = {};
    Array.prototype.forEach.call(r.getClientRects(), function (q) { if (q.width > 0) tops[Math.round(q.top)] = 1; });
    if (Object.keys(tops).length > 1) out.dates_wrapped.push(text);
  });
}
"""


def check_reach(m, where):
    assert not m["unreachable"], f"{where}: table columns out of reach: {m['unreachable'][:5]}"
    assert not m["names_lost"], f"{where}: rows' names scrolled out of view: {m['names_lost'][:5]}"
    assert not m["dates_wrapped"], f"{where}: dates over two lines: {m['dates_wrapped'][:5]}"


# Measures the page as the browser laid it out, and writes what it found into the page,
# for --dump-dom to carry out. Only the test's copy of the page gets it.
PROBE = """<script>""" + REACH + """
(function () {
  var out = {viewport: window.innerWidth, width: document.documentElement.scrollWidth,
             wrapped: [], cut: [], overlaps: [], smallest: 1e9, sticky: []};
  document.querySelectorAll('.card .v').forEach(function (v) {
    var r = document.createRange(); r.selectNodeContents(v);
    var tops = {}; Array.prototype.forEach.call(r.getClientRects(), function (b) { tops[Math.round(b.top)] = 1; });
    if (Object.keys(tops).length > 1) out.wrapped.push(v.textContent);
  });
  // A text is cut when a line of it passes the screen's edge or the edge of the box that
  // scrolls it.
  document.querySelectorAll('caption, figcaption, h1, h2, h3, h4, p').forEach(function (c) {
    var left = 0, right = window.innerWidth, box = c.closest('.scroll');
    if (box) { var b = box.getBoundingClientRect(); left = Math.max(left, b.left); right = Math.min(right, b.right); }
    var r = document.createRange(); r.selectNodeContents(c);
    Array.prototype.forEach.call(r.getClientRects(), function (line) {
      if (line.width > 0 && (line.left < left - 0.5 || line.right > right + 0.5)) out.cut.push(c.textContent.slice(0, 60));
    });
  });
  document.querySelectorAll('svg.chart').forEach(function (svg) {
    var scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
    ['val', 'tick', 'slot'].forEach(function (kind) {
      var boxes = Array.prototype.map.call(svg.querySelectorAll('text.' + kind), function (t) {
        var size = parseFloat(getComputedStyle(t).fontSize) * scale;
        if (size < out.smallest) out.smallest = size;
        return t.getBoundingClientRect();
      });
      for (var i = 0; i < boxes.length; ++i) for (var j = i + 1; j < boxes.length; ++j) {
        var a = boxes[i], b = boxes[j];
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
          out.overlaps.push(svg.id + ' ' + kind + ' ' + i + '/' + j);
      }
    });
  });
  document.querySelectorAll('table.heat, table.functions').forEach(function (t) {
    var first = t.querySelector('tbody th');
    if (first) out.sticky.push(getComputedStyle(first).position);
  });
  // The function table's first column as wide as the widest of its names, with the
  // cell's padding, and no wider.
  out.names_column = [];
  document.querySelectorAll('table.functions').forEach(function (t) {
    var widest = 0, column = 0;
    Array.prototype.forEach.call(t.rows, function (row) {
      var c = row.cells[0], r = document.createRange(), s = getComputedStyle(c);
      r.selectNodeContents(c);
      widest = Math.max(widest, r.getBoundingClientRect().width + parseFloat(s.paddingLeft) + parseFloat(s.paddingRight));
      column = Math.max(column, c.getBoundingClientRect().width);
    });
    if (column > widest + 2) out.names_column.push(Math.round(column) + ' px for names of ' + Math.round(widest) + ' px');
  });
  reach(out);
  var pre = document.createElement('pre'); pre.id = 'probe'; pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>"""


# The browser's window is never narrower than 500 px: the page is laid out in a frame of
# the width asked for, and the frame's findings copied out.
FRAME = """<!DOCTYPE html><html><body style="margin:0">
<iframe id="f" src="{src}" style="border:0;width:{width}px;height:2000px"></iframe>
<script>document.getElementById('f').addEventListener('load', function () {{
  var p = document.createElement('pre'); p.id = 'probe';
  p.textContent = frames[0].document.getElementById('probe').textContent; document.body.appendChild(p);
}});</script></body></html>"""


def measure(browser, profile, page, width, probe_script=PROBE):
    """The findings of probe_script for the page laid out width pixels wide; the copies
    of the page it is run in, beside the page, are removed after."""
    probe = page[:-len(".html")] + "-probe.html"
    frame = page[:-len(".html")] + "-frame.html"
    with open(page, "rb") as f:
        text = f.read().decode("utf-8")
    with open(probe, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", probe_script + "</body>"))
    with open(frame, "w", encoding="utf-8") as f:
        f.write(FRAME.format(src=os.path.basename(probe), width=width))
    try:
        dom = run_chromium(browser, profile, "--dump-dom", "--window-size=1400,2000", "--allow-file-access-from-files",
                           "--virtual-time-budget=20000", "file://" + frame).decode()
    finally:
        os.remove(probe)
        os.remove(frame)
    found = re.search(r'<pre id="probe">(.*?)</pre>', dom, re.S)
    assert found, "the probe did not run"
    return json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&").replace("&lt;", "<")
                      .replace("&gt;", ">"))


def check_layout(browser, profile, page, label):
    for width in (390, 1280):
        m = measure(browser, profile, page, width)
        where = f"{label} at {width} px"
        assert m["viewport"] == width, f"{where}: viewport {m['viewport']}"
        assert m["width"] <= width, f"{where}: the page is {m['width']} px wide"
        assert not m["wrapped"], f"{where}: card figures broken over two lines: {m['wrapped']}"
        assert not m["cut"], f"{where}: texts cut at the screen's edge: {m['cut']}"
        assert not m["overlaps"], f"{where}: chart labels over each other: {m['overlaps'][:5]}"
        assert m["smallest"] >= 9.5, f"{where}: a chart label of {m['smallest']:.1f} px"
        assert m["sticky"] and all(p == "sticky" for p in m["sticky"]), f"{where}: {m['sticky']}"
        assert not m["names_column"], f"{where}: the function table's first column wider than its names: {m['names_column']}"
        check_reach(m, where)


def pdf_pages(pdf):
    """The text of each page of a PDF."""
    done = subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE, check=True)
    pages = done.stdout.decode("utf-8").split("\f")
    return pages[:-1] if pages and not pages[-1].strip() else pages


def pages_filled(pdf):
    """How far down each page of a PDF its lowest text reaches, as a share of its height."""
    done = subprocess.run(["pdftotext", "-bbox", pdf, "-"], stdout=subprocess.PIPE, check=True)
    filled = []
    for page in re.findall(r'<page width="[0-9.]+" height="([0-9.]+)">(.*?)</page>', done.stdout.decode("utf-8"), re.S):
        lowest = max((float(y) for y in re.findall(r'yMax="([0-9.]+)"', page[1])), default=0.0)
        filled.append(lowest / float(page[0]))
    return filled


def squeezed(text):
    return re.sub(r"[\s,]+", "", text)


def check_page_breaks(page, pdf, where):
    """The printed page: no heading or caption at a page's foot, apart from what it heads;
    no page but the last less than half filled; each total of a table printed once, at its
    end, not at the foot of every page the table runs over."""
    with open(page, "rb") as f:
        tree = parse_page(f.read())
    headings = {squeezed(text_of(e)) for e in tree.iter() if local_name(e) in ("h1", "h2", "h3", "h4", "caption")}
    pages = pdf_pages(pdf)
    for number, text in enumerate(pages[:-1], 1):
        lines = [line.strip() for line in text.splitlines() if line.strip()]
        last = squeezed(lines[-1]) if lines else ""
        alone = last in headings or (len(last) >= 8 and any(h.endswith(last) for h in headings))
        assert not alone, f"{where}: page {number} ends with the heading {lines[-1]!r}"
    filled = pages_filled(pdf)
    assert len(filled) == len(pages), (len(filled), len(pages))
    for number, share in enumerate(filled[:-1], 1):
        assert share >= 0.5, f"{where}: page {number} of {len(filled)} filled to {share:.0%} only"
    totals = sum(1 for row in tree.iter() if local_name(row) == "tr" and text_of(row).strip().startswith("Total"))
    printed = sum(1 for p in pages for line in p.splitlines() if line.strip().startswith("Total"))
    assert printed == totals, f"{where}: {printed} total rows printed for {totals} tables' totals"


def print_on_a4(browser, profile, page, output_pdf):
    """The page printed to output_pdf, which must be on A4."""
    run_chromium(browser, profile, f"--print-to-pdf={output_pdf}", "--no-pdf-header-footer", "file://" + page)
    info = subprocess.run(["pdfinfo", output_pdf], stdout=subprocess.PIPE, check=True).stdout.decode()
    size = re.search(r"Page size:\s+([0-9.]+) x ([0-9.]+) pts", info)
    assert size, info
    assert abs(float(size.group(1)) - 595.28) < 1 and abs(float(size.group(2)) - 841.89) < 1, info


def check_print(browser, profile, page, days, output_pdf):
    print_on_a4(browser, profile, page, output_pdf)
    check_page_breaks(page, output_pdf, os.path.basename(output_pdf))
    pages = pdf_pages(output_pdf)
    legends = sum(1 for p in pages for line in p.splitlines() if line.strip() == "Légende")
    assert legends == 1, f"the legend printed {legends} times"
    # Each day grid whole on one page: its caption and, below it, every day of the week
    # and its total row. A chart whole on one page: its scale's 0 and its hours' labels.
    for number, text in enumerate(pages, 1):
        for caption in ("Nombre de connexions par jour et heure", "Nombre de messages forwardés par jour et heure"):
            at = text.find(caption)
            while at != -1:
                below = [line.split()[0] for line in text[at:].splitlines()[1:] if line.split()]
                for day in days + ["Total"]:
                    assert day in below, f"page {number}: {caption} without {day} below it"
                at = text.find(caption, at + 1)
    return len(pages)


def main():
    global VARELKO
    varelko, examples, output, loggen = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    VARELKO = varelko
    browser = chromium()
    os.makedirs(output, exist_ok=True)
    directory = sample_week(varelko, examples, ["--html", "--json", "TUKLOG.51"])
    profile = tempfile.mkdtemp(prefix="varelko-chromium-")
    try:
        url = "file://" + os.path.join(directory, "LOG.html")
        dom = run_chromium(browser, profile, "--dump-dom", url)
        tree = parse_page(b"<!DOCTYPE html>\n" + dom if not dom.startswith(b"<!DOCTYPE") else dom)
        sections = find_all(tree, "section", "report")
        ids = [s.get("id") for s in sections]
        assert ids == ["tous-les-ports", "port-0", "port-1", "port-2", "port-3"], ids
        links = [a.get("href") for a in find_all(find_all(tree, "nav")[0], "a")]
        assert links == ["#" + i for i in ids], links
        titles = [text_of(find_all(s, "h2")[0]) for s in sections]
        # Read as words: the file name apart from the port's label by a comma that a screen
        # reader speaks and the screen does not show.
        assert titles[:2] == ["Tous les ports, LOG.T", "Port Console \u2013 Clavier, LOG.@"], titles
        assert all(text_of(e) == ", " for s in sections for e in find_all(s, "span", "sr")), "a separator other than the comma"
        for s in sections:
            # The headings in order: under the report's h2, its topics, each an h3; the
            # time by port is one of them where there is more than one port (LOG.T).
            headings = [text_of(h) for h in find_all(s, "h3")]
            by_port = ["Temps de connexion par voie"] if s.get("id") == "tous-les-ports" else []
            assert headings == by_port + ["Connexions par heure", "Messages forwardés", "Trafic avec les BBS voisins",
                                "Utilisateurs les plus actifs", "Principales fonctions utilisées"], headings
            bars = find_all(s, "svg", "chart")
            assert bars and all(len(find_all(b, "rect", "bar")) == 24 for b in bars), s.get("id")
            assert find_all(s, "table", "heat") and find_all(s, "table", "functions") and find_all(s, "table", "legend")
        assert "Q1BBS" in text_of(find_all(tree, "h1")[0])

        shots = {}
        for label, width in (("desktop", 1280), ("phone", 390)):
            path = os.path.join(output, f"LOG-{label}.png")
            if os.path.exists(path):
                os.remove(path)
            run_chromium(browser, profile, f"--screenshot={path}", f"--window-size={width},2000", url)
            size = png_size(path)
            assert size == (width, 2000), f"{path}: {size}"
            assert os.path.getsize(path) > 20000, f"{path}: a blank page?"
            shots[label] = path
        pdf = os.path.join(output, "LOG.pdf")
        days = [d["date"] for d in json_days(directory)]
        printed = check_print(browser, profile, os.path.join(directory, "LOG.html"), days, pdf)
        check_layout(browser, profile, os.path.join(directory, "LOG.html"), "the sample week")
        for label, path in shots.items():
            print(f"screenshot ({label}): {path}")
        print(f"printed: {pdf}, {printed} pages")
        busy_week(browser, profile, loggen, output)
    finally:
        shutil.rmtree(directory)
        shutil.rmtree(profile, ignore_errors=True)
    return 0


def json_days(directory):
    with open(os.path.join(directory, "LOG.json"), encoding="utf-8") as f:
        return [d for d in json.load(f)["reports"][-1]["connections"]["days"] if not d["overflow"]]


# A week of nine ports busy enough for figures of four and five digits in every hour.
BUSY_CONFIG = (b"Q9BBS\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\nUHF,430\r\nHF,14.105\r\nP4,quatre\r\n"
               b"P5,cinq\r\nP6,six\r\nP7,sept\r\nP8,huit\r\nOUI\r\n")


def busy_week(browser, profile, loggen, output):
    directory = tempfile.mkdtemp(prefix="varelko-busy-")
    try:
        subprocess.run([loggen, "log", "--lines", "300000", "--seed", "7", "-o", os.path.join(directory, "TUKLOG.52")],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(directory, "LOGTUK.CNF"), "wb") as f:
            f.write(BUSY_CONFIG)
        run_varelko(VARELKO, directory, ["--html", "--json", "TUKLOG.52"])
        page = os.path.join(directory, "LOG.html")
        with open(os.path.join(directory, "LOG.json"), encoding="utf-8") as f:
            hours = json.load(f)["reports"][-1]["connections"]["hours"]
        assert max(hours) >= 1000, "not a busy week"
        days = [d["date"] for d in json_days(directory)]
        pdf = os.path.join(output, "LOG-busy.pdf")
        printed = check_print(browser, profile, page, days, pdf)
        check_layout(browser, profile, page, "a busy week")
        for label, width in (("desktop", 1280), ("phone", 390)):
            path = os.path.join(output, f"LOG-busy-{label}.png")
            run_chromium(browser, profile, f"--screenshot={path}", f"--window-size={width},3000", "file://" + page)
            print(f"screenshot (busy, {label}): {path}")
        print(f"printed: {pdf}, {printed} pages")
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    sys.exit(main())
