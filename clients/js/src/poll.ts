// Polling the session status within the agent's rate limits: one request every 2-5 s, a growing
// pause while the agent answers "Rate limit exceeded" or cannot be reached, and an end when the
// session is locked to another tab or the page's session ended (polling on could never
// succeed). Errors go to the callback; the loop's promise never rejects.
import { AgentError } from './errors.js';
import type { AbortSignalLike } from './platform.js';
import type { Status } from './types.js';

export type Sleep = (ms: number, signal: AbortSignalLike) => Promise<void>;

export interface PollOptions {
  /** Time between requests, kept within 2000-5000 ms (default 3000). */
  intervalMs?: number | undefined;
  /** Each status received. */
  onStatus?: ((status: Status) => void) | undefined;
  /** Each failure; polling goes on unless the error is a tab conflict or the session's end. */
  onError?: ((error: AgentError) => void) | undefined;
  /** Stops polling (and the request under way) when aborted. */
  signal?: AbortSignalLike | undefined;
}

export type PollEnd =
  | { reason: 'stopped' }
  | { reason: 'tab_conflict'; error: AgentError }
  | { reason: 'session_ended'; error: AgentError };

export interface Poller {
  stop(): void;
  /** Settles when polling ends, with why; never rejects. */
  readonly done: Promise<PollEnd>;
}

export const POLL_MIN_MS = 2000;
export const POLL_MAX_MS = 5000;
/** The agent's rate window; a longer pause never helps. */
export const POLL_BACKOFF_MAX_MS = 60000;
/** The longest pause while the agent cannot be reached, so a started agent is found soon. */
export const POLL_UNREACHABLE_MAX_MS = 30000;

const UNREACHABLE = new Set(['agent_unreachable', 'permission_required', 'permission_denied']);

const defaultSleep: Sleep = (ms, signal) =>
  new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      resolve();
    }
    signal.addEventListener('abort', done);
  });

function toAgentError(error: unknown): AgentError {
  if (error instanceof AgentError) return error;
  return new AgentError('agent_failed', String(error), { operation: 'status', cause: error });
}

// A page's callback that throws must not end the polling.
function deliver<T>(callback: ((value: T) => void) | undefined, value: T): void {
  try {
    callback?.(value);
  } catch (error) {
    console.error('vantorix agent-client: poll callback failed', error);
  }
}

export interface PollSource {
  /** One status request, cancelled by the signal. */
  status(signal: AbortSignalLike): Promise<Status>;
  /** The end of the page's session that a status shows, or null while it goes on. */
  ended(status: Status): AgentError | null;
}

export function runPoll(source: PollSource, options: PollOptions,
                        sleep: Sleep = defaultSleep): Poller {
  const requested = options.intervalMs ?? 3000;
  const interval = Math.min(POLL_MAX_MS, Math.max(POLL_MIN_MS, Number.isFinite(requested) ? requested : 3000));
  const controller = new AbortController();
  const stop = () => controller.abort();
  options.signal?.addEventListener('abort', stop);
  if (options.signal?.aborted) stop();

  const loop = async (): Promise<PollEnd> => {
    let rateStrikes = 0;
    let unreachableStrikes = 0;
    while (!controller.signal.aborted) {
      let delay = interval;
      try {
        const current = await source.status(controller.signal);
        rateStrikes = 0;
        unreachableStrikes = 0;
        if (controller.signal.aborted) break;
        const ended = source.ended(current);
        if (ended) {
          deliver(options.onError, ended);
          return { reason: 'session_ended', error: ended };
        }
        deliver(options.onStatus, current);
      } catch (caught) {
        const error = toAgentError(caught);
        if (controller.signal.aborted) break;
        deliver(options.onError, error);
        if (error.kind === 'tab_conflict') return { reason: 'tab_conflict', error };
        if (error.kind === 'rate_limited') {
          rateStrikes += 1;
          delay = Math.min(POLL_BACKOFF_MAX_MS, interval * 2 ** rateStrikes);
        } else if (UNREACHABLE.has(error.kind)) {
          // Each failure also costs a probe of /discover: ask less often while nothing answers.
          unreachableStrikes += 1;
          delay = Math.min(POLL_UNREACHABLE_MAX_MS, interval * 2 ** (unreachableStrikes - 1));
        }
      }
      await sleep(delay, controller.signal);
    }
    return { reason: 'stopped' };
  };
  // A failing wait (only a test's own) ends polling as if stopped, never as a rejection.
  const done = loop()
    .catch((): PollEnd => ({ reason: 'stopped' }))
    .finally(() => {
      options.signal?.removeEventListener('abort', stop);
      controller.abort();
    });
  return { stop, done };
}
