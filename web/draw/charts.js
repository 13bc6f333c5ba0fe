// The two charts against time, the separation on a log scale and x of both.
// Each is drawn once for its data; a frame only moves the cursor, an element
// over the chart.
import { COLUMNS, FIRST, PLACES, SECOND, STEP, T_END } from '../shared/table.js';
import { decade } from '../shared/notation.js';
import { BLUE, DARK_RED, FONT, GREEN, GRID, INK, PURPLE, RED } from './colours.js';
import { polyline, segment } from './canvas.js';
import { chartFrame, rowTick, timeAxis } from './frame.js';

// A chart on canvas: paint(c, frame) draws it whenever its key (what it
// shows) or its size has changed; a frame places the cursor at the row's time.
function createChart(canvas, margins, paint) {
  const cursor = canvas.parentElement.querySelector('.cursor');
  let frame = null;
  let paintedFor = null;
  return {
    time: (px) => chartFrame(canvas, margins).time(px),
    invalidate() { frame = null; },
    draw(key, r) {
      if (!frame || paintedFor !== key) {
        canvas.width = canvas.width;  // cleared
        frame = chartFrame(canvas, margins);
        paint(canvas.getContext('2d'), frame);
        paintedFor = key;
      }
      const f = frame;
      cursor.style.top = `${f.margin.top / f.dpr}px`;
      cursor.style.height = `${f.h / f.dpr}px`;
      cursor.style.transform = `translateX(${f.x(r * STEP) / f.dpr}px)`;
      return f;
    },
  };
}

// The separation's scale: decades from low to HIGH, floored where the two print alike.
const HIGH = 3;
export function separationScale(data) {
  // The table's separations stop at its last digit; the doubles' go down to Δy.
  const low = data.exact ? Math.min(-PLACES - 1, Math.floor(Math.log10(data.dy)) - 1) : -PLACES - 1;
  const floor = data.exact ? low : -PLACES;
  return {
    low, floor,
    y: (f, e) => f.level(e, low, HIGH),
    level: (d) => Math.log10(Math.max(d, 10 ** floor)),
  };
}

// The separation chart's margins, CSS pixels.
export const SEPARATION_MARGINS = Object.freeze({ left: 48, right: 12, top: 10, bottom: 22 });

// The separation chart: draw(data, r, cloud) with the cloud's diameter when
// cloud is given; painted, the rows the chart shows (data's or fewer of it);
// guide, the exponent of the Lyapunov guide, none where it is null.
export function createSeparationChart(canvas) {
  const marker = canvas.parentElement.querySelector('.marker');
  marker.hidden = false;  // hidden in the page until the chart has a point for it
  let shown = null;
  const chart = createChart(canvas, SEPARATION_MARGINS,
                            (c, f) => paintSeparation(c, f, shown.data, shown.cloud, shown.guide));
  return {
    time: chart.time,
    invalidate: chart.invalidate,
    draw(data, r, cloud, painted = data, guide = null) {
      if (!shown || shown.data !== painted || shown.cloud !== cloud || shown.guide !== guide) shown = { data: painted, cloud, guide };
      const f = chart.draw(shown, r);
      const scale = separationScale(data);
      marker.style.transform = `translate(${f.x(r * STEP) / f.dpr}px, ${scale.y(f, scale.level(data.separation[r])) / f.dpr}px)`;
    },
  };
}

function paintSeparation(c, f, data, cloud, guide) {
  const { low, floor, y, level } = separationScale(data);
  c.font = `${11 * f.dpr}px ${FONT}`;
  c.fillStyle = '#ececec';
  c.fillRect(f.margin.left, y(f, floor), f.w, y(f, low) - y(f, floor));
  c.fillStyle = INK;
  c.textAlign = 'right';
  c.textBaseline = 'middle';
  // The band's words at its right end, past the curve's rise from it: shorter where the full words would reach it.
  if (!data.exact) {
    const right = f.margin.left + f.w - 6 * f.dpr;
    const clear = right - f.x(Number.isNaN(data.marks.milli) ? 0 : data.marks.milli);
    const words = ["below the table's last digit: the two print alike", 'the two print alike']
      .find((w) => c.measureText(w).width <= clear);
    if (words) c.fillText(words, right, (y(f, floor) + y(f, low)) / 2);
  }
  c.strokeStyle = GRID;
  c.lineWidth = f.dpr;
  for (let e = low; e <= HIGH; ++e) {
    rowTick(c, f, y(f, e), e % 3 === 0 ? decade(e) : undefined);
  }
  timeAxis(c, f);
  // The cloud's diameter: the largest difference of a coordinate among its members.
  if (cloud && cloud.ready > 1) {
    c.strokeStyle = PURPLE;
    c.lineWidth = 1.5 * f.dpr;
    polyline(c, 1, cloud.ready - 1, (k) => [f.x(k * cloud.stride * STEP), y(f, level(cloud.diameter[k]))]);
    c.stroke();
  }
  // The guide is placed by the marks, which only the whole table gives.
  if (!data.growing && !data.failed && guide !== null) lyapunovGuide(c, f, data.marks, y, guide);
  c.strokeStyle = '#303030';
  c.lineWidth = f.dpr;
  polyline(c, 0, data.rows - 1, (r) => [f.x(r * STEP), y(f, level(data.separation[r]))]);
  c.stroke();
  c.fillStyle = RED;
  c.textAlign = 'right';
  c.textBaseline = 'bottom';
  for (const [t, e, text] of [[data.marks.milli, -3, `0.001 at t = ${data.marks.milli.toFixed(3)}`],
                              [data.marks.unit, 0, `1 at t = ${data.marks.unit.toFixed(3)}`]]) {
    if (Number.isNaN(t)) continue;
    c.beginPath();
    c.arc(f.x(t), y(f, e), 4.5 * f.dpr, 0, 2 * Math.PI);
    c.fill();
    c.fillStyle = DARK_RED;
    // Above and left of its dot; where that would reach the axis's numbers,
    // below and right of it, where the rising curve is not.
    if (f.x(t) - 7 * f.dpr - c.measureText(text).width > f.margin.left + 4 * f.dpr) {
      c.fillText(text, f.x(t) - 7 * f.dpr, y(f, e) - 3 * f.dpr);
    } else {
      c.textAlign = 'left';
      c.textBaseline = 'top';
      c.fillText(text, f.x(t) + 7 * f.dpr, y(f, e) + 3 * f.dpr);
      c.textAlign = 'right';
      c.textBaseline = 'bottom';
    }
    c.fillStyle = RED;
  }
}

// The Lyapunov guide at exponent, through the middle of the two marks on the
// log scale (or 10^-1.5 at the middle of the run, where they are not both).
function lyapunovGuide(c, f, marks, y, exponent) {
  const mid = Number.isNaN(marks.unit) || Number.isNaN(marks.milli) ? T_END / 2 : (marks.milli + marks.unit) / 2;
  c.save();
  c.beginPath();
  c.rect(f.margin.left, f.margin.top, f.w, f.h);
  c.clip();
  c.strokeStyle = GREEN;
  c.lineWidth = 2 * f.dpr;
  c.setLineDash([2 * f.dpr, 4 * f.dpr]);
  segment(c, f.x(0), y(f, -1.5 + exponent * (0 - mid) / Math.LN10),
          f.x(T_END), y(f, -1.5 + exponent * (T_END - mid) / Math.LN10));
  c.restore();
}

// x of both against time: draw(data, r, painted).
export function createStrip(canvas) {
  const yOf = (f, x) => f.level(x, -22, 22);
  let shown = null;
  const chart = createChart(canvas, { left: 48, right: 12, top: 8, bottom: 22 }, (c, f) => {
    const { values, rows } = shown;
    c.font = `${11 * f.dpr}px ${FONT}`;
    c.strokeStyle = GRID;
    c.fillStyle = INK;
    c.textAlign = 'right';
    c.textBaseline = 'middle';
    c.lineWidth = f.dpr;
    for (const x of [-20, -10, 0, 10, 20]) rowTick(c, f, yOf(f, x), String(x));
    c.save();
    c.translate(12 * f.dpr, f.margin.top + f.h / 2);
    c.rotate(-Math.PI / 2);
    c.textAlign = 'center';
    c.fillText('x', 0, 0);
    c.restore();
    timeAxis(c, f);
    for (const [offset, color] of [[FIRST, BLUE], [SECOND, RED]]) {
      c.strokeStyle = color;
      c.globalAlpha = 0.8;
      c.lineWidth = 1.2 * f.dpr;
      polyline(c, 0, rows - 1, (r) => [f.x(r * STEP), yOf(f, values[r * COLUMNS + offset])]);
      c.stroke();
    }
    c.globalAlpha = 1;
  });
  return {
    time: chart.time,
    invalidate: chart.invalidate,
    draw(data, r, painted = data) {
      shown = painted;
      chart.draw(painted, r);
    },
  };
}
