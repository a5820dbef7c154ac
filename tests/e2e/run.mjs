// End-to-end: a real Chromium page on an allowed origin drives the agent through the packed
// client package; the same page on a refused origin gets the client's typed errors.
// Usage: node run.mjs <path of vantorix-agent> <unpacked client package>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { assertReplies, browserOrSkip, collectAgentReplies, listen, pageServer, startAgent,
         startSecret } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [agentBinary, packageDir] = process.argv.slice(2);
if (!agentBinary || !packageDir) {
  console.error('usage: node run.mjs <vantorix-agent> <unpacked client package>');
  process.exit(2);
}
const launch = await browserOrSkip();
const { loadContract } = await import('./contract.mjs');
const contract = loadContract();

const handler = pageServer(packageDir, fs.readFileSync(path.join(here, 'page.html')));
const agent = await startAgent(agentBinary);
const allowed = await listen(handler, 5174, 'localhost');
const refused = await listen(handler, 5175, 'localhost');
let browser;
let failed = false;
try {
  browser = await launch();

  const tabA = await browser.newPage();
  const repliesA = collectAgentReplies(tabA);
  await tabA.goto('http://localhost:5174/');
  const r = await tabA.evaluate(() => window.examFlow());
  console.log(JSON.stringify(r, null, 1));
  assert.equal(r.discover.value.app, 'vantorix-agent');
  assert.equal(r.permission, 'not_needed');
  assert.ok(r.start.ok, JSON.stringify(r.start));
  assert.equal(r.start.value.started, true);
  assert.equal(r.start.value.session_token, 'page-token');
  assert.equal(r.start.value.locked_tab_id, r.tab);
  assert.equal(r.start.value.exam_id, 'e2e-exam');
  assert.equal(r.start.value.secret, undefined, 'the page is not handed the secret');
  assert.equal(r.status.value.exam_active, true);
  assert.equal(r.environment.value.changes.length, 0);
  assert.equal(r.coverage.value.processes, 'all');
  assert.deepEqual(r.otherTab, { ok: false, agentError: true, kind: 'tab_conflict', status: 409,
                                 message: 'Exam locked to another tab',
                                 agentMessage: 'Exam locked to another tab' });
  assert.deepEqual(r.otherPoll, { reason: 'tab_conflict', kind: 'tab_conflict',
                                  agentMessage: 'Exam locked to another tab' });
  assert.deepEqual(r.polled, [true, true]);
  assert.deepEqual(r.pollEnd, { reason: 'stopped' });
  assert.deepEqual(Object.keys(r.detailed.value),
                   ['timestamp', 'clean', 'blocked_apps', 'ai_tabs', 'ai_extensions',
                    'screenshot_detected', 'screenshot_count', 'markdown_paste',
                    'markdown_paste_count', 'violations']);
  assert.equal(r.stop.value.stopped, true);
  assert.equal(r.hasSessionAfterStop, false);
  const seenA = await repliesA();
  const secret = startSecret(seenA);
  assert.match(secret, /^[0-9a-f]{64}$/);
  assert.ok(!r.storage.includes(secret), 'the secret is in no storage and no public member');
  // The secret went with the report and the stop only.
  assert.deepEqual(seenA.filter((x) => x.requestHeaders['x-agent-secret'] !== undefined)
                        .map((x) => [x.method, x.target, x.requestHeaders['x-agent-secret'] === secret]),
                   [['GET', '/detailed', true], ['POST', '/stop', true]]);
  // The User-Agent the browser sent reached the identity store.
  const examData = JSON.parse(fs.readFileSync(path.join(agent.work, 'exam_data.json'), 'utf8'));
  assert.match(examData.exams['e2e-exam'].first_browser, /Chrome/);

  const evil = await browser.newPage();
  const repliesEvil = collectAgentReplies(evil);
  await evil.goto('http://localhost:5175/');
  const e = await evil.evaluate(() => window.examFlow());
  console.log(JSON.stringify(e, null, 1));
  // The simple GET is answered 403 with the refused origin echoed, so the page reads it; the
  // requests that need a preflight are blocked by the browser, and the client finds out why.
  const refusal = "Origin 'http://localhost:5175' not allowed";
  for (const step of ['discover', 'start', 'status', 'environment', 'coverage', 'otherTab']) {
    assert.equal(e[step].kind, 'origin_refused', step);
    assert.equal(e[step].agentMessage, refusal, step);
    assert.equal(e[step].agentError, true, step);
  }
  for (const step of ['detailed', 'stop']) assert.equal(e[step].kind, 'no_session', step);
  const checked = assertReplies(contract, [...seenA, ...await repliesEvil()]);
  assert.ok(checked >= 9, `only ${checked} replies seen`);
  console.log(`${checked} replies match docs/api.yaml`);
  console.log('e2e: 2 passed, 0 failed');
} catch (err) {
  failed = true;
  console.error(err);
  console.error('--- agent output ---\n' + agent.output());
} finally {
  if (browser) await browser.close();
  allowed.close();
  refused.close();
  await agent.stop();
}
process.exit(failed ? 1 : 0);
