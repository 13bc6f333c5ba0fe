// The page's pictures: the drawers in draw/, given the state. The 3D view
// and the charts are drawn each frame (drawFrame); the law when its points
// change, the precision variants when they come.
import { createAttractor } from '../draw/attractor.js';
import { fitToLayout } from '../draw/canvas.js';
import { createSeparationChart, createStrip } from '../draw/charts.js';
import { drawLaw } from '../draw/law.js';
import { drawPrecision } from '../draw/precision.js';
import { touched } from './state.js';
import { readExponent } from './story.js';
import { sameParams } from './numbers.js';

const $ = (id) => document.getElementById(id);
const GROWN_MS = 50;

// requestFrame() asks for a frame after the canvases are sized again.
export function createPictures(store, requestFrame) {
  const view = createAttractor($('view'), $('attractor'));
  const separation = createSeparationChart($('separation'));
  const strip = createStrip($('strip'));
  // The guides' exponent, for the parameters given, where it is clearly positive.
  const guide = (params) => {
    const e = store.state.lyapunov;
    const reading = readExponent(e && sameParams(e.params, params) ? e : null);
    return reading.kind === 'positive' ? reading.exponent : null;
  };
  const law = () => drawLaw($('law-chart'), store.state.law, { dy: store.state.current.dy, times: store.state.times },
                            guide(store.state.lawParams));
  const precision = () => drawPrecision($('precision-chart'), store.state.precision);

  // The canvases to their laid-out sizes, and drawn again.
  let sizedFor = null;  // the view's size in CSS pixels when last sized
  function resize(lawLater = false) {
    sizedFor = `${$('view').clientWidth}x${$('view').clientHeight}`;
    view.resize();
    for (const id of ['separation', 'strip', 'law-chart', 'precision-chart']) fitToLayout($(id));
    separation.invalidate();
    strip.invalidate();
    // The law and the precision view, far below, after the frame that first
    // moves the dot when the page opens: before it, they would hold it back.
    if (lawLater) requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => { law(); precision(); })));
    else { law(); precision(); }
    requestFrame();
  }

  // While the table grows, the rows behind the dot (the attractor's path and
  // the charts' curves) are painted again at most every GROWN_MS: each time
  // costs a frame some 15 ms, and the dot and its trails need only the rows.
  let painted = null;
  let paintedAt = -Infinity;
  function drawFrame({ data, row, angles, cloud, cloudShown, current }) {
    const now = performance.now();
    const shownCloud = cloudShown ? cloud : null;
    // The first frame only the dot and its trails, the rows behind them the
    // frame after: painting them first would hold back the frame that moves the dot.
    if (!painted) {
      painted = data;
      paintedAt = now;
      view.draw(data, row, angles, shownCloud, null);
      requestFrame();
      return;
    }
    if (!data.growing || !painted || painted.arrival !== data.arrival || now - paintedAt >= GROWN_MS) {
      painted = data;
      paintedAt = now;
    }
    view.draw(data, row, angles, shownCloud, painted);
    separation.draw(data, row, shownCloud, painted, guide(current.params));
    strip.draw(data, row, painted);
  }

  // The table grown by more rows is drawn again on the next frame, at its size.
  let shown = store.state.data;
  store.listen((changed) => {
    const data = store.state.data;
    const grown = data !== shown && data.arrival !== undefined && data.arrival === shown.arrival;
    shown = data;
    if (touched(changed, 'cloudShown') || (touched(changed, 'data') && !grown)) resize();
    else if (touched(changed, 'law', 'current', 'times', 'lyapunov', 'lawParams')) law();
    if (touched(changed, 'lyapunov')) requestFrame();
    if (touched(changed, 'precision')) precision();
  });
  // Its first report, of the size just laid out, would draw all again.
  new ResizeObserver(() => {
    if (`${$('view').clientWidth}x${$('view').clientHeight}` !== sizedFor) resize();
  }).observe($('view'));
  resize(true);
  return {
    drawFrame,
    // The time under a point of a chart, in its canvas pixels.
    timeAt: (id, px) => (id === 'separation' ? separation : strip).time(px),
  };
}
