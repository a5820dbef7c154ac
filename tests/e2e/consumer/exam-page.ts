// An exam site's code against the packed client's types: what must compile does, and each
// misuse marked @ts-expect-error must be refused, or the check fails.
import { AgentClient, AgentError, apiVersion, type AgentErrorKind, type Browsers,
         type Environment, type PollEnd, type ScanResult, type Status,
         type Stopped } from '@vantorix/agent-client';

const agent = new AgentClient({ timeoutMs: 10000 });

function advice(kind: AgentErrorKind): string {
  switch (kind) {
    case 'agent_unreachable': return 'Start the Vantorix Agent.';
    case 'permission_denied': return 'Allow this site to use apps on this device.';
    case 'permission_required': return 'Answer the browser\'s question.';
    case 'origin_refused': return 'Tell your teacher.';
    case 'rate_limited': return 'Wait a minute.';
    case 'tab_conflict': return 'Close this tab.';
    case 'session_in_other_tab': return 'Continue the exam in this tab?';
    case 'no_session': return 'Start the exam.';
    case 'session_ended': return 'The exam session ended.';
    case 'secret_refused': return 'The exam was started elsewhere.';
    case 'reply_mismatch': return 'Tell your teacher.';
    case 'agent_failed': return 'Restart the Vantorix Agent.';
    case 'aborted': return '';
    case 'take_over_failed': return 'Reload the exam page.';
    default: {
      // Every kind is handled above: a new kind breaks this line.
      const unhandled: never = kind;
      return unhandled;
    }
  }
}

export async function run(): Promise<string> {
  try {
    const controller = new AbortController();
    const found = await agent.discover({ signal: controller.signal });
    // Any version is text: a newer agent's can be compared.
    const version: string = found.version;
    const newer = version === '2.2' || agent.agentVersion === '2.2';
    const session = await agent.start({ examId: 'exam-1', sessionToken: undefined,
                                        signal: controller.signal });
    await agent.start({ examId: 'exam-1', takeOver: true });
    // @ts-expect-error takeOver is a yes or no
    await agent.start({ takeOver: 'yes' });
    const lockedTo: string | null = session.locked_tab_id;
    // @ts-expect-error the page never receives the secret
    session.secret;
    // @ts-expect-error an exam id is a text
    await agent.start({ examId: 7 });
    const status: Status = await agent.status();
    const images: number = status.screenshot_count;
    const report: ScanResult = await agent.detailed();
    const titles: Record<string, string> = report.ai_tabs;
    // A violation of a type this client does not know is an `unknown` entry with all it said.
    const when: string[] = report.violations.map((v) => (v.type === 'unknown' ? v.reported_type
                                                                               : v.timestamp));
    const environment: Environment = await agent.environment({ signal: controller.signal });
    const displays: number = environment.displays.count;
    const traced: boolean | null = environment.integrity.traced;
    const sha: string | null = environment.integrity.executable_sha256;
    const browsers: Browsers = await agent.browsers({ signal: controller.signal });
    const tabs: string[] = browsers.open_tabs.map((t) => t.host);
    const coverage = await agent.coverage();
    // @ts-expect-error coverage.windows is one of the documented words
    const bogus: typeof coverage.windows = 'some';
    const poller = agent.poll({ intervalMs: 3000, onStatus: (s) => s.exam_active,
                                onError: (e) => advice(e.kind) });
    const end: PollEnd = await poller.done;
    if (end.reason === 'tab_conflict') return end.error.agentMessage ?? end.error.message;
    if (end.reason === 'session_ended') return end.error.message;
    const stopped: Stopped = await agent.stop();
    for (const v of stopped.violations) {
      if (v.type === 'markdown_paste') v.patterns.join(',');
    }
    return [version, newer, lockedTo, images, titles, when, displays, traced, sha, tabs, bogus, apiVersion].join(' ');
  } catch (error) {
    if (error instanceof AgentError) return advice(error.kind) + (error.agentMessage ?? '');
    throw error;
  }
}
