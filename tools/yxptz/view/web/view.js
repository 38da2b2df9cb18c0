// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The page: follows the camera through the server's event stream and sends
// the requests of its controls.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const viewCanvas = $("view");
  const overviewCanvas = $("overview");
  const slider = $("zoom-slider");
  const overviewPanel = $("overview-panel");
  // Where the screen has room for it, the overview is open from the start.
  overviewPanel.open = window.innerHeight >= 1000;

  let state = null;      // the last state the server sent
  let client = "";       // this page's stream, which owns its continuous moves
  let overviewBase = null;
  let sliding = false;   // the zoom slider is being dragged
  let cameraTrouble = false; // the message shown is the camera's failure

  // --- talking to the server ---------------------------------------------------

  function showMessage(text) {
    $("message-text").textContent = text;
    $("message").hidden = false;
  }
  function clearMessage() { $("message").hidden = true; }
  $("message-close").addEventListener("click", clearMessage);

  async function post(path, body, { keepalive = false } = {}) {
    try {
      const response = await fetch(path, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(body),
        keepalive,
      });
      const answer = await response.json().catch(() => ({}));
      if (!response.ok) {
        const error = answer.error || {};
        const what = error.operation ? `${error.operation} refused: ` : "refused: ";
        showMessage(what + (error.message || `${response.status} ${response.statusText}`));
        return null;
      }
      clearMessage();
      return answer;
    } catch (failure) {
      showMessage(`the view's server cannot be reached (${failure.message})`);
      return null;
    }
  }

  // The event stream. A browser's EventSource gives up for good when it is
  // refused (503 while the view has all the streams it takes) and retries
  // on its own terms otherwise, so the page closes it on any error and opens
  // a new one itself, after a delay that doubles up to a few seconds and
  // starts again at its shortest once a stream is up.
  const RETRY_FIRST_MS = 250;
  const RETRY_LAST_MS = 4000;
  let retryMs = RETRY_FIRST_MS;

  function showLink(text, className) {
    $("link").textContent = text;
    $("link").className = `badge ${className}`;
  }

  function connect() {
    const events = new EventSource("/api/events");
    events.addEventListener("error", () => {
      events.close();
      showLink("reconnecting…", "off");
      setTimeout(connect, retryMs);
      retryMs = Math.min(2 * retryMs, RETRY_LAST_MS);
    });
    // Each stream has a client of its own, and its first state is whole.
    events.addEventListener("hello", (event) => {
      client = JSON.parse(event.data).client;
      retryMs = RETRY_FIRST_MS;
      showLink("live", "live");
      // The server stopped the held move with the old stream: it goes on
      // under the new one.
      if (running) update();
    });
    events.addEventListener("state", (event) => {
      state = JSON.parse(event.data);
      show();
    });
  }

  // --- showing the state ---------------------------------------------------------

  // A preset's place, as the readouts show the camera's: two decimals.
  const degrees = (value) => String(Number(Number(value).toFixed(2)) || 0);

  const MOTION = { still: "", target: "→ to target", continuous: "⟳ continuous", moving: "moving" };

  function show() {
    if (!state) return;
    $("channel").textContent = `channel ${state.channel}`;
    $("group").textContent = state.group ? `user group “${state.group}”` : "";
    $("clock").hidden = state.camera_time == null;
    if (state.camera_time != null) $("clock").textContent = `manual clock ${state.camera_time.toFixed(6)} s`;
    // The camera's own trouble shows until the camera answers again.
    if (state.error) {
      showMessage(`the camera: ${state.error}`);
      cameraTrouble = true;
    } else if (cameraTrouble) {
      cameraTrouble = false;
      clearMessage();
    }
    if (state.text) {
      $("pan").textContent = state.readout.pan;
      $("tilt").textContent = state.readout.tilt;
      $("zoom").textContent = state.readout.zoom;
      $("fov").textContent = `${state.fov.h.toFixed(1)} × ${state.fov.v.toFixed(1)}°`;
      for (const axis of ["pan", "tilt", "zoom"]) {
        const word = state.axes[axis];
        $(`${axis}-motion`).textContent = MOTION[word] ?? word;
        $(`${axis}-motion`).classList.toggle("active", word !== "still");
      }
      $("moving").textContent = state.moving ? "moving" : "stopped";
      $("moving").classList.toggle("active", state.moving);
      if (!sliding) slider.value = String(state.zoom);
    }
    const [zoomMin, zoomMax] = state.limits.zoom;
    slider.min = String(zoomMin);
    slider.max = String(zoomMax);
    showPresets();
    showControl();
    draw();
  }

  function showPresets() {
    const list = $("presets");
    const key = JSON.stringify(state.presets || []);
    if (list.dataset.key === key) return;
    list.dataset.key = key;
    list.replaceChildren();
    if (!state.presets || state.presets.length === 0) {
      const empty = document.createElement("li");
      empty.className = "empty";
      empty.textContent = "No presets yet: point the camera, name it below, Add.";
      list.append(empty);
      return;
    }
    for (const preset of state.presets) {
      const item = document.createElement("li");
      const number = Object.assign(document.createElement("span"),
        { className: "number", textContent: String(preset.number) });
      const name = Object.assign(document.createElement("span"),
        { className: "name", textContent: preset.name, title: preset.name });
      const where = Object.assign(document.createElement("span"),
        { className: "where", textContent: `${degrees(preset.pan)}°, ${degrees(preset.tilt)}°` });
      const go = Object.assign(document.createElement("button"), { type: "button", textContent: "Go" });
      go.addEventListener("click", () => post("/api/preset/goto", { number: preset.number }));
      const remove = Object.assign(document.createElement("button"),
        { type: "button", textContent: "Remove", title: `Remove preset ${preset.number}` });
      remove.addEventListener("click", () => post("/api/preset/remove", { number: preset.number }));
      item.append(number, name, where, go, remove);
      list.append(item);
    }
  }

  function showControl() {
    const c = state.control;
    if (!c) return;
    let text;
    if (c.holder_is_view) {
      text = "This view holds control: other groups wait.";
    } else if (c.queued) {
      const wait = c.time_to_pos_one >= 0 ? `, at most ${c.time_to_pos_one} s to go` : "";
      text = `Waiting in place ${c.pos}${wait}` +
        (c.holder ? `; “${c.holder}” holds control.` : ".");
    } else if (c.holder) {
      text = `“${c.holder}” holds control (as the last refused request said).`;
    } else {
      text = "No group is known to hold control: any group may move the camera.";
    }
    $("control").textContent = text;
    $("control-request").disabled = c.queued;
    $("control-drop").disabled = !c.queued;
  }

  // --- drawing ----------------------------------------------------------------------

  // Canvas pixels follow the size the page gives it.
  function fit(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      return true;
    }
    return false;
  }

  function currentLens() {
    return Scene.lens(state.pan, state.tilt, state.fov.h, state.fov.v, viewCanvas.width,
                      viewCanvas.height);
  }

  function overviewFrame() {
    const top = Math.min(90, Math.ceil((state.limits.tilt[1] + 25) / 15) * 15);
    return Scene.flat(overviewCanvas.width, overviewCanvas.height, top, -90);
  }

  function draw() {
    if (!state || state.pan === undefined) return;
    // The picture keeps the lens's own proportions.
    const aspect = Math.tan((state.fov.h * Math.PI) / 360) / Math.tan((state.fov.v * Math.PI) / 360);
    viewCanvas.style.aspectRatio = String(aspect);
    const frame = Scene.flat(1, 1, overviewFrame().top, -90);
    overviewCanvas.style.aspectRatio = String(360 / (frame.top - frame.bottom));

    fit(viewCanvas);
    const lens = currentLens();
    const ctx = viewCanvas.getContext("2d");
    ctx.save();
    Scene.drawView(ctx, lens, state.presets || []);
    ctx.restore();

    if (fit(overviewCanvas) || !overviewBase || overviewBase.top !== overviewFrame().top) {
      const F = overviewFrame();
      const base = document.createElement("canvas");
      base.width = overviewCanvas.width;
      base.height = overviewCanvas.height;
      Scene.drawOverviewBase(base.getContext("2d"), F);
      overviewBase = { canvas: base, top: F.top };
    }
    const octx = overviewCanvas.getContext("2d");
    octx.drawImage(overviewBase.canvas, 0, 0);
    Scene.drawOverviewMarks(octx, overviewFrame(), lens, state.presets || []);
  }

  new ResizeObserver(() => draw()).observe(viewCanvas);
  new ResizeObserver(() => { overviewBase = null; draw(); }).observe(overviewCanvas);

  // --- pointing -----------------------------------------------------------------------

  const round = (value) => Math.round(value * 1000) / 1000;

  viewCanvas.addEventListener("click", (event) => {
    if (!state || state.pan === undefined) return;
    const box = viewCanvas.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * viewCanvas.width;
    const y = ((event.clientY - box.top) / box.height) * viewCanvas.height;
    const { az, el } = Scene.anglesAt(currentLens(), x, y);
    post("/api/move", { pan: round(az), tilt: round(el) });
  });

  overviewCanvas.addEventListener("click", (event) => {
    if (!state) return;
    const box = overviewCanvas.getBoundingClientRect();
    const F = Scene.flat(box.width, box.height, overviewFrame().top, -90);
    const az = F.az(event.clientX - box.left), el = F.el(event.clientY - box.top);
    post("/api/move", { pan: round(az), tilt: round(Math.max(-90, Math.min(90, el))) });
  });

  slider.addEventListener("pointerdown", () => { sliding = true; });
  slider.addEventListener("pointerup", () => { sliding = false; });
  slider.addEventListener("change", () => {
    sliding = false;
    post("/api/move", { zoom: Number(slider.value) });
  });

  $("home").addEventListener("click", () => post("/api/home", {}));

  $("preset-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const name = $("preset-name").value.trim();
    if (!name) {
      showMessage("give the new preset a name");
      return;
    }
    post("/api/preset/add", { name }).then((answer) => {
      if (answer) $("preset-name").value = "";
    });
  });

  $("control-request").addEventListener("click", () => post("/api/control", { request: "request" }));
  $("control-drop").addEventListener("click", () => post("/api/control", { request: "drop" }));

  // --- continuous moves -----------------------------------------------------------------

  // What is held down now: buttons and keys, each a direction of an axis.
  const held = new Map(); // source -> { pan, tilt, zoom }
  let fast = false;
  let running = false;

  function speeds() {
    const sum = { pan: 0, tilt: 0, zoom: 0 };
    for (const d of held.values()) for (const axis of Object.keys(sum)) sum[axis] += d[axis] || 0;
    const k = fast ? 1 : 0.4;
    for (const axis of Object.keys(sum)) sum[axis] = Math.max(-1, Math.min(1, sum[axis])) * k;
    return sum;
  }

  function update() {
    const s = speeds();
    if (s.pan === 0 && s.tilt === 0 && s.zoom === 0) {
      if (running) {
        running = false;
        post("/api/stop", {});
      }
      return;
    }
    running = true;
    post("/api/continuous", { ...s, client });
  }

  function stopAll({ keepalive = false } = {}) {
    held.clear();
    document.querySelectorAll("button.pressed").forEach((b) => b.classList.remove("pressed"));
    if (running) {
      running = false;
      post("/api/stop", {}, { keepalive });
    }
  }

  for (const button of document.querySelectorAll("button.hold")) {
    const direction = {
      pan: Number(button.dataset.pan || 0),
      tilt: Number(button.dataset.tilt || 0),
      zoom: Number(button.dataset.zoom || 0),
    };
    button.addEventListener("pointerdown", (event) => {
      button.setPointerCapture(event.pointerId);
      button.classList.add("pressed");
      fast = event.shiftKey;
      held.set(button, direction);
      update();
    });
    const release = () => {
      if (!held.has(button)) return;
      held.delete(button);
      button.classList.remove("pressed");
      update();
    };
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    button.addEventListener("lostpointercapture", release);
  }

  const KEYS = {
    ArrowLeft: { pan: -1 }, ArrowRight: { pan: 1 }, ArrowUp: { tilt: 1 }, ArrowDown: { tilt: -1 },
    PageUp: { zoom: 1 }, PageDown: { zoom: -1 }, "+": { zoom: 1 }, "=": { zoom: 1 }, "-": { zoom: -1 },
  };
  const typing = (target) => target instanceof HTMLInputElement && target.type !== "range";

  document.addEventListener("keydown", (event) => {
    const direction = KEYS[event.key];
    if (!direction || typing(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    // Held by its physical key: Shift may change the key's text meanwhile.
    if (event.repeat || held.has(event.code)) return;
    fast = event.shiftKey;
    held.set(event.code, direction);
    update();
  });
  document.addEventListener("keyup", (event) => {
    if (!held.has(event.code)) return;
    held.delete(event.code);
    update();
  });

  // Nothing runs on when the page loses the keys or goes away; the server
  // also stops a page's move when its stream closes.
  window.addEventListener("blur", () => stopAll());
  document.addEventListener("visibilitychange", () => { if (document.hidden) stopAll(); });
  window.addEventListener("pagehide", () => stopAll({ keepalive: true }));

  connect();
})();
