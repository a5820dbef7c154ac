// The poll helper's pacing: the interval within 2-5 s, a doubling pause on "Rate limit
// exceeded" up to the minute-long window, an end on a tab conflict; its promise never rejects.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { client, networkFailure, reply, scriptedFetch, setPermission, status } from './support.mjs';

const { AgentClient } = client;
const rate = reply(403, { error: 'Rate limit exceeded', success: false });
const conflict = reply(409, { error: 'instance_locked', message: 'Exam locked to another tab' });

function recordingSleep(waits) {
  return async (ms) => { waits.push(ms); };
}

test('pacing follows the replies and a tab conflict ends it', async () => {
  setPermission('granted');
  const waits = [];
  const { fetch } = scriptedFetch([reply(200, status), rate, rate, rate, reply(200, status),
                                   networkFailure, networkFailure, reply(200, status), conflict]);
  const agent = new AgentClient({ fetch, tabId: 't', sleep: recordingSleep(waits) });
  const seen = [];
  const end = await agent.poll({
    intervalMs: 3000,
    onStatus: (s) => seen.push(s.exam_active),
    onError: (e) => seen.push(e.kind),
  }).done;
  assert.deepEqual(waits, [3000, 6000, 12000, 24000, 3000, 3000, 3000]);
  assert.deepEqual(seen, [true, 'rate_limited', 'rate_limited', 'rate_limited', true,
                          'agent_unreachable', true, 'tab_conflict']);
  assert.equal(end.reason, 'tab_conflict');
  assert.equal(end.error.agentMessage, 'Exam locked to another tab');
});

test('the interval is kept within the limits and the pause never passes a minute', async () => {
  for (const [asked, expected] of [[100, 2000], [60000, 5000], [Number.NaN, 3000], [4000, 4000]]) {
    const waits = [];
    const { fetch } = scriptedFetch([reply(200, status), ...Array(8).fill(rate), conflict]);
    const agent = new AgentClient({ fetch, sleep: recordingSleep(waits) });
    await agent.poll({ intervalMs: asked }).done;
    assert.equal(waits[0], expected, `asked ${asked}`);
    assert.equal(Math.max(...waits), 60000);
  }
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
