// The page's state in the address: a history entry for each setting
// completed (Δy, a parameter, the cloud, a time chosen), the address
// replaced while the time slider is dragged, so that a reload keeps the
// state and Back goes back one setting.
import { PROGRAM_Y1, ROWS, STEP } from '../shared/table.js';
import { PARAMETERS, linkTime } from './numbers.js';
import { touched } from './state.js';

// The query of a view: Δy and the parameters where not the program's, the
// time (while paused: playing, the time is no setting), the cloud, paused.
export function viewQuery({ run, row, cloudShown, paused }) {
  const query = new URLSearchParams();
  if (run.y1 !== PROGRAM_Y1) query.set('dy', run.text);
  for (const { name, value } of PARAMETERS) if (run.params[name] !== value) query.set(name, run.params.texts[name]);
  if (paused) query.set('t', (row * STEP).toFixed(3));
  if (cloudShown) query.set('cloud', '1');
  if (paused) query.set('pause', '');
  const text = query.toString().replace(/pause=$/, 'pause');
  return text ? `?${text}` : '';
}

let follower = null;  // none until the page's opening run is asked for

// The controls say what a change was: 'push' a setting completed, 'replace'
// one under way; a run asked for ('asked') is pushed once it is shown.
export const historyPoint = (kind) => follower && follower(kind);

export function followAddress(store, { apply, showCloud, jump, setPlaying }) {
  let asked = false;  // a run asked for by the controls, not yet shown
  let holding = false;  // changes under way that are to be one entry
  const write = (how) => {
    if (holding) return;
    const s = store.state;
    const search = viewQuery({ run: s.pending ?? s.current, row: s.row, cloudShown: s.cloudShown, paused: !s.playing });
    if (search === location.search) return;
    try {
      history[how === 'push' ? 'pushState' : 'replaceState'](null, '', `${location.pathname}${search}${location.hash}`);
    } catch {
      // A browser that keeps a page from a file out of its history: the link still says the view.
    }
  };
  follower = (kind) => {
    if (kind === 'asked') asked = true;
    else if (kind === 'refused') asked = false;
    else if (kind === 'hold') holding = true;
    else {
      holding = false;
      write(kind);
    }
  };
  store.listen((changed) => {
    const s = store.state;
    if (touched(changed, 'current')) {
      write(asked ? 'push' : 'replace');
      asked = false;
    } else if (touched(changed, 'pending') && s.pending === null) {
      asked = false;  // refused, or overflowed: nothing new is shown
    }
    if (touched(changed, 'playing')) write('replace');
  });
  // Back and Forward: the view of the entry, its run asked for again.
  addEventListener('popstate', () => {
    const q = new URLSearchParams(location.search);
    asked = false;
    const texts = Object.fromEntries(PARAMETERS.map(({ name, text }) => [name, q.get(name) ?? text]));
    apply({ dy: q.get('dy') ?? '1e-6', ...texts });
    showCloud(q.get('cloud') === '1');
    if (q.has('pause')) {
      setPlaying(false);
      jump(linkTime(q.get('t'), (ROWS - 1) * STEP).time);
    }
  });
}
