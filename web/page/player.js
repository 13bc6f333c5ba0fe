// The player: the time shown, playing and pausing, and the frame loop that
// advances the time while playing and draws the pictures.
import { STEP } from '../shared/table.js';
import { touched } from './state.js';

// draw(state) draws a frame of the pictures.
export function createPlayer(store, draw) {
  let pending = false;  // a frame is requested
  let last = null;      // the last frame's time while playing

  const end = () => (store.state.data.rows - 1) * STEP;

  function frame(now) {
    pending = false;
    const state = store.state;
    // A time asked for whose row has not arrived holds the player until it has.
    if (state.playing && state.waitingFor === null) {
      let time = state.time;
      if (last !== null) time += Math.min(0.1, (now - last) / 1000) * state.speed;
      last = now;
      // At the last row there is, while the table grows, it waits for the next.
      const playing = time < end() || state.data.growing === true;
      if (time > end()) time = end();
      store.set({ time, playing, row: Math.round(time / STEP) });
    }
    draw(store.state);
    if (store.state.playing) request();
  }

  function request() {
    if (!pending) {
      pending = true;
      requestAnimationFrame(frame);
    }
  }

  // Shows time t (clamped to the run), paused or playing.
  function jump(t) {
    const time = Math.min(end(), Math.max(0, t));
    store.set({ time, row: Math.round(time / STEP), waitingFor: null });
  }

  // Plays from the start once the end of the whole table is reached.
  function setPlaying(on) {
    if (on && store.state.row >= store.state.data.rows - 1 && !store.state.data.growing) jump(0);
    store.set({ playing: on });
  }

  store.listen((changed) => {
    if (touched(changed, 'playing')) last = null;
    request();
  });
  return { jump, setPlaying, toggle: () => setPlaying(!store.state.playing), request };
}
