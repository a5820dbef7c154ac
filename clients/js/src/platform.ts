// The few browser facilities the client's public types mention, declared here so that a site's
// TypeScript needs no DOM library to read the declarations. The browser's own objects fit them.

/** What the client reads of an `AbortSignal`. */
export interface AbortSignalLike {
  readonly aborted: boolean;
  readonly reason?: unknown;
  addEventListener(type: 'abort', listener: () => void): void;
  removeEventListener(type: 'abort', listener: () => void): void;
}

/** The request the client makes through `fetch`. */
export interface FetchRequest {
  method: string;
  headers?: Record<string, string>;
  body?: string;
  signal?: AbortSignalLike;
}

/** What the client reads of a `fetch` response. */
export interface FetchResponse {
  readonly status: number;
  text(): Promise<string>;
}

/** A `fetch`: the browser's own by default. */
export type FetchLike = (url: string, init: FetchRequest) => Promise<FetchResponse>;

/** The states of the browser's permission (`PermissionState`). */
export type PermissionStateText = 'granted' | 'denied' | 'prompt';
