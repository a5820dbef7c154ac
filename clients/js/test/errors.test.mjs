// Every failure reaches the page as an AgentError whose kind says what to show, carrying the
// agent's own message.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { client, discovery, networkFailure, never, reply, scriptedFetch, setPermission,
         status } from './support.mjs';

const { AgentClient, AgentError } = client;
const unhandled = [];
process.on('unhandledRejection', (e) => unhandled.push(e));
beforeEach(() => setPermission(undefined));

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    assert.ok(error instanceof AgentError, `not an AgentError: ${error}`);
    return error;
  }
  assert.fail('the call succeeded');
}

test('agent replies map to kinds with the agent\'s message', async () => {
  const cases = [
    [reply(403, { error: "Origin 'https://quiz.example' not allowed", success: false }), 'origin_refused', "Origin 'https://quiz.example' not allowed"],
    [reply(403, { error: 'Rate limit exceeded', success: false }), 'rate_limited', 'Rate limit exceeded'],
    [reply(409, { error: 'instance_locked', message: 'Exam locked to another tab' }), 'tab_conflict', 'Exam locked to another tab'],
    [reply(500, { error: 'Internal error', success: false }), 'agent_failed', 'Internal error'],
    // An agent without this endpoint (older than the client).
    [reply(404, { error: 'Not found', success: false }), 'reply_mismatch', 'Not found'],
    // Replies that do not follow the document.
    [reply(200, { ...status, exam_active: undefined }), 'reply_mismatch', undefined],
    [reply(200, { ...status, screenshot_count: '0' }), 'reply_mismatch', undefined],
    [reply(200, { ...status, version: '2.0' }), 'reply_mismatch', undefined],
    [reply(200, '<html>proxy page</html>'), 'reply_mismatch', undefined],
    [reply(409, { error: 'instance_locked' }), 'reply_mismatch', undefined],
    [reply(418, { teapot: true }), 'reply_mismatch', undefined],
  ];
  for (const [answer, kind, agentMessage] of cases) {
    const { fetch } = scriptedFetch([answer]);
    const error = await failure(new AgentClient({ fetch, tabId: 'tab-1' }).status());
    const label = JSON.stringify(answer);
    assert.equal(error.kind, kind, label);
    assert.equal(error.agentMessage, agentMessage, label);
    assert.equal(error.operation, 'status', label);
    assert.equal(error.status, answer.status, label);
    if (agentMessage && kind !== 'reply_mismatch') assert.equal(error.message, agentMessage);
  }
  assert.deepEqual(unhandled, []);
});

test('a reply with members the document does not list is accepted', async () => {
  const { fetch } = scriptedFetch([reply(200, { ...status, uptime: 5 })]);
  assert.equal((await new AgentClient({ fetch }).status()).exam_active, true);
});

test('no reply at all is explained by the permission and a simple request', async () => {
  const cases = [
    // Local Network Access refused: no probe is needed.
    { permission: 'denied', script: [networkFailure], kind: 'permission_denied' },
    // The preflighted request failed, the simple one is readable: a refused origin.
    { permission: 'granted',
      script: [networkFailure, reply(403, { error: "Origin 'https://x.example' not allowed", success: false })],
      kind: 'origin_refused', agentMessage: "Origin 'https://x.example' not allowed" },
    { permission: 'prompt', script: [networkFailure, networkFailure], kind: 'permission_required' },
    { permission: 'granted', script: [networkFailure, networkFailure], kind: 'agent_unreachable' },
    // A page on this device needs no permission, though the browser says it is not granted.
    { permission: 'prompt', page: 'http://localhost:5174/', script: [networkFailure, networkFailure],
      kind: 'agent_unreachable' },
    // A browser without the permission API.
    { permission: undefined, script: [networkFailure, networkFailure], kind: 'agent_unreachable' },
    // The agent is there and answers the simple request: not a refusal.
    { permission: 'granted', script: [networkFailure, reply(200, discovery)], kind: 'agent_unreachable' },
  ];
  for (const c of cases) {
    setPermission(c.permission);
    Object.defineProperty(globalThis, 'location', { value: c.page ? new URL(c.page) : undefined,
                                                   configurable: true, writable: true });
    const { fetch, requests } = scriptedFetch([...c.script]);
    const error = await failure(new AgentClient({ fetch, tabId: 't' }).status());
    assert.equal(error.kind, c.kind, JSON.stringify(c));
    assert.equal(error.agentMessage, c.agentMessage);
    assert.equal(requests.length, c.script.length, 'every scripted request was made');
    if (c.script.length > 1) assert.equal(new URL(requests[1].url).pathname, '/discover');
  }
});

test('discover failing is not probed again', async () => {
  setPermission('granted');
  const { fetch, requests } = scriptedFetch([networkFailure]);
  const error = await failure(new AgentClient({ fetch }).discover());
  assert.equal(error.kind, 'agent_unreachable');
  assert.equal(requests.length, 1);
});

test('a request that never ends times out as unreachable', async () => {
  const { fetch } = scriptedFetch([never]);
  const error = await failure(new AgentClient({ fetch, timeoutMs: 50 }).coverage());
  assert.equal(error.kind, 'agent_unreachable');
  assert.match(error.message, /did not answer GET \/coverage within 0.05 s/);
});
