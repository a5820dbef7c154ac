// Every failure reaches the page as an AgentError whose kind says what to show, carrying the
// agent's own message.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { inspect } from 'node:util';

import { client, discovery, networkFailure, never, reply, scan, scriptedFetch, secret,
         setPermission, started, status } from './support.mjs';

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
    [reply(200, { ...status, version: 2.2 }), 'reply_mismatch', undefined],
    [reply(200, { ...status, ai_extensions: [{ name: 'x', editor: 'y' }] }), 'reply_mismatch', undefined],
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

test('a newer agent is read: another version, words the document lacks, more members', async () => {
  const newer = { ...status, version: '2.2', uptime: 5, clean: false,
                  ai_extensions: [{ name: 'Copilot', editor: 'VS Code', type: 'mcp_server' }] };
  const report = { ...scan, clean: false,
                   violations: [{ type: 'screen_share', timestamp: '2026-12-16T09:30:00', app: 'x' }],
                   ai_extensions: [{ name: 'Cursor', editor: 'Cursor', path: '/opt', type: 'ai_agent' }] };
  const { fetch } = scriptedFetch([reply(200, { ...discovery, version: '2.2', app: 'vantorix-agent-pro' }),
                                   reply(200, started), reply(200, newer), reply(200, report)]);
  const agent = new AgentClient({ fetch, tabId: 't' });
  assert.equal(agent.agentVersion, null);
  assert.equal((await agent.discover()).version, '2.2');
  assert.equal(agent.agentVersion, '2.2');
  await agent.start();
  const s = await agent.status();
  assert.equal(s.ai_extensions[0].type, 'mcp_server');
  assert.equal(s.uptime, 5);
  // A violation type this client does not know is kept as an unknown entry with all it said.
  assert.deepEqual((await agent.detailed()).violations[0],
                   { type: 'unknown', reported_type: 'screen_share',
                     members: { type: 'screen_share', timestamp: '2026-12-16T09:30:00', app: 'x' } });
});

test('finding types the client does not know, with members of their own, are kept as unknown entries', async () => {
  const assistant = { type: 'browser_assistant', browser: 'Edge', product: 'Copilot', pids: [4, 5] };
  const report = { ...scan, clean: false, future_member: { nested: true },
                   ai_extensions: [{ name: 'Cody', editor: 'VS Code', folder: 'cody', path: '/x',
                                     type: 'extension', marketplace: 'open-vsx' }, assistant],
                   violations: [{ type: 'markdown_paste', timestamp: '2026-12-16T09:30:00', patterns: ['x'] },
                                { type: 'screen_recording', since: 3 }] };
  const newerStart = { ...started, exam_id: 'e', session_count: 2, is_first_session: false,
                       device_id: 'd', identity_violations: [{ type: 'DEVICE_SWITCH', severity: 'HIGH' }] };
  const { fetch } = scriptedFetch([reply(200, newerStart), reply(200, report)]);
  const agent = new AgentClient({ fetch, tabId: 't' });
  const session = await agent.start({ examId: 'e' });
  assert.deepEqual(session.identity_violations,
                   [{ type: 'unknown', reported_type: 'DEVICE_SWITCH',
                      members: { type: 'DEVICE_SWITCH', severity: 'HIGH' } }]);
  const result = await agent.detailed();
  assert.equal(result.ai_extensions[0].type, 'extension', 'a known type stays as it is');
  assert.equal(result.ai_extensions[0].marketplace, 'open-vsx', 'with its added member');
  assert.deepEqual(result.ai_extensions[1], { type: 'unknown', reported_type: 'browser_assistant',
                                              members: assistant });
  assert.equal(result.violations[0].type, 'markdown_paste');
  assert.equal(result.violations[1].reported_type, 'screen_recording');
  assert.deepEqual(result.future_member, { nested: true });
  // Still a mismatch: a known type with a known member of the wrong type, or no type text.
  const wrong = [
    { ...scan, ai_extensions: [{ name: 'Cody', editor: 'VS Code', folder: 3, path: '/x', type: 'extension' }] },
    { ...scan, violations: [{ type: 'clipboard_screenshot' }] },
    { ...scan, violations: [{ type: 7, timestamp: 'x' }] },
    { ...scan, violations: ['screen_recording'] },
  ];
  for (const body of wrong) {
    const scripted = scriptedFetch([reply(200, started), reply(200, body)]);
    const other = new AgentClient({ fetch: scripted.fetch, tabId: 't' });
    await other.start();
    assert.equal((await failure(other.detailed())).kind, 'reply_mismatch', JSON.stringify(body));
  }
});

test('an error reply that quotes the secret puts it in no part of the error', async () => {
  // The secret by value, whatever its form (a stand-in's secret need not be 64 hex digits), and
  // anything shaped like one.
  const odd = 'not-hex-but-secret-42';
  for (const key of [secret, odd]) {
    const quoting = [
      reply(500, { error: `Internal error for X-Agent-Secret: ${key}`, success: false }),
      reply(403, { error: `Invalid session secret ${key}`, success: false }),
      reply(404, { error: `Not found: /detailed?secret=${key}`, success: false }),
      reply(418, { echo: { 'X-Agent-Secret': key }, [key]: 1 }),
      reply(502, `<html>proxy could not forward ${key}</html>`),
      reply(200, { ...scan, clean: `x${key}` }),
    ];
    for (const answer of quoting) {
      const { fetch } = scriptedFetch([reply(200, { ...started, secret: key }), answer]);
      const agent = new AgentClient({ fetch, tabId: 't' });
      await agent.start();
      const error = await failure(agent.detailed());
      const forms = [String(error), error.message, error.stack, JSON.stringify(error),
                     String(error.agentMessage), JSON.stringify(error.reply),
                     inspect(error, { depth: 10 })];
      for (const form of forms) assert.ok(!form.includes(key), `secret in ${form}`);
      if (answer.status === 500) assert.equal(error.agentMessage, 'Internal error for X-Agent-Secret: [hidden]');
    }
  }
});

test('a start reply that fails the check keeps the secret and puts it in no error', async () => {
  const broken = { ...started, clean: 'yes' };
  const notJson = `{"started": true, "secret": "${secret}", `;
  for (const answer of [reply(200, broken), reply(200, notJson)]) {
    const { fetch, requests } = scriptedFetch([answer, reply(200, scan)]);
    const agent = new AgentClient({ fetch, tabId: 't' });
    const error = await failure(agent.start({ examId: 'e' }));
    assert.equal(error.kind, 'reply_mismatch');
    const forms = [String(error), error.message, error.stack, JSON.stringify(error),
                   JSON.stringify(error.reply), inspect(error, { depth: 10 }),
                   inspect(error.cause)];
    for (const form of forms) assert.ok(!String(form).includes(secret), `secret in ${form}`);
    if (typeof answer.body === 'object') {
      // The page can still read and stop the session the agent started.
      assert.equal(error.reply.clean, 'yes');
      assert.ok(!('secret' in error.reply));
      assert.equal(agent.hasSession, true);
      await agent.detailed();
      assert.equal(requests[1].headers['X-Agent-Secret'], secret);
    }
  }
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

test('a request that never ends times out: unreachable, or waiting for the permission', async () => {
  for (const [permission, kind] of [['granted', 'agent_unreachable'], ['prompt', 'permission_required'],
                                    ['denied', 'permission_denied']]) {
    setPermission(permission);
    const { fetch, requests } = scriptedFetch([never]);
    const error = await failure(new AgentClient({ fetch, timeoutMs: 50, tabId: 't' }).coverage());
    assert.equal(error.kind, kind, permission);
    if (kind === 'agent_unreachable') assert.match(error.message, /did not answer GET \/coverage within 0.05 s/);
    assert.equal(requests.length, 1);
  }
});

test('every call takes a signal; a cancelled call fails as aborted and probes nothing', async () => {
  setPermission('granted');
  const calls = [
    (a, signal) => a.discover({ signal }), (a, signal) => a.start({ signal }),
    (a, signal) => a.status({ signal }), (a, signal) => a.environment({ signal }),
    (a, signal) => a.browsers({ signal }), (a, signal) => a.coverage({ signal }),
  ];
  for (const call of calls) {
    // Cancelled before: nothing is sent.
    const before = scriptedFetch([]);
    const done = new AbortController();
    done.abort();
    const first = await failure(call(new AgentClient({ fetch: before.fetch, tabId: 't' }), done.signal));
    assert.equal(first.kind, 'aborted');
    assert.equal(before.requests.length, 0);
    // Cancelled while the agent takes its time.
    const during = scriptedFetch([never]);
    const later = new AbortController();
    const pending = call(new AgentClient({ fetch: during.fetch, tabId: 't' }), later.signal);
    setTimeout(() => later.abort(), 10);
    const second = await failure(pending);
    assert.equal(second.kind, 'aborted', String(call));
    assert.equal(during.requests.length, 1, 'no probe after an abort');
  }
  // detailed and stop, with a session.
  for (const name of ['detailed', 'stop']) {
    const { fetch, requests } = scriptedFetch([reply(200, started), never]);
    const agent = new AgentClient({ fetch, tabId: 't' });
    await agent.start();
    const controller = new AbortController();
    const pending = agent[name]({ signal: controller.signal });
    controller.abort();
    assert.equal((await failure(pending)).kind, 'aborted');
    assert.equal(requests.length, 2);
    assert.equal(agent.hasSession, true, 'a cancelled call keeps the session');
  }
});
