// The client package's example page, as a student sees it: first with no agent running, then
// with the real agent (found, session started, findings polled, exam finished). Screenshots of
// both are written for the record.
// Usage: node example.mjs <vantorix-agent> <unpacked client package> <example page> <screenshot folder>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { browserOrSkip, listen, pageServer, startAgent } from './support.mjs';

const [agentBinary, packageDir, examplePage, shots] = process.argv.slice(2);
if (!shots) {
  console.error('usage: node example.mjs <vantorix-agent> <unpacked client> <example page> <screenshot folder>');
  process.exit(2);
}
const launch = await browserOrSkip();
fs.mkdirSync(shots, { recursive: true });
// The page refers to the package as a site would deploy it: under node_modules beside it.
const site = await listen(pageServer(packageDir, fs.readFileSync(examplePage)), 5174, 'localhost');
const text = (page, id) => page.textContent(`#${id}`);
let browser;
let agent;
let failed = false;
try {
  browser = await launch();
  const page = await browser.newPage({ viewport: { width: 800, height: 400 } });

  await page.goto('http://localhost:5174/');
  await page.waitForFunction(() => document.getElementById('agent').textContent !== 'Looking for the agent…');
  assert.equal(await text(page, 'agent'), 'Not running. Start the Vantorix Agent, then reload this page.');
  assert.equal(await text(page, 'session'), 'Not started');
  await page.screenshot({ path: path.join(shots, 'example-no-agent.png') });

  agent = await startAgent(agentBinary);
  await page.reload();
  await page.waitForFunction(() => document.getElementById('findings').textContent.startsWith('Nothing found'));
  assert.match(await text(page, 'agent'), /^Running \(version 2\.1\)$/);
  assert.equal(await text(page, 'permission'), 'Not needed');
  assert.equal(await text(page, 'session'), 'Started');
  assert.equal(await text(page, 'findings'), 'Nothing found (screenshots: 0, pasted markdown: 0)');
  const shot = path.join(shots, 'example.png');
  await page.screenshot({ path: shot });
  await page.click('#finish');
  await page.waitForFunction(() => document.getElementById('session').textContent.startsWith('Finished'));
  assert.equal(await text(page, 'session'), 'Finished (0 violations recorded)');
  const examData = JSON.parse(fs.readFileSync(path.join(agent.work, 'exam_data.json'), 'utf8'));
  assert.equal(examData.exams['demo-exam'].session_count, 1);
  console.log(`screenshots: ${shot} (${fs.statSync(shot).size} bytes) and example-no-agent.png`);
  console.log('e2e example page: 2 passed, 0 failed');
} catch (err) {
  failed = true;
  console.error(err);
  if (agent) console.error('--- agent output ---\n' + agent.output());
} finally {
  if (browser) await browser.close();
  site.close();
  if (agent) await agent.stop();
}
process.exit(failed ? 1 : 0);
