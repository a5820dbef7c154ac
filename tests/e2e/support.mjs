// Shared by the browser tests: the agent in a private folder, the browser, reply checking.
import { spawn } from 'node:child_process';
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

// The agent binary copied into a fresh folder and run there with its own HOME.
export async function startAgent(agentBinary) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorix-e2e-'));
  const home = path.join(work, 'home');
  fs.mkdirSync(home);
  const binary = path.join(work, 'vantorix-agent');
  fs.copyFileSync(agentBinary, binary);
  fs.chmodSync(binary, 0o755);
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
                XDG_DATA_HOME: path.join(home, '.local/share') };
  delete env.DISPLAY;
  const child = spawn(binary, [], { cwd: work, env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  await waitForPort(47890, 30000);
  return {
    work,
    output: () => output,
    async stop() {
      child.kill('SIGINT');
      await exited;
      fs.rmSync(work, { recursive: true, force: true });
    },
  };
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
