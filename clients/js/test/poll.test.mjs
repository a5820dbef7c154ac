// The poll helper's pacing: the interval within 2-5 s, a doubling pause on "Rate limit
// exceeded" up to the minute-long window, an end on a tab conflict; its promise never rejects.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { client, networkFailure, never, reply, scriptedFetch, setPermission, started, status,
         stopped } from './support.mjs';

const { AgentClient } = client;
const rate = reply(403, { error: 'Rate limit exceeded', success: false });
const conflict = reply(409, { error: 'instance_locked', message: 'Exam locked to another tab' });

function recordingSleep(waits) {
  return async (ms) => { waits.push(ms); };
}

test('pacing follows the replies and a tab conflict ends it', async () => {
  setPermission('granted');
  const waits = [];
  // Each failure without a reply costs a status request and a probe of /discover.
  const down = [networkFailure, networkFailure];
  const { fetch } = scriptedFetch([reply(200, status), rate, rate, rate, reply(200, status),
                                   ...down, ...down, ...down, reply(200, status), conflict]);
  const agent = new AgentClient({ fetch, tabId: 't', sleep: recordingSleep(waits) });
  const seen = [];
  const end = await agent.poll({
    intervalMs: 3000,
    onStatus: (s) => seen.push(s.exam_active),
    onError: (e) => seen.push(e.kind),
  }).done;
  assert.deepEqual(waits, [3000, 6000, 12000, 24000, 3000, 3000, 6000, 12000, 3000]);
  assert.deepEqual(seen, [true, 'rate_limited', 'rate_limited', 'rate_limited', true,
                          'agent_unreachable', 'agent_unreachable', 'agent_unreachable', true,
                          'tab_conflict']);
  assert.equal(end.reason, 'tab_conflict');
  assert.equal(end.error.agentMessage, 'Exam locked to another tab');
});

test('the interval is kept within the limits and the pause never passes a minute', async () => {
  setPermission('granted');
  for (const [asked, expected] of [[100, 2000], [60000, 5000], [Number.NaN, 3000], [4000, 4000]]) {
    const waits = [];
    const { fetch } = scriptedFetch([reply(200, status), ...Array(8).fill(rate), conflict]);
    const agent = new AgentClient({ fetch, tabId: 't', sleep: recordingSleep(waits) });
    await agent.poll({ intervalMs: asked }).done;
    assert.equal(waits[0], expected, `asked ${asked}`);
    assert.equal(Math.max(...waits), 60000);
    // While the agent cannot be reached: at most half a minute.
    const downWaits = [];
    const down = scriptedFetch([...Array(16).fill(networkFailure), conflict]);
    await new AgentClient({ fetch: down.fetch, tabId: 't', sleep: recordingSleep(downWaits) })
      .poll({ intervalMs: asked }).done;
    assert.equal(Math.max(...downWaits), 30000);
  }
});

test('polling ends once when the page\'s session ended or was replaced', async () => {
  const cases = [
    ['ended', { ...status, exam_active: false, session_token: null }],
    ['replaced', { ...status, session_token: 'someone-else' }],
  ];
  for (const [label, last] of cases) {
    const { fetch, requests } = scriptedFetch([reply(200, started), reply(200, status),
                                               reply(200, last), reply(200, last)]);
    const agent = new AgentClient({ fetch, tabId: 't', sleep: async () => {} });
    await agent.start();
    const seen = [];
    const end = await agent.poll({ onStatus: (s) => seen.push(s.exam_active),
                                   onError: (e) => seen.push(e.kind) }).done;
    assert.deepEqual(seen, [true, 'session_ended'], label);
    assert.equal(end.reason, 'session_ended');
    assert.equal(end.error.kind, 'session_ended');
    assert.equal(requests.length, 3, 'no request after the end');
    assert.equal(agent.hasSession, false);
  }
  // A page that started nothing sees inactive sessions as they are.
  const { fetch } = scriptedFetch([reply(200, { ...status, exam_active: false }), conflict]);
  const seen = [];
  await new AgentClient({ fetch, tabId: 't', sleep: async () => {} })
    .poll({ onStatus: (s) => seen.push(s.exam_active) }).done;
  assert.deepEqual(seen, [false]);
});

test('stop() of the client ends its polling and the request under way', async () => {
  const { fetch, requests } = scriptedFetch([reply(200, started), reply(200, stopped), never]);
  const agent = new AgentClient({ fetch, tabId: 't', sleep: async () => {} });
  await agent.start();
  const seen = [];
  // The first poll request is the one scripted to hang; stop() is sent before it.
  const stopping = agent.stop();
  const poller = agent.poll({ onError: (e) => seen.push(e.kind) });
  await stopping;
  assert.deepEqual(await poller.done, { reason: 'stopped' });
  assert.deepEqual(seen, []);
  assert.equal(requests.length, 3);
});

test('stop and an aborted signal end polling; a throwing callback does not', async () => {
  const { fetch, requests } = scriptedFetch(Array(20).fill(reply(200, status)));
  let poller;
  let calls = 0;
  const agent = new AgentClient({ fetch, sleep: async () => {} });
  const originalError = console.error;
  console.error = () => {};
  try {
    poller = agent.poll({ onStatus: () => { calls += 1; if (calls === 3) poller.stop(); throw new Error('page bug'); } });
    assert.deepEqual(await poller.done, { reason: 'stopped' });
  } finally {
    console.error = originalError;
  }
  assert.equal(calls, 3);
  assert.equal(requests.length, 3);

  const controller = new AbortController();
  controller.abort();
  const early = await agent.poll({ signal: controller.signal }).done;
  assert.equal(early.reason, 'stopped');
  assert.equal(requests.length, 3, 'an aborted signal sends nothing');
});
