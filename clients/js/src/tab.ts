// This tab's id. It is kept in sessionStorage so that a reloaded page is still the same tab to
// the agent. The browser copies sessionStorage into a tab made by "Duplicate tab" or
// window.open, so a page must tell such a copy apart. Each page holds a Web Lock named after its
// id for its whole life: a frozen or busy original still holds it, a closed or reloaded one
// releases it. A page that cannot take its stored id's lock within a short wait is the copy and
// makes a new id. Where the browser has no Web Locks, the page asks the site's other live pages
// over a BroadcastChannel instead, and one holding the same id (loaded earlier) answers; that
// needs the original to run, so it is only the fallback. The agent's tab lock then refuses the
// copy while the original keeps its session.

const TAB_ID_KEY = 'vantorix-agent-tab-id';
const CHANNEL_NAME = 'vantorix-agent-tab-id';
/** How long a new page waits for a live page holding its id to answer, or for its stored id's
 *  lock (a reloaded page's predecessor lets go of it as it unloads). */
export const TAB_QUESTION_MS = 200;
const LOCK_PREFIX = 'vantorix-agent-tab-';

interface LockManagerLike {
  request(name: string, options: { signal?: AbortSignal }, hold: () => Promise<void>): Promise<unknown>;
}

function lockManager(): LockManagerLike | null {
  try {
    const locks = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
    return locks && typeof locks.request === 'function' ? locks : null;
  } catch {
    return null;
  }
}

// The ids whose lock this page holds (or is taking): clients of one page share them.
const heldHere = new Map<string, Promise<boolean>>();

// Takes the lock of `id` and holds it until the page goes away; false when another page holds it
// past `waitMs`.
function holdForPage(locks: LockManagerLike, id: string, waitMs: number): Promise<boolean> {
  const known = heldHere.get(id);
  if (known) return known;
  const taken = new Promise<boolean>((resolve) => {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), waitMs);
    locks.request(LOCK_PREFIX + id, { signal: controller.signal }, () => {
      clearTimeout(timer);
      resolve(true);
      return new Promise<void>(() => {});
    }).catch(() => {
      clearTimeout(timer);
      heldHere.delete(id);
      resolve(false);
    });
  });
  heldHere.set(id, taken);
  return taken;
}

interface Question {
  question: string;
  from: string;
  loadedAt: number;
}

interface Answer {
  taken: string;
  to: string;
}

export function makeTabId(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return 'tab-' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function sessionStore(): Storage | undefined {
  try {
    return globalThis.sessionStorage ?? undefined;
  } catch {
    // A sandboxed frame or privacy settings: the id then lasts as long as the page.
    return undefined;
  }
}

function readStored(storage: Storage | undefined): string | null {
  try {
    return storage?.getItem(TAB_ID_KEY) ?? null;
  } catch {
    return null;
  }
}

function store(storage: Storage | undefined, id: string): void {
  try {
    storage?.setItem(TAB_ID_KEY, id);
  } catch {
    // Kept in memory only.
  }
}

// When this page (this copy of the module) was loaded, comparable across pages. Clients of one
// page share its id and never question each other.
const PAGE_LOADED_AT = (() => {
  const clock = globalThis.performance;
  return clock && typeof clock.timeOrigin === 'number' ? clock.timeOrigin + clock.now() : Date.now();
})();
let pageNonce: string | undefined;
function thisPage(): string {
  pageNonce ??= makeTabId();
  return pageNonce;
}

export class TabIdentity {
  #id: string;
  readonly #nonce = thisPage();
  readonly #loadedAt = PAGE_LOADED_AT;
  #channel: BroadcastChannel | null = null;
  /** Settles once a copy has been told apart (or nothing answered); never rejects. */
  readonly ready: Promise<void>;

  constructor(wait: (ms: number) => Promise<void>) {
    const storage = sessionStore();
    const kept = readStored(storage);
    this.#id = kept ?? makeTabId();
    if (kept === null) store(storage, this.#id);
    const locks = lockManager();
    if (locks) {
      this.ready = holdForPage(locks, this.#id, TAB_QUESTION_MS).then(async (held) => {
        if (held) return;
        this.#id = makeTabId();
        store(storage, this.#id);
        await holdForPage(locks, this.#id, TAB_QUESTION_MS);
      }, () => undefined);
      return;
    }
    const Channel = globalThis.BroadcastChannel;
    if (typeof Channel !== 'function') {
      this.ready = Promise.resolve();
      return;
    }
    let answered = false;
    try {
      this.#channel = new Channel(CHANNEL_NAME);
    } catch {
      this.ready = Promise.resolve();
      return;
    }
    // Node keeps a process alive while a channel is open; a browser page does not care.
    (this.#channel as { unref?: () => void }).unref?.();
    this.#channel.onmessage = (event: MessageEvent) => {
      const data = event.data as Partial<Question & Answer> | null;
      if (!data || typeof data !== 'object') return;
      if (data.to === this.#nonce && data.taken === this.#id) {
        answered = true;
        return;
      }
      if (data.question === this.#id && typeof data.from === 'string' && data.from !== this.#nonce &&
          this.#olderThan(data)) {
        this.#channel?.postMessage({ taken: this.#id, to: data.from } satisfies Answer);
      }
    };
    if (kept === null) {
      // A new id cannot be a copy.
      this.ready = Promise.resolve();
      return;
    }
    this.#channel.postMessage({ question: this.#id, from: this.#nonce,
                                loadedAt: this.#loadedAt } satisfies Question);
    this.ready = wait(TAB_QUESTION_MS).then(() => {
      if (!answered) return;
      this.#id = makeTabId();
      store(storage, this.#id);
    }, () => undefined);
  }

  get id(): string {
    return this.#id;
  }

  // Of two pages with one id, the one loaded first keeps it; the other is the copy.
  #olderThan(asker: Partial<Question>): boolean {
    const theirs = typeof asker.loadedAt === 'number' ? asker.loadedAt : Infinity;
    if (this.#loadedAt !== theirs) return this.#loadedAt < theirs;
    return this.#nonce < String(asker.from);
  }

  close(): void {
    this.#channel?.close();
    this.#channel = null;
  }
}
