// A scripted agent for the client's unit tests: each request gets the next scripted answer, and
// every request is recorded. The module under test is the built package (or the one named by
// VANTORIX_CLIENT_MODULE, the packed copy).
import { webcrypto } from 'node:crypto';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

// Node 18 has Web Crypto only as a module; browsers and later Node versions have it globally.
if (!globalThis.crypto) globalThis.crypto = webcrypto;

export const modulePath = pathToFileURL(process.env.VANTORIX_CLIENT_MODULE ??
  path.join(path.dirname(new URL(import.meta.url).pathname), '../dist/index.js')).href;
export const client = await import(modulePath);

export const reply = (status, body) => ({ status, body });
export const networkFailure = { fail: new TypeError('Failed to fetch') };
export const never = { hang: true };

export function scriptedFetch(script) {
  const requests = [];
  const fetch = async (url, init = {}) => {
    requests.push({ url, method: init.method ?? 'GET', headers: { ...(init.headers ?? {}) },
                    body: init.body });
    const next = script.shift();
    if (!next) throw new Error(`unscripted request ${init.method} ${url}`);
    if (next.fail) throw next.fail;
    if (next.hang) {
      return new Promise((_, reject) => init.signal?.addEventListener('abort', () =>
        reject(new DOMException('aborted', 'AbortError'))));
    }
    const text = typeof next.body === 'string' ? next.body : JSON.stringify(next.body);
    return new Response(text, { status: next.status });
  };
  return { fetch, requests };
}

// The browser's permission API, as the page would see it.
export function setPermission(state) {
  const permissions = state === undefined ? undefined : {
    query: async ({ name }) => {
      if (name !== 'loopback-network') throw new TypeError(`unknown permission ${name}`);
      return { state };
    },
  };
  Object.defineProperty(globalThis, 'navigator', { value: permissions ? { permissions } : undefined,
                                                   configurable: true, writable: true });
}

export function fakeSessionStorage(entries = []) {
  const items = new Map(entries);
  const storage = {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
    get contents() { return [...items.entries()]; },
  };
  Object.defineProperty(globalThis, 'sessionStorage', { value: storage, configurable: true,
                                                        writable: true });
  return storage;
}

export const discovery = { app: 'vantorix-agent', version: '2.1', port: 47890, protocol: 'vantorix://',
                           protocol_registered: false, exam_active: false, instance_locked: false,
                           secure: true, safe_mode: true };
export const status = { running: true, version: '2.1', clean: true, exam_active: true,
                        session_token: 't', blocked_apps: [], ai_tabs: [], ai_extensions: [],
                        screenshot_count: 0, markdown_paste_count: 0 };
export const secret = 'ab'.repeat(32);
export const started = { started: true, session_token: 't', secret, locked_tab_id: 'tab-1',
                         clean: true, blocked_apps: [], ai_tabs: [], ai_extensions: [] };
export const scan = { timestamp: '2026-12-16T09:30:00', clean: true, blocked_apps: [], ai_tabs: {},
                      ai_extensions: [], screenshot_detected: false, screenshot_count: 0,
                      markdown_paste: null, markdown_paste_count: 0, violations: [] };
export const stopped = { stopped: true, screenshot_count: 1, markdown_paste_count: 0,
                         violations: [{ type: 'clipboard_screenshot', timestamp: '2026-12-16T09:31:00' }] };
