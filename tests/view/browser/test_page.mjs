// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The page of yxptz view in headless Chromium, on a virtual camera of its
// own: it fits a laptop's screen with its header whole, shows the position
// that yxptz status reports (to two decimals of a degree, three of zoom),
// follows a move made by another process, sends the camera home with its
// button, stops a held-down move on release, points the camera where the
// overview or the picture is clicked, shows a refusal with the library's
// message, has nothing axe-core finds wrong, reconnects by itself to a view
// restarted on its port and after a refused stream, steers as its new
// stream's client, and leaves a screenshot.
//
//   node test_page.mjs --yxptz PATH/yxptz [--screenshot FILE.png] [--run-with "EMULATOR ARGS"]
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, accessSync, constants, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import process from "node:process";

let puppeteer, axeSource;
try {
  puppeteer = (await import("puppeteer-core")).default;
  axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
} catch {
  console.error("puppeteer-core or axe-core is missing: run scripts/setup.sh (npm ci in tests/view/browser)");
  process.exit(1);
}

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const yxptzPath = option("--yxptz");
// Words to start yxptz with (an emulator in a cross build), space-separated.
const runWith = (option("--run-with", "") || "").split(" ").filter(Boolean);
const [program, ...programArgs] = [...runWith, yxptzPath];
const screenshot = option("--screenshot", "");
if (!yxptzPath) {
  console.error("usage: node test_page.mjs --yxptz PATH [--screenshot FILE]");
  process.exit(2);
}

// Chromium on PATH or where CHROMIUM says; Debian puts it in /usr/bin.
function findChromium() {
  const candidates = [process.env.CHROMIUM,
    ...(process.env.PATH || "").split(":").map((dir) => path.join(dir, "chromium")),
    "/usr/bin/chromium"];
  for (const candidate of candidates) {
    if (!candidate) continue;
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch { /* the next one */ }
  }
  throw new Error("no chromium found: install Debian's chromium or set CHROMIUM");
}

const home = mkdtempSync(path.join(tmpdir(), "yxptz-browser-"));
// The view's group has a long name, which the header shows whole.
const group = "yxptz-view-of-the-north-gate-camera-on-the-long-road-to-the-old-lighthouse";
writeFileSync(path.join(home, "package.conf"), 'APPNAME="yxptz"\n');
writeFileSync(path.join(home, "yxptz-view.conf"), `APPNAME="${group}"\n`);
const env = { ...process.env, ZELMAR_SIM_STATE: path.join(home, "camera.state"),
              ZELMAR_SIM_TIME_SCALE: "10", YX_PACKAGE_CONF: path.join(home, "package.conf") };
delete env.ZELMAR_SIM_CONFIG;
// A laptop's screen.
const VIEWPORT = { width: 1280, height: 800 };

const yxptz = (...words) => execFileSync(program, [...programArgs, ...words], { env, encoding: "utf8" });

// The texts yxptz status prints for pan, tilt and zoom.
function statusTexts() {
  const printed = yxptz("status");
  const value = (axis) => printed.match(new RegExp(`^  ${axis} +(\\S+)`, "m"))[1];
  return { pan: value("pan"), tilt: value("tilt"), zoom: value("zoom") };
}

// Those texts as the page's readouts round them: two decimals of a degree,
// three of zoom, trailing zeros dropped.
function readoutTexts() {
  const status = statusTexts();
  const round = (text, places) => String(Number(Number(text).toFixed(places)) || 0);
  return { pan: round(status.pan, 2), tilt: round(status.tilt, 2), zoom: round(status.zoom, 3) };
}

let failed = 0;
let passed = 0;
async function check(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok      ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAILED  ${name}: ${error.message}`);
  }
}

function startView(port = 0) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, [...programArgs, "view", "--port", String(port)],
                        { env, stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const end = out.indexOf("\n");
      if (end >= 0) resolve({ child, url: out.slice(0, end) });
    });
    child.on("exit", (code) => reject(new Error(`yxptz view ended (${code}) before its URL`)));
    setTimeout(() => reject(new Error("no URL from yxptz view")), 30000);
  });
}

// Ends a view with SIGTERM; its exit status, or the signal that ended it.
async function stopView(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill("SIGTERM");
    await new Promise((done) => child.once("exit", done));
  }
  return child.exitCode ?? child.signalCode;
}

// Opens event streams with plain HTTP until the view refuses one; the open
// ones are held (and read) until they are destroyed.
async function holdAllStreams(address) {
  const { hostname, port, host } = new URL(address);
  const open = [];
  const askOne = () => new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname);
    let head = "";
    socket.setEncoding("utf8");
    socket.on("error", reject);
    socket.on("data", (chunk) => {
      if (head.includes("\r\n")) return;
      head += chunk;
      const line = head.split("\r\n")[0];
      if (head.includes("\r\n")) resolve({ socket, status: Number(line.split(" ")[1]) });
    });
    socket.on("close", () => reject(new Error("a stream closed before its answer")));
    socket.write(`GET /api/events HTTP/1.1\r\nHost: ${host}\r\nAccept: text/event-stream\r\n\r\n`);
  });
  for (let tries = 0; tries < 100; tries += 1) {
    const { socket, status } = await askOne();
    if (status !== 200) {
      socket.destroy();
      if (status !== 503) throw new Error(`a stream was answered ${status}`);
      return open;
    }
    open.push(socket);
  }
  open.forEach((socket) => socket.destroy());
  throw new Error("the view took 100 streams without a refusal");
}

const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);
const waitText = (page, id, expected, timeout = 10000) =>
  page.waitForFunction((i, t) => document.getElementById(i)?.textContent === t, { timeout },
                       id, expected)
    .catch(async () => {
      throw new Error(`#${id} shows "${await text(page, id)}", not "${expected}"`);
    });

yxptz("move", "abs", "--pan", "37.5", "--tilt", "-8.25", "--zoom", "0.2", "--wait");
yxptz("preset", "add", "Road");
for (const [name, pan, tilt] of [["Helipad", "125", "-12"], ["Lighthouse", "60", "0"],
                                 ["Barn", "160", "-2"], ["Water tower", "-50", "2"],
                                 ["Radio mast", "-160", "4"]]) {
  yxptz("move", "abs", "--pan", pan, "--tilt", tilt, "--wait");
  yxptz("preset", "add", name);
}
yxptz("move", "abs", "--pan", "37.5", "--tilt", "-8.25", "--zoom", "0.2", "--wait");
let { child: view, url } = await startView();
const profile = mkdtempSync(path.join(tmpdir(), "yxptz-chromium-"));
const flags = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
// Chromium refuses to start as root with its sandbox.
if (process.getuid?.() === 0) flags.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true,
                                         args: flags, defaultViewport: VIEWPORT });
try {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("requestfailed", (request) => {
    if (!request.url().startsWith(url)) problems.push(`asked for ${request.url()}`);
  });
  await page.goto(url, { waitUntil: "load" });

  await check("shows the position yxptz status reports", async () => {
    const status = readoutTexts();
    for (const axis of ["pan", "tilt", "zoom"]) await waitText(page, axis, status[axis]);
    await waitText(page, "moving", "stopped");
  });

  await check("fits a laptop's screen with the picture, readouts, controls and presets", async () => {
    await page.waitForFunction(() => document.querySelectorAll("#presets li").length === 6);
    const layout = await page.evaluate(() => {
      const box = (selector) => {
        const r = document.querySelector(selector).getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, height: r.height };
      };
      return { scrollHeight: document.documentElement.scrollHeight,
               parts: Object.fromEntries(["#view", ".readout", ".controls", "#presets", "#preset-form"]
                 .map((selector) => [selector, box(selector)])) };
    });
    if (layout.scrollHeight > VIEWPORT.height)
      throw new Error(`the page is ${layout.scrollHeight} px high`);
    for (const [selector, part] of Object.entries(layout.parts)) {
      if (part.height <= 0 || part.top < 0 || part.bottom > VIEWPORT.height)
        throw new Error(`${selector} is not shown whole: ${JSON.stringify(part)}`);
    }
  });

  await check("the header shows the group's whole name", async () => {
    const shown = await page.$eval("#group", (element) => {
      const r = element.getBoundingClientRect();
      return { text: element.textContent, clipped: element.scrollWidth > element.clientWidth,
               right: r.right, width: window.innerWidth };
    });
    if (!shown.text.includes(group) || shown.clipped || shown.right > shown.width)
      throw new Error(`the header shows ${JSON.stringify(shown)}`);
  });

  await check("readouts show two decimals of a degree and three of zoom", async () => {
    yxptz("move", "abs", "--pan", "12.34567", "--tilt", "-8.76543", "--zoom", "0.456789", "--wait");
    const expected = readoutTexts();
    if (expected.pan !== "12.35" || expected.tilt !== "-8.77" || expected.zoom !== "0.457")
      throw new Error(`yxptz status says ${JSON.stringify(statusTexts())}`);
    for (const axis of ["pan", "tilt", "zoom"]) await waitText(page, axis, expected[axis]);
  });

  await check("follows a move by another process within a second", async () => {
    yxptz("move", "abs", "--pan", "-62", "--tilt", "4.5", "--zoom", "0", "--wait");
    const moved = Date.now();
    await waitText(page, "pan", "-62", 1000);
    await waitText(page, "tilt", "4.5", 1000);
    await waitText(page, "moving", "stopped", 1000);
    if (Date.now() - moved > 1000) throw new Error("later than a second");
  });

  await check("draws the camera's picture", async () => {
    const painted = await page.$eval("#view", (canvas) => {
      const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      const colours = new Set();
      for (let i = 0; i < data.length; i += 4 * 97) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      return { width: canvas.width, colours: colours.size };
    });
    if (painted.width < 300 || painted.colours < 20)
      throw new Error(`the canvas looks empty (${JSON.stringify(painted)})`);
  });

  // The controls' cases below run on the page reconnected here.
  await check("reconnects by itself to the view restarted on its port, a held move with it", async () => {
    const port = new URL(url).port;
    await page.focus("#view");
    await page.keyboard.down("ArrowRight");
    try {
      await waitText(page, "moving", "moving", 5000);
      const ended = await stopView(view);
      if (ended !== 0) throw new Error(`yxptz view exited with ${ended}`);
      await waitText(page, "link", "reconnecting…", 5000);
      // Moved while no view runs: only a whole new state shows it.
      yxptz("move", "abs", "--pan", "-33.5", "--tilt", "6.25", "--zoom", "0.125", "--wait");
      ({ child: view, url } = await startView(port));
      await waitText(page, "link", "live", 10000);
      // The key is still down: its move goes on under the new stream.
      await waitText(page, "moving", "moving", 5000);
    } finally {
      await page.keyboard.up("ArrowRight");
    }
    await waitText(page, "moving", "stopped", 2000);
    const expected = readoutTexts();
    for (const axis of ["pan", "tilt", "zoom"]) await waitText(page, axis, expected[axis], 1000);
    if (!(Number(expected.pan) > -33.5) || expected.tilt !== "6.25" || expected.zoom !== "0.125")
      throw new Error(`yxptz status says ${JSON.stringify(statusTexts())}`);
  });

  await check("the home button sends the camera home", async () => {
    await page.click("#home");
    await waitText(page, "moving", "moving", 5000).catch(() => {}); // may be over at once
    await waitText(page, "pan", "0");
    await waitText(page, "tilt", "0");
    await waitText(page, "zoom", "0");
    await waitText(page, "moving", "stopped");
    const status = statusTexts();
    if (status.pan !== "0" || status.tilt !== "0" || status.zoom !== "0")
      throw new Error(`yxptz status says ${JSON.stringify(status)}`);
  });

  await check("an arrow key held down pans until it is released", async () => {
    await page.focus("#view");
    await page.keyboard.down("ArrowRight");
    await waitText(page, "moving", "moving", 5000);
    await new Promise((done) => setTimeout(done, 300));
    await page.keyboard.up("ArrowRight");
    await waitText(page, "moving", "stopped", 2000);
    const pan = Number(statusTexts().pan);
    if (!(pan > 0)) throw new Error(`pan is ${pan} after the key`);
    if (yxptz("status").includes("moving  yes")) throw new Error("still moving after release");
  });

  await check("a button held down tilts until it is released", async () => {
    const before = Number(statusTexts().tilt);
    const button = await page.$("button[data-tilt='-1']");
    const box = await button.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await waitText(page, "moving", "moving", 5000);
    await new Promise((done) => setTimeout(done, 200));
    await page.mouse.up();
    await waitText(page, "moving", "stopped", 2000);
    const after = Number(statusTexts().tilt);
    if (!(after < before)) throw new Error(`tilt went from ${before} to ${after}`);
  });

  await check("a click on the overview points the camera there", async () => {
    // Folded away on a laptop's screen: opened first.
    if (!(await page.$eval("#overview-panel", (panel) => panel.open)))
      await page.click("#overview-panel summary");
    await page.waitForFunction(() => document.getElementById("overview").clientHeight > 100);
    // The overview spans azimuth -180 to 180 and elevation 45 down to -90.
    const overview = await page.$("#overview");
    const box = await overview.boundingBox();
    // Scrolled into view first, then clicked at that point of it.
    await overview.click({ offset: { x: ((-90 + 180) / 360) * box.width,
                                     y: ((45 - -20) / 135) * box.height } });
    await waitText(page, "moving", "moving", 5000).catch(() => {});
    await waitText(page, "moving", "stopped");
    const { pan, tilt } = statusTexts();
    if (Math.abs(Number(pan) + 90) > 1 || Math.abs(Number(tilt) + 20) > 1)
      throw new Error(`the camera points at ${pan}, ${tilt}, not -90, -20`);
  });

  await check("a click on the picture points the camera there", async () => {
    // Halfway to the right edge of a 62 degree lens tilted to -20: the
    // pinhole gives a direction 17.7 degrees to the right, 19.1 down.
    const view = await page.$("#view");
    const box = await view.boundingBox();
    await view.click({ offset: { x: box.width * 0.75, y: box.height / 2 } });
    await waitText(page, "moving", "moving", 5000).catch(() => {});
    await waitText(page, "moving", "stopped");
    const { pan, tilt } = statusTexts();
    if (Math.abs(Number(pan) + 72.3) > 1 || Math.abs(Number(tilt) + 19.1) > 1)
      throw new Error(`the camera points at ${pan}, ${tilt}, not -72.3, -19.1`);
  });

  await check("a refusal shows the library's message", async () => {
    await page.type("#preset-name", "Road");
    await page.click("#preset-form button");
    await page.waitForSelector("#message:not([hidden])", { timeout: 5000 });
    const message = await text(page, "message-text");
    if (!message.includes("preset add refused") || !message.includes("Road"))
      throw new Error(`the message is "${message}"`);
  });

  await check("axe-core finds no accessibility violation", async () => {
    // The message and the overview are open: the page with all its parts.
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () =>
      (await window.axe.run(document)).violations.map((v) =>
        `${v.id} (${v.nodes.map((node) => node.target.join(" ")).join(", ")}): ${v.help}`));
    if (violations.length) throw new Error(violations.join("; "));
  });

  await check("a page refused a stream reconnects once one is free", async () => {
    const streams = await holdAllStreams(url);
    // Of the view's 64, the first page holds one, reconnected or not.
    if (streams.length !== 63) throw new Error(`${streams.length} streams were free`);
    const second = await browser.newPage();
    try {
      // Refused again and again, it keeps asking, each time a little later
      // (a quarter second, then half a second: a timer never fires early).
      const asked = [];
      const askedThrice = new Promise((resolve, reject) => {
        second.on("request", (request) => {
          if (request.url().endsWith("/api/events") && asked.push(Date.now()) === 3) resolve();
        });
        setTimeout(() => reject(new Error(`the page asked for a stream ${asked.length} times`)), 10000);
      });
      askedThrice.catch(() => {}); // awaited below, unless an earlier step fails
      await second.goto(url, { waitUntil: "load" });
      await waitText(second, "link", "reconnecting…", 5000);
      await askedThrice;
      if (asked[2] - asked[1] < 350)
        throw new Error(`the page asked again after ${asked[1] - asked[0]} ms, then ${asked[2] - asked[1]} ms`);
      if ((await text(second, "pan")) !== "–") throw new Error("a refused page shows a position");
      streams.forEach((socket) => socket.destroy());
      const expected = readoutTexts();
      for (const axis of ["pan", "tilt", "zoom"]) await waitText(second, axis, expected[axis], 5000);
      await waitText(second, "link", "live", 1000);
    } finally {
      streams.forEach((socket) => socket.destroy());
      await second.close();
    }
  });

  await check("loads nothing from elsewhere and raises no script error", async () => {
    if (problems.length) throw new Error(problems.join("; "));
  });

  // Opened before the first page closes: headless Chromium ends with its
  // last page.
  const later = await browser.newPage();
  // The reconnected page steers as its new stream's client: its move stops
  // when that stream ends, even where the page's own stop does not arrive.
  // A pan from -175 reaches the limit at 180 in about 0.7 s (at the test's
  // time scale); one that stops short of it was stopped by the view.
  await check("a page that closes mid-move, its stop lost, stops its move", async () => {
    yxptz("move", "abs", "--pan", "-175", "--wait");
    await page.bringToFront();
    await page.focus("#view");
    const started = page.waitForResponse((response) => response.url().endsWith("/api/continuous"));
    await page.keyboard.down("ArrowRight");
    if (!(await started).ok()) throw new Error("the move was refused");
    // Its requests go nowhere from here on.
    await page.evaluate(() => { window.fetch = () => new Promise(() => {}); });
    await page.close();
    const deadline = Date.now() + 5000;
    while (yxptz("status").includes("moving  yes")) {
      if (Date.now() > deadline) throw new Error("still moving 5 s after the page closed");
    }
    const { pan } = statusTexts();
    if (Number(pan) >= 180) throw new Error("the pan ran on to its limit");
  });

  if (screenshot) {
    const page = later;
    await page.goto(url, { waitUntil: "load" });
    await page.click("#overview-panel summary");
    yxptz("move", "abs", "--pan", "20", "--tilt", "-2", "--wait");
    yxptz("preset", "add", "Gate");
    yxptz("move", "abs", "--pan", "39", "--tilt", "-3", "--zoom", "0", "--wait");
    await waitText(page, "moving", "stopped");
    await waitText(page, "pan", "39");
    await new Promise((done) => setTimeout(done, 300));
    await page.screenshot({ path: screenshot, fullPage: true });
    console.log(`screenshot: ${screenshot}`);
  }
} finally {
  if (browser.connected) await browser.close();
  await stopView(view);
  rmSync(profile, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
}
if (view.exitCode !== 0) {
  failed += 1;
  console.log(`FAILED  yxptz view exited with ${view.exitCode ?? view.signalCode}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
