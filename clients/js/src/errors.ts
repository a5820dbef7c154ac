// What can go wrong between an exam page and the agent, as one error type whose `kind` tells
// the page what to show the student. An error never carries the session secret: every text put
// into it has the secrets the client knows removed by value (an agent, a proxy or a stand-in may
// quote the request), and anything shaped like a secret hidden as a second net; replies are copied
// without their `secret` member.

export type AgentErrorKind =
  /** Nothing answered at the agent's address: the agent is not running, or something blocks it. */
  | 'agent_unreachable'
  /** The browser's Local Network Access permission for this site is refused. */
  | 'permission_denied'
  /** The browser asks the student for Local Network Access and it is not granted yet. */
  | 'permission_required'
  /** The agent does not serve pages from this site's origin. */
  | 'origin_refused'
  /** Too many requests of one kind within a minute; try again later. */
  | 'rate_limited'
  /** The exam session is locked to another browser tab (a status or report request). */
  | 'tab_conflict'
  /** A start refused because the session is locked to another tab, open or already closed;
   *  `start({ takeOver: true })` moves it to this tab. */
  | 'session_in_other_tab'
  /** There is no active exam session (or none this page started). */
  | 'no_session'
  /** The session this page was polling ended or was replaced (reported once by `poll()`). */
  | 'session_ended'
  /** The agent refused the session secret: the session was started again elsewhere. */
  | 'secret_refused'
  /** The reply's form is not one this client reads (a member missing or of another type, or an
   *  endpoint the agent lacks). */
  | 'reply_mismatch'
  /** The agent failed to serve the request (it logs the cause). */
  | 'agent_failed'
  /** The page cancelled the call through its `signal`. */
  | 'aborted'
  /** `start({ takeOver: true })` released the other tab's session but could not lock the new
   *  one to this tab; `sessionLeftUnlocked` tells whether an unlocked session is still running
   *  (it could not be stopped) or none is. */
  | 'take_over_failed';

export interface AgentErrorDetails {
  /** The operation that failed, such as `start` or `status`. */
  operation: string;
  /** The HTTP status of the agent's reply, when there was one. */
  status?: number | undefined;
  /** The agent's own message (its reply's `error`, or `message` for a tab conflict). */
  agentMessage?: string | undefined;
  /** The reply body as received, without the secret, when there was one. */
  reply?: unknown;
  /** The underlying failure (a network error, an abort). */
  cause?: unknown;
  /** Exact texts (the session secrets the client knows) to remove from every text above. */
  hidden?: readonly string[];
  /** Only for `take_over_failed`. */
  sessionLeftUnlocked?: boolean;
}

export class AgentError extends Error {
  readonly kind: AgentErrorKind;
  readonly operation: string;
  readonly status: number | undefined;
  readonly agentMessage: string | undefined;
  readonly reply: unknown;
  /** Only for `take_over_failed`: true when the released session could not be stopped and
   *  runs on, locked to no tab. */
  readonly sessionLeftUnlocked: boolean | undefined;

  constructor(kind: AgentErrorKind, message: string, details: AgentErrorDetails) {
    const hidden = details.hidden ?? [];
    // The stack is made from the message here, so it is clean once the message is.
    super(concealed(message, hidden), details.cause === undefined ? undefined
                                                                  : { cause: details.cause });
    this.name = 'AgentError';
    this.kind = kind;
    this.operation = details.operation;
    this.status = details.status;
    this.agentMessage = details.agentMessage === undefined ? undefined
                                                           : concealed(details.agentMessage, hidden);
    this.reply = withoutSecret(details.reply, hidden);
    if (details.sessionLeftUnlocked !== undefined) {
      this.sessionLeftUnlocked = details.sessionLeftUnlocked;
    }
  }
}

export function isAgentError(value: unknown): value is AgentError {
  return value instanceof AgentError;
}

const HIDDEN = '[hidden]';
// A secret's form: a long run of hexadecimal digits.
const SECRET_TEXT = /[0-9a-fA-F]{64,}/g;

/** A text with each of `hidden` (exact texts, such as the session secret) and anything shaped
 *  like a secret replaced. */
export function concealed(text: string, hidden: readonly string[] = []): string {
  let out = text;
  for (const secret of hidden) if (secret !== '') out = out.split(secret).join(HIDDEN);
  return out.replace(SECRET_TEXT, HIDDEN);
}

/** A reply as an error may carry it: every `secret` member left out, and the secrets in
 *  `hidden` and any text that looks like a secret hidden, in member names too (a reply that is
 *  not JSON may still hold one). */
export function withoutSecret(value: unknown, hidden: readonly string[] = [], depth = 0): unknown {
  if (typeof value === 'string') return concealed(value, hidden);
  if (value === null || typeof value !== 'object') return value;
  if (depth > 32) return HIDDEN;
  if (Array.isArray(value)) return value.map((item) => withoutSecret(item, hidden, depth + 1));
  const copy: Record<string, unknown> = {};
  for (const [key, member] of Object.entries(value)) {
    if (key.toLowerCase() === 'secret') continue;
    copy[concealed(key, hidden)] = withoutSecret(member, hidden, depth + 1);
  }
  return copy;
}

// The agent's 403 texts, each with the kind it means.
const REFUSALS: [RegExp, AgentErrorKind][] = [
  [/^Origin '.*' not allowed$/s, 'origin_refused'],
  [/^Rate limit exceeded$/, 'rate_limited'],
  [/^No active exam session$/, 'no_session'],
  [/^No session secret set$/, 'no_session'],
  [/^No secret provided$/, 'no_session'],
  [/^Invalid session secret$/, 'secret_refused'],
];

/** The kind of a 403 error reply's text, or null for a text this client does not know. */
export function refusalKind(agentMessage: string): AgentErrorKind | null {
  for (const [pattern, kind] of REFUSALS) if (pattern.test(agentMessage)) return kind;
  return null;
}
