// SPDX-License-Identifier: MIT
// The module as an ES module: its calls by name, and the whole as the default export.
export * from './index.js';
export { default } from './index.js';
