// SPDX-License-Identifier: MIT
// The module machineid: its names and types, its arguments, its identifiers and its failures, beside
// the C library (tests/library_probe.c) and systemd-id128 on the identifier files of
// tests/identifier_cases.h, each case in a tree of its own (TELEMETRY_IN_TREE names the runner), as
// root and as an ordinary user; and that a call that waits leaves the event loop free.
//
// Environment: MACHINEID_NODE_MODULE, the folder of the module under test (this folder's parent by
// default); MACHINEID_PROBE, the C library's probe; TELEMETRY_IN_TREE, the runner of trees.
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const modulePath = path.resolve(process.env.MACHINEID_NODE_MODULE || path.join(__dirname, '..'));
const machineid = require(modulePath);
const cases = require('./cases.js');

const APP_ID = cases.constants.kAppId.toString();
const NOBODY = 65534;
const calls = ['machineId', 'appSpecific', 'bootId', 'bootAppSpecific', 'randomId', 'get'];

test('the module, its ES module and its types give the same names', async () => {
  const names = Object.keys(machineid).sort();
  assert.deepEqual(names, calls.flatMap((c) => [c, `${c}Sync`]).concat(['libraryVersion', 'version']).sort());
  const esm = await import(path.join(modulePath, 'index.mjs'));
  // (From Node.js 23 on, a CommonJS module's namespace also names the whole as 'module.exports'.)
  assert.deepEqual(Object.keys(esm).filter((n) => n !== 'default' && n !== 'module.exports').sort(), names);
  assert.equal(esm.default, machineid);
  const declared = [...fs.readFileSync(path.join(modulePath, 'index.d.ts'), 'utf8')
    .matchAll(/^export (?:function|const) (\w+)/gm)].map((m) => m[1]).sort();
  assert.deepEqual(declared, names);
  assert.match(machineid.version, /^\d+\.\d+\.\d+$/);
  assert.equal(machineid.libraryVersion, machineid.version);
});

test('the types type-check a program that uses every call, with tsc --strict', (t) => {
  const tsc = ['/usr/bin/tsc', path.join(__dirname, '..', 'node_modules', '.bin', 'tsc')].find((p) => fs.existsSync(p));
  if (!tsc) return t.skip('needs tsc (apt-get install node-typescript)');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'machineid-types-'));
  try {
    fs.mkdirSync(path.join(work, 'node_modules'));
    fs.symlinkSync(modulePath, path.join(work, 'node_modules', 'machineid'));
    fs.copyFileSync(path.join(__dirname, 'consumer.ts'), path.join(work, 'consumer.ts'));
    const run = childProcess.spawnSync(tsc, ['--strict', '--noEmit', '--module', 'commonjs', '--target', 'es2020',
      '--types', 'node', '--typeRoots', '/usr/share/nodejs/@types', 'consumer.ts'],
    { cwd: work, encoding: 'utf8' });
    if (/Cannot find type definition file for 'node'/.test(run.stdout)) return t.skip('needs the types of Node.js (apt-get install node-types-node)');
    assert.equal(run.status, 0, run.stdout + run.stderr);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});

test('what is no app ID or no options is refused, by each form', async () => {
  const refused = [
    [undefined, TypeError, 'appId is a string of 32 hexadecimal digits or a UUID, a Buffer or a Uint8Array'],
    [null, TypeError, 'appId is a string of 32 hexadecimal digits or a UUID, a Buffer or a Uint8Array'],
    [42, TypeError, 'appId is a string of 32 hexadecimal digits or a UUID, a Buffer or a Uint8Array'],
    [[1, 2], TypeError, 'appId is a string of 32 hexadecimal digits or a UUID, a Buffer or a Uint8Array'],
    [new Uint16Array(16), TypeError, 'appId is a string, a Buffer or a Uint8Array, not another typed array'],
    [Buffer.alloc(15), RangeError, 'appId of bytes holds 16 of them, not 15'],
    [new Uint8Array(17), RangeError, 'appId of bytes holds 16 of them, not 17'],
    ['8e5c8f2a', RangeError, 'appId is neither 32 hexadecimal digits nor a UUID'],
    [`${APP_ID}\0`, RangeError, 'appId is neither 32 hexadecimal digits nor a UUID'],
    [`{${APP_ID}}`, RangeError, 'appId is neither 32 hexadecimal digits nor a UUID'],
    ['x'.repeat(1000), RangeError, 'appId is neither 32 hexadecimal digits nor a UUID'],
  ];
  for (const name of ['appSpecific', 'bootAppSpecific']) {
    for (const [appId, type, message] of refused) {
      assert.throws(() => machineid[`${name}Sync`](appId), { name: type.name, message }, `${name}Sync(${appId})`);
      await assert.rejects(machineid[name](appId), { name: type.name, message }, `${name}(${appId})`);
    }
  }
  for (const [options, type, message] of [[42, TypeError, 'options is an object, such as {format: "uuid"}'],
    [{ format: 'UUID' }, RangeError, 'options.format is "hex" or "uuid"'],
    [{ format: 32 }, RangeError, 'options.format is "hex" or "uuid"']]) {
    assert.throws(() => machineid.randomIdSync(options), { name: type.name, message });
    await assert.rejects(machineid.randomId(options), { name: type.name, message });
  }
});

test('random identifiers are version-4 UUIDs, as 32 digits or a UUID', async () => {
  const made = new Set();
  for (let i = 0; i < 50; i++) {
    for (const id of [machineid.randomIdSync(), await machineid.randomId({ format: 'hex' })]) {
      assert.match(id, /^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$/);
      made.add(id);
    }
    assert.match(machineid.randomIdSync({ format: 'uuid' }), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  }
  assert.equal(made.size, 100);
});

test('workers load the module and call it at once', async () => {
  const { Worker } = require('node:worker_threads');
  const answers = await Promise.all(Array.from({ length: 4 }, () => new Promise((resolve, reject) => {
    const worker = new Worker(`const m = require(${JSON.stringify(modulePath)});
      m.randomId().then((id) => require('node:worker_threads').parentPort.postMessage([id, m.randomIdSync()]));`,
    { eval: true });
    worker.once('message', resolve);
    worker.once('error', reject);
  })));
  assert.equal(new Set(answers.flat()).size, 8);
});

// In trees of their own.
function runner(t) {
  const runnerPath = process.env.TELEMETRY_IN_TREE;
  if (!runnerPath) return t.skip('no runner of programs in a tree of their own (TELEMETRY_IN_TREE) was built'), null;
  const refused = childProcess.execFileSync(runnerPath, ['--refused'], { encoding: 'utf8' }).trim();
  if (refused) return t.skip(refused), null;
  if (!process.execPath.startsWith('/usr/')) return t.skip(`node ${process.execPath} is not the system's, which a tree borrows`), null;
  return runnerPath;
}

// A tree with the folders of the identifier files, open to every user, and the module and the
// probes copied in.
function tree() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'machineid-node-'));
  const root = path.join(top, 'tree');
  for (const folder of ['etc', 'var/lib/dbus']) fs.mkdirSync(path.join(root, folder), { recursive: true });
  fs.cpSync(modulePath, path.join(root, 'module'), { recursive: true, filter: (p) => !p.includes('node_modules') });
  fs.copyFileSync(path.join(__dirname, 'probe.js'), path.join(root, 'probe.js'));
  if (process.env.MACHINEID_PROBE) fs.copyFileSync(process.env.MACHINEID_PROBE, path.join(root, 'library_probe'));
  for (const dir of [top, root]) fs.chmodSync(dir, 0o755);
  const open = (p) => {
    fs.chmodSync(p, fs.statSync(p).isDirectory() || p.endsWith('library_probe') ? 0o755 : 0o644);
    if (fs.statSync(p).isDirectory()) for (const child of fs.readdirSync(p)) open(path.join(p, child));
  };
  open(root);
  return { top, root };
}

// BODY(runnerPath, root, top) in a tree of the test's own, which is removed after it; where no tree
// can be had, the test has skipped, saying why.
function inATree(t, body) {
  const runnerPath = runner(t);
  if (!runnerPath) return undefined;
  const { top, root } = tree();
  try {
    return body(runnerPath, root, top);
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
}

// `contents` at `where` in the tree: bytes, null for nothing, 'folder', or ['unreadable', bytes].
function put(root, where, contents) {
  const file = path.join(root, where);
  fs.rmSync(file, { recursive: true, force: true });
  if (contents === 'folder') fs.mkdirSync(file);
  else if (Array.isArray(contents)) fs.writeFileSync(file, contents[1], { mode: 0 });
  else if (contents !== null) fs.writeFileSync(file, contents, { mode: 0o644 });
}

function inTree(runnerPath, root, program, user, binds = []) {
  const words = ['--system'];
  if (user !== undefined) words.push('--as', String(user));
  for (const [host, place] of binds) words.push('--bind', host, place);
  const run = childProcess.spawnSync(runnerPath, [...words, root, ...program],
    { encoding: 'utf8', env: { PATH: '/usr/bin:/bin', LC_ALL: 'C' } });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

const users = () => (process.getuid() === 0 ? [undefined, NOBODY] : [undefined]);

// The module's answers, in both forms, against the C library's of the same files: the same
// identifier, or the same error number, with the file and the text of the C call of 1.7, in
// Node.js's form of a system error.
function compare(got, c, names) {
  for (const name of names) {
    for (const form of [name, `${name}_promise`]) {
      const ours = got[form];
      const theirs = name === 'get' ? c.get : c[`call_${name}`];
      assert.equal(ours.value ?? ours.errno, theirs.value ?? theirs.errno, form);
      if (ours.errno === undefined) continue;
      assert.equal(ours.type, 'Error', form);
      assert.match(ours.code, /^E[A-Z0-9]+$/, form);
      const known = Object.entries(os.constants.errno).find(([, n]) => n === ours.errno);
      if (known) assert.equal(ours.code, known[0], form);
      if (name === 'get') {
        assert.equal(ours.path, '/etc/machine-id', form);
        assert.ok(theirs.text.startsWith(ours.message.split(': ')[0]), form);
      } else {
        assert.equal(ours.path, theirs.path, form);
        assert.equal(ours.message, theirs.path === null ? theirs.text : `${theirs.text}: '${theirs.path}'`, form);
      }
    }
  }
}

// systemd-id128's answer in the tree, where it is installed: the identifier, or null for a failure.
function peer(runnerPath, root, user, args, binds) {
  if (!fs.existsSync('/usr/bin/systemd-id128')) return undefined;
  const words = ['--system'];
  if (user !== undefined) words.push('--as', String(user));
  for (const [host, place] of binds) words.push('--bind', host, place);
  const run = childProcess.spawnSync(runnerPath, [...words, root, '/usr/bin/systemd-id128', ...args],
    { encoding: 'utf8', env: { PATH: '/usr/bin:/bin', LC_ALL: 'C' } });
  return run.status === 0 ? run.stdout.trim() : null;
}

function probe(runnerPath, root, user, binds = []) {
  const got = JSON.parse(inTree(runnerPath, root, ['/usr/bin/node', '/probe.js', '/module', APP_ID], user, binds));
  const c = process.env.MACHINEID_PROBE ? JSON.parse(inTree(runnerPath, root, ['/library_probe', APP_ID], user, binds)) : null;
  return { got, c };
}

// Root takes every row of the tables; an ordinary user, for whom only a file's permissions can
// change an answer, the rows that show them: an identifier, none, an absent file, a folder and a
// file that no one may read. (Each row starts Node.js anew, at a tenth of a second of processor.)
const forUser = (rows, user) => (user === undefined ? rows : rows.filter((row, i) => i < 2 || !Buffer.isBuffer(row)));
for (const user of users()) {
  const who = user === undefined ? 'root' : `user ${user}`;
  test(`each machine-ID file, as the C library and systemd-id128 judge it, as ${who}`, (t) => inATree(t, (runnerPath, root) => {
    if (!process.env.MACHINEID_PROBE) return t.skip('no probe of the C library (MACHINEID_PROBE) was given');
    const files = forUser(cases.machineFiles.map((row) => row[0]), user);
    files.push(null, 'folder', ['unreadable', cases.constants.kIdFile]);
    for (const contents of files) {
      put(root, 'etc/machine-id', contents);
      const { got, c } = probe(runnerPath, root, user);
      compare(got, c, ['machine', 'app', 'get']);
      for (const [name, args] of [['machine', ['machine-id']], ['app', ['machine-id', `--app-specific=${APP_ID}`]]]) {
        const theirs = peer(runnerPath, root, user, args, []);
        if (theirs === undefined) continue;
        // Where systemd-id128 reads a machine identifier, so does the module, and the same.
        if (theirs !== null) assert.equal(got[name].value, theirs, `${name} of ${JSON.stringify(String(contents))}`);
      }
    }
    return undefined;
  }));

  test(`each boot-ID file, as the C library and systemd-id128 judge it, as ${who}`, (t) => inATree(t, (runnerPath, root, top) => {
    if (!process.env.MACHINEID_PROBE) return t.skip('no probe of the C library (MACHINEID_PROBE) was given');
    for (const contents of forUser(cases.bootFiles.map((row) => row[0]), user)) {
      fs.writeFileSync(path.join(top, 'boot_id'), contents, { mode: 0o644 });
      const binds = [[path.join(top, 'boot_id'), 'proc/sys/kernel/random/boot_id']];
      const { got, c } = probe(runnerPath, root, user, binds);
      compare(got, c, ['boot', 'boot_app']);
      const theirs = peer(runnerPath, root, user, ['boot-id'], binds);
      if (theirs && got.boot.value !== undefined) assert.equal(got.boot.value, theirs);
    }
    return undefined;
  }));
}

test('a call that waits on a FIFO leaves the event loop free, and ends when the FIFO is written', (t) => inATree(t, (runnerPath, root) => {
  for (const fifo of ['etc/machine-id', 'var/lib/dbus/machine-id']) {
    childProcess.execFileSync('mkfifo', ['-m', '666', path.join(root, fifo)]);
  }
  // Then, with the identifier kept and the thread pool's one thread held by get(), which waits on
  // the D-Bus FIFO, a Promise of the kept identifier still settles: it waits for no thread.
  fs.writeFileSync(path.join(root, 'waits.js'), `
    const fs = require('node:fs');
    const machineid = require('/module');
    const ticks = [];
    const timer = setInterval(() => ticks.push(1), 10);
    machineid.machineId().then((id) => {
      clearInterval(timer);
      console.log(ticks.length > 5 ? 'the loop went on' : 'the loop stopped', id);
      const held = machineid.get();
      let waited = false;
      const late = setTimeout(() => {
        waited = true;
        fs.writeFileSync('/var/lib/dbus/machine-id', 'late\\n');
      }, 2000);
      return machineid.machineId().then((again) => {
        clearTimeout(late);
        console.log(waited ? 'the kept identifier waited for the thread pool'
          : again === id ? 'the kept identifier settled at once' : 'another identifier');
        if (!waited) fs.writeFileSync('/var/lib/dbus/machine-id', 'held\\n');
        return held;
      }).then((bytes) => console.log(bytes.toString()));
    });
    setTimeout(() => fs.writeFileSync('/etc/machine-id', '${cases.constants.kIdFile.toString().trim()}\\n'), 200);
  `);
  assert.equal(inTree(runnerPath, root, ['/usr/bin/env', 'UV_THREADPOOL_SIZE=1', '/usr/bin/node', '/waits.js']).trim(),
    `the loop went on ${cases.constants.kId}\nthe kept identifier settled at once\nheld`);
}));

test('the README program prints the app-specific identifier', (t) => inATree(t, (runnerPath, root) => {
  const readme = fs.readFileSync(process.env.MACHINEID_README || path.join(__dirname, '..', '..', 'README.md'), 'utf8');
  const program = readme.match(/```js\n([\s\S]*?)```/);
  assert.ok(program, 'the README has a JavaScript program');
  fs.mkdirSync(path.join(root, 'node_modules'));
  fs.symlinkSync('/module', path.join(root, 'node_modules', 'machineid'));
  fs.writeFileSync(path.join(root, 'readme.mjs'), program[1]);
  put(root, 'etc/machine-id', cases.constants.kIdFile);
  assert.equal(inTree(runnerPath, root, ['/usr/bin/node', '/readme.mjs']).split(/\s/)[0],
    cases.constants.kAppOfId.toString());
}));
