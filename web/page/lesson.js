// For a lesson: "Reset everything" brings every setting back to the page as
// it opens on the program's pair, as one entry in the history.
import { DEFAULT_VIEW } from '../draw/attractor.js';
import { historyPoint } from './address.js';
import { PARAMETERS } from './numbers.js';

const $ = (id) => document.getElementById(id);

export function listenToLesson(store, { explorer, player }) {
  $('reset-all').addEventListener('click', () => {
    // The changes below each write the address; held until all are made.
    historyPoint('hold');
    explorer.apply({ dy: '1e-6', ...Object.fromEntries(PARAMETERS.map((p) => [p.name, p.text])) });
    explorer.showCloud(false);
    const speed = [...$('speed').options].find((o) => o.defaultSelected).value;
    $('speed').value = speed;
    store.set({ angles: DEFAULT_VIEW, speed: Number(speed), linkNote: '' });
    player.jump(0);
    player.setPlaying(!matchMedia('(prefers-reduced-motion: reduce)').matches);
    historyPoint('push');
  });
}
