"""The history of the weeks (--history DIR): an archive made of the sample week stored by
a run, weeks from loggen with some missing, and files that are not weeks of ours. The
index is valid HTML5 with nothing that runs or is fetched; every figure of the index and
of semaines.csv is worked out here from the stored JSON documents; the rebuild from the
archive alone gives the run's bytes; each file set aside is named on standard error and
every other file of the folder is left as it was.

usage: history_test.py VARELKO EXAMPLES_DIR LOGGEN"""

import csv
import datetime
import io
import json
import os
import shutil
import re
import subprocess
import sys
import tempfile

from webcheck import copy_examples, find_all, local_name, parse_page, text_of

INDEX_ELEMENTS = {
    "html", "head", "meta", "title", "style", "body", "header", "div", "h1", "h2", "h3", "p", "nav", "ul", "li",
    "a", "main", "section", "span", "figure", "figcaption", "table", "caption", "thead", "tbody", "tfoot", "tr",
    "th", "td", "footer", "svg", "desc", "line", "rect", "text",
}


def run(varelko, directory, args):
    done = subprocess.run([varelko] + args, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=300, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    assert done.returncode == 0, f"VARELKO {args}: status {done.returncode}\n{done.stdout!r}\n{done.stderr!r}"
    return done


def figure(cell):
    """A figure as the page writes it, back to a number."""
    t = text_of(cell).replace("\u202f", "").replace("\u2212", "-").strip()
    return int(t)


def day(iso):
    return datetime.date.fromisoformat(iso)


def shown(iso):
    d = day(iso)
    return f"{d.day:02d}/{d.month:02d}/{d.year}"


LOGGEN = None


def week_doc(first, bbs="Q1BBS", port_name="VHF", call="Q1ZZZ", connections=5):
    """A small stored week of ours: one of loggen's, written by LOG.json's own writer, with
    its BBS, port name, one user and its connections set here."""
    out = tempfile.mkdtemp(prefix="varelko-week-")
    try:
        subprocess.run([LOGGEN, "weeks", "--weeks", "1", "--first", first, "--calls", "20", "--stations", "0",
                        "--ports", "A", "-o", os.path.join(out, "w")], check=True)
        with open(os.path.join(out, "w", first + ".json"), encoding="utf-8") as f:
            doc = json.load(f)
    finally:
        shutil.rmtree(out)
    last = (day(first) + datetime.timedelta(days=6)).isoformat()
    doc["bbs"] = bbs
    doc["generated"] = last + "T23:00:00Z"
    for r in doc["reports"]:
        if r["port"] != "T":
            r["name"], r["label"] = port_name, "<i>x</i>"
        r["connections"]["total"] = connections
        row = dict(r["users"][0], call_sign=call, NbC=connections)
        r["users"] = [row]
        r["user_totals"]["rows"] = 1
    return doc


def make_archive(varelko, examples, loggen, base):
    bbs = os.path.join(base, "bbs")
    os.makedirs(bbs)
    copy_examples(examples, bbs)
    hist = os.path.join(base, "hist")
    # 70 weeks up to 30 November 2026, three of them missing; the sample week (14
    # December) comes after a missing one.
    subprocess.run([loggen, "weeks", "--weeks", "70", "--missing", "3", "--first", "2025-08-04",
                    "--calls", "40", "--stations", "5", "--ports", "@AB", "-o", hist], check=True)
    # A week whose names are markup, stored under its first day.
    markup = week_doc("2026-12-07", port_name="</td>", call="<a&b>", connections=60000)
    with open(os.path.join(hist, "2026-12-07.json"), "w", encoding="utf-8") as f:
        json.dump(markup, f)
    # Files that are not sound weeks of this archive, each left out.
    hostile = {
        "geo.json": b'{"type": "FeatureCollection", "features": []}',
        "copie.json": json.dumps(markup).encode(),
        "2025-01-06.json": json.dumps(week_doc("2025-01-06")).encode()[:300],
        "2025-01-13.json": json.dumps(dict(week_doc("2025-01-13"), version=3)).encode(),
        "2025-01-20.json": json.dumps(week_doc("2025-01-20", connections=10 ** 30)).encode(),
        "2025-01-27.json": json.dumps(week_doc("2025-01-27", bbs="A" * (10 << 20))).encode(),
        "2025-02-03.json": b'{"format": "varelko-logbook", "bbs": "\xe9"}',
        "2025-02-10.json": json.dumps(week_doc("2025-02-10", bbs="Q9XYZ")).encode(),
        "2025-02-17.json": json.dumps(week_doc("2025-02-24")).encode(),
        "2027-06-07.json": json.dumps(dict(week_doc("2027-06-07"), generated="2026-12-01T06:00:00Z")).encode(),
    }
    for name, data in hostile.items():
        with open(os.path.join(hist, name), "wb") as f:
            f.write(data)
    os.symlink("2026-12-07.json", os.path.join(hist, "2026-12-28.json"))
    with open(os.path.join(hist, "LISEZMOI.txt"), "w") as f:
        f.write("kept as it is\n")
    # Only names of a first day are the history's: the others are neither read nor named.
    return bbs, hist, {n for n in hostile if CANDIDATE.match(n)} | {"2026-12-28.json"}


CANDIDATE = re.compile(r"^[0-9]{4}-[0-9]{2}-[0-9]{2}\.json$")


def stored_weeks(hist, left_out):
    """The weeks the index must show, from the JSON documents: those not left out."""
    weeks = {}
    for name in sorted(os.listdir(hist)):
        if not CANDIDATE.match(name) or name in left_out:
            continue
        with open(os.path.join(hist, name), encoding="utf-8") as f:
            doc = json.load(f)
        total = doc["reports"][-1]
        assert total["port"] == "T"
        first = total["period"]["first"]
        if first not in weeks or weeks[first][1]["generated"] < doc["generated"]:
            weeks[first] = (name, doc)
    return [weeks[k] for k in sorted(weeks)]


def check_links(tree, hist):
    ids = {e.get("id") for e in tree.iter() if e.get("id")}
    text = None
    for e in tree.iter():
        for attribute, value in e.attrib.items():
            name = attribute.split("}", 1)[-1].lower()
            assert not name.startswith("on"), attribute
            assert name not in ("src", "srcset", "action", "formaction", "poster", "data"), attribute
            if name == "href":
                if value.startswith("#"):
                    assert value[1:] in ids, value
                else:
                    assert value.startswith("./") and "/" not in value[2:] and "%" not in value, value
                    assert os.path.isfile(os.path.join(hist, value[2:])), f"a link to {value}, not in the folder"
    return text


def check_index(data, hist, weeks):
    text = data.decode("utf-8")
    assert text.startswith("<!DOCTYPE html>\n")
    assert "://" not in text and "url(" not in text and "@import" not in text
    tree = parse_page(data)
    names = {local_name(e) for e in tree.iter()}
    assert names <= INDEX_ELEMENTS, sorted(names - INDEX_ELEMENTS)
    check_links(tree, hist)
    for svg in find_all(tree, "svg"):
        assert svg.get("role") == "img"
        parts = {local_name(c): c for c in svg if local_name(c) in ("title", "desc")}
        assert set(parts) == {"title", "desc"}
        assert [parts["title"].get("id"), parts["desc"].get("id")] == svg.get("aria-labelledby").split()
        assert text_of(parts["desc"]).strip()

    totals = [doc["reports"][-1] for _, doc in weeks]
    newest = day(totals[-1]["period"]["first"])

    # The weeks, newest first, and the weeks missing between them.
    table = find_all(tree, "table", "weeks")[0]
    rows = find_all(find_all(table, "tbody")[0], "tr")
    expected = []
    for i in range(len(weeks) - 1, -1, -1):
        name, doc = weeks[i]
        t = doc["reports"][-1]
        c, f = t["connections"], t["forwards"]
        # The forwards received by forward and by reverse forward apart, as LOG.T gives them.
        expected.append(("week", name, t["period"]["first"], t["period"]["last"],
                         [c["total"], c["minutes"], c["users"], c["messages_read"], c["messages_killed"],
                          f["received"], f["reverse_received"], f["forwarded"]]))
        if i > 0:
            gap = (day(t["period"]["first"]) - day(weeks[i - 1][1]["reports"][-1]["period"]["first"])).days
            missing = round(gap / 7) - 1
            if missing > 0:
                expected.append(("gap", missing))
    # The total is the last row of the table, printed once (a table's foot is printed on
    # every page).
    assert not find_all(table, "tfoot")
    total_row = rows.pop()
    assert total_row.get("class") == "total"
    assert len(rows) == len(expected), (len(rows), len(expected))
    sums = [0] * 8
    for row, want in zip(rows, expected):
        if want[0] == "gap":
            assert row.get("class") == "gap"
            said = text_of(row)
            assert said.startswith(f"{want[1]} semaine"), said
            continue
        _, name, first, last, figures = want
        th = find_all(row, "th")[0]
        assert text_of(th) == f"{shown(first)} \u2013 {shown(last)}", text_of(th)
        page = name[:-5] + ".html"
        links = find_all(th, "a")
        if os.path.exists(os.path.join(hist, page)):
            assert [a.get("href") for a in links] == ["./" + page], (name, links)
        else:
            assert not links
        assert [figure(td) for td in find_all(row, "td")] == figures, first
        for k in range(8):
            sums[k] += figures[k]
    foot = find_all(total_row, "td")
    assert [figure(td) for k, td in enumerate(foot) if k != 2] == [s for k, s in enumerate(sums) if k != 2]

    # Connections per week: the weeks up to the newest, by port, and a year before.
    by_first = {day(doc["reports"][-1]["period"]["first"]): doc for _, doc in weeks}
    ports = sorted({r["port"] for _, doc in weeks for r in doc["reports"] if r["port"] != "T"},
                   key="@ABCDEFGH".index)
    per = find_all(tree, "table", "per-week")[0]
    heads = [text_of(th) for th in find_all(find_all(per, "thead")[0], "th")]
    assert len(heads) == len(ports) + 3, heads
    rows = find_all(find_all(per, "tbody")[0], "tr")
    # From the oldest stored week, not before it, at most 52 weeks.
    oldest = day(totals[0]["period"]["first"])
    assert len(rows) == min(52, ((newest - oldest).days + 3) // 7 + 1), len(rows)
    for k, row in enumerate(rows):
        slot = newest - datetime.timedelta(days=7 * k)
        doc = by_first.get(slot)
        before = by_first.get(slot - datetime.timedelta(days=364))
        cells = find_all(row, "td")
        if doc is None:
            assert text_of(cells[0]) == "manquante", (slot, text_of(row))
            cells = cells[1:]
        else:
            want = [sum(r["connections"]["total"] for r in doc["reports"] if r["port"] == p) for p in ports]
            want.append(doc["reports"][-1]["connections"]["total"])
            assert [figure(td) for td in cells[:len(ports) + 1]] == want, slot
            cells = cells[len(ports) + 1:]
        if before is None:
            assert text_of(cells[0]) == "\u2013"
        else:
            assert figure(cells[0]) == before["reports"][-1]["connections"]["total"]

    # The hours of the day: the whole archive, and the 13 weeks up to the newest.
    hours = find_all(tree, "table", "hours")[0]
    rows = find_all(find_all(hours, "tbody")[0], "tr")
    assert not find_all(hours, "tfoot") and rows.pop().get("class") == "total"
    # The 13 newest slots of the chart: a week takes the slot nearest its first day.
    recent = [t for t in totals if ((newest - day(t["period"]["first"])).days + 3) // 7 < 13]
    for h, row in enumerate(rows):
        assert [figure(td) for td in find_all(row, "td")] == [
            sum(t["connections"]["hours"][h] for t in totals), sum(t["connections"]["hours"][h] for t in recent)]

    # The most active users, the BBS stations apart.
    stations = {s["call_sign"] for t in totals for s in t["stations"] if not s["overflow"]}
    standing = {}
    for t in totals:
        for u in t["users"]:
            if u["overflow"]:
                continue
            s = standing.setdefault(u["call_sign"], [0, 0, 0])
            s[0] += u["NbC"]
            s[1] += u["minutes"]
            s[2] += 1
    order = lambda item: (-item[1][0], -item[1][1], item[0].encode())
    people = sorted(((c, s) for c, s in standing.items() if c not in stations and c != "SYSOP"), key=order)[:20]
    bbs = sorted(((c, standing.get(c, [0, 0, 0])) for c in stations), key=order)[:40]
    for css, want in (("users", people), ("stations", bbs)):
        rows = find_all(find_all(find_all(tree, "table", css)[0], "tbody")[0], "tr")
        got = [(text_of(find_all(r, "th")[0]), [figure(td) for td in find_all(r, "td")]) for r in rows]
        assert got == [(c, s) for c, s in want], (css, got[:3], want[:3])
    return tree


def check_csv(data, weeks):
    assert b"\r\n" in data and data.count(b"\n") == data.count(b"\r\n")
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
    header = rows[0]
    assert header[:2] == ["premier_jour", "dernier_jour"]
    want = []
    for name, doc in weeks:
        for r in doc["reports"]:
            c, f = r["connections"], r["forwards"]
            week = doc["reports"][-1]["period"]
            want.append([week["first"], week["last"], r["file"], r["port"], r["name"] or "",
                         r["label"] or "", c["total"], c["minutes"], c["minutes_per_connection"],
                         c["minutes_per_user"], c["users"], c["messages_read"], c["messages_killed"],
                         f["forwarded"], f["received"], f["reverse_received"], f["refused"], doc["bbs"],
                         doc["log"], name])
    body = rows[1:]
    assert len(body) == len(want), (len(body), len(want))
    for got, w in zip(body, want):
        assert len(got) == len(header)
        assert got[:6] == [str(v) for v in w[:6]] and got[17:] == w[17:], (got, w)
        assert [int(v) for v in got[6:17]] == w[6:17], (got, w)


def main():
    global LOGGEN
    varelko, examples, loggen = sys.argv[1], sys.argv[2], sys.argv[3]
    LOGGEN = loggen
    base = tempfile.mkdtemp(prefix="varelko-history-")
    try:
        bbs, hist, left_out = make_archive(varelko, examples, loggen, base)
        before = {n: open(os.path.join(hist, n), "rb").read() for n in os.listdir(hist)}

        done = run(varelko, bbs, ["--year", "2026", "--history", hist, "TUKLOG.51"])
        screen = done.stdout.decode("utf-8")
        assert f"Historique mis \u00e0 jour ({hist}/index.html)." in screen, screen
        assert screen.index("(LOG.json).") < screen.index("Historique mis")
        lines = done.stderr.decode("utf-8").splitlines()
        # The ports of the sample week are quieter than loggen's weeks: each said once.
        quiet = [line for line in lines if line.startswith("varelko : port ")]
        assert len(quiet) == len(set(quiet)) and quiet, lines
        named = sorted(line for line in lines if line not in quiet)
        # Each file left out named with the command that takes it out.
        for line in named:
            assert line.endswith(f" (varelko --history {hist} --remove {line.split(' : ')[1][-15:-5]})"), line
        set_aside = sorted(left_out)
        assert [line.split(" : ")[1] for line in named] == [os.path.join(hist, n) for n in set_aside], named
        assert all(line.startswith("varelko : ") for line in named)

        # The week stored is the run's LOG.json and LOG.html, under its first day.
        with open(os.path.join(bbs, "LOG.json"), "rb") as f:
            log_json = f.read()
        first = json.loads(log_json)["reports"][-1]["period"]["first"]
        assert open(os.path.join(hist, first + ".json"), "rb").read() == log_json
        # Its page, with the one way back to the index.
        page = open(os.path.join(bbs, "LOG.html"), "rb").read()
        at = page.index(b"<body>") + len(b"<body>")
        back = '\n<nav class="retour"><a href="index.html">Historique des semaines</a></nav>'.encode()
        assert open(os.path.join(hist, first + ".html"), "rb").read() == page[:at] + back + page[at:]
        # Nothing else of the folder touched, but the pages of admitted weeks that had none,
        # made from their data.
        after = set(os.listdir(hist))
        pages = {name[:10] + ".html" for name, _ in stored_weeks(hist, left_out)}
        assert after == set(before) | pages | {first + ".json", "index.html", "semaines.csv"}, after
        for n, data in before.items():
            assert open(os.path.join(hist, n), "rb").read() == data, n

        index = open(os.path.join(hist, "index.html"), "rb").read()
        table = open(os.path.join(hist, "semaines.csv"), "rb").read()
        weeks = stored_weeks(hist, left_out)
        assert weeks[-1][0] == first + ".json"
        tree = check_index(index, hist, weeks)
        check_csv(table, weeks)
        # The week with markup for names: shown as the text it is.
        users = [text_of(find_all(r, "th")[0]) for r in find_all(find_all(tree, "table", "users")[0], "tr")]
        assert "<a&b>" in users

        # The rebuild from the archive alone: the run's bytes, its one line on the screen.
        os.remove(os.path.join(hist, "index.html"))
        os.remove(os.path.join(hist, "semaines.csv"))
        again = run(varelko, base, ["--history", hist])
        assert again.stdout.decode("utf-8").strip() == f"Historique mis \u00e0 jour ({hist}/index.html).", again.stdout
        assert open(os.path.join(hist, "index.html"), "rb").read() == index
        assert open(os.path.join(hist, "semaines.csv"), "rb").read() == table
        assert sorted(again.stderr.decode("utf-8").splitlines()) == named

        # A folder that is not there yet is made; an empty one gives a page that says so.
        empty = os.path.join(base, "new")
        run(varelko, base, ["--history", empty])
        parse_page(open(os.path.join(empty, "index.html"), "rb").read())
        assert open(os.path.join(empty, "semaines.csv"), "rb").read().count(b"\r\n") == 1
    finally:
        shutil.rmtree(base)
    print("history: the index, semaines.csv and the rebuild agree with the stored weeks")


if __name__ == "__main__":
    main()
