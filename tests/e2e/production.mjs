// End-to-end on the production path: the exam page comes over HTTPS from the production origin
// of this build, and the browser treats the page's address as public, so its requests to the
// agent on the loopback address fall under Local Network Access and need the student's
// permission. Run 1: permission refused; the page's requests fail and it tells the student.
// Run 2: permission granted through the DevTools protocol; the whole session works, also from a
// page that embeds the exam in an iframe allowed to use the permission.
// The page talks to the agent through the packed client package.
// Usage: node production.mjs <vantorix-agent> <production host of that build> <unpacked client>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { AGENT, assertReplies, browserOrSkip, collectAgentReplies, pageServer, startAgent,
         startSecret } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [agentBinary, host, packageDir] = process.argv.slice(2);
if (!agentBinary || !host || !packageDir) {
  console.error('usage: node production.mjs <vantorix-agent> <production host> <unpacked client>');
  process.exit(2);
}
const launch = await browserOrSkip();
const { loadContract } = await import('./contract.mjs');
const contract = loadContract();
const origin = `https://${host}`;
// A page of another site that embeds the exam, as a learning platform would.
const embedder = `embedder.${host}`;

// A certificate for both names, made here; the browser trusts it by its key's hash.
const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorix-cert-'));
const key = path.join(certDir, 'key.pem');
const cert = path.join(certDir, 'cert.pem');
execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key,
                         '-out', cert, '-days', '1', '-subj', `/CN=${host}`,
                         '-addext', `subjectAltName=DNS:${host},DNS:${embedder}`],
             { stdio: 'ignore' });
const spkiDer = execFileSync('openssl', ['pkey', '-pubout', '-outform', 'DER', '-in', key]);
const spki = (await import('node:crypto')).createHash('sha256').update(spkiDer).digest('base64');

const examPage = fs.readFileSync(path.join(here, 'page.html'));
const embedPage = `<!doctype html><meta charset="utf-8"><title>Course</title>
<iframe id="allowed" src="${origin}/" allow="loopback-network"></iframe>`;
const servePage = pageServer(packageDir, examPage);
const serveEmbedder = pageServer(packageDir, embedPage);
const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) },
                                  (req, res) => (req.headers.host === embedder ? serveEmbedder : servePage)(req, res));
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

const agent = await startAgent(agentBinary);
let browser;
let failed = false;
const statusNow = async () => (await fetch(`${AGENT}/status`)).json();
try {
  browser = await launch([
    // Both names lead to the test server; nothing leaves the machine.
    `--host-resolver-rules=MAP ${host}:443 127.0.0.1:${port}, MAP ${embedder}:443 127.0.0.1:${port}`,
    `--ignore-certificate-errors-spki-list=${spki}`,
    // The test server's address counts as public, as a real exam site's would. The agent's
    // address stays loopback, so the page's requests to it are local network requests.
    `--ip-address-space-overrides=127.0.0.1:${port}=public`,
  ]);
  const cdp = await browser.newBrowserCDPSession();
  const newContextWith = async (siteOrigin, setting) => {
    const before = (await cdp.send('Target.getBrowserContexts')).browserContextIds;
    const context = await browser.newContext();
    const browserContextId = (await cdp.send('Target.getBrowserContexts')).browserContextIds
                               .find((id) => !before.includes(id));
    await cdp.send('Browser.setPermission', { permission: { name: 'loopback-network' }, setting,
                                             origin: siteOrigin, browserContextId });
    return context.newPage();
  };

  // Run 1: the student refused.
  const refusedPage = await newContextWith(origin, 'denied');
  await refusedPage.goto(`${origin}/`);
  const refused = await refusedPage.evaluate(() => window.examFlow());
  const refusedText = await refusedPage.textContent('#out');
  console.log('permission refused, the page saw:', JSON.stringify(refused, null, 1));
  console.log('permission refused, the page shows:', refusedText);
  for (const step of ['discover', 'start', 'status', 'environment', 'coverage', 'otherTab']) {
    assert.equal(refused[step].kind, 'permission_denied', step);
    assert.equal(refused[step].agentError, true, step);
  }
  for (const step of ['detailed', 'stop']) assert.equal(refused[step].kind, 'no_session', step);
  assert.equal(refused.permission, 'denied');
  assert.match(refusedText, /does not let this site connect to the Vantorix Agent/);
  assert.equal((await statusNow()).exam_active, false, 'no request reached the agent');
  await refusedPage.context().close();

  // Run 1b: the student has not answered the browser's question (a headless browser dismisses
  // it); the page is told the permission is still needed.
  const askingPage = await newContextWith(origin, 'prompt');
  await askingPage.goto(`${origin}/`);
  const asking = await askingPage.evaluate(() => window.examFlow());
  console.log('permission not given yet, the page saw:',
              JSON.stringify({ permission: asking.permission, discover: asking.discover,
                               start: asking.start.kind }));
  assert.equal(asking.permission, 'prompt');
  for (const step of ['discover', 'start', 'status']) {
    assert.equal(asking[step].kind, 'permission_required', step);
  }
  assert.equal((await statusNow()).exam_active, false, 'no request reached the agent');
  await askingPage.context().close();

  // Run 2: the student allowed it.
  const grantedPage = await newContextWith(origin, 'granted');
  const replies = collectAgentReplies(grantedPage);
  await grantedPage.goto(`${origin}/`);
  const r = await grantedPage.evaluate(() => window.examFlow());
  console.log('permission granted, the page saw:', JSON.stringify(r, null, 1));
  assert.equal(r.permission, 'granted');
  assert.equal(r.discover.value.app, 'vantorix-agent');
  assert.equal(r.start.value.locked_tab_id, r.tab);
  assert.equal(r.status.value.exam_active, true);
  assert.equal(r.environment.ok, true);
  assert.equal(r.coverage.ok, true);
  assert.equal(r.otherTab.kind, 'tab_conflict');
  assert.equal(r.otherPoll.reason, 'tab_conflict');
  assert.deepEqual(r.polled, [true, true]);
  assert.equal(r.detailed.ok, true);
  assert.equal(r.stop.value.stopped, true);
  assert.equal(await grantedPage.textContent('#out'), 'session stopped');
  const seen = await replies();
  assert.ok(!r.storage.includes(startSecret(seen)), 'the secret is in no storage');
  assert.ok(seen.every((x) => x.headers.some(([k, v]) => k === 'access-control-allow-origin' &&
                                                         v === origin)),
            'every reply names the production origin');
  console.log(`${assertReplies(contract, seen)} replies match docs/api.yaml`);
  await grantedPage.context().close();

  // Run 3: the exam inside another site's iframe that delegates the permission; the permission
  // is the embedding site's.
  const course = await newContextWith(`https://${embedder}`, 'granted');
  await course.goto(`https://${embedder}/`);
  const frameResult = async (id) => {
    const frame = await (await course.$(`#${id}`)).contentFrame();
    await frame.waitForFunction(() => typeof window.examFlow === 'function');
    return frame.evaluate(() => window.examFlow());
  };
  const inAllowed = await frameResult('allowed');
  console.log('iframe with allow="loopback-network", permission granted to the embedding site:',
              JSON.stringify({ discover: inAllowed.discover.ok, start: inAllowed.start.ok,
                               status: inAllowed.status.ok, stop: inAllowed.stop.ok }));
  assert.equal(inAllowed.discover.ok, true);
  assert.equal(inAllowed.start.ok, true);
  assert.equal(inAllowed.stop.ok, true);
  console.log('e2e production origin: 4 passed, 0 failed');
} catch (err) {
  failed = true;
  console.error(err);
  console.error('--- agent output ---\n' + agent.output());
} finally {
  if (browser) await browser.close();
  server.close();
  await agent.stop();
  fs.rmSync(certDir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
