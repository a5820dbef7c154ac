// An exam site's code against the packed client's types: what must compile does, and each
// misuse marked @ts-expect-error must be refused, or the check fails.
import { AgentClient, AgentError, apiVersion, type AgentErrorKind, type Environment,
         type PollEnd, type ScanResult, type Status, type Stopped } from '@vantorix/agent-client';

const agent = new AgentClient({ timeoutMs: 10000 });

function advice(kind: AgentErrorKind): string {
  switch (kind) {
    case 'agent_unreachable': return 'Start the Vantorix Agent.';
    case 'permission_denied': return 'Allow this site to use apps on this device.';
    case 'permission_required': return 'Answer the browser\'s question.';
    case 'origin_refused': return 'Tell your teacher.';
    case 'rate_limited': return 'Wait a minute.';
    case 'tab_conflict': return 'Close this tab.';
    case 'no_session': return 'Start the exam.';
    case 'secret_refused': return 'The exam was started elsewhere.';
    case 'reply_mismatch': return 'Update the Vantorix Agent.';
    case 'agent_failed': return 'Restart the Vantorix Agent.';
    default: {
      // Every kind is handled above: a new kind breaks this line.
      const unhandled: never = kind;
      return unhandled;
    }
  }
}

export async function run(): Promise<string> {
  try {
    const found = await agent.discover();
    const version: '2.1' = found.version;
    const session = await agent.start({ examId: 'exam-1', sessionToken: undefined });
    const lockedTo: string | null = session.locked_tab_id;
    // @ts-expect-error the page never receives the secret
    session.secret;
    // @ts-expect-error an exam id is a text
    await agent.start({ examId: 7 });
    const status: Status = await agent.status();
    const images: number = status.screenshot_count;
    const report: ScanResult = await agent.detailed();
    const titles: Record<string, string> = report.ai_tabs;
    const environment: Environment = await agent.environment();
    const displays: number = environment.displays.count;
    const coverage = await agent.coverage();
    // @ts-expect-error coverage.windows is one of the documented words
    const bogus: typeof coverage.windows = 'some';
    const poller = agent.poll({ intervalMs: 3000, onStatus: (s) => s.exam_active,
                                onError: (e) => advice(e.kind) });
    const end: PollEnd = await poller.done;
    if (end.reason === 'tab_conflict') return end.error.agentMessage ?? end.error.message;
    const stopped: Stopped = await agent.stop();
    for (const v of stopped.violations) {
      if (v.type === 'markdown_paste') v.patterns.join(',');
    }
    return [version, lockedTo, images, titles, displays, bogus, apiVersion].join(' ');
  } catch (error) {
    if (error instanceof AgentError) return advice(error.kind) + (error.agentMessage ?? '');
    throw error;
  }
}
