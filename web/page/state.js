// The page's state, in one object that nothing changes but set(). Each
// listener hears of each change with the names of the fields it changed, and
// brings its part of the page to it: the DOM shows the state, and is never
// read for it.
export function createStore(initial) {
  let state = Object.freeze({ ...initial });
  const listeners = [];
  return {
    get state() { return state; },
    set(changes) {
      const changed = new Set(Object.keys(changes).filter((key) => !Object.is(state[key], changes[key])));
      if (!changed.size) return;
      state = Object.freeze({ ...state, ...changes });
      for (const listener of listeners) listener(changed);
    },
    listen(listener) { listeners.push(listener); },
  };
}

// Whether the change touched any of the fields named.
export const touched = (changed, ...keys) => keys.some((key) => changed.has(key));
