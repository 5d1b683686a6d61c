"""The history's index in headless Chromium: at a phone's width (390 px) and a desktop's
the page is no wider than its viewport and the charts' labels stay readable and apart;
printed, it is A4. Screenshots and the PDF stay in OUTPUT_DIR to be looked at.

usage: history_browser_test.py VARELKO EXAMPLES_DIR OUTPUT_DIR LOGGEN"""

import os
import shutil
import subprocess
import sys
import tempfile

from browser_test import REACH, check_page_breaks, check_reach, chromium, measure, png_size, print_on_a4, run_chromium
from webcheck import copy_examples, run_varelko

PROBE = """<script>""" + REACH + """
(function () {
  var out = {viewport: window.innerWidth, width: document.documentElement.scrollWidth, smallest: 1e9,
             overlaps: []};
  document.querySelectorAll('svg.chart').forEach(function (svg) {
    var boxes = [];
    svg.querySelectorAll('text').forEach(function (t) {
      var r = t.getBoundingClientRect();
      if (r.width === 0) return;  // not shown at this width
      out.smallest = Math.min(out.smallest, parseFloat(getComputedStyle(t).fontSize) *
                              svg.getBoundingClientRect().width / svg.viewBox.baseVal.width);
      boxes.push(r);
    });
    for (var i = 0; i < boxes.length; ++i) for (var j = i + 1; j < boxes.length; ++j) {
      var a = boxes[i], b = boxes[j];
      if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
        out.overlaps.push(svg.className.baseVal + ' ' + i + '/' + j);
    }
  });
  reach(out);
  var pre = document.createElement('pre'); pre.id = 'probe'; pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>"""


def main():
    varelko, examples, output, loggen = sys.argv[1:5]
    browser = chromium()
    os.makedirs(output, exist_ok=True)
    base = tempfile.mkdtemp(prefix="varelko-history-browser-")
    profile = tempfile.mkdtemp(prefix="varelko-chromium-")
    try:
        bbs = os.path.join(base, "bbs")
        os.makedirs(bbs)
        copy_examples(examples, bbs)
        hist = os.path.join(base, "hist")
        # Two years up to the week before the sample week, a few weeks missing.
        subprocess.run([loggen, "weeks", "--weeks", "110", "--missing", "4", "--first", "2024-10-28", "-o", hist],
                       check=True)
        run_varelko(varelko, bbs, ["--year", "2026", "--history", hist, "TUKLOG.51"], quiet_ports=True)
        page = os.path.join(hist, "index.html")
        for width in (390, 1280):
            m = measure(browser, profile, page, width, PROBE)
            where = f"index at {width} px"
            assert m["viewport"] == width, f"{where}: viewport {m['viewport']}"
            assert m["width"] <= width, f"{where}: the page is {m['width']} px wide"
            assert not m["overlaps"], f"{where}: chart labels over each other: {m['overlaps'][:5]}"
            assert m["smallest"] >= 9.5, f"{where}: a chart label of {m['smallest']:.1f} px"
            check_reach(m, where)
        for label, width in (("desktop", 1280), ("phone", 390)):
            path = os.path.join(output, f"index-{label}.png")
            run_chromium(browser, profile, f"--screenshot={path}", f"--window-size={width},3000", "file://" + page)
            assert png_size(path) == (width, 3000), path
            print(f"screenshot ({label}): {path}")
        pdf = os.path.join(output, "index.pdf")
        print_on_a4(browser, profile, page, pdf)
        check_page_breaks(page, pdf, "the printed index")
        print(f"printed: {pdf}")
    finally:
        shutil.rmtree(base)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
