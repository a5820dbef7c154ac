// The tab id: kept across reloads of one tab, shared by the clients of one page, and made anew
// in a copy of the tab (sessionStorage copied by "Duplicate tab" or window.open), which the page
// tells apart by asking the site's other live pages at load.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Worker } from 'node:worker_threads';

import { client, fakeSessionStorage, modulePath, scriptedFetch } from './support.mjs';

const { AgentClient } = client;

// Another page of the same site, in a realm of its own (a worker), with the session storage it
// starts with; it loads the client, waits for its id to settle and reports it. With `stay`, it
// keeps running (a live tab) until its worker is ended.
function otherPage(storage, stay = false) {
  const code = `
    const { parentPort, workerData } = require('node:worker_threads');
    const items = new Map(workerData.storage);
    globalThis.sessionStorage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, v) };
    globalThis.crypto ??= require('node:crypto').webcrypto;
    import(workerData.modulePath).then(async ({ AgentClient }) => {
      const agent = new AgentClient();
      await agent.ready;
      parentPort.postMessage({ tabId: agent.tabId, storage: [...items] });
      if (workerData.stay) setInterval(() => {}, 1000); else agent.close();
    });`;
  const worker = new Worker(code, { eval: true, workerData: { storage, modulePath, stay } });
  const report = new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  return { report, end: () => worker.terminate() };
}

test('a reloaded tab keeps its id; clients of one page share it', async () => {
  fakeSessionStorage();
  const first = new AgentClient({ fetch: scriptedFetch([]).fetch });
  await first.ready;
  assert.match(first.tabId, /^tab-[0-9a-f]{32}$/);
  const sameHere = new AgentClient();
  await sameHere.ready;
  assert.equal(sameHere.tabId, first.tabId, 'a second client of the page');
  first.close();
  sameHere.close();
  // The reload: the old page is gone, the new one finds its id in the tab's storage.
  const reloaded = otherPage([['vantorix-agent-tab-id', first.tabId]]);
  assert.equal((await reloaded.report).tabId, first.tabId);
  await reloaded.end();
  fakeSessionStorage(); // another tab has its own session storage
  const other = new AgentClient();
  assert.notEqual(other.tabId, first.tabId);
  other.close();
});

test('a copy of a live tab gets its own id; the original keeps its id', async () => {
  const originalStorage = fakeSessionStorage();
  const original = new AgentClient();
  await original.ready;
  const id = original.tabId;
  // The copy starts with the original's storage and keeps its new id there.
  const copy = otherPage(originalStorage.contents, true);
  const copied = await copy.report;
  assert.notEqual(copied.tabId, id);
  assert.match(copied.tabId, /^tab-[0-9a-f]{32}$/);
  assert.deepEqual(copied.storage, [['vantorix-agent-tab-id', copied.tabId]]);
  assert.equal(original.tabId, id);
  assert.deepEqual(originalStorage.contents, [['vantorix-agent-tab-id', id]]);
  // A copy of the copy, while both live: a third id.
  const third = otherPage(copied.storage);
  assert.ok(![id, copied.tabId].includes((await third.report).tabId));
  await third.end();
  await copy.end();
  // A client's first request waits for the id to settle and sends it.
  const { fetch, requests } = scriptedFetch([{ status: 200, body: {} }]);
  const next = new AgentClient({ fetch });
  await next.status().catch(() => {});
  assert.equal(requests[0].headers['X-Tab-Id'], id);
  next.close();
  original.close();
});

test('storage that throws (a sandboxed frame) still gives an id', async () => {
  Object.defineProperty(globalThis, 'sessionStorage', {
    get() { throw new DOMException('denied', 'SecurityError'); }, configurable: true });
  const agent = new AgentClient();
  await agent.ready;
  assert.match(agent.tabId, /^tab-[0-9a-f]{32}$/);
  agent.close();
});

// The browser's Web Locks, shared by the pages of a site: a lock another page holds is granted
// here only once that page lets go.
function fakeLocks() {
  const held = new Set();
  const waiting = [];
  const grant = (name, hold) => {
    held.add(name);
    Promise.resolve(hold({ name })).finally(() => release(name));
  };
  const release = (name) => {
    held.delete(name);
    const next = waiting.findIndex((w) => w.name === name);
    if (next >= 0) waiting.splice(next, 1)[0].grant();
  };
  const locks = {
    request(name, options, hold) {
      return new Promise((resolve, reject) => {
        const take = () => grant(name, async (lock) => resolve(await hold(lock)));
        if (!held.has(name)) return take();
        const entry = { name, grant: take };
        waiting.push(entry);
        options.signal?.addEventListener('abort', () => {
          waiting.splice(waiting.indexOf(entry), 1);
          reject(new DOMException('aborted', 'AbortError'));
        });
      });
    },
  };
  Object.defineProperty(globalThis, 'navigator', { value: { locks }, configurable: true, writable: true });
  return {
    held,
    // Another page holding `name` (a frozen original never lets go by itself).
    holdElsewhere(name) {
      let done;
      grant(name, () => new Promise((resolve) => { done = resolve; }));
      return () => done();
    },
    remove() { Object.defineProperty(globalThis, 'navigator', { value: undefined, configurable: true, writable: true }); },
  };
}

test('with Web Locks: a copy of a frozen original gets its own id; a reload or a closed original keeps it', async () => {
  const locks = fakeLocks();
  try {
    const lockOf = (id) => `vantorix-agent-tab-${id}`;
    // The original holds its id's lock and answers nothing (frozen): the copy still tells.
    const frozenId = 'tab-' + 'a'.repeat(32);
    locks.holdElsewhere(lockOf(frozenId));
    const storage = fakeSessionStorage([['vantorix-agent-tab-id', frozenId]]);
    const copy = new AgentClient();
    await copy.ready;
    assert.notEqual(copy.tabId, frozenId);
    assert.deepEqual(storage.contents, [['vantorix-agent-tab-id', copy.tabId]]);
    assert.ok(locks.held.has(lockOf(copy.tabId)), 'the copy holds its own id\'s lock');
    const second = new AgentClient();
    await second.ready;
    assert.equal(second.tabId, copy.tabId, 'a second client of the page shares the id');
    // A reload: the old page lets go of the lock while the new one waits for it.
    const reloadedId = 'tab-' + 'b'.repeat(32);
    const letGo = locks.holdElsewhere(lockOf(reloadedId));
    fakeSessionStorage([['vantorix-agent-tab-id', reloadedId]]);
    const reloaded = new AgentClient();
    setTimeout(letGo, 30);
    await reloaded.ready;
    assert.equal(reloaded.tabId, reloadedId);
    // The original was closed: nobody holds the lock.
    const closedId = 'tab-' + 'c'.repeat(32);
    fakeSessionStorage([['vantorix-agent-tab-id', closedId]]);
    const reopened = new AgentClient();
    await reopened.ready;
    assert.equal(reopened.tabId, closedId);
    for (const a of [copy, second, reloaded, reopened]) a.close();
  } finally {
    locks.remove();
  }
});
