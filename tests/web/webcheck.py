"""What the page tests share: running VARELKO on a BBS directory, and the checks that
every LOG.html must pass (valid HTML5, nothing that runs or is fetched, charts that a
screen reader can read)."""

import os
import shutil
import subprocess
import tempfile

import html5lib

# The elements the page is made of; a name from the log or the configuration that came
# out as markup would add another.
PAGE_ELEMENTS = {
    "html", "head", "meta", "title", "style", "body", "header", "div", "h1", "h2", "h3", "h4", "p",
    "nav", "ul", "li", "a", "main", "section", "span", "figure", "figcaption", "table", "caption",
    "thead", "tbody", "tfoot", "tr", "th", "td", "abbr", "footer",
    "svg", "desc", "line", "rect", "text",
}


# The pages are made reproducible: every log last written on 2027-02-01 at 00:00 UTC,
# read in UTC, and the outputs said to be made an hour later.
LOG_WRITTEN = 1801440000
GENERATED = 1801443600


def run_varelko(varelko, directory, args, quiet_ports=False):
    """Runs VARELKO in directory; its status must be 0 and its standard error empty (but for
    the lines of ports gone quiet when quiet_ports: a sample week after generated busy ones)."""
    for name in os.listdir(directory):
        if name.upper().startswith("TUKLOG"):
            os.utime(os.path.join(directory, name), (LOG_WRITTEN, LOG_WRITTEN))
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(GENERATED), TZ="UTC0")
    done = subprocess.run([varelko] + args, cwd=directory, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300, env=env)
    assert done.returncode == 0, f"VARELKO {args}: status {done.returncode}\n{done.stdout!r}"
    err = done.stderr
    if quiet_ports:
        err = b"".join(line for line in err.splitlines(True) if not line.startswith(b"varelko : port "))
    assert err == b"", f"VARELKO {args}: standard error {done.stderr!r}"
    return done.stdout


def copy_examples(examples, directory):
    """Copies every file of the sample BBS directory into directory."""
    for name in os.listdir(examples):
        shutil.copy(os.path.join(examples, name), directory)


def sample_week(varelko, examples, args):
    """A fresh copy of the sample BBS directory, VARELKO run in it; the directory's path."""
    directory = tempfile.mkdtemp(prefix="varelko-page-")
    copy_examples(examples, directory)
    run_varelko(varelko, directory, args)
    return directory


def local_name(element):
    tag = element.tag
    return tag.split("}", 1)[1] if tag.startswith("{") else tag


def parse_page(data):
    """The page's tree, parsed as a browser would; any parse error fails."""
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    tree = parser.parse(data)
    assert not parser.errors, f"HTML5 parse errors: {parser.errors[:5]}"
    return tree


def check_page(data):
    """Checks the bytes of a LOG.html; returns its tree."""
    text = data.decode("utf-8")  # UTF-8, strictly
    assert text.startswith("<!DOCTYPE html>\n"), "no HTML5 doctype"
    tree = parse_page(data)
    assert tree.get("lang") == "fr"
    elements = list(tree.iter())
    names = {local_name(e) for e in elements}
    assert names <= PAGE_ELEMENTS, f"unexpected elements: {sorted(names - PAGE_ELEMENTS)}"
    assert "script" not in names
    assert "://" not in text, "an absolute URL"
    ids = {e.get("id") for e in elements if e.get("id")}
    for e in elements:
        for attribute, value in e.attrib.items():
            name = attribute.split("}", 1)[-1].lower()
            assert not name.startswith("on"), f"event handler {attribute}"
            assert name not in ("src", "srcset", "action", "formaction", "poster", "data"), f"{attribute}={value}"
            if name == "href":
                assert value.startswith("#") and value[1:] in ids, f"link {value} leads nowhere on the page"
            if name == "style":
                assert "url(" not in value and "@import" not in value
        if local_name(e) == "style":
            assert "url(" not in (e.text or "") and "@import" not in (e.text or "")
    # Every chart names itself and says its numbers in words.
    for svg in (e for e in elements if local_name(e) == "svg"):
        assert svg.get("role") == "img", "a chart without role img"
        labelled = svg.get("aria-labelledby", "").split()
        parts = {local_name(c): c for c in svg if local_name(c) in ("title", "desc")}
        assert set(parts) == {"title", "desc"}, "a chart without title and description"
        assert [parts["title"].get("id"), parts["desc"].get("id")] == labelled
        assert (parts["desc"].text or "").strip(), "an empty chart description"
    return tree


def text_of(tree):
    return "".join(tree.itertext())


def find_all(tree, name, css_class=None):
    return [e for e in tree.iter() if local_name(e) == name
            and (css_class is None or css_class in (e.get("class") or "").split())]
