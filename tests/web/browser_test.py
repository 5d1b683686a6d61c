"""The sample week's LOG.html in a real browser: headless Chromium loads it from the
file, its DOM holds every report's sections and charts, and screenshots at desktop and
phone widths and a printed PDF are made for a person to look at.

usage: browser_test.py VARELKO EXAMPLES_DIR OUTPUT_DIR"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

from webcheck import find_all, parse_page, sample_week, text_of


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


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", head[16:24])


def main():
    varelko, examples, output = sys.argv[1], sys.argv[2], sys.argv[3]
    browser = chromium()
    os.makedirs(output, exist_ok=True)
    directory = sample_week(varelko, examples, ["--html", "TUKLOG.51"])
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
        assert titles[0].startswith("Tous les ports") and titles[1].startswith("Port Console"), titles
        for s in sections:
            headings = [text_of(h) for h in find_all(s, "h3")]
            assert headings == ["Connexions par heure", "Messages forwardés", "Trafic avec les BBS voisins",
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
        run_chromium(browser, profile, f"--print-to-pdf={pdf}", "--no-pdf-header-footer", url)
        with open(pdf, "rb") as f:
            assert f.read(5) == b"%PDF-", "no PDF printed"
        for label, path in shots.items():
            print(f"screenshot ({label}): {path}")
        print(f"printed: {pdf}")
    finally:
        shutil.rmtree(directory)
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
