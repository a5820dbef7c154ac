// The browser tests' harness on its bad days: a runner that dies of an unhandled error, or is
// killed outright, leaves no agent behind on the test port, and the next runner starts its agent
// and passes; a runner that finds the port taken says so in one line and fails alone.
// Usage: node harness.mjs <vantorix-agent>
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [agentBinary] = process.argv.slice(2);
if (!agentBinary) {
  console.error('usage: node harness.mjs <vantorix-agent>');
  process.exit(2);
}
const support = pathToFileURL(path.join(here, 'support.mjs')).href;

// A runner of its own: starts an agent, prints its folder, then does `then`.
function runner(then) {
  const code = `
    import { startAgent } from ${JSON.stringify(support)};
    const agent = await startAgent(${JSON.stringify(agentBinary)});
    console.log('work ' + agent.work);
    ${then}`;
  const child = spawn(process.execPath, ['--input-type=module', '-e', code],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const started = new Promise((resolve) => {
    child.stdout.on('data', () => { if (out.includes('\n')) resolve(out.split(' ')[1].trim()); });
    child.once('exit', () => resolve(null));
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return { child, started, exited, output: () => ({ out, err }) };
}

function portFree() {
  return new Promise((resolve) => {
    const sock = net.connect(47890, '127.0.0.1');
    sock.once('connect', () => { sock.destroy(); resolve(false); });
    sock.once('error', () => { sock.destroy(); resolve(true); });
  });
}

// Whether any process still runs the agent copied into `work`.
function agentsFrom(work) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(work)) found.push(pid);
    } catch {
      // Gone meanwhile.
    }
  }
  return found;
}

async function eventually(check, ms = 10000) {
  const deadline = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return true;
}

let failed = false;
try {
  // 1. An unhandled error in the runner, and 2. the runner killed outright.
  for (const [what, then, kill] of [
    ['an unhandled error', "setTimeout(() => { throw new Error('unhandled in the runner'); }, 50);", false],
    ['SIGKILL', 'setInterval(() => {}, 1000);', true],
  ]) {
    const r = runner(then);
    const work = await r.started;
    assert.ok(work, `the runner started no agent: ${JSON.stringify(r.output())}`);
    assert.ok(!(await portFree()), 'the agent listens');
    if (kill) r.child.kill('SIGKILL');
    const end = await r.exited;
    if (!kill) {
      assert.equal(end.code, 1);
      assert.match(r.output().err, /unhandled in the runner/);
    }
    assert.ok(await eventually(portFree), `after ${what} the agent still holds the port`);
    assert.ok(await eventually(() => agentsFrom(work).length === 0),
              `after ${what} the agent still runs: ${agentsFrom(work)}`);
    // The next runner starts its agent and ends cleanly.
    const next = runner('await agent.stop(); console.log("stopped");');
    assert.ok(await next.started, JSON.stringify(next.output()));
    assert.equal((await next.exited).code, 0, JSON.stringify(next.output()));
    assert.match(next.output().out, /stopped/);
    console.log(`runner ended by ${what}: its agent ended with it; the next runner passed`);
  }

  // 3. The port taken by another program: one line, a failed runner, and the program untouched.
  const squatter = net.createServer((s) => s.end());
  await new Promise((resolve) => squatter.listen(47890, '127.0.0.1', resolve));
  const r = runner('console.log("should not get here");');
  const end = await r.exited;
  const { out, err } = r.output();
  assert.equal(end.code, 1);
  assert.equal(out, '');
  assert.equal(err, 'port 47890 is taken by another program: this test cannot start its agent\n');
  assert.ok(!(await portFree()), 'the other program keeps its port');
  squatter.close();
  console.log(`port taken: the runner said "${err.trim()}" and failed alone`);
  console.log('e2e harness: 3 passed, 0 failed');
} catch (err) {
  failed = true;
  console.error(err);
}
process.exit(failed ? 1 : 0);
