export { AgentClient, DEFAULT_AGENT_URL } from './client.js';
export type { AgentClientOptions, CallOptions, LoopbackPermission, StartOptions,
              StartedSession } from './client.js';
export { AgentError, isAgentError } from './errors.js';
export type { AgentErrorDetails, AgentErrorKind } from './errors.js';
export type { AbortSignalLike, FetchLike, FetchRequest, FetchResponse,
              PermissionStateText } from './platform.js';
export { POLL_BACKOFF_MAX_MS, POLL_MAX_MS, POLL_MIN_MS, POLL_UNREACHABLE_MAX_MS } from './poll.js';
export type { PollEnd, PollOptions, Poller, Sleep } from './poll.js';
export { apiVersion } from './generated/replies.js';
export type * from './types.js';
