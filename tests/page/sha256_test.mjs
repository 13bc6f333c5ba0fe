// The engine's SHA-256 against node's, for every length around the block
// and padding edges and for a table-sized input.
//   node sha256_test.mjs
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { sha256 } from '../../web/engine/sha256.js';

const lengths = [...Array(200).keys(), 995861, 1 << 20];
for (const length of lengths) {
  const data = new Uint8Array(length);
  for (let i = 0; i < length; ++i) data[i] = (i * 131 + (i >> 8) * 7 + 13) & 255;
  assert.equal(sha256(data), createHash('sha256').update(data).digest('hex'), `length ${length}`);
}
console.log(`the same digest as node's for ${lengths.length} lengths`);
