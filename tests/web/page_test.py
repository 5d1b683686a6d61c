"""LOG.html and LOG.json of the sample week, and of a BBS whose configuration and log
hold names made to break a page or a JSON reader: valid HTML5 with no error, nothing
that runs or is fetched, every such name shown as the text it is.

usage: page_test.py VARELKO EXAMPLES_DIR LOGGEN"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from webcheck import check_page, find_all, local_name, run_varelko, sample_week, text_of

NNBSP = "\u202f"


def grouped(value):
    """A number as the tables write it, worked out here: thousands apart by narrow
    no-break spaces, none before the first figure."""
    digits = str(abs(value))
    head = len(digits) % 3 or 3
    parts = [digits[:head]] + [digits[i:i + 3] for i in range(head, len(digits), 3)]
    return ("\u2212" if value < 0 else "") + NNBSP.join(parts)


def hours_alternative(grid):
    """A chart's text alternative rebuilt from the report's hours in LOG.json."""
    hours = grid["hours"]
    named = [f"{h:02d} h : {grouped(v)}" for h, v in enumerate(hours) if v]
    text = f"Total : {grouped(grid['total'])}. " + ", ".join(named)
    if named and len(named) < 24:
        text += " ; aucune aux autres heures"
    return text + "."


# A figure as the page's tables write it, wherever the page shows one.
WELL_GROUPED = re.compile("\u2212?[0-9]{1,3}(\u202f[0-9]{3})*")


def check_numbers(tree):
    """Every run of figures in a table cell, a card's value or a chart's label is grouped
    as the tables group it: no run of four figures, no separator at either end."""
    places = [e for e in tree.iter() if local_name(e) == "td" or local_name(e) == "text"
              or (local_name(e) == "span" and "v" in (e.get("class") or "").split())]
    assert places
    for e in places:
        shown = "".join(e.itertext())
        for run in re.findall("[0-9\u202f\u2212]+", shown):
            assert run.strip(NNBSP) == run or not run.strip(NNBSP), f"{shown!r}: a separator at the end of {run!r}"
            if run.strip(NNBSP):
                assert WELL_GROUPED.fullmatch(run), f"{shown!r}: {run!r} is not written as the tables write it"


def number_of(text):
    return float(text)


def check_chart(svg):
    """Every bar stands on the axis and stays below the scale's highest line; every text
    of the chart lies inside its picture."""
    _, _, width, height = (float(v) for v in svg.get("viewBox").split())
    lines = [e for e in svg.iter() if local_name(e) == "line"]
    axis = [e for e in lines if e.get("class") == "axis"]
    assert len(axis) == 1
    base = number_of(axis[0].get("y1"))
    scale_top = min(number_of(e.get("y1")) for e in lines if e.get("class") == "grid")
    assert 0 < scale_top < base <= height
    bars = [e for e in svg.iter() if local_name(e) == "rect" and e.get("class") == "bar"]
    for bar in bars:
        y, h = number_of(bar.get("y")), number_of(bar.get("height"))
        assert y >= scale_top - 0.05, f"a bar rises above the scale: y={y}, top={scale_top}"
        assert abs(y + h - base) < 0.05, f"a bar off the axis: {y}+{h} != {base}"
    for t in (e for e in svg.iter() if local_name(e) == "text"):
        x, y = number_of(t.get("x")), number_of(t.get("y"))
        assert 0 <= x <= width and 0 <= y <= height, f"a label outside the chart at {x},{y}"
    return bars


def charts_and_alternatives(tree, data):
    """Each section's charts: their bars inside, their text alternative the one rebuilt
    from the hours of the report the section shows."""
    reports = [data["reports"][-1]] + data["reports"][:-1]
    sections = find_all(tree, "section", "report")
    assert len(sections) == len(reports)
    for s, r in zip(sections, reports):
        grids = [r["connections"]] + ([r["forwards"]] if r["forwards"]["total"] else [])
        charts = find_all(s, "svg", "chart")
        assert len(charts) == len(grids), s.get("id")
        for svg, grid in zip(charts, grids):
            bars = check_chart(svg)
            assert len(bars) == 24
            desc = [e for e in svg if local_name(e) == "desc"][0]
            assert desc.text == hours_alternative(grid), (s.get("id"), desc.text, hours_alternative(grid))


def sample_week_page(varelko, examples):
    directory = sample_week(varelko, examples, ["--html", "--json", "TUKLOG.51"])
    try:
        with open(os.path.join(directory, "LOG.html"), "rb") as f:
            tree = check_page(f.read())
        with open(os.path.join(directory, "LOG.json"), encoding="utf-8") as f:
            data = json.load(f)
        # LOG.T first on the page, then the ports in the order of their files.
        reports = [data["reports"][-1]] + data["reports"][:-1]
        sections = find_all(tree, "section", "report")
        assert [s.get("id") for s in sections] == ["tous-les-ports", "port-0", "port-1", "port-2", "port-3"]
        for s, r in zip(sections, reports):
            # Connections per hour, and forwards per hour where there are some.
            charts = find_all(s, "svg", "chart")
            assert len(charts) == (2 if r["forwards"]["total"] else 1), s.get("id")
            assert len(find_all(s, "table", "heat")) == len(charts)
            for css_class in ("functions", "legend", "rank"):
                assert find_all(s, "table", css_class), (s.get("id"), css_class)
            assert len(find_all(s, "table", "stations")) == (1 if r["stations"] else 0)
        # The figures of the page are the data's: a few checked by their place.
        total = data["reports"][-1]
        heat = find_all(sections[0], "table", "heat")[0]
        foot = [("".join(c.itertext())).replace("\u202f", "") for c in find_all(heat, "tfoot")[0].iter()
                if c.tag in ("td",)]
        assert foot == [str(v) for v in total["connections"]["hours"]] + [str(total["connections"]["total"])]
        names = ["".join(th.itertext()) for th in find_all(find_all(sections[0], "table", "functions")[0], "th")
                 if th.get("scope") == "row"]
        assert names[:-1] == [u["call_sign"] for u in total["users"]]
        # The most active users: one ranking (connections, then minutes, then call sign),
        # ten at most, the console and the neighbouring BBSs set apart.
        apart = {st["call_sign"] for st in total["stations"]} | {"SYSOP"}
        callers = [u for u in total["users"] if not u["overflow"] and u["call_sign"] not in apart]
        want = sorted(callers, key=lambda u: (-u["NbC"], -u["minutes"], u["call_sign"].encode()))[:10]
        by_connections = find_all(sections[0], "table", "rank")[1]
        got = [text_of(th) for th in find_all(find_all(by_connections, "tbody")[0], "th")]
        assert got == [u["call_sign"] for u in want], (got, want)
        assert any(st["call_sign"] in names for st in total["stations"])  # there to be set apart
        # The period with its year, and the day the page was made in its footer.
        meta = [p for p in find_all(tree, "p", "meta")][0]
        assert "du 14/12/2026 au 20/12/2026" in text_of(meta), text_of(meta)
        for s in sections:
            assert text_of(find_all(s, "p", "period")[0]) == "du 14/12/2026 au 20/12/2026"
        assert text_of(find_all(tree, "footer")[0]).endswith("à partir de TUKLOG.51, le 01/02/2027 à 01:00 (UTC+00:00)."), \
            text_of(find_all(tree, "footer")[0])
        check_numbers(tree)
        charts_and_alternatives(tree, data)
        # The sample week has hours without a connection: its alternative says so.
        assert "aucune aux autres heures" in text_of(find_all(sections[0], "svg", "chart")[0])
    finally:
        shutil.rmtree(directory)


# Names of at most the widths the tables keep: 6 for call signs, 10 for port names and
# labels; 0x82 is e acute, 0x01 and 0x7F control bytes in code page 437, and 0xFF its
# no-break space (U+00A0 in LOG.json, a blank as the page shows the screen's glyphs).
HOSTILE_CONFIG = (b"<b>&\"' Livre\r\n"
                  b"<i>\"&,\"&<b>\x82\xff\x01\x7f\r\n"
                  b"VHF,</td>\r\n"
                  b"***\r\nOUI\r\n")
RENAMED = [(b"Q1ABC", b"<scrip"), (b"Q1BBX", b"<a&b>"), (b"Q3GHI", b"\"'></"), (b"Q2DEF", b"&amp;")]


def hostile_names(varelko, examples):
    directory = tempfile.mkdtemp(prefix="varelko-hostile-")
    try:
        with open(os.path.join(examples, "TUKLOG.51"), "rb") as f:
            log = f.read()
        for old, new in RENAMED:
            log = log.replace(old, new)
        log_name = "T<U&K>.51"
        with open(os.path.join(directory, log_name), "wb") as f:
            f.write(log)
        with open(os.path.join(directory, "LOGTUK.CNF"), "wb") as f:
            f.write(HOSTILE_CONFIG)
        run_varelko(varelko, directory, ["--json", "--html", "t<u&k>.51"])
        with open(os.path.join(directory, "LOG.html"), "rb") as f:
            raw = f.read()
        tree = check_page(raw)
        shown = text_of(tree)
        for name in ["<b>&\"'", "<i>\"&", "\"&<b>\u00e9 \u263a\u2302", "</td>", "<scrip", "<a&b>", "\"'></", "&amp;",
                     log_name]:
            assert name in shown, f"{name!r} not shown as text"
        assert b"<scrip" not in raw and b"<a&b>" not in raw and b"</td>\xe2" not in raw

        with open(os.path.join(directory, "LOG.json"), "rb") as f:
            raw_json = f.read()
        assert b"\\u0001" in raw_json and b"\\u007f" in raw_json, "a control byte is not escaped"
        assert b"\x7f" not in raw_json, "a delete character is written as it is"
        data = json.loads(raw_json.decode("utf-8"))
        assert data["bbs"] == "<b>&\"'"
        assert data["log"] == log_name
        port_at = data["reports"][0]
        assert (port_at["name"], port_at["label"]) == ("<i>\"&", "\"&<b>\u00e9\u00a0\u0001\u007f")
        users = [u["call_sign"] for u in data["reports"][-1]["users"]]
        for _, new in RENAMED:
            assert new.decode() in users, new
        stations = [s["call_sign"] for s in data["reports"][-1]["stations"]]
        assert "<a&b>" in stations
    finally:
        shutil.rmtree(directory)


def generated_week(varelko, examples):
    """A generated week on two ports with connections and forwards at every hour: its
    figures grouped, its bars inside their charts, its text alternatives naming all 24
    hours and no "aucune"."""
    directory = tempfile.mkdtemp(prefix="varelko-generated-")
    try:
        subprocess.run([LOGGEN, "log", "--lines", "40000", "--seed", "11", "--ports", "@A",
                        "-o", os.path.join(directory, "TUKLOG.52")], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(directory, "LOGTUK.CNF"), "wb") as f:
            f.write(b"Q9BBS\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\n***\r\nOUI\r\n")
        run_varelko(varelko, directory, ["--html", "--json", "TUKLOG.52"])
        with open(os.path.join(directory, "LOG.html"), "rb") as f:
            tree = check_page(f.read())
        with open(os.path.join(directory, "LOG.json"), encoding="utf-8") as f:
            data = json.load(f)
        total = data["reports"][-1]
        assert all(total["connections"]["hours"]) and all(total["forwards"]["hours"]), "an hour without traffic"
        assert total["connections"]["total"] >= 1000, "no figure with a thousands separator"
        check_numbers(tree)
        charts_and_alternatives(tree, data)
        assert "aucune" not in text_of(find_all(find_all(tree, "section", "report")[0], "svg", "chart")[0])
    finally:
        shutil.rmtree(directory)


LOGGEN = None


def main():
    global LOGGEN
    varelko, examples, LOGGEN = sys.argv[1], sys.argv[2], sys.argv[3]
    cases = [sample_week_page, hostile_names, generated_week]
    failed = 0
    for case in cases:
        try:
            case(varelko, examples)
            print(f"ok   {case.__name__}")
        except Exception as e:  # report every case, then fail
            failed += 1
            print(f"FAIL {case.__name__}: {type(e).__name__}: {e}")
    print(f"{len(cases)} cases, {failed} failing")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
