// End-to-end: a real Chromium page on an allowed origin drives the agent with fetch; the same
// page on a refused origin is stopped by the browser's CORS checks.
// Usage: node run.mjs <path of vantorix-agent>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { assertReplies, browserOrSkip, collectAgentReplies, startAgent } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const agentBinary = process.argv[2];
if (!agentBinary) {
  console.error('usage: node run.mjs <vantorix-agent>');
  process.exit(2);
}
const launch = await browserOrSkip();
const { loadContract } = await import('./contract.mjs');
const contract = loadContract();

const page = fs.readFileSync(path.join(here, 'page.html'));
function servePage(host, port) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page);
  });
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

const agent = await startAgent(agentBinary);
const allowed = await servePage('localhost', 5174);
const refused = await servePage('localhost', 5175);
let browser;
let failed = false;
try {
  browser = await launch();

  const tabA = await browser.newPage();
  const repliesA = collectAgentReplies(tabA);
  await tabA.goto('http://localhost:5174/');
  const r = await tabA.evaluate(() => window.examFlow());
  console.log(JSON.stringify(r, null, 1));
  assert.equal(r.discover.status, 200);
  assert.equal(r.discover.body.app, 'vantorix-agent');
  assert.equal(r.start.status, 200);
  assert.equal(r.start.body.started, true);
  assert.equal(r.start.body.session_token, 'page-token');
  assert.equal(r.start.body.locked_tab_id, r.tab);
  assert.match(r.start.body.secret, /^[0-9a-f]{64}$/);
  assert.equal(r.start.body.exam_id, 'e2e-exam');
  assert.equal(r.status.status, 200);
  assert.equal(r.status.body.exam_active, true);
  assert.equal(r.otherTab.status, 409);
  assert.equal(r.otherTab.body.error, 'instance_locked');
  assert.equal(r.detailed.status, 200);
  assert.deepEqual(Object.keys(r.detailed.body),
                   ['timestamp', 'clean', 'blocked_apps', 'ai_tabs', 'ai_extensions',
                    'screenshot_detected', 'screenshot_count', 'markdown_paste',
                    'markdown_paste_count', 'violations']);
  assert.equal(r.stop.status, 200);
  assert.equal(r.stop.body.stopped, true);
  // The User-Agent the browser sent reached the identity store.
  const examData = JSON.parse(fs.readFileSync(path.join(agent.work, 'exam_data.json'), 'utf8'));
  assert.match(examData.exams['e2e-exam'].first_browser, /Chrome/);

  const evil = await browser.newPage();
  const repliesEvil = collectAgentReplies(evil);
  await evil.goto('http://localhost:5175/');
  const e = await evil.evaluate(() => window.examFlow());
  console.log(JSON.stringify(e, null, 1));
  // A simple GET is answered 403 with the refused origin echoed, so the page may read it...
  assert.equal(e.discover.status, 403);
  assert.equal(e.discover.body.error, "Origin 'http://localhost:5175' not allowed");
  // ...but every request that needs a preflight is blocked by the browser.
  assert.match(e.start.error, /TypeError/);
  assert.match(e.status.error, /TypeError/);
  assert.match(e.detailed.error, /TypeError/);
  assert.match(e.stop.error, /TypeError/);
  const checked = assertReplies(contract, [...await repliesA(), ...await repliesEvil()]);
  assert.ok(checked >= 7, `only ${checked} replies seen`);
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
