// SPDX-License-Identifier: MIT
// The tables of tests/identifier_cases.h, read from the header itself: the files of the machine's
// identifier and of the boot's, each with what it is judged, and the constants.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const header = process.env.MACHINEID_CASES || path.join(__dirname, '..', '..', 'tests', 'identifier_cases.h');
const text = fs.readFileSync(header, 'latin1');

// The bytes of a C string literal, quotes and all.
function bytesOf(literal) {
  const escapes = { n: '\n', r: '\r', t: '\t', 0: '\0', '\\': '\\', '"': '"' };
  return Buffer.from(literal.slice(1, -1).replace(/\\(.)/g, (_, c) => escapes[c]), 'latin1');
}

const constants = {};
for (const [, name, value] of text.matchAll(/inline constexpr std::string_view (k\w+) = ("(?:[^"\\]|\\.)*")/g)) {
  constants[name] = bytesOf(value);
}
// A table's rows, each the words between its braces: literals (whose braces are theirs), names.
function table(name) {
  const body = text.match(new RegExp(`inline constexpr \\w+ ${name}\\[\\] = \\{([\\s\\S]*?)\\n\\};`))[1];
  const rows = [];
  let row = null;
  for (const [token] of body.matchAll(/"(?:[^"\\]|\\.)*"(?:sv)?|[{}]|k\w+|Judged::\w+/g)) {
    if (token === '{') row = [];
    else if (token === '}') rows.push(row);
    else row.push(token.startsWith('"') ? bytesOf(token.replace(/sv$/, '')) : constants[token] || token);
  }
  return rows;
}

module.exports = { machineFiles: table('kMachineIdFiles'), bootFiles: table('kBootIdFiles'), constants };
