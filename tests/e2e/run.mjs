// End-to-end: a real Chromium page on an allowed origin drives the agent with fetch; the same
// page on a refused origin is stopped by the browser's CORS checks.
// Usage: node run.mjs <path of vantorix-agent>
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const agentBinary = process.argv[2];
if (!agentBinary) {
  console.error('usage: node run.mjs <vantorix-agent>');
  process.exit(2);
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.error('playwright-core is not installed (npm ci --prefix tests/e2e)');
  process.exit(77);
}
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(browserPath)) {
  console.error(`no browser at ${browserPath}`);
  process.exit(77);
}

const page = fs.readFileSync(path.join(here, 'page.html'));
function servePage(host, port) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page);
  });
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

function waitForPort(port, ms) {
  const deadline = Date.now() + ms;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const sock = net.connect(port, '127.0.0.1');
      sock.once('connect', () => { sock.destroy(); resolve(); });
      sock.once('error', () => {
        sock.destroy();
        if (Date.now() > deadline) reject(new Error('agent did not start'));
        else setTimeout(attempt, 100);
      });
    };
    attempt();
  });
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorix-e2e-'));
const home = path.join(work, 'home');
fs.mkdirSync(home);
const binary = path.join(work, 'vantorix-agent');
fs.copyFileSync(agentBinary, binary);
fs.chmodSync(binary, 0o755);
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
              XDG_DATA_HOME: path.join(home, '.local/share') };
delete env.DISPLAY;
const agent = spawn(binary, [], { cwd: work, env, stdio: ['ignore', 'pipe', 'pipe'] });
let agentOutput = '';
agent.stdout.on('data', (d) => { agentOutput += d; });
agent.stderr.on('data', (d) => { agentOutput += d; });

const allowed = await servePage('localhost', 5174);
const refused = await servePage('localhost', 5175);
let browser;
let failed = false;
try {
  await waitForPort(47890, 30000);
  browser = await chromium.launch({
    executablePath: browserPath,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });

  const tabA = await browser.newPage();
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
  const examData = JSON.parse(fs.readFileSync(path.join(work, 'exam_data.json'), 'utf8'));
  assert.match(examData.exams['e2e-exam'].first_browser, /Chrome/);

  const evil = await browser.newPage();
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
  console.log('e2e: 2 passed, 0 failed');
} catch (err) {
  failed = true;
  console.error(err);
  console.error('--- agent output ---\n' + agentOutput);
} finally {
  if (browser) await browser.close();
  allowed.close();
  refused.close();
  agent.kill('SIGINT');
  await new Promise((resolve) => agent.once('exit', resolve));
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
