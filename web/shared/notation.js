// Numbers as the page writes them wherever they are drawn or said: powers
// of ten with superscript exponents.

const SUPERSCRIPT = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };

// An integer's digits and sign as superscripts: -6 as ⁻⁶.
export const superscript = (n) => String(n).replace(/./g, (c) => SUPERSCRIPT[c]);

// 10^e as text: 10⁻⁶.
export function decade(e) {
  if (e === 0) return '1';
  return '10' + superscript(e);
}
