// The session secret stays inside the client object; the tab id is made once per tab.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { client, fakeSessionStorage, reply, scan, scriptedFetch, secret, started,
         stopped } from './support.mjs';

const { AgentClient } = client;

test('start keeps the secret to itself and sends it where it is needed', async () => {
  const storage = fakeSessionStorage();
  const { fetch, requests } = scriptedFetch([reply(200, started), reply(200, scan),
                                             reply(200, stopped)]);
  const agent = new AgentClient({ fetch });
  const session = await agent.start({ examId: 'exam-7', sessionToken: 'tok' });

  assert.equal(session.started, true);
  assert.ok(!('secret' in session), 'the page never receives the secret');
  assert.ok(!JSON.stringify(session).includes(secret));
  assert.ok(!JSON.stringify(Object.entries(agent)).includes(secret), 'not in a public member');
  assert.ok(!JSON.stringify(storage.contents).includes(secret), 'not in storage');
  assert.equal(agent.hasSession, true);

  const [start] = requests;
  assert.equal(start.method, 'POST');
  assert.equal(new URL(start.url).pathname, '/start');
  assert.deepEqual(JSON.parse(start.body), { exam_id: 'exam-7', session_token: 'tok' });
  assert.equal(start.headers['X-Tab-Id'], agent.tabId);
  assert.equal(start.headers['Content-Type'], 'application/json');
  assert.ok(!('X-Agent-Secret' in start.headers));

  await agent.detailed();
  assert.equal(requests[1].headers['X-Agent-Secret'], secret);
  const result = await agent.stop();
  assert.equal(requests[2].headers['X-Agent-Secret'], secret);
  assert.equal(result.violations[0].type, 'clipboard_screenshot');
  assert.equal(agent.hasSession, false);
});

test('without a session, detailed and stop fail without asking the agent', async () => {
  const { fetch, requests } = scriptedFetch([]);
  const agent = new AgentClient({ fetch, tabId: 't' });
  for (const call of [() => agent.detailed(), () => agent.stop()]) {
    await assert.rejects(call(), (e) => e.kind === 'no_session');
  }
  assert.equal(requests.length, 0);
});

test('a refused secret ends the page\'s session; other failures keep it', async () => {
  const { fetch, requests } = scriptedFetch([
    reply(200, started),
    reply(403, { error: 'Rate limit exceeded', success: false }),
    reply(403, { error: 'Invalid session secret', success: false }),
  ]);
  const agent = new AgentClient({ fetch, tabId: 't' });
  await agent.start();
  await assert.rejects(agent.detailed(), (e) => e.kind === 'rate_limited');
  assert.equal(agent.hasSession, true);
  await assert.rejects(agent.stop(), (e) => e.kind === 'secret_refused' &&
                                           e.agentMessage === 'Invalid session secret');
  assert.equal(agent.hasSession, false);
  await assert.rejects(agent.detailed(), (e) => e.kind === 'no_session');
  assert.equal(requests.length, 3);
});

test('the tab id lasts across reloads of the tab and differs between tabs', async () => {
  fakeSessionStorage();
  const first = new AgentClient({ fetch: scriptedFetch([]).fetch });
  const reloaded = new AgentClient({ fetch: scriptedFetch([]).fetch });
  assert.match(first.tabId, /^tab-[0-9a-f]{32}$/);
  assert.equal(reloaded.tabId, first.tabId);
  fakeSessionStorage(); // another tab has its own session storage
  assert.notEqual(new AgentClient().tabId, first.tabId);
  // Storage that throws (a sandboxed frame) still gives an id.
  Object.defineProperty(globalThis, 'sessionStorage', {
    get() { throw new DOMException('denied', 'SecurityError'); }, configurable: true });
  assert.match(new AgentClient().tabId, /^tab-[0-9a-f]{32}$/);
});
