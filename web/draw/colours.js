// The page's colours; the pictures (plots/) use a dark blue and a light orange for
// the two instead, told apart in greyscale too.
export const BLUE = '#1f5fbf';    // trajectory 0
export const RED = '#d9381e';     // trajectory 1; the separation's marks
export const DARK_RED = '#8b1a0a';  // the marks' words
export const ORANGE = '#e08a00';  // the law: when the separation reaches 0.001
export const GREEN = '#2a9d3a';   // the Lyapunov guide
export const PURPLE = '#7b3fa0';  // the cloud
export const RING = '#0b57d0';    // the law: the current Δy
export const INK = '#595959';     // axes' words
export const GRID = '#e4e4e4';
export const FONT = 'system-ui, sans-serif';
