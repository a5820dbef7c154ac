// Checks every reply recorded by the C++ tests (JSON lines written through VANTORIX_REPLY_LOG)
// against docs/api.yaml. Usage: node check-replies.mjs <replies.jsonl>
import fs from 'node:fs';

let loadContract;
try {
  ({ loadContract } = await import('./contract.mjs'));
} catch (e) {
  console.error(`cannot load the checker (npm ci --prefix tests/e2e): ${e.message}`);
  process.exit(77);
}

const file = process.argv[2];
if (!file || !fs.existsSync(file)) {
  console.error(`no recorded replies at ${file}: did the API tests run?`);
  process.exit(1);
}
const { check } = loadContract();
const lines = fs.readFileSync(file, 'utf8').split('\n').filter(Boolean);
const seen = new Map();
let failed = 0;
let skipped = 0;
for (const line of lines) {
  const reply = JSON.parse(line);
  // The HTTP layer answers before any endpoint, in plain text: methods the API does not have
  // (501) and malformed request heads (400, 414, 431, 505).
  const type = (reply.headers.find(([n]) => n.toLowerCase() === 'content-type') ?? [])[1] ?? '';
  const fromLayer = type.startsWith('text/plain') && reply.body.startsWith('Error ');
  if (!['GET', 'POST', 'OPTIONS'].includes(reply.method) || fromLayer) {
    skipped++;
    continue;
  }
  const problems = check(reply);
  if (problems.length) {
    failed++;
    for (const p of problems) console.error(`MISMATCH ${p}`);
  }
  const key = `${reply.method} ${reply.target.startsWith('/exam/') && reply.target.length > 6 ? '/exam/{exam_id}' : reply.target} ${reply.status}`;
  seen.set(key, (seen.get(key) ?? 0) + 1);
}
console.log('replies by method, target and status:');
for (const [k, n] of [...seen].sort()) console.log(`  ${k}: ${n}`);
console.log(`${lines.length - skipped} replies checked against docs/api.yaml, ${skipped} from the HTTP layer skipped`);
console.log(`api-contract: ${lines.length - skipped - failed} passed, ${failed} failed`);
process.exit(failed || lines.length === skipped ? 1 : 0);
