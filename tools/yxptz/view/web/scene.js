// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The synthetic world around the camera, and how it looks through a lens
// pointed at pan/tilt with a field of view (a pinhole projection), or laid
// flat as an overview (azimuth across, elevation up).
//
// World axes: x east, y north, z up, metres; the camera sits at the origin,
// CAMERA_HEIGHT above the ground. Pan is the azimuth (0 north, 90 east),
// tilt the elevation (0 level, -90 straight down).
"use strict";

const Scene = (() => {
  const RAD = Math.PI / 180;
  const CAMERA_HEIGHT = 8;
  const GROUND = -CAMERA_HEIGHT;

  // --- the world ------------------------------------------------------------

  const at = (az, dist, z) => [dist * Math.sin(az * RAD), dist * Math.cos(az * RAD), z];

  // An upright box of width w, depth d, height h, its front facing the
  // camera, standing on the ground at azimuth az and distance dist.
  function box(az, dist, w, h, d = w) {
    const s = Math.sin(az * RAD), c = Math.cos(az * RAD);
    const point = (u, v, z) => [s * (dist + v) + c * u, c * (dist + v) - s * u, z];
    const front = [point(-w / 2, 0, GROUND), point(w / 2, 0, GROUND),
                   point(w / 2, 0, GROUND + h), point(-w / 2, 0, GROUND + h)];
    const side = [point(w / 2, 0, GROUND), point(w / 2, d, GROUND),
                  point(w / 2, d, GROUND + h), point(w / 2, 0, GROUND + h)];
    return { front, side, point };
  }

  function polygonsOfLandmarks() {
    const shapes = []; // { points, fill, stroke? }
    const labels = []; // { point, text }
    const add = (points, fill, stroke) => shapes.push({ points, fill, stroke });

    // Far hills all around, as strips standing on the horizon.
    const hillHeight = (az) => 3.2 + 2.4 * Math.sin(3 * az * RAD + 0.6) +
      1.4 * Math.sin(7 * az * RAD + 2.1) + 0.7 * Math.sin(17 * az * RAD);
    const far = 4000;
    for (let az = -180; az < 180; az += 1.5) {
      const a0 = az, a1 = az + 1.5;
      const top0 = far * Math.tan(hillHeight(a0) * RAD), top1 = far * Math.tan(hillHeight(a1) * RAD);
      add([at(a0, far, 0), at(a1, far, 0), at(a1, far, top1), at(a0, far, top0)], "#7d93a8");
    }
    // Nearer, darker ridges on two sides.
    for (const [from, to, peak] of [[-150, -95, 4.5], [95, 140, 3.5]]) {
      const dist = 1500;
      for (let az = from; az < to; az += 2.5) {
        const h = (a) => peak * Math.sin(((a - from) / (to - from)) * Math.PI) ** 0.7;
        const a1 = Math.min(az + 2.5, to);
        add([at(az, dist, 0), at(a1, dist, 0), at(a1, dist, dist * Math.tan(h(a1) * RAD)),
             at(az, dist, dist * Math.tan(h(az) * RAD))], "#5f7a66");
      }
    }

    // The gate: two pillars and a beam, straight ahead of the road.
    {
      const g = box(20, 60, 14, 9, 1.5);
      const pillar = (u) => [g.point(u - 1, 0, GROUND), g.point(u + 1, 0, GROUND),
                             g.point(u + 1, 0, GROUND + 9), g.point(u - 1, 0, GROUND + 9)];
      add(pillar(-6), "#b8a88a", "#5a4f3c");
      add(pillar(6), "#b8a88a", "#5a4f3c");
      add([g.point(-8, 0, GROUND + 9), g.point(8, 0, GROUND + 9), g.point(8, 0, GROUND + 11),
           g.point(-8, 0, GROUND + 11)], "#8c6b46", "#4a3822");
      labels.push({ point: g.point(0, 0, GROUND + 13), text: "Gate" });
    }
    // The lighthouse: a striped tower with a lamp.
    {
      const dist = 420;
      const g = box(62, dist, 10, 40, 10);
      for (let i = 0; i < 5; ++i) {
        const z0 = GROUND + i * 8, z1 = z0 + 8, w0 = 5 - i * 0.5, w1 = w0 - 0.5;
        add([g.point(-w0, 0, z0), g.point(w0, 0, z0), g.point(w1, 0, z1), g.point(-w1, 0, z1)],
          i % 2 ? "#f4f1ea" : "#c8372d");
      }
      add([g.point(-2.5, 0, GROUND + 40), g.point(2.5, 0, GROUND + 40),
           g.point(2.5, 0, GROUND + 45), g.point(-2.5, 0, GROUND + 45)], "#ffe27a", "#6b5a1e");
      add([g.point(-3.2, 0, GROUND + 45), g.point(3.2, 0, GROUND + 45), g.point(0, 0, GROUND + 49)],
        "#3b3b3b");
      labels.push({ point: g.point(0, 0, GROUND + 53), text: "Lighthouse" });
    }
    // The barn: red walls, a grey roof.
    {
      const g = box(160, 140, 30, 12, 20);
      add(g.side, "#7e2a22", "#3d1410");
      add(g.front, "#a83a2e", "#3d1410");
      add([g.point(-17, 0, GROUND + 12), g.point(17, 0, GROUND + 12), g.point(0, 0, GROUND + 22)],
        "#5c5f66", "#2b2d31");
      add([g.point(-4, 0, GROUND), g.point(4, 0, GROUND), g.point(4, 0, GROUND + 8),
           g.point(-4, 0, GROUND + 8)], "#e8dcc8", "#3d1410");
      labels.push({ point: g.point(0, 0, GROUND + 26), text: "Barn" });
    }
    // The water tower: legs and a tank.
    {
      const g = box(-40, 220, 16, 40);
      for (const u of [-7, 6]) {
        add([g.point(u, 0, GROUND), g.point(u + 1, 0, GROUND), g.point(u * 0.6 + 1, 0, GROUND + 26),
             g.point(u * 0.6, 0, GROUND + 26)], "#5b5e63");
      }
      add([g.point(-9, 0, GROUND + 26), g.point(9, 0, GROUND + 26), g.point(9, 0, GROUND + 40),
           g.point(-9, 0, GROUND + 40)], "#9fb3c2", "#3e4c57");
      add([g.point(-10, 0, GROUND + 40), g.point(10, 0, GROUND + 40), g.point(0, 0, GROUND + 46)],
        "#6d7f8c", "#3e4c57");
      labels.push({ point: g.point(0, 0, GROUND + 50), text: "Water tower" });
    }
    // The radio mast: a thin lattice with a red light.
    {
      const g = box(-120, 600, 6, 90);
      add([g.point(-3, 0, GROUND), g.point(3, 0, GROUND), g.point(0.4, 0, GROUND + 90),
           g.point(-0.4, 0, GROUND + 90)], "#9aa1a8", "#4d5359");
      add([g.point(-1.5, 0, GROUND + 90), g.point(1.5, 0, GROUND + 90),
           g.point(1.5, 0, GROUND + 93), g.point(-1.5, 0, GROUND + 93)], "#ff3b30");
      labels.push({ point: g.point(0, 0, GROUND + 100), text: "Radio mast" });
    }
    // Trees: dark cones on trunks.
    const trees = [[-75, 90, 14], [-70, 110, 11], [-64, 80, 12], [110, 70, 10], [118, 95, 13],
                   [-160, 120, 12], [-168, 100, 15], [45, 160, 11], [-10, 130, 9], [140, 60, 9],
                   [-100, 75, 12], [95, 130, 14], [175, 90, 10], [-20, 45, 7]];
    for (const [az, dist, h] of trees) {
      const g = box(az, dist, h * 0.5, h);
      add([g.point(-0.5, 0, GROUND), g.point(0.5, 0, GROUND), g.point(0.5, 0, GROUND + h * 0.3),
           g.point(-0.5, 0, GROUND + h * 0.3)], "#5b4026");
      add([g.point(-h * 0.3, 0, GROUND + h * 0.2), g.point(h * 0.3, 0, GROUND + h * 0.2),
           g.point(0, 0, GROUND + h)], "#2f6b3a", "#1d4425");
    }
    // The sun.
    {
      const c = at(135, 1000, 1000 * Math.tan(35 * RAD));
      const s = Math.sin(135 * RAD), k = Math.cos(135 * RAD);
      const points = [];
      for (let i = 0; i < 24; ++i) {
        const a = (i / 24) * 2 * Math.PI, r = 30;
        points.push([c[0] + k * r * Math.cos(a), c[1] - s * r * Math.cos(a), c[2] + r * Math.sin(a)]);
      }
      add(points, "#ffd95e", "#ffb13b");
    }
    // Painted from the farthest to the nearest, so that near things cover
    // far ones.
    const distance = (shape) =>
      shape.points.reduce((sum, p) => sum + Math.hypot(p[0], p[1]), 0) / shape.points.length;
    shapes.sort((a, b) => distance(b) - distance(a));
    return { shapes, labels };
  }

  // Marks on the ground: a road toward the gate, a helipad, and a compass
  // rose painted right below the camera.
  function groundMarks() {
    const shapes = [];
    const roadAz = 20 * RAD, s = Math.sin(roadAz), c = Math.cos(roadAz);
    const along = (v, u) => [s * v + c * u, c * v - s * u, GROUND];
    shapes.push({ points: [along(6, -3), along(6, 3), along(58, 3), along(58, -3)], fill: "#6f6a63" });
    for (let v = 10; v < 56; v += 6)
      shapes.push({ points: [along(v, -0.15), along(v, 0.15), along(v + 3, 0.15), along(v + 3, -0.15)],
                    fill: "#f2eee4" });
    // Helipad to the south-east.
    const pad = (az, dist) => at(az, dist, GROUND);
    const center = pad(130, 30);
    const ring = [];
    for (let i = 0; i < 32; ++i) {
      const a = (i / 32) * 2 * Math.PI;
      ring.push([center[0] + 7 * Math.cos(a), center[1] + 7 * Math.sin(a), GROUND]);
    }
    shapes.push({ points: ring, fill: "#55585c", stroke: "#f2eee4" });
    const H = (u0, v0, u1, v1) =>
      [[center[0] + u0, center[1] + v0, GROUND], [center[0] + u1, center[1] + v0, GROUND],
       [center[0] + u1, center[1] + v1, GROUND], [center[0] + u0, center[1] + v1, GROUND]];
    shapes.push({ points: H(-3, -3.5, -2, 3.5), fill: "#f2eee4" });
    shapes.push({ points: H(2, -3.5, 3, 3.5), fill: "#f2eee4" });
    shapes.push({ points: H(-2, -0.5, 2, 0.5), fill: "#f2eee4" });
    // Compass rose below the camera; not shown on the overview, where it
    // would wrap around the bottom edge.
    const rose = [];
    for (let i = 0; i < 16; ++i) {
      const a = (i / 16) * 2 * Math.PI, r = i % 4 === 0 ? 5 : i % 2 === 0 ? 2.6 : 1.4;
      rose.push([r * Math.sin(a), r * Math.cos(a), GROUND]);
    }
    shapes.push({ points: rose, fill: "#d9cfb8", stroke: "#5a4f3c", viewOnly: true });
    shapes.push({ points: [[-0.6, 0, GROUND], [0.6, 0, GROUND], [0, 5, GROUND]], fill: "#c8372d",
                  viewOnly: true });
    return shapes;
  }

  const world = polygonsOfLandmarks();
  const ground = groundMarks();

  const COMPASS = { 0: "N", 45: "NE", 90: "E", 135: "SE", 180: "S", "-180": "S", "-135": "SW",
                    "-90": "W", "-45": "NW" };

  // --- the lens ------------------------------------------------------------

  // The camera's axes for pan/tilt: forward, right and up, in world axes.
  function lens(pan, tilt, hfov, vfov, width, height) {
    const p = pan * RAD, t = tilt * RAD;
    const f = [Math.cos(t) * Math.sin(p), Math.cos(t) * Math.cos(p), Math.sin(t)];
    const r = [Math.cos(p), -Math.sin(p), 0];
    const u = [-Math.sin(t) * Math.sin(p), -Math.sin(t) * Math.cos(p), Math.cos(t)];
    const tx = Math.tan((hfov / 2) * RAD), ty = Math.tan((vfov / 2) * RAD);
    return { pan, tilt, hfov, vfov, f, r, u, tx, ty, width, height };
  }

  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

  // A world direction in the camera's axes: [right, up, forward].
  const toCamera = (L, p) => [dot(p, L.r), dot(p, L.u), dot(p, L.f)];
  const toScreen = (L, c) => [(1 + c[0] / (c[2] * L.tx)) * L.width / 2,
                              (1 - c[1] / (c[2] * L.ty)) * L.height / 2];

  // The azimuth and elevation seen at a pixel.
  function anglesAt(L, x, y) {
    const sx = (2 * x) / L.width - 1, sy = 1 - (2 * y) / L.height;
    const d = [0, 1, 2].map((i) => L.f[i] + sx * L.tx * L.r[i] + sy * L.ty * L.u[i]);
    return directionAngles(d);
  }

  function directionAngles(d) {
    return { az: Math.atan2(d[0], d[1]) / RAD, el: Math.atan2(d[2], Math.hypot(d[0], d[1])) / RAD };
  }

  const direction = (az, el) => [Math.cos(el * RAD) * Math.sin(az * RAD),
                                 Math.cos(el * RAD) * Math.cos(az * RAD), Math.sin(el * RAD)];

  // Clips a polygon in camera axes to what lies in front of the lens.
  function clipNear(points) {
    const NEAR = 1e-3;
    const out = [];
    for (let i = 0; i < points.length; ++i) {
      const a = points[i], b = points[(i + 1) % points.length];
      const ina = a[2] > NEAR, inb = b[2] > NEAR;
      if (ina) out.push(a);
      if (ina !== inb) {
        const k = (NEAR - a[2]) / (b[2] - a[2]);
        out.push([a[0] + k * (b[0] - a[0]), a[1] + k * (b[1] - a[1]), NEAR]);
      }
    }
    return out;
  }

  function fillPolygon(ctx, L, shape) {
    const clipped = clipNear(shape.points.map((p) => toCamera(L, p)));
    if (clipped.length < 3) return;
    ctx.beginPath();
    clipped.forEach((c, i) => {
      const [x, y] = toScreen(L, c);
      if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
    });
    ctx.closePath();
    ctx.fillStyle = shape.fill;
    ctx.fill();
    if (shape.stroke) {
      ctx.strokeStyle = shape.stroke;
      ctx.lineWidth = 1;
      ctx.stroke();
    }
  }

  // A line through directions given by angles, broken where it passes
  // behind the lens.
  function strokeAngles(ctx, L, samples) {
    ctx.beginPath();
    let pen = false;
    for (const [az, el] of samples) {
      const c = toCamera(L, direction(az, el));
      if (c[2] <= 0.02) { pen = false; continue; }
      const [x, y] = toScreen(L, c);
      if (Math.abs(x) > 4 * L.width || Math.abs(y) > 4 * L.height) { pen = false; continue; }
      if (pen) ctx.lineTo(x, y); else ctx.moveTo(x, y);
      pen = true;
    }
    ctx.stroke();
  }

  function gridStep(fov) {
    for (const step of [1, 2, 5, 10, 15, 30, 45]) if (fov / step <= 7) return step;
    return 45;
  }

  const wrap = (az) => ((((az + 180) % 360) + 360) % 360) - 180;

  function label(ctx, text, x, y, { color = "#fff", font = "600 13px system-ui, sans-serif",
                                    align = "center", shadow = "rgba(0,0,0,0.65)" } = {}) {
    ctx.font = font;
    ctx.textAlign = align;
    ctx.textBaseline = "middle";
    ctx.lineWidth = 3;
    ctx.strokeStyle = shadow;
    ctx.strokeText(text, x, y);
    ctx.fillStyle = color;
    ctx.fillText(text, x, y);
  }

  // What the camera sees.
  function drawView(ctx, L, presets) {
    const { width: W, height: H } = L;
    // Sky and ground meet on a level line: a direction is below the
    // horizon where sin(tilt) + sy * ty * cos(tilt) < 0.
    const t = L.tilt * RAD;
    let horizon;
    if (Math.cos(t) < 1e-6) horizon = t > 0 ? H * 10 : -H * 10;
    else horizon = (1 + Math.tan(t) / L.ty) * H / 2;
    const sky = ctx.createLinearGradient(0, horizon - H * 1.5, 0, horizon);
    sky.addColorStop(0, "#2f6fb3");
    sky.addColorStop(1, "#bcd9ef");
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, W, H);
    if (horizon < H) {
      const top = Math.max(0, horizon);
      const earth = ctx.createLinearGradient(0, horizon, 0, horizon + H * 1.2);
      earth.addColorStop(0, "#a7b38a");
      earth.addColorStop(0.25, "#86a064");
      earth.addColorStop(1, "#4f7a3c");
      ctx.fillStyle = earth;
      ctx.fillRect(0, top, W, H - top);
    }

    for (const shape of ground) fillPolygon(ctx, L, shape);
    for (const shape of world.shapes) fillPolygon(ctx, L, shape);

    // The azimuth and elevation grid.
    const step = gridStep(L.hfov);
    const fine = Math.min(1, L.vfov / 40);
    ctx.lineWidth = 1;
    ctx.strokeStyle = "rgba(255,255,255,0.35)";
    for (let el = -90 + step; el < 90; el += step) {
      const samples = [];
      // Around from behind the camera, so that the circle closes out of sight.
      for (let az = L.pan - 180; az <= L.pan + 180 + 1e-9; az += Math.min(1, L.hfov / 40))
        samples.push([az, el]);
      if (el === 0) { ctx.strokeStyle = "rgba(255,255,255,0.8)"; ctx.lineWidth = 1.5; }
      strokeAngles(ctx, L, samples);
      ctx.strokeStyle = "rgba(255,255,255,0.35)";
      ctx.lineWidth = 1;
    }
    for (let az = -180; az < 180; az += step) {
      const c = toCamera(L, direction(az, L.tilt));
      if (c[2] < 0.1 && Math.abs(L.tilt) < 60) continue;
      const samples = [];
      for (let el = -89.9; el <= 89.9; el += fine) samples.push([az, el]);
      strokeAngles(ctx, L, samples);
    }

    // Labels of the grid: azimuths along the horizon (or the nearest
    // visible elevation), elevations down the left side.
    const labelEl = Math.max(-88, Math.min(88, Math.max(L.tilt - L.vfov * 0.42,
      Math.min(0, L.tilt + L.vfov * 0.42))));
    // Where meridians crowd (near the zenith or the nadir), every label
    // keeps its distance from the others; the compass points go first.
    const placed = [];
    const roomFor = (x, y) => placed.every(([px, py]) => Math.hypot(px - x, py - y) > 44);
    const azimuths = [];
    for (let az = -180; az < 180; az += step) azimuths.push(az);
    azimuths.sort((a, b) => (COMPASS[b] ? 1 : 0) - (COMPASS[a] ? 1 : 0));
    for (const az of azimuths) {
      const c = toCamera(L, direction(az, labelEl));
      if (c[2] <= 0.05) continue;
      const [x, y] = toScreen(L, c);
      // Clear of the elevations down the left side.
      if (x < 56 || x > W + 20 || y < -20 || y > H + 20) continue;
      if (!roomFor(x, y)) continue;
      placed.push([x, y]);
      const name = COMPASS[az];
      label(ctx, name ? name : `${az}°`, x, y - 12,
        name ? { color: "#ffe9a8", font: "700 16px system-ui, sans-serif" } : {});
    }
    const left = anglesAt(L, 8, H / 2).az;
    for (let el = -90 + step; el < 90; el += step) {
      const c = toCamera(L, direction(left, el));
      if (c[2] <= 0.05) continue;
      const [x, y] = toScreen(L, c);
      if (y < 12 || y > H - 12 || x < 0 || x > W) continue;
      label(ctx, `${el > 0 ? "+" : ""}${el}°`, x, y, { font: "500 12px system-ui, sans-serif",
                                                      align: "left" });
    }

    for (const { point, text } of world.labels) {
      const c = toCamera(L, point);
      if (c[2] <= 0.05) continue;
      const [x, y] = toScreen(L, c);
      if (x > -60 && x < W + 60 && y > -20 && y < H + 20) label(ctx, text, x, y);
    }
    for (const preset of presets) {
      const c = toCamera(L, direction(preset.pan, preset.tilt));
      if (c[2] <= 0.05) continue;
      const [x, y] = toScreen(L, c);
      if (x < 0 || x > W || y < 0 || y > H) continue;
      ctx.strokeStyle = "#ffcc33";
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.arc(x, y, 7, 0, 2 * Math.PI);
      ctx.stroke();
      label(ctx, `${preset.number} ${preset.name}`, x + 11, y, { color: "#ffcc33", align: "left" });
    }

    // The aim: a cross in the middle.
    ctx.strokeStyle = "rgba(255,255,255,0.9)";
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    ctx.moveTo(W / 2 - 14, H / 2); ctx.lineTo(W / 2 - 4, H / 2);
    ctx.moveTo(W / 2 + 4, H / 2); ctx.lineTo(W / 2 + 14, H / 2);
    ctx.moveTo(W / 2, H / 2 - 14); ctx.lineTo(W / 2, H / 2 - 4);
    ctx.moveTo(W / 2, H / 2 + 4); ctx.lineTo(W / 2, H / 2 + 14);
    ctx.stroke();
  }

  // --- the overview ----------------------------------------------------------

  // Azimuth -180..180 across, elevation top..bottom down.
  function flat(width, height, top, bottom) {
    return {
      width, height, top, bottom,
      x: (az) => ((az + 180) / 360) * width,
      y: (el) => ((top - el) / (top - bottom)) * height,
      az: (x) => (x / width) * 360 - 180,
      el: (y) => top - (y / height) * (top - bottom),
    };
  }

  // A world polygon on the overview: edges divided so that they bend as
  // they should, azimuths unwrapped so that nothing jumps at the seam.
  function flatPolygon(F, points) {
    const out = [];
    let last = null;
    for (let i = 0; i < points.length; ++i) {
      const a = points[i], b = points[(i + 1) % points.length];
      for (let k = 0; k < 8; ++k) {
        const q = [0, 1, 2].map((j) => a[j] + ((b[j] - a[j]) * k) / 8);
        let { az, el } = directionAngles(q);
        if (last !== null) az += Math.round((last - az) / 360) * 360;
        last = az;
        out.push([az, el]);
      }
    }
    return out;
  }

  function drawOverviewBase(ctx, F) {
    const { width: W, height: H } = F;
    const sky = ctx.createLinearGradient(0, 0, 0, F.y(0));
    sky.addColorStop(0, "#2f6fb3");
    sky.addColorStop(1, "#bcd9ef");
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, W, F.y(0));
    const earth = ctx.createLinearGradient(0, F.y(0), 0, H);
    earth.addColorStop(0, "#a7b38a");
    earth.addColorStop(1, "#3f6a30");
    ctx.fillStyle = earth;
    ctx.fillRect(0, F.y(0), W, H - F.y(0));

    for (const shape of [...ground, ...world.shapes]) {
      if (shape.viewOnly) continue;
      const flatPoints = flatPolygon(F, shape.points);
      for (const shift of [-360, 0, 360]) {
        ctx.beginPath();
        flatPoints.forEach(([az, el], i) => {
          const x = F.x(az + shift), y = F.y(el);
          if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
        });
        ctx.closePath();
        ctx.fillStyle = shape.fill;
        ctx.fill();
      }
    }
    ctx.lineWidth = 1;
    for (let az = -180; az <= 180; az += 15) {
      ctx.strokeStyle = az % 45 === 0 ? "rgba(255,255,255,0.5)" : "rgba(255,255,255,0.2)";
      ctx.beginPath();
      ctx.moveTo(F.x(az) + 0.5, 0);
      ctx.lineTo(F.x(az) + 0.5, H);
      ctx.stroke();
    }
    for (let el = -90; el <= 90; el += 15) {
      if (el > F.top || el < F.bottom) continue;
      ctx.strokeStyle = el === 0 ? "rgba(255,255,255,0.75)" : "rgba(255,255,255,0.2)";
      ctx.beginPath();
      ctx.moveTo(0, F.y(el) + 0.5);
      ctx.lineTo(W, F.y(el) + 0.5);
      ctx.stroke();
    }
    for (let az = -180; az < 180; az += 45) {
      const name = COMPASS[az];
      label(ctx, name, F.x(az) + (az === -180 ? 10 : 0), F.y(0) + 10,
        { color: "#ffe9a8", font: "700 12px system-ui, sans-serif" });
    }
    for (let el = -75; el < F.top; el += 15) {
      if (el === 0) continue;
      label(ctx, `${el > 0 ? "+" : ""}${el}°`, 4, F.y(el), { font: "500 10px system-ui, sans-serif",
                                                             align: "left" });
    }
    for (const { point, text } of world.labels) {
      const { az, el } = directionAngles(point);
      label(ctx, text, F.x(az), F.y(el) - 4, { font: "500 10px system-ui, sans-serif" });
    }
  }

  // The view's frame on the overview, and the presets.
  function drawOverviewMarks(ctx, F, L, presets) {
    const border = [];
    const n = 24;
    for (let i = 0; i < n; ++i) border.push([(i / n) * L.width, 0]);
    for (let i = 0; i < n; ++i) border.push([L.width, (i / n) * L.height]);
    for (let i = 0; i < n; ++i) border.push([L.width - (i / n) * L.width, L.height]);
    for (let i = 0; i < n; ++i) border.push([0, L.height - (i / n) * L.height]);
    let last = L.pan;
    const points = border.map(([x, y]) => {
      let { az, el } = anglesAt(L, x, y);
      az += Math.round((last - az) / 360) * 360;
      last = az;
      return [az, el];
    });
    for (const shift of [-360, 0, 360]) {
      ctx.beginPath();
      points.forEach(([az, el], i) => {
        const x = F.x(az + shift), y = F.y(el);
        if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
      });
      ctx.closePath();
      ctx.fillStyle = "rgba(255,255,255,0.12)";
      ctx.fill();
      ctx.strokeStyle = "#ffffff";
      ctx.lineWidth = 2;
      ctx.stroke();
    }
    const cx = F.x(wrap(L.pan)), cy = F.y(L.tilt);
    ctx.fillStyle = "#ffffff";
    ctx.beginPath();
    ctx.arc(cx, cy, 3, 0, 2 * Math.PI);
    ctx.fill();

    for (const preset of presets) {
      const x = F.x(wrap(preset.pan)), y = F.y(preset.tilt);
      ctx.fillStyle = "#ffcc33";
      ctx.strokeStyle = "rgba(0,0,0,0.6)";
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.moveTo(x, y - 7); ctx.lineTo(x + 6, y); ctx.lineTo(x, y + 7); ctx.lineTo(x - 6, y);
      ctx.closePath();
      ctx.fill();
      ctx.stroke();
      label(ctx, String(preset.number), x, y - 14, { color: "#ffcc33",
                                                      font: "700 11px system-ui, sans-serif" });
    }
  }

  return { lens, anglesAt, drawView, flat, drawOverviewBase, drawOverviewMarks, wrap };
})();
