// Runs axe-core on each page given, laid out at each width given, in the system's
// Chromium driven by puppeteer-core (which fetches no browser of its own), and prints
// what axe found as JSON, one object per page and width.
//
// usage: node axe_check.js WIDTHS PAGE...   (WIDTHS: "390,1280"; PAGE: a file's path)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// axe leaves undecided the contrast of most figures of the pages (a text of one or two
// characters, a text in a chart, a cell under a column held in view): this works out the
// contrast of every text shown, its colour (or its fill, in a chart) over the colours of
// the boxes behind it, and gives those below WCAG AA (4.5:1, 3:1 for large text).
function contrastProbe() {
  const parse = (c) => {
    const m = c.match(/rgba?\(([^)]+)\)/);
    if (!m) return null;
    const p = m[1].split(/[ ,\/]+/).filter(Boolean).map(Number);
    return {r: p[0], g: p[1], b: p[2], a: p.length > 3 ? p[3] : 1};
  };
  const over = (top, below) => ({r: top.r * top.a + below.r * (1 - top.a), g: top.g * top.a + below.g * (1 - top.a),
                                  b: top.b * top.a + below.b * (1 - top.a), a: 1});
  const luminance = (c) => {
    const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
  };
  const background = (element) => {
    const layers = [];
    for (let e = element; e && e.nodeType === 1; e = e.parentElement) {
      const c = parse(getComputedStyle(e).backgroundColor);
      if (c && c.a > 0) layers.push(c);
      if (c && c.a === 1) break;
    }
    let colour = {r: 255, g: 255, b: 255, a: 1};
    for (let i = layers.length - 1; i >= 0; --i) colour = over(layers[i], colour);
    return colour;
  };
  const out = {texts: 0, low: []};
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const seen = new Set();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const e = node.parentElement;
    if (!e || seen.has(e) || !node.nodeValue.trim()) continue;
    if (e.closest('title, desc, style, [aria-hidden="true"]')) continue;
    seen.add(e);
    const style = getComputedStyle(e);
    const box = e.getBoundingClientRect();
    if (style.visibility !== 'visible' || box.width === 0 || box.height === 0 || e.closest('.sr')) continue;
    const inChart = e instanceof SVGElement;
    let colour = parse(inChart ? style.fill : style.color);
    if (!colour) continue;
    let opacity = 1;
    for (let p = e; p && p.nodeType === 1; p = p.parentElement) opacity *= Number(getComputedStyle(p).opacity);
    const behind = background(e);
    colour = over({...colour, a: colour.a * opacity}, behind);
    const a = luminance(colour), b = luminance(behind);
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    const size = parseFloat(style.fontSize), bold = Number(style.fontWeight) >= 700;
    const large = !inChart && (size >= 24 || (bold && size >= 18.66));
    out.texts += 1;
    if (ratio < (large ? 3 : 4.5) - 0.005) {
      out.low.push({text: node.nodeValue.trim().slice(0, 40), ratio: Math.round(ratio * 100) / 100,
                    colour: style[inChart ? 'fill' : 'color'], where: e.tagName.toLowerCase() + '.' +
                    (e.getAttribute('class') || '') + ' in ' + (e.closest('[id]') || {id: ''}).id});
    }
  }
  return out;
}

// Every box that scrolls, reached by the Tab key as a reader without a mouse goes through
// the page, and scrolled sideways by the arrow key once reached: the boxes never reached,
// and those the arrow did not move.
async function byKeyboard(page) {
  const boxes = await page.evaluate(() => {
    const all = Array.from(document.querySelectorAll('*')).filter((e) => {
      const style = getComputedStyle(e);
      return /auto|scroll/.test(style.overflowX) && e.scrollWidth > e.clientWidth + 1;
    });
    all.forEach((e, i) => { e.dataset.scrollBox = String(i); });
    return all.length;
  });
  const stops = await page.evaluate(() => document.querySelectorAll('a[href], [tabindex]').length);
  const reached = new Set();
  const unmoved = [];
  for (let i = 0; i < stops + 2; ++i) {
    await page.keyboard.press('Tab');
    const box = await page.evaluate(() => {
      const e = document.activeElement;
      return e && e.dataset && e.dataset.scrollBox !== undefined ? e.dataset.scrollBox : null;
    });
    if (box === null || reached.has(box)) continue;
    reached.add(box);
    await page.keyboard.press('ArrowRight');
    // The browser may scroll smoothly: the box is given a moment to move.
    const moved = await page.waitForFunction((n) => document.querySelector(`[data-scroll-box="${n}"]`).scrollLeft > 0,
                                             {timeout: 3000}, box).then(() => true, () => false);
    if (!moved) unmoved.push(box);
  }
  const missed = [];
  for (let i = 0; i < boxes; ++i) {
    if (!reached.has(String(i))) {
      missed.push(await page.evaluate((n) => {
        const e = document.querySelector(`[data-scroll-box="${n}"]`);
        return e.getAttribute('aria-label') || e.className;
      }, String(i)));
    }
  }
  return {boxes, missed, unmoved};
}

async function main() {
  const [widthList, ...pages] = process.argv.slice(2);
  const widths = widthList.split(',').map(Number);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'varelko-axe-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  // The sandbox refuses to start as root.
  if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    ignoreDefaultArgs: true,
    args,
    pipe: true,
    timeout: 120000,
    protocolTimeout: 240000,
  });
  const results = [];
  try {
    for (const file of pages) {
      for (const width of widths) {
        const page = await browser.newPage();
        await page.setViewport({width, height: 900});
        await page.goto('file://' + path.resolve(file), {waitUntil: 'load'});
        await page.evaluate(axeSource);
        const found = await page.evaluate(async () => {
          // Every rule axe has, beside the experimental ones, with the contrast rule named so
          // that it can never be left out.
          const r = await window.axe.run(document, {rules: {'color-contrast': {enabled: true}},
                                                    resultTypes: ['violations', 'incomplete']});
          const brief = (list) => list.map((v) => ({
            id: v.id, impact: v.impact, help: v.help,
            nodes: v.nodes.map((n) => ({target: n.target.join(' '), summary: n.failureSummary,
                                        html: n.html.slice(0, 200)})),
          }));
          return {violations: brief(r.violations), incomplete: brief(r.incomplete),
                  passes: r.passes.map((p) => ({id: p.id, nodes: p.nodes.length}))};
        });
        const contrast = await page.evaluate(contrastProbe);
        const keyboard = await byKeyboard(page);
        results.push({page: file, width, ...found, contrast, keyboard});
        await page.close();
      }
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  process.stdout.write(JSON.stringify(results));
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack || e) + '\n');
  process.exit(2);
});
