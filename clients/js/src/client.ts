// One object per exam page: finds the agent, starts a session locked to this tab, and reads the
// session back. The session secret lives in a private field of this object only; it is never
// written to any storage nor handed to the page.
import { AgentError, refusalKind } from './errors.js';
import { errorReply, replies } from './generated/replies.js';
import { runPoll, type Poller, type PollOptions, type Sleep } from './poll.js';
import { mismatch } from './shape.js';
import type { Coverage, Discovery, Environment, ScanResult, StartRequest, Started, Status,
              Stopped } from './types.js';

export const DEFAULT_AGENT_URL = 'http://127.0.0.1:47890';
const TAB_ID_KEY = 'vantorix-agent-tab-id';

export interface AgentClientOptions {
  /** Where the agent listens; the default is the agent's fixed address. */
  baseUrl?: string | undefined;
  /** This tab's id. By default one is made and kept in sessionStorage, so that a reloaded page
   *  is still the same tab to the agent and may start the session again. */
  tabId?: string | undefined;
  /** How long one request may take before the agent counts as unreachable (default 20 s; the
   *  start and status requests run a full scan first). */
  timeoutMs?: number | undefined;
  /** The fetch to use (tests). */
  fetch?: typeof fetch | undefined;
  /** How the poll helper waits (tests). */
  sleep?: Sleep | undefined;
}

export interface StartOptions {
  /** The exam's identifier: turns on the agent's browser-switch and session-reset tracking. */
  examId?: string | undefined;
  /** The site's own session token, echoed in replies and compared across starts. */
  sessionToken?: string | undefined;
}

/** The start reply as the page sees it: everything but the secret, which the client keeps. */
export type StartedSession = Omit<Started, 'secret'>;

/** `not_needed`: the page is served from this device; `unsupported`: the browser has no such
 *  permission. Neither asks the student for anything. */
export type LoopbackPermission = PermissionState | 'unsupported' | 'not_needed';

type OperationId = keyof typeof replies;

interface Call {
  operation: string;
  id: OperationId;
  method: 'GET' | 'POST';
  path: string;
  headers?: Record<string, string>;
  body?: string;
}

function makeTabId(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return 'tab-' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The tab id kept across reloads of this tab. Storage may be unavailable (a sandboxed frame,
// privacy settings): the id then lasts as long as the page.
function storedTabId(): string {
  let storage: Storage | undefined;
  try {
    storage = globalThis.sessionStorage;
    const kept = storage?.getItem(TAB_ID_KEY);
    if (kept) return kept;
  } catch {
    storage = undefined;
  }
  const id = makeTabId();
  try {
    storage?.setItem(TAB_ID_KEY, id);
  } catch {
    // Kept in memory only.
  }
  return id;
}

// A page served from this device reaches the agent without Local Network Access, though the
// browser reports the permission as not granted.
function pageOnLoopback(): boolean {
  const host = globalThis.location?.hostname ?? '';
  return host === 'localhost' || host.endsWith('.localhost') || host === '[::1]' ||
         /^127\.\d+\.\d+\.\d+$/.test(host);
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

export class AgentClient {
  readonly tabId: string;
  readonly baseUrl: string;
  #secret: string | null = null;
  readonly #timeoutMs: number;
  readonly #fetch: typeof fetch;
  readonly #sleep: Sleep | undefined;

  constructor(options: AgentClientOptions = {}) {
    this.baseUrl = (options.baseUrl ?? DEFAULT_AGENT_URL).replace(/\/+$/, '');
    this.tabId = options.tabId ?? storedTabId();
    this.#timeoutMs = options.timeoutMs ?? 20000;
    this.#fetch = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.#sleep = options.sleep;
  }

  /** Whether this page started a session it can still read and stop. */
  get hasSession(): boolean {
    return this.#secret !== null;
  }

  /** Who is listening, and whether a session is active. */
  discover(): Promise<Discovery> {
    return this.#request({ operation: 'discover', id: 'discover', method: 'GET', path: '/discover' });
  }

  /** Starts (or replaces) the exam session, locked to this tab. */
  async start(options: StartOptions = {}): Promise<StartedSession> {
    const body: StartRequest = {};
    if (options.examId !== undefined) body.exam_id = options.examId;
    if (options.sessionToken !== undefined) body.session_token = options.sessionToken;
    const started = await this.#request<Started>({
      operation: 'start', id: 'startSession', method: 'POST', path: '/start',
      headers: { 'Content-Type': 'application/json', 'X-Tab-Id': this.tabId },
      body: JSON.stringify(body),
    });
    const { secret, ...rest } = started;
    this.#secret = secret;
    return rest;
  }

  /** The session flags and a fresh scan summary. */
  status(): Promise<Status> {
    return this.#request({ operation: 'status', id: 'sessionStatus', method: 'GET',
                           path: '/status', headers: { 'X-Tab-Id': this.tabId } });
  }

  /** The whole result of a fresh scan, with the session's last violations. */
  detailed(): Promise<ScanResult> {
    return this.#withSecret({ operation: 'detailed', id: 'detailedReport', method: 'GET',
                              path: '/detailed' });
  }

  /** Ends the session; the reply carries every violation of it. */
  async stop(): Promise<Stopped> {
    const stopped = await this.#withSecret<Stopped>({ operation: 'stop', id: 'stopSession',
                                                      method: 'POST', path: '/stop' });
    this.#secret = null;
    return stopped;
  }

  /** Displays, virtual machine and remote control, with the session's changes. */
  environment(): Promise<Environment> {
    return this.#request({ operation: 'environment', id: 'environment', method: 'GET',
                           path: '/environment', headers: { 'X-Tab-Id': this.tabId } });
  }

  /** What the agent's scans can see on this desktop. */
  coverage(): Promise<Coverage> {
    return this.#request({ operation: 'coverage', id: 'coverage', method: 'GET',
                           path: '/coverage' });
  }

  /** Polls `status()` within the agent's rate limits until stopped or the tab lock refuses. */
  poll(options: PollOptions = {}): Poller {
    return runPoll(() => this.status(), options, this.#sleep);
  }

  /** The browser's Local Network Access permission for reaching the agent, where it has one. */
  async permission(): Promise<LoopbackPermission> {
    if (pageOnLoopback()) return 'not_needed';
    const permissions = globalThis.navigator?.permissions;
    if (!permissions) return 'unsupported';
    // Chromium's name for access to this device's own apps; earlier releases had one for all.
    for (const name of ['loopback-network', 'local-network-access']) {
      try {
        return (await permissions.query({ name: name as PermissionName })).state;
      } catch {
        // Not a permission this browser knows.
      }
    }
    return 'unsupported';
  }

  async #withSecret<T>(call: Call): Promise<T> {
    if (this.#secret === null) {
      throw new AgentError('no_session', 'No exam session was started from this page',
                           { operation: call.operation });
    }
    try {
      return await this.#request<T>({ ...call, headers: { 'X-Agent-Secret': this.#secret } });
    } catch (error) {
      // The session this page started is gone: the secret is of no further use.
      if (error instanceof AgentError && (error.kind === 'secret_refused' || error.kind === 'no_session')) {
        this.#secret = null;
      }
      throw error;
    }
  }

  async #request<T>(call: Call): Promise<T> {
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, this.#timeoutMs);
    let status: number;
    let text: string;
    try {
      const init: RequestInit = { method: call.method, signal: controller.signal };
      if (call.headers) init.headers = call.headers;
      if (call.body !== undefined) init.body = call.body;
      const response = await this.#fetch(this.baseUrl + call.path, init);
      status = response.status;
      text = await response.text();
    } catch (cause) {
      throw await this.#unreachable(call, cause, timedOut);
    } finally {
      clearTimeout(timer);
    }
    return this.#judge<T>(call, status, text);
  }

  #judge<T>(call: Call, status: number, text: string): T {
    const target = `${call.method} ${call.path}`;
    const parsed = parseJson(text);
    if (!parsed.ok) {
      throw new AgentError('reply_mismatch', `The agent's reply to ${target} is not JSON`,
                           { operation: call.operation, status, reply: text });
    }
    const reply = parsed.value;
    const details = { operation: call.operation, status, reply };
    const shapes = replies[call.id] ?? {};
    const shape = shapes[String(status)];
    if (shape !== undefined) {
      const problem = mismatch(reply, shape);
      if (problem) {
        throw new AgentError('reply_mismatch', `The agent's ${status} reply to ${target} does not ` +
                             `match the API this client knows: ${problem}`, details);
      }
      if (status === 200) return reply as T;
      // A tab conflict, the only other reply with a shape of its own.
      const message = (reply as { message: string }).message;
      throw new AgentError('tab_conflict', message, { ...details, agentMessage: message });
    }
    if (mismatch(reply, errorReply) !== null) {
      throw new AgentError('reply_mismatch',
                           `The agent answered ${target} with ${status}, which this client does not know`,
                           details);
    }
    const agentMessage = (reply as { error: string }).error;
    const withMessage = { ...details, agentMessage };
    if (status === 403) {
      throw new AgentError(refusalKind(agentMessage) ?? 'agent_failed', agentMessage, withMessage);
    }
    if (status === 404) {
      throw new AgentError('reply_mismatch', `The agent does not offer ${target}: it is older ` +
                           `than this client (${agentMessage})`, withMessage);
    }
    throw new AgentError('agent_failed', agentMessage, withMessage);
  }

  // Why a request got no reply. A denied permission explains it at once. Otherwise a simple
  // request (one the browser sends without a preflight) tells a refused origin, whose reply the
  // page may read, from an agent that is not there.
  async #unreachable(call: Call, cause: unknown, timedOut: boolean): Promise<AgentError> {
    const details = { operation: call.operation, cause };
    if (timedOut) {
      return new AgentError('agent_unreachable', `The agent did not answer ${call.method} ` +
                            `${call.path} within ${this.#timeoutMs / 1000} s`, details);
    }
    const permission = await this.permission();
    if (permission === 'denied') {
      return new AgentError('permission_denied', 'The browser does not let this site connect ' +
                            'to apps on this device (Local Network Access is blocked)', details);
    }
    if (call.path !== '/discover') {
      const refusal = await this.#originRefusal();
      if (refusal !== null) {
        return new AgentError('origin_refused', refusal, { ...details, status: 403,
                                                          agentMessage: refusal });
      }
    }
    if (permission === 'prompt') {
      return new AgentError('permission_required', 'The student has not allowed this site to ' +
                            'connect to apps on this device (yet)', details);
    }
    return new AgentError('agent_unreachable', 'The Vantorix Agent is not running or cannot ' +
                          'be reached', details);
  }

  async #originRefusal(): Promise<string | null> {
    try {
      const response = await this.#fetch(this.baseUrl + '/discover', { method: 'GET' });
      if (response.status !== 403) return null;
      const reply: unknown = await response.json();
      const message = (reply as { error?: unknown })?.error;
      return typeof message === 'string' && refusalKind(message) === 'origin_refused' ? message : null;
    } catch {
      return null;
    }
  }
}
