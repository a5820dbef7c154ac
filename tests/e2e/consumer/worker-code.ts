// A site's code compiled without the DOM library (a worker, a server-side render, a test run
// under plain ES2022): the package's declarations must not need it.
import { AgentClient, AgentError, type AbortSignalLike, type FetchLike,
         type LoopbackPermission, type Status } from '@vantorix/agent-client';

declare const signal: AbortSignalLike;
declare const fetchLike: FetchLike;

export async function check(): Promise<string> {
  const agent = new AgentClient({ fetch: fetchLike, timeoutMs: 5000 });
  try {
    const status: Status = await agent.status({ signal });
    const permission: LoopbackPermission = await agent.permission();
    return `${status.version} ${permission} ${agent.tabId}`;
  } catch (error) {
    if (error instanceof AgentError) return error.kind;
    throw error;
  }
}
