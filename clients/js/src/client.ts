// One object per exam page: finds the agent, starts a session locked to this tab, and reads the
// session back. The session secret lives in a private field of this object only; it is never
// written to any storage, handed to the page, nor put in an error.
import { AgentError, refusalKind } from './errors.js';
import { errorReply, replies } from './generated/replies.js';
import type { AbortSignalLike, FetchLike, FetchRequest, PermissionStateText } from './platform.js';
import { runPoll, type Poller, type PollOptions, type Sleep } from './poll.js';
import { mismatch, withUnknownEntries } from './shape.js';
import { TabIdentity } from './tab.js';
import type { Browsers, Coverage, Discovery, Environment, ScanResult, StartRequest, Started, Status,
              Stopped } from './types.js';

export const DEFAULT_AGENT_URL = 'http://127.0.0.1:47890';

export interface AgentClientOptions {
  /** Where the agent listens; the default is the agent's fixed address. */
  baseUrl?: string | undefined;
  /** This tab's id. By default one is made and kept in sessionStorage, so that a reloaded page
   *  is still the same tab to the agent; a copy of the tab ("Duplicate tab", `window.open`)
   *  is told apart at load and gets an id of its own. */
  tabId?: string | undefined;
  /** How long one request may take before the agent counts as unreachable (default 20 s; the
   *  start and status requests run a full scan first). */
  timeoutMs?: number | undefined;
  /** The fetch to use (tests). */
  fetch?: FetchLike | undefined;
  /** How the poll helper waits (tests). */
  sleep?: Sleep | undefined;
}

/** Every call takes a signal that cancels it (the call then fails with the kind `aborted`). */
export interface CallOptions {
  signal?: AbortSignalLike | undefined;
}

export interface StartOptions extends CallOptions {
  /** The exam's identifier: turns on the agent's browser-switch and session-reset tracking. */
  examId?: string | undefined;
  /** The site's own session token, echoed in replies and compared across starts. */
  sessionToken?: string | undefined;
  /** Moves a session locked to another tab (one the student closed, or another open tab) to
   *  this one. Only for a site that knows the session is the student's own: the other tab's
   *  session ends (its requests are refused from then on). */
  takeOver?: boolean | undefined;
}

/** The start reply as the page sees it: everything but the secret, which the client keeps. */
export type StartedSession = Omit<Started, 'secret'>;

/** `not_needed`: the page is served from this device; `unsupported`: the browser has no such
 *  permission. Neither asks the student for anything. */
export type LoopbackPermission = PermissionStateText | 'unsupported' | 'not_needed';

type OperationId = keyof typeof replies;

interface Call {
  operation: string;
  id: OperationId;
  method: 'GET' | 'POST';
  path: string;
  headers?: Record<string, string>;
  body?: string;
  signal?: AbortSignalLike | undefined;
  /** Sends this page's tab id (and so waits until a copied tab has its own). */
  tab?: boolean;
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

function waitMs(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export class AgentClient {
  readonly baseUrl: string;
  #secret: string | null = null;
  // Every secret this client has held: an error never carries any of them.
  readonly #secrets = new Set<string>();
  // The session token of the session this page started, to tell when another start replaced it.
  #sessionToken: unknown = null;
  #agentVersion: string | null = null;
  readonly #tab: TabIdentity | null;
  readonly #fixedTabId: string | null;
  readonly #timeoutMs: number;
  readonly #fetch: FetchLike;
  readonly #sleep: Sleep | undefined;
  readonly #pollers = new Set<Poller>();

  constructor(options: AgentClientOptions = {}) {
    this.baseUrl = (options.baseUrl ?? DEFAULT_AGENT_URL).replace(/\/+$/, '');
    this.#fixedTabId = options.tabId ?? null;
    this.#tab = options.tabId === undefined ? new TabIdentity(waitMs) : null;
    this.#timeoutMs = options.timeoutMs ?? 20000;
    this.#fetch = options.fetch ??
      ((url, init) => globalThis.fetch(url, init as RequestInit) as Promise<Response>);
    this.#sleep = options.sleep;
  }

  /** This tab's id as the agent sees it. A copied tab gets its own once the first call has
   *  waited for the other pages' answer (`await client.ready` to read it earlier). */
  get tabId(): string {
    return this.#fixedTabId ?? this.#tab?.id ?? '';
  }

  /** Settles once this tab's id is settled; never rejects. */
  get ready(): Promise<void> {
    return this.#tab?.ready ?? Promise.resolve();
  }

  /** Whether this page started a session it can still read and stop. */
  get hasSession(): boolean {
    return this.#secret !== null;
  }

  /** The version the agent last reported (discover and status replies), or null before. */
  get agentVersion(): string | null {
    return this.#agentVersion;
  }

  /** Who is listening, and whether a session is active. */
  async discover(options: CallOptions = {}): Promise<Discovery> {
    const found = await this.#request<Discovery>({ operation: 'discover', id: 'discover',
                                                   method: 'GET', path: '/discover',
                                                   signal: options.signal });
    this.#agentVersion = found.version;
    return found;
  }

  /** Starts (or replaces) the exam session, locked to this tab. */
  async start(options: StartOptions = {}): Promise<StartedSession> {
    const body: StartRequest = {};
    if (options.examId !== undefined) body.exam_id = options.examId;
    if (options.sessionToken !== undefined) body.session_token = options.sessionToken;
    const ownStart: Call = {
      operation: 'start', id: 'startSession', method: 'POST', path: '/start', tab: true,
      headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
      signal: options.signal,
    };
    const started = options.takeOver ? await this.#takeOver(ownStart)
                                     : await this.#start(ownStart);
    const { secret: _secret, ...rest } = started;
    return rest;
  }

  /** The session flags and a fresh scan summary. */
  async status(options: CallOptions = {}): Promise<Status> {
    const status = await this.#request<Status>({ operation: 'status', id: 'sessionStatus',
                                                 method: 'GET', path: '/status', tab: true,
                                                 signal: options.signal });
    this.#agentVersion = status.version;
    return status;
  }

  /** The whole result of a fresh scan, with the session's last violations. */
  detailed(options: CallOptions = {}): Promise<ScanResult> {
    return this.#withSecret({ operation: 'detailed', id: 'detailedReport', method: 'GET',
                              path: '/detailed', signal: options.signal });
  }

  /** Ends the session and any polling of this client. The reply carries the session's counters
   *  and every clipboard violation of it; the blocked applications are in the status and
   *  detailed replies. */
  async stop(options: CallOptions = {}): Promise<Stopped> {
    const stopped = await this.#withSecret<Stopped>({ operation: 'stop', id: 'stopSession',
                                                      method: 'POST', path: '/stop',
                                                      signal: options.signal });
    this.#endSession();
    for (const poller of this.#pollers) poller.stop();
    return stopped;
  }

  /** Displays, virtual machine and remote control, with the session's changes. */
  environment(options: CallOptions = {}): Promise<Environment> {
    return this.#request({ operation: 'environment', id: 'environment', method: 'GET',
                           path: '/environment', tab: true, signal: options.signal });
  }

  /** AI extensions, AI tabs, remote-controlled and AI browsers, with the session's changes. */
  browsers(options: CallOptions = {}): Promise<Browsers> {
    return this.#request({ operation: 'browsers', id: 'browsers', method: 'GET',
                           path: '/browsers', tab: true, signal: options.signal });
  }

  /** What the agent's scans can see on this desktop. */
  coverage(options: CallOptions = {}): Promise<Coverage> {
    return this.#request({ operation: 'coverage', id: 'coverage', method: 'GET',
                           path: '/coverage', signal: options.signal });
  }

  /** Polls `status()` within the agent's rate limits until stopped, the tab lock refuses, or
   *  the session this page started ends. */
  poll(options: PollOptions = {}): Poller {
    const poller = runPoll({ status: (signal) => this.status({ signal }),
                             ended: (status) => this.#ended(status) }, options, this.#sleep);
    this.#pollers.add(poller);
    void poller.done.then(() => this.#pollers.delete(poller));
    return poller;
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

  /** Stops polling and answering other tabs' questions about this tab's id. A page that is
   *  closed or reloaded does this by itself. */
  close(): void {
    for (const poller of this.#pollers) poller.stop();
    this.#tab?.close();
  }

  // A status that shows the page's own session gone: stopped elsewhere (or the agent
  // restarted), or replaced by another start.
  #ended(status: Status): AgentError | null {
    if (this.#secret === null) return null;
    let message: string | null = null;
    if (!status.exam_active) {
      message = 'The exam session this page started has ended';
    } else if (!sameValue(status.session_token, this.#sessionToken)) {
      message = 'The exam session this page started was replaced by another start';
    }
    if (message === null) return null;
    this.#endSession();
    return new AgentError('session_ended', message, { operation: 'status', status: 200 });
  }

  #endSession(): void {
    this.#secret = null;
    this.#sessionToken = null;
  }

  // A start whose secret is kept as soon as the reply holds one, whatever else is wrong with it.
  async #start(call: Call): Promise<Started> {
    return this.#request<Started>(call, (reply) => {
      const secret = (reply as { secret?: unknown } | null)?.secret;
      if (typeof secret !== 'string' || secret === '') return;
      this.#secret = secret;
      this.#secrets.add(secret);
      this.#sessionToken = (reply as { session_token?: unknown }).session_token ?? null;
    });
  }

  // The agent has no one-request take-over: a start without a tab id replaces a tab-locked session
  // and leaves it locked to no tab, and a later request with a tab id does not lock it. So: that
  // start (without the exam id: the identity store counts the start that follows), then this
  // tab's own. When the second fails, the released session is stopped, and the error says
  // whether that worked: an unlocked session is never left behind unannounced.
  async #takeOver(ownStart: Call): Promise<Started> {
    await this.#start({ operation: 'start', id: 'startSession', method: 'POST', path: '/start',
                        headers: { 'Content-Type': 'application/json' }, body: '{}',
                        signal: ownStart.signal });
    const released = this.#secret;
    try {
      return await this.#start(ownStart);
    } catch (error) {
      // A reply that fails the check after the agent started this tab's session is no
      // take-over failure: the session is locked here.
      if (this.#secret !== released) throw error;
      const cause = error instanceof AgentError ? error : undefined;
      let leftUnlocked = false;
      try {
        await this.#withSecret({ operation: 'start', id: 'stopSession', method: 'POST',
                                 path: '/stop' });
        this.#endSession();
      } catch (stopError) {
        // Refused: another start replaced the released session already, so it is not ours.
        leftUnlocked = !(stopError instanceof AgentError &&
                         (stopError.kind === 'secret_refused' || stopError.kind === 'no_session'));
      }
      const why = cause ? ` (${cause.kind}: ${cause.message})` : '';
      throw new AgentError('take_over_failed', leftUnlocked
        ? `The session was released from the other tab but could not be locked to this one${why}; ` +
          'it runs on, locked to no tab, and this page can still stop it'
        : `The session was released from the other tab but could not be locked to this one${why}; ` +
          'it was stopped', { operation: 'start', status: cause?.status,
                              agentMessage: cause?.agentMessage, reply: cause?.reply, cause: error,
                              hidden: this.#hidden, sessionLeftUnlocked: leftUnlocked });
    }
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
        this.#endSession();
      }
      throw error;
    }
  }

  get #hidden(): string[] {
    return [...this.#secrets];
  }

  #aborted(call: Call, cause: unknown): AgentError {
    return new AgentError('aborted', `${call.method} ${call.path} was cancelled by the page`,
                          { operation: call.operation, cause });
  }

  async #request<T>(call: Call, keep?: (reply: unknown) => void): Promise<T> {
    const signal = call.signal;
    if (signal?.aborted) throw this.#aborted(call, signal.reason);
    const headers: Record<string, string> = { ...call.headers };
    if (call.tab) {
      await this.ready;
      if (signal?.aborted) throw this.#aborted(call, signal.reason);
      headers['X-Tab-Id'] = this.tabId;
    }
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, this.#timeoutMs);
    const cancel = () => controller.abort();
    signal?.addEventListener('abort', cancel);
    let status: number;
    let text: string;
    try {
      const init: FetchRequest = { method: call.method, signal: controller.signal };
      if (Object.keys(headers).length) init.headers = headers;
      if (call.body !== undefined) init.body = call.body;
      const response = await this.#fetch(this.baseUrl + call.path, init);
      status = response.status;
      text = await response.text();
    } catch (cause) {
      if (signal?.aborted && !timedOut) throw this.#aborted(call, cause);
      throw await this.#unreachable(call, cause, timedOut);
    } finally {
      clearTimeout(timer);
      signal?.removeEventListener('abort', cancel);
    }
    return this.#judge<T>(call, status, text, keep);
  }

  #judge<T>(call: Call, status: number, text: string, keep?: (reply: unknown) => void): T {
    const target = `${call.method} ${call.path}`;
    const parsed = parseJson(text);
    if (!parsed.ok) {
      throw new AgentError('reply_mismatch', `The agent's reply to ${target} is not JSON`,
                           { operation: call.operation, status, reply: text,
                             hidden: this.#hidden });
    }
    const reply = parsed.value;
    if (status === 200) keep?.(reply);
    const details = { operation: call.operation, status, reply, hidden: this.#hidden };
    const shapes = replies[call.id] ?? {};
    const shape = shapes[String(status)];
    if (shape !== undefined) {
      const problem = mismatch(reply, shape);
      if (problem) {
        throw new AgentError('reply_mismatch', `The agent's ${status} reply to ${target} does not ` +
                             `have the form this client reads: ${problem}`, details);
      }
      if (status === 200) return withUnknownEntries(reply, shape) as T;
      // A tab conflict, the only other reply with a shape of its own.
      const message = (reply as { message: string }).message;
      const kind = call.id === 'startSession' ? 'session_in_other_tab' : 'tab_conflict';
      throw new AgentError(kind, message, { ...details, agentMessage: message });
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

  // Why a request got no reply. A denied permission explains it at once, and one the student
  // has not answered yet explains a request that waited for the browser's prompt until it timed
  // out. Otherwise a simple request (one the browser sends without a preflight) tells a refused
  // origin, whose reply the page may read, from an agent that is not there.
  async #unreachable(call: Call, cause: unknown, timedOut: boolean): Promise<AgentError> {
    const details = { operation: call.operation, cause };
    const permission = await this.permission();
    if (permission === 'denied') {
      return new AgentError('permission_denied', 'The browser does not let this site connect ' +
                            'to apps on this device (Local Network Access is blocked)', details);
    }
    if (timedOut) {
      if (permission === 'prompt') return this.#permissionRequired(details);
      return new AgentError('agent_unreachable', `The agent did not answer ${call.method} ` +
                            `${call.path} within ${this.#timeoutMs / 1000} s`, details);
    }
    if (call.path !== '/discover') {
      const refusal = await this.#originRefusal();
      if (refusal !== null) {
        return new AgentError('origin_refused', refusal, { ...details, status: 403,
                                                          agentMessage: refusal });
      }
    }
    if (permission === 'prompt') return this.#permissionRequired(details);
    return new AgentError('agent_unreachable', 'The Vantorix Agent is not running or cannot ' +
                          'be reached', details);
  }

  #permissionRequired(details: { operation: string; cause: unknown }): AgentError {
    return new AgentError('permission_required', 'The student has not allowed this site to ' +
                          'connect to apps on this device (yet)', details);
  }

  async #originRefusal(): Promise<string | null> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), this.#timeoutMs);
    try {
      const response = await this.#fetch(this.baseUrl + '/discover',
                                         { method: 'GET', signal: controller.signal });
      if (response.status !== 403) return null;
      const parsed = parseJson(await response.text());
      const message = parsed.ok ? (parsed.value as { error?: unknown } | null)?.error : undefined;
      return typeof message === 'string' && refusalKind(message) === 'origin_refused' ? message : null;
    } catch {
      return null;
    } finally {
      clearTimeout(timer);
    }
  }
}
