// End-to-end cases of the client as exam sites meet them, in Chromium through the packed client:
// a duplicated exam tab is refused while the original keeps its session; a closed exam tab's
// session is taken over by a new tab through start({takeOver: true}); a page of another origin
// sends 100 no-cors requests while the exam page polls, and the exam page never hears "Rate
// limit exceeded"; a stand-in for a newer agent (version "2.2", a finding type the document does
// not list, with members of its own) serves a page that works, an error reply that quotes the
// secret and a start reply that fails the check leave no secret in the error, and a take-over
// whose second start the stand-in refuses stops the released session; an original tab frozen
// (CDP Page.setWebLifecycleState) still keeps its id from its copy.
// Usage: node client-cases.mjs <vantorix-agent> <unpacked client package>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { AGENT, assertReplies, browserOrSkip, collectAgentReplies, listen, pageServer,
         startAgent } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [agentBinary, packageDir] = process.argv.slice(2);
if (!agentBinary || !packageDir) {
  console.error('usage: node client-cases.mjs <vantorix-agent> <unpacked client package>');
  process.exit(2);
}
const launch = await browserOrSkip();
// A page closed on a failure leaves reply reads that fail later; the clean-up must still stop the
// agent.
process.on('unhandledRejection', (e) => console.error('after the page closed:', e?.message ?? e));
const { loadContract } = await import('./contract.mjs');
const contract = loadContract();
const handler = pageServer(packageDir, fs.readFileSync(path.join(here, 'client-page.html')));
const site = await listen(handler, 5174, 'localhost');
const otherSite = await listen(handler, 5175, 'localhost');
const EXAM = 'http://localhost:5174/';

async function openPage(context, url = EXAM) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.ready === true);
  return page;
}

// A stand-in for a newer agent: every reply as the agent sends it, with a newer version, a
// finding type the document does not list and members it does not know.
// Not shaped like the real agent's (64 hex digits): the client must remove it by value.
const STAND_IN_SECRET = 'stand-in-session-secret-2f9c';
const TAKE_OVER_SECRET = 'stand-in-take-over-secret-81d4';
function standIn() {
  let starts = 0;
  let detailedCalls = 0;
  const seen = [];
  const replies = {
    'GET /discover': () => ({ app: 'vantorix-agent', version: '2.2', port: 47890, protocol: 'vantorix://',
                              protocol_registered: true, exam_active: false, instance_locked: false,
                              secure: true, safe_mode: true, features: ['browsers'] }),
    'POST /start': (req, body) => {
      starts += 1;
      // The take-over: a start without a tab id is served, this tab's own start refused.
      if (starts === 3) return { ...untabbed(), secret: TAKE_OVER_SECRET };
      if (starts === 4) return [403, { error: 'Rate limit exceeded', success: false }];
      const reply = { started: true, session_token: 'page-token', secret: STAND_IN_SECRET,
                      locked_tab_id: 'x', clean: false, blocked_apps: [], ai_tabs: [],
                      ai_extensions: [{ name: 'Claude Code', editor: 'VS Code', type: 'mcp_server' }] };
      // The second start's reply is broken: a member of the wrong type.
      return starts === 2 ? { ...reply, clean: 'no' } : reply;
    },
    'GET /status': () => ({ running: true, version: '2.2', clean: false, exam_active: true,
                            session_token: 'page-token', blocked_apps: [], ai_tabs: [],
                            ai_extensions: [{ name: 'Claude Code', editor: 'VS Code', type: 'mcp_server' }],
                            screenshot_count: 0, markdown_paste_count: 0, uptime_seconds: 12 }),
    'GET /detailed': (req) => (++detailedCalls === 2
      // A proxy or a newer agent that quotes the request in its error.
      ? [500, { error: `Internal error serving X-Agent-Secret: ${req.headers['x-agent-secret']}`,
                success: false, request: { headers: req.headers } }]
      : { timestamp: '2026-12-16T09:30:00', clean: false, blocked_apps: [],
                              ai_tabs: {}, ai_extensions: [{ name: 'Claude Code', editor: 'VS Code',
                                                             path: '/x', type: 'mcp_server' },
                                                           { type: 'browser_assistant', browser: 'Edge',
                                                             product: 'Copilot', pids: [41, 42] }],
                              screenshot_detected: false, screenshot_count: 0, markdown_paste: null,
                              markdown_paste_count: 0,
                              violations: [{ type: 'screen_recording', timestamp: '2026-12-16T09:29:00' }] }),
    'POST /stop': () => ({ stopped: true, screenshot_count: 0, markdown_paste_count: 0, violations: [],
                           blocked_apps_seen: 0 }),
  };
  const server = http.createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': req.headers.origin ?? 'http://localhost:5174',
                   'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
                   'Access-Control-Allow-Headers': 'Content-Type, X-Agent-Secret, X-Tab-Id' };
    if (req.method === 'OPTIONS') return res.writeHead(200, cors).end();
    const make = replies[`${req.method} ${req.url}`];
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, tab: req.headers['x-tab-id'] ?? null,
                  secret: req.headers['x-agent-secret'] ?? null, body });
      const made = make ? make(req, body) : [404, { error: 'Not found', success: false }];
      const [status, reply] = Array.isArray(made) ? made : [200, made];
      res.writeHead(status, { ...cors, 'Content-Type': 'application/json' });
      res.end(JSON.stringify(reply));
    });
  });
  server.seen = seen;
  return server;
}
function untabbed() {
  return { started: true, session_token: 'page-token', secret: STAND_IN_SECRET, locked_tab_id: null,
           clean: true, blocked_apps: [], ai_tabs: [], ai_extensions: [] };
}

let browser;
let agent;
let failed = false;
let passed = 0;
const seen = [];
// The agent's replies a page received, taken before the page is closed.
const keepReplies = async (collect) => { seen.push(...await collect()); };
try {
  browser = await launch();
  const context = await browser.newContext();

  // 1. A newer agent (a stand-in; the real agent is not started yet).
  const newer = standIn();
  await new Promise((resolve) => newer.listen(0, '127.0.0.1', resolve));
  const standInUrl = `http://127.0.0.1:${newer.address().port}`;
  const page = await openPage(context);
  const n = await page.evaluate(async (baseUrl) => {
    const agent = new window.AgentClient({ baseUrl });
    const out = {};
    out.discover = await window.settle(agent.discover());
    out.version = agent.agentVersion;
    out.start = await window.settle(agent.start({ examId: 'newer' }));
    out.status = await window.settle(agent.status());
    const polled = [];
    const poller = agent.poll({ intervalMs: 2000, onStatus: (s) => { polled.push(s.ai_extensions[0].type); poller.stop(); },
                                onError: (e) => { polled.push(e.kind); poller.stop(); } });
    await poller.done;
    out.polled = polled;
    out.detailed = await window.settle(agent.detailed());
    out.quoting = await window.settle(agent.detailed());
    out.stop = await window.settle(agent.stop());
    // A start whose reply fails the check: the agent has started a session, the page keeps it.
    out.brokenStart = await window.settle(agent.start({ examId: 'newer' }));
    out.hasSessionAfterBrokenStart = agent.hasSession;
    out.stopAfterBrokenStart = await window.settle(agent.stop());
    out.takeOver = await window.settle(agent.start({ examId: 'newer', takeOver: true }));
    out.hasSessionAfterTakeOver = agent.hasSession;
    out.storage = JSON.stringify({ ...sessionStorage, ...localStorage });
    return out;
  }, standInUrl);
  newer.close();
  assert.ok(n.discover.ok, JSON.stringify(n.discover));
  assert.equal(n.discover.value.version, '2.2');
  assert.equal(n.version, '2.2');
  assert.ok(n.start.ok, JSON.stringify(n.start));
  assert.equal(n.start.value.secret, undefined);
  assert.equal(n.status.value.ai_extensions[0].type, 'mcp_server');
  assert.deepEqual(n.polled, ['mcp_server']);
  assert.deepEqual(n.detailed.value.violations[0],
                   { type: 'unknown', reported_type: 'screen_recording',
                     members: { type: 'screen_recording', timestamp: '2026-12-16T09:29:00' } });
  assert.equal(n.detailed.value.ai_extensions[0].reported_type, 'mcp_server');
  assert.deepEqual(n.detailed.value.ai_extensions[1],
                   { type: 'unknown', reported_type: 'browser_assistant',
                     members: { type: 'browser_assistant', browser: 'Edge', product: 'Copilot', pids: [41, 42] } });
  assert.equal(n.quoting.kind, 'agent_failed');
  assert.equal(n.quoting.agentMessage, 'Internal error serving X-Agent-Secret: [hidden]');
  for (const form of [...n.quoting.forms, n.quoting.message, JSON.stringify(n.quoting.reply)]) {
    assert.ok(!String(form).includes(STAND_IN_SECRET), `the secret in ${form}`);
  }
  assert.ok(n.stop.ok, JSON.stringify(n.stop));
  assert.equal(n.brokenStart.kind, 'reply_mismatch');
  assert.match(n.brokenStart.message, /reply\.clean is string, expected boolean/);
  assert.equal(n.brokenStart.reply.clean, 'no');
  for (const form of [...n.brokenStart.forms, JSON.stringify(n.brokenStart), n.storage]) {
    assert.ok(!String(form).includes(STAND_IN_SECRET), `the secret in ${form}`);
  }
  assert.equal(n.hasSessionAfterBrokenStart, true);
  assert.ok(n.stopAfterBrokenStart.ok, 'the page stops the session the broken reply started');
  // The take-over: the released session is stopped with its secret, and the error says so.
  assert.equal(n.takeOver.kind, 'take_over_failed', JSON.stringify(n.takeOver));
  assert.equal(n.takeOver.sessionLeftUnlocked, false);
  assert.equal(n.takeOver.causeKind, 'rate_limited');
  assert.equal(n.hasSessionAfterTakeOver, false);
  const takeOverRequests = newer.seen.slice(-3).map((r) => `${r.method} ${r.url} tab:${r.tab !== null}`);
  assert.deepEqual(takeOverRequests, ['POST /start tab:false', 'POST /start tab:true', 'POST /stop tab:false']);
  assert.equal(newer.seen.at(-1).secret, TAKE_OVER_SECRET);
  console.log('newer agent: version 2.2, finding types "mcp_server" and "browser_assistant" (kept as ' +
              'unknown, with its members) read; an error quoting the secret:', n.quoting.message,
              '; broken start reply:', n.brokenStart.message, '(no secret in either error); take-over ' +
              'refused at its second start:', n.takeOver.message);
  passed += 1;
  await page.close();

  agent = await startAgent(agentBinary);

  // 2. A duplicated exam tab.
  const original = await openPage(context);
  const originalReplies = collectAgentReplies(original);
  const o = await original.evaluate(async () => {
    window.agent = new window.AgentClient();
    return { start: await window.settle(window.agent.start({ examId: 'dup-exam', sessionToken: 's1' })),
             tab: window.agent.tabId };
  });
  assert.ok(o.start.ok, JSON.stringify(o.start));
  const [copy] = await Promise.all([context.waitForEvent('page'),
                                    original.evaluate(() => { window.open(location.href); })]);
  await copy.waitForFunction(() => window.ready === true);
  const copyReplies = collectAgentReplies(copy);
  const c = await copy.evaluate(async () => {
    const agent = new window.AgentClient();
    const out = { storedAtLoad: window.storedTabIdAtLoad };
    out.start = await window.settle(agent.start({ examId: 'dup-exam', sessionToken: 's1' }));
    out.status = await window.settle(agent.status());
    out.tab = agent.tabId;
    return out;
  });
  assert.equal(c.storedAtLoad, o.tab, 'the copy started with the original\'s stored id');
  assert.notEqual(c.tab, o.tab);
  assert.equal(c.start.kind, 'session_in_other_tab');
  assert.equal(c.start.agentMessage, 'Exam is already active in another tab. Only one instance allowed.');
  assert.equal(c.status.kind, 'tab_conflict');
  const kept = await original.evaluate(async () => ({
    status: await window.settle(window.agent.status()),
    detailed: await window.settle(window.agent.detailed()),
    stop: await window.settle(window.agent.stop()),
  }));
  assert.ok(kept.status.ok && kept.status.value.exam_active, JSON.stringify(kept.status));
  assert.equal(kept.status.value.session_token, 's1');
  assert.ok(kept.detailed.ok, JSON.stringify(kept.detailed));
  assert.ok(kept.stop.ok, JSON.stringify(kept.stop));
  console.log(`duplicated tab: the copy (${c.tab.slice(0, 12)}...) refused with ${c.start.kind} and ` +
              `${c.status.kind}; the original (${o.tab.slice(0, 12)}...) read, reported and stopped its session`);
  passed += 1;
  await keepReplies(copyReplies);
  await keepReplies(originalReplies);
  await copy.close();
  await original.close();

  // 2b. The original tab frozen (as Chromium freezes a background tab), then its copy opened:
  // a frozen page answers no question, but it still holds its tab id's lock.
  const frozen = await openPage(context);
  const frozenReplies = collectAgentReplies(frozen);
  const f = await frozen.evaluate(async () => {
    window.agent = new window.AgentClient();
    return { start: await window.settle(window.agent.start({ examId: 'frozen-exam', sessionToken: 's1' })),
             tab: window.agent.tabId, locks: typeof navigator.locks?.request === 'function' };
  });
  assert.ok(f.start.ok, JSON.stringify(f.start));
  assert.ok(f.locks, 'Chromium has Web Locks');
  const cdp = await context.newCDPSession(frozen);
  await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
  // The copy starts with the original's stored id, as "Duplicate tab" copies sessionStorage.
  const frozenCopy = await context.newPage();
  await frozenCopy.addInitScript((id) => sessionStorage.setItem('vantorix-agent-tab-id', id), f.tab);
  await frozenCopy.goto(EXAM);
  await frozenCopy.waitForFunction(() => window.ready === true);
  const fc = await frozenCopy.evaluate(async () => {
    const agent = new window.AgentClient();
    const out = { storedAtLoad: window.storedTabIdAtLoad };
    out.start = await window.settle(agent.start({ examId: 'frozen-exam', sessionToken: 's1' }));
    out.tab = agent.tabId;
    return out;
  });
  await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  assert.equal(fc.storedAtLoad, f.tab, 'the copy started with the original\'s stored id');
  assert.notEqual(fc.tab, f.tab, 'the copy made an id of its own');
  assert.equal(fc.start.kind, 'session_in_other_tab', JSON.stringify(fc.start));
  const thawed = await frozen.evaluate(async () => ({
    status: await window.settle(window.agent.status()),
    stop: await window.settle(window.agent.stop()),
  }));
  assert.ok(thawed.status.ok && thawed.status.value.exam_active, JSON.stringify(thawed.status));
  assert.ok(thawed.stop.ok);
  console.log(`frozen original: its copy (${fc.tab.slice(0, 12)}...) got its own id and was refused ` +
              `(${fc.start.kind}) while the original (${f.tab.slice(0, 12)}...) was frozen; thawed, ` +
              'the original read and stopped its session');
  passed += 1;
  await keepReplies(frozenReplies);
  await frozenCopy.close();
  await frozen.close();

  // 3. A closed exam tab, and the exam opened again in a new tab.
  const first = await openPage(context);
  const closedTab = await first.evaluate(async () => {
    const agent = new window.AgentClient();
    const started = await window.settle(agent.start({ examId: 'closed-exam', sessionToken: 's1' }));
    return { ok: started.ok, tab: agent.tabId };
  });
  assert.ok(closedTab.ok);
  await first.close(); // without stop()
  const reopened = await openPage(context);
  const reopenedReplies = collectAgentReplies(reopened);
  const r = await reopened.evaluate(async () => {
    const agent = new window.AgentClient();
    const out = {};
    out.plain = await window.settle(agent.start({ examId: 'closed-exam', sessionToken: 's1' }));
    // The site knows the session is this student's own and offers to continue here.
    out.takeOver = await window.settle(agent.start({ examId: 'closed-exam', sessionToken: 's1',
                                                     takeOver: true }));
    out.status = await window.settle(agent.status());
    out.tab = agent.tabId;
    out.stop = await window.settle(agent.stop());
    return out;
  });
  assert.equal(r.plain.kind, 'session_in_other_tab');
  assert.ok(r.takeOver.ok, JSON.stringify(r.takeOver));
  assert.equal(r.takeOver.value.locked_tab_id, r.tab);
  assert.notEqual(r.tab, closedTab.tab);
  assert.equal(r.status.value.exam_active, true);
  assert.ok(r.stop.ok);
  const exams = JSON.parse(fs.readFileSync(path.join(agent.work, 'exam_data.json'), 'utf8')).exams;
  // The same student's session continued: the same token, so no reset; the record saw the start.
  const record = exams['closed-exam'];
  assert.equal(record.session_count, 1);
  assert.deepEqual(record.violations, []);
  assert.equal(record.current_session_id, 's1');
  assert.ok(record.last_seen > record.first_seen, 'the take-over\'s start was recorded');
  console.log(`closed tab: the new tab was refused (${r.plain.kind}), then took the session over ` +
              `with start({takeOver: true}); identity record: session_count ${record.session_count}, ` +
              `no violations, last_seen ${record.last_seen}`);
  passed += 1;
  await keepReplies(reopenedReplies);
  await reopened.close();

  // 4. Another origin drains what it can while the exam page polls.
  const exam = await openPage(context);
  const examReplies = collectAgentReplies(exam);
  // In a browser context of its own: the browser's connections to one host are few and shared
  // by the pages of one site, so in the exam page's own context the flood would queue the exam
  // page's requests behind it in the browser, which says nothing about the agent.
  const otherContext = await browser.newContext();
  const other = await openPage(otherContext, 'http://localhost:5175/');
  const polling = exam.evaluate(async () => {
    const agent = new window.AgentClient();
    const start = await window.settle(agent.start({ examId: 'flood-exam' }));
    window.startedAt = true;
    const results = [];
    // Polls 2 s apart, at least ten and until the flood is over (the page's stop empties every
    // window), and a burst of 20 status requests of the page's own in between.
    const poller = agent.poll({ intervalMs: 2000, onStatus: (s) => {
      results.push(s.exam_active ? 'ok' : 'inactive');
      if (results.length >= 10 && window.floodDone) poller.stop();
    }, onError: (e) => {
      results.push(`${e.kind}: ${e.message}`);
      if (results.length >= 10 && window.floodDone) poller.stop();
    } });
    const burst = await Promise.all(Array.from({ length: 20 }, () => window.settle(agent.status())));
    await poller.done;
    const stop = await window.settle(agent.stop());
    return { start, results, burst: burst.map((b) => (b.ok ? 'ok' : `${b.kind}: ${b.message}`)), stop };
  });
  await exam.waitForFunction(() => window.startedAt === true);
  const flood = await other.evaluate(async (agentUrl) => {
    const sent = await Promise.all(Array.from({ length: 100 }, () =>
      fetch(`${agentUrl}/status`, { mode: 'no-cors' }).then((res) => res.type, (e) => String(e))));
    return sent;
  }, AGENT);
  // The flood did reach the agent, without an Origin: the window of requests without one is
  // used up (the exam page stops its session, which empties every window, only later).
  const drained = await fetch(`${AGENT}/status`);
  const drainedReply = await drained.json();
  await exam.evaluate(() => { window.floodDone = true; });
  const e = await polling;
  assert.ok(e.start.ok, JSON.stringify(e.start));
  assert.deepEqual(flood, Array(100).fill('opaque'), 'every no-cors request got a reply');
  const answers = [...e.results, ...e.burst];
  const limited = answers.filter((x) => x.startsWith('rate_limited'));
  assert.deepEqual(limited, [], 'the exam page heard no "Rate limit exceeded"');
  const otherFailures = answers.filter((x) => x !== 'ok');
  assert.deepEqual(otherFailures, [], 'every request of the exam page was answered');
  assert.ok(e.results.length >= 10);
  assert.ok(e.stop.ok);
  assert.equal(drained.status, 403);
  assert.equal(drainedReply.error, 'Rate limit exceeded');
  console.log(`no-cors flood: 100 requests from http://localhost:5175 answered (opaque), the ` +
              `window without origin used up ("${drainedReply.error}" to one more); the exam ` +
              `page's ${e.results.length} polls and 20 extra status requests: ${answers.length} answered, ` +
              `${limited.length} "Rate limit exceeded"`);
  passed += 1;

  await keepReplies(examReplies);
  console.log(`${assertReplies(contract, seen)} agent replies match docs/api.yaml`);
  console.log(`e2e client cases: ${passed} passed, 0 failed`);
} catch (err) {
  failed = true;
  console.error(err);
  if (agent) console.error('--- agent output ---\n' + agent.output());
} finally {
  if (browser) await browser.close();
  site.close();
  otherSite.close();
  if (agent) await agent.stop();
}
process.exit(failed ? 1 : 0);
