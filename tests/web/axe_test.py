"""The pages read by axe-core in the system's Chromium, at a phone's width (390 px) and a
desktop's (1280 px): the sample week's LOG.html, the same week with hostile names (markup
in the BBS's, the ports', the users' and the log's names), a history's index.html and the
sample week's page as the history stores it.
Every rule axe has must pass, the contrast rule (WCAG AA, 4.5:1 and 3:1 for large text)
among them; and as axe leaves undecided the contrast of most figures (a text of one or two
characters, a text in a chart, a cell beside a column held in view), every text shown is
measured in the page too, its colour over the colours behind it, and none may fall below.
Every box that scrolls is reached with the Tab key and scrolled with an arrow key.

usage: axe_test.py VARELKO EXAMPLES_DIR LOGGEN [NODE]"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from page_test import HOSTILE_CONFIG, RENAMED
from webcheck import copy_examples, run_varelko

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTHS = (390, 1280)


def node(given):
    path = given or shutil.which("node") or shutil.which("nodejs")
    if not path:
        raise SystemExit("axe_test: node is not installed (Debian packages nodejs npm; bash scripts/install-deps test)")
    if not os.path.isdir(os.path.join(HERE, "node_modules", "axe-core")) or \
       not os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")):
        raise SystemExit(f"axe_test: axe-core and puppeteer-core are not installed: npm ci in {HERE}")
    return path


def sample_page(varelko, examples, base):
    directory = os.path.join(base, "sample")
    os.makedirs(directory)
    copy_examples(examples, directory)
    run_varelko(varelko, directory, ["--html", "--json", "TUKLOG.51"])
    return os.path.join(directory, "LOG.html")


def hostile_page(varelko, examples, base):
    directory = os.path.join(base, "hostile")
    os.makedirs(directory)
    with open(os.path.join(examples, "TUKLOG.51"), "rb") as f:
        log = f.read()
    for old, new in RENAMED:
        log = log.replace(old, new)
    with open(os.path.join(directory, "T<U&K>.51"), "wb") as f:
        f.write(log)
    with open(os.path.join(directory, "LOGTUK.CNF"), "wb") as f:
        f.write(HOSTILE_CONFIG)
    run_varelko(varelko, directory, ["--html", "--json", "t<u&k>.51"])
    return os.path.join(directory, "LOG.html")


def index_page(varelko, examples, loggen, base):
    """Two years of stored weeks with some missing, then the sample week."""
    bbs = os.path.join(base, "bbs")
    os.makedirs(bbs)
    copy_examples(examples, bbs)
    hist = os.path.join(base, "hist")
    subprocess.run([loggen, "weeks", "--weeks", "110", "--missing", "4", "--first", "2024-10-28", "-o", hist],
                   check=True, stdout=subprocess.DEVNULL)
    run_varelko(varelko, bbs, ["--year", "2026", "--history", hist, "TUKLOG.51"], quiet_ports=True)
    return os.path.join(hist, "index.html")


def stored_page(index):
    """The sample week's page as the history stores it, with its link back to the index."""
    page = os.path.join(os.path.dirname(index), "2026-12-14.html")
    assert os.path.isfile(page), f"{page} not stored"
    return page


def shown(page):
    return os.path.basename(os.path.dirname(page)) + "/" + os.path.basename(page)


def findings(results):
    """What fails, one line each: every violation, and every text whose contrast axe
    could not work out."""
    failed = []
    for r in results:
        where = f"{shown(r['page'])} at {r['width']} px"
        ran = {p["id"] for p in r["passes"]} | {v["id"] for v in r["violations"]} | {v["id"] for v in r["incomplete"]}
        if "color-contrast" not in ran:
            failed.append(f"{where}: the contrast rule did not run")
        for v in r["violations"]:
            for n in v["nodes"][:8]:
                failed.append(f"{where}: {v['id']} ({v['help']}): {n['target']}: {n['summary']}")
            if len(v["nodes"]) > 8:
                failed.append(f"{where}: {v['id']}: {len(v['nodes']) - 8} more")
        k = r["keyboard"]
        for name in k["missed"]:
            failed.append(f"{where}: a box that scrolls, never reached by the Tab key: {name}")
        if k["unmoved"]:
            failed.append(f"{where}: {len(k['unmoved'])} boxes reached but not scrolled by the arrow key")
        # What axe's contrast rule leaves undecided, the page's own measure decides.
        low = r["contrast"]["low"]
        if r["contrast"]["texts"] < 100:
            failed.append(f"{where}: only {r['contrast']['texts']} texts measured")
        for t in low[:8]:
            failed.append(f"{where}: contrast {t['ratio']}:1 for {t['text']!r} ({t['colour']}, {t['where']})")
        if len(low) > 8:
            failed.append(f"{where}: {len(low) - 8} more texts below WCAG AA contrast")
    return failed


def main():
    varelko, examples, loggen = sys.argv[1:4]
    runner = node(sys.argv[4] if len(sys.argv) > 4 else None)
    base = tempfile.mkdtemp(prefix="varelko-axe-")
    try:
        index = index_page(varelko, examples, loggen, base)
        pages = [sample_page(varelko, examples, base), hostile_page(varelko, examples, base), index, stored_page(index)]
        done = subprocess.run([runner, os.path.join(HERE, "axe_check.js"), ",".join(map(str, WIDTHS))] + pages,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=600)
        assert done.returncode == 0, f"axe_check.js: status {done.returncode}\n{done.stderr.decode(errors='replace')}"
        results = json.loads(done.stdout)
        assert len(results) == len(pages) * len(WIDTHS), f"{len(results)} results"
        failed = findings(results)
        for line in failed:
            print(line)
        for r in results:
            print(f"{shown(r['page'])} at {r['width']} px: {len(r['violations'])} rules violated, "
                  f"{len(r['passes'])} passed, {r['contrast']['texts']} texts measured, "
                  f"{len(r['contrast']['low'])} below WCAG AA contrast, "
                  f"{r['keyboard']['boxes']} boxes that scroll, each reached and scrolled by the keyboard")
        assert not failed, f"{len(failed)} findings"
    finally:
        shutil.rmtree(base)
    return 0


if __name__ == "__main__":
    sys.exit(main())
