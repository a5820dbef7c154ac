export { AgentClient, DEFAULT_AGENT_URL } from './client.js';
export type { AgentClientOptions, LoopbackPermission, StartOptions, StartedSession } from './client.js';
export { AgentError, isAgentError } from './errors.js';
export type { AgentErrorDetails, AgentErrorKind } from './errors.js';
export { POLL_BACKOFF_MAX_MS, POLL_MAX_MS, POLL_MIN_MS } from './poll.js';
export type { PollEnd, PollOptions, Poller, Sleep } from './poll.js';
export { apiVersion } from './generated/replies.js';
export type * from './types.js';
