// Shared by the browser tests: the agent in a private folder, the browser, reply checking.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const AGENT = 'http://127.0.0.1:47890';

// playwright-core and the browser, or exit 77 (skipped) when either is missing.
export async function browserOrSkip() {
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    console.error('playwright-core is not installed (npm ci --prefix tests/e2e)');
    process.exit(77);
  }
  const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) {
    console.error(`no browser at ${executablePath}`);
    process.exit(77);
  }
  const baseArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync'];
  return (extraArgs = []) => chromium.launch({ executablePath, args: [...baseArgs, ...extraArgs] });
}

export const AGENT_PORT = 47890;

// Whether something answers on the agent's port of this machine (or of this test's network
// namespace).
function portAnswers(port) {
  return new Promise((resolve) => {
    const sock = net.connect(port, '127.0.0.1');
    sock.once('connect', () => { sock.destroy(); resolve(true); });
    sock.once('error', () => { sock.destroy(); resolve(false); });
  });
}

// Waits until the agent listens, or fails at once when it ended first.
async function waitForPort(port, ms, ended) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (ended()) throw new Error('the agent ended before it listened');
    if (await portAnswers(port)) return;
    if (Date.now() > deadline) throw new Error('agent did not start');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// One line and a failed test, never a stack: a port held by another program is that program's
// fault, and no other test should read this one's output to find it.
function portTaken() {
  console.error(`port ${AGENT_PORT} is taken by another program: this test cannot start its agent`);
  process.exit(1);
}

// The command that gives the agent only the processes this test arranged, and ends it with the
// test: a private PID namespace (its own /proc) whose first process is the agent, so ending it
// ends everything inside; `setpriv --pdeathsig` kills `unshare` when this runner dies (an
// unhandled error, a kill), and `--kill-child` passes that on to the agent.
const DEATH_SIGNAL = ['setpriv', '--pdeathsig', 'KILL', '--'];
const ISOLATION = [...DEATH_SIGNAL, 'unshare', '--user', '--map-current-user', '--pid', '--fork',
                   '--mount-proc', '--kill-child', '--'];
let wrapper;
// The private namespace where the system allows one; otherwise (as the C++ tests do) a note,
// and the death signal alone, so that the agent still ends with the runner.
function agentWrapper() {
  if (wrapper) return wrapper;
  const works = spawnSync(ISOLATION[0], [...ISOLATION.slice(1), 'true'],
                          { stdio: 'ignore', timeout: 10000 }).status === 0;
  if (!works) {
    console.error('note: the machine\'s own processes are in view of the agent (no private PID ' +
                  'namespace: unshare --user --pid failed)');
  }
  wrapper = works ? ISOLATION : DEATH_SIGNAL;
  return wrapper;
}

// Every agent started here, ended when this runner ends however it ends (the namespace and the
// death signal cover a runner that is killed outright).
const running = new Set();
process.once('exit', () => {
  for (const child of running) {
    try {
      child.kill('SIGKILL');
    } catch {
      // Gone already.
    }
  }
});

// The agent binary copied into a fresh folder and run there with its own HOME, seeing only its
// own processes.
export async function startAgent(agentBinary) {
  if (await portAnswers(AGENT_PORT)) portTaken();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorix-e2e-'));
  const home = path.join(work, 'home');
  fs.mkdirSync(home);
  const binary = path.join(work, 'vantorix-agent');
  fs.copyFileSync(agentBinary, binary);
  fs.chmodSync(binary, 0o755);
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
                XDG_DATA_HOME: path.join(home, '.local/share') };
  delete env.DISPLAY;
  const command = agentWrapper();
  const child = spawn(command[0], [...command.slice(1), binary],
                      { cwd: work, env, stdio: ['ignore', 'pipe', 'pipe'] });
  running.add(child);
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  let ended = false;
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => {
    ended = true;
    running.delete(child);
    resolve(code ?? signal);
  }));
  try {
    await waitForPort(AGENT_PORT, 30000, () => ended);
  } catch (err) {
    child.kill('SIGKILL');
    await exited;
    fs.rmSync(work, { recursive: true, force: true });
    if (/address already in use/i.test(output)) portTaken();
    throw new Error(`${err.message}; its output:\n${output}`);
  }
  return {
    work,
    output: () => output,
    async stop() {
      // unshare passes no signal on, so Ctrl+C goes to the agent itself (its one child);
      // whatever is left ends with the namespace. Without the namespace the agent is the child.
      const agentPid = command === ISOLATION ? childOf(child.pid) : child.pid;
      if (agentPid) process.kill(agentPid, 'SIGINT');
      const timer = setTimeout(() => child.kill('SIGKILL'), agentPid ? 10000 : 0);
      await exited;
      clearTimeout(timer);
      fs.rmSync(work, { recursive: true, force: true });
    },
  };
}

function childOf(pid) {
  try {
    const children = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/);
    const first = Number(children[0]);
    return Number.isInteger(first) && first > 0 ? first : null;
  } catch {
    return null;
  }
}

// Every reply the page receives from the agent, as the browser saw it (all headers included);
// call the returned function to get them once the page is done.
export function collectAgentReplies(page) {
  const pending = [];
  page.on('response', (res) => {
    if (!res.url().startsWith(AGENT + '/')) return;
    pending.push((async () => {
      const url = new URL(res.url());
      return { method: res.request().method(), target: url.pathname + url.search,
               requestHeaders: await res.request().allHeaders(),
               status: res.status(), headers: Object.entries(await res.allHeaders()),
               body: await res.text().catch(() => '') };
    })());
  });
  return () => Promise.all(pending);
}

// Checks replies against docs/api.yaml; returns how many were checked, throws on a mismatch.
export function assertReplies(contract, replies) {
  const problems = replies.flatMap((r) => contract.check(r));
  if (problems.length) throw new Error(`replies do not match docs/api.yaml:\n${problems.join('\n')}`);
  return replies.length;
}

// The packed client as a page loads it: its files under /node_modules/@vantorix/agent-client/,
// and `page` (a Buffer or text) for any other path, or `pages[path]` first when given.
const PACKAGE_PREFIX = '/node_modules/@vantorix/agent-client/';
const TYPES = { '.js': 'text/javascript', '.json': 'application/json', '.ts': 'text/plain' };
export function pageServer(packageDir, page, pages = {}) {
  if (!packageDir || !fs.existsSync(path.join(packageDir, 'package.json'))) {
    throw new Error(`no packed client at ${packageDir}`);
  }
  const root = fs.realpathSync(packageDir);
  return (req, res) => {
    const target = new URL(req.url, 'http://page').pathname;
    if (target.startsWith(PACKAGE_PREFIX)) {
      const file = path.resolve(root, '.' + path.posix.normalize('/' + target.slice(PACKAGE_PREFIX.length)));
      if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
      res.end(fs.readFileSync(file));
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(pages[target] ?? page);
  };
}

export function listen(handler, port, host) {
  const server = http.createServer(handler);
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

// The secret of the session the page started, as the agent sent it over the wire.
export function startSecret(replies) {
  const start = replies.find((r) => r.method === 'POST' && r.target === '/start' && r.status === 200);
  return start && JSON.parse(start.body).secret;
}
