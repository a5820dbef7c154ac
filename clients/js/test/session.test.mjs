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

test('a start refused by the tab lock has its own kind; takeOver moves the session here', async () => {
  const locked = reply(409, { error: 'instance_locked',
                              message: 'Exam is already active in another tab. Only one instance allowed.',
                              locked_tab_id: 'tab-aaaa...' });
  const untabbed = { ...started, secret: 'cd'.repeat(32), locked_tab_id: null };
  const { fetch, requests } = scriptedFetch([locked, reply(200, untabbed), reply(200, started),
                                             reply(200, scan)]);
  const agent = new AgentClient({ fetch, tabId: 'tab-1' });
  await assert.rejects(agent.start({ examId: 'exam-7', sessionToken: 'tok' }),
                       (e) => e.kind === 'session_in_other_tab' && e.status === 409 &&
                              e.agentMessage.startsWith('Exam is already active in another tab'));
  assert.equal(agent.hasSession, false);
  const session = await agent.start({ examId: 'exam-7', sessionToken: 'tok', takeOver: true });
  assert.equal(session.locked_tab_id, 'tab-1');
  // First a start without a tab id (and without the exam, which the second start records),
  // then this tab's own.
  const [, release, own] = requests;
  assert.equal(release.headers['X-Tab-Id'], undefined);
  assert.deepEqual(JSON.parse(release.body), {});
  assert.equal(own.headers['X-Tab-Id'], 'tab-1');
  assert.deepEqual(JSON.parse(own.body), { exam_id: 'exam-7', session_token: 'tok' });
  await agent.detailed();
  assert.equal(requests[3].headers['X-Agent-Secret'], secret, 'the second start\'s secret');
});

test('a take-over whose second start fails stops the released session, or says it runs unlocked', async () => {
  const released = 'cd'.repeat(32);
  const untabbed = { ...started, secret: released, locked_tab_id: null };
  const limited = reply(403, { error: 'Rate limit exceeded', success: false });
  const stopped = reply(200, { stopped: true, screenshot_count: 0, markdown_paste_count: 0, violations: [] });
  const locked = reply(409, { error: 'instance_locked',
                              message: 'Exam is already active in another tab. Only one instance allowed.',
                              locked_tab_id: 'tab-bbbb...' });
  const cases = [
    // Stopped: no session is left, locked or not.
    { script: [reply(200, untabbed), limited, stopped], leftUnlocked: false, hasSession: false },
    // Another tab started in between: the released session is gone already.
    { script: [reply(200, untabbed), locked, reply(403, { error: 'Invalid session secret', success: false })],
      leftUnlocked: false, hasSession: false },
    // The stop fails too: the unlocked session runs on, and the page can still stop it.
    { script: [reply(200, untabbed), limited, limited], leftUnlocked: true, hasSession: true },
  ];
  for (const c of cases) {
    const { fetch, requests } = scriptedFetch([...c.script]);
    const agent = new AgentClient({ fetch, tabId: 'tab-1' });
    await assert.rejects(agent.start({ takeOver: true }), (e) => {
      assert.equal(e.kind, 'take_over_failed');
      assert.equal(e.sessionLeftUnlocked, c.leftUnlocked);
      assert.match(e.message, c.leftUnlocked ? /runs on, locked to no tab/ : /was stopped/);
      assert.equal(e.cause.kind, c.script[1].status === 409 ? 'session_in_other_tab' : 'rate_limited');
      return true;
    });
    assert.equal(requests[2].url.endsWith('/stop'), true);
    assert.equal(requests[2].headers['X-Agent-Secret'], released);
    assert.equal(agent.hasSession, c.hasSession, JSON.stringify(c.script[2]));
  }
  // A second start that the agent carried out but whose reply fails the check: the session is
  // this tab's, nothing is stopped.
  const { fetch, requests } = scriptedFetch([reply(200, untabbed), reply(200, { ...started, clean: 'x' })]);
  const agent = new AgentClient({ fetch, tabId: 'tab-1' });
  await assert.rejects(agent.start({ takeOver: true }), (e) => e.kind === 'reply_mismatch');
  assert.equal(requests.length, 2);
  assert.equal(agent.hasSession, true);
});

test('browsers() reads the browser checks with this tab\'s id, guarded like environment()', async () => {
  const found = {
    browsers: [{ browser: 'Chrome', profile: 'Default', running: true }],
    ai_extensions: [{ browser: 'Chrome', profile: 'Default', id: 'abcdefghijklmnopabcdefghijklmnop',
                      name: 'ChatGPT Sidebar', version: '1.2.3', enabled: true, unpacked: false,
                      product: 'ChatGPT', kind: 'assistant' }],
    other_extensions: 4,
    open_tabs: [{ browser: 'Chrome', profile: 'Default', site: 'ChatGPT', matched: 'host',
                  host: 'chatgpt.com', keyword: 'chatgpt.com' }],
    automation: [], ai_browsers: [],
    built_in_ai: [{ browser: 'Chrome', profile: 'Default', assistant: 'Gemini in Chrome',
                    state: 'enabled', provider: null, last_used: null,
                    evidence: ['glic.launcher_enabled = true'] }],
    sources: [{ browser: 'Chrome', profile: 'Default', extensions: 'read', tabs: 'read',
                built_in_ai: 'read' }],
    checked_at: '2026-12-16T09:30:00.123456',
    changes: [{ at: '2026-12-16T09:20:15.5', what: 'open_tab', detail: 'ChatGPT tab open in Chrome (Default)' }],
  };
  const { fetch, requests } = scriptedFetch([
    reply(200, found),
    reply(409, { error: 'instance_locked', message: 'Exam locked to another tab' }),
    reply(403, { error: 'Rate limit exceeded', success: false }),
    reply(200, { ...found, other_extensions: 'four' }),
    reply(404, { error: 'Not found', success: false }),
  ]);
  const agent = new AgentClient({ fetch, tabId: 'tab-1' });
  const result = await agent.browsers();
  assert.deepEqual(result, found);
  assert.equal(requests[0].method, 'GET');
  assert.equal(new URL(requests[0].url).pathname, '/browsers');
  assert.equal(requests[0].headers['X-Tab-Id'], 'tab-1');
  for (const kind of ['tab_conflict', 'rate_limited', 'reply_mismatch', 'reply_mismatch']) {
    await assert.rejects(agent.browsers(), (e) => e.kind === kind && e.operation === 'browsers');
  }
});
