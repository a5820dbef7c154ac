// Lints docs/api.yaml with Redocly's recommended rules (exceptions: docs/.redocly.lint-ignore.yaml).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const cli = path.join(here, 'node_modules/@redocly/cli/bin/cli.js');
if (!fs.existsSync(cli)) {
  console.error('the linter is not installed (npm ci --prefix tests/e2e)');
  process.exit(77);
}
const docs = path.resolve(here, '../../docs');
const run = spawnSync(process.execPath,
                      [cli, 'lint', path.join(docs, 'api.yaml'), '--config', path.join(docs, 'redocly.yaml')],
                      { stdio: 'inherit', env: { ...process.env, REDOCLY_TELEMETRY: 'off',
                                                  REDOCLY_SUPPRESS_UPDATE_NOTICE: 'true' } });
process.exit(run.status ?? 1);
