// The client package as a site's developer receives it: built and packed with npm, its file list
// and size shown, unpacked into a small consumer project that type-checks against the packed
// declarations, and the client's unit tests run against the packed code. The unpacked copy is
// what the browser tests load.
// Usage: node pack-client.mjs <client source folder> <output folder>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [clientDir, outDir] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!clientDir || !outDir) {
  console.error('usage: node pack-client.mjs <client source folder> <output folder>');
  process.exit(2);
}
const tsc = path.join(clientDir, 'node_modules/typescript/bin/tsc');
if (!fs.existsSync(tsc)) {
  console.error(`the client's build tools are not installed (npm ci --prefix ${path.basename(clientDir)})`);
  process.exit(77);
}
const run = (cmd, args, options = {}) =>
  execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'],
                            env: { ...process.env, npm_config_update_notifier: 'false' }, ...options });

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
run('npm', ['run', '--silent', 'build'], { cwd: clientDir, stdio: 'inherit' });
const [packed] = JSON.parse(run('npm', ['pack', '--json', '--ignore-scripts', '--pack-destination', outDir],
                                { cwd: clientDir }));
const files = packed.files.map((f) => f.path).sort();
console.log(`${packed.filename}: ${packed.size} bytes packed, ${packed.unpackedSize} unpacked, ${files.length} files`);
for (const f of packed.files) console.log(`  ${String(f.size).padStart(7)}  ${f.path}`);

// What a site receives: the built module with its declarations and the README, nothing else.
for (const needed of ['package.json', 'README.md', 'LICENSE', 'dist/index.js', 'dist/index.d.ts',
                      'dist/index.js.map', 'dist/generated/api.d.ts', 'dist/generated/replies.js']) {
  assert.ok(files.includes(needed), `the package lacks ${needed}`);
}
const strays = files.filter((f) => !/^(package\.json|README\.md|LICENSE|dist\/.+\.(js|js\.map|d\.ts))$/.test(f));
assert.deepEqual(strays, [], 'files that do not belong in the package');

const installed = path.join(outDir, 'consumer/node_modules/@vantorix/agent-client');
fs.mkdirSync(installed, { recursive: true });
run('tar', ['-xzf', path.join(outDir, packed.filename), '-C', installed, '--strip-components=1']);
const manifest = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
assert.equal(manifest.name, '@vantorix/agent-client');
assert.equal(manifest.dependencies, undefined, 'no run-time dependencies');
assert.equal(manifest.license, 'MIT');
assert.deepEqual(manifest.exports['.'], { types: './dist/index.d.ts', import: './dist/index.js',
                                         default: './dist/index.js' });
// The source maps carry their sources, so a site's debugger shows the client's own code.
const map = JSON.parse(fs.readFileSync(path.join(installed, 'dist/client.js.map'), 'utf8'));
assert.equal(map.sourcesContent?.length, map.sources.length);
assert.match(map.sourcesContent[0], /class AgentClient/);

// The README's page is the example page, word for word.
const readme = fs.readFileSync(path.join(installed, 'README.md'), 'utf8');
const page = readme.match(/```html\n([\s\S]*?)```/)?.[1];
assert.equal(page, fs.readFileSync(path.join(clientDir, 'example/index.html'), 'utf8'),
             'the README page differs from example/index.html');

for (const f of ['tsconfig.json', 'exam-page.ts', 'tsconfig.nodom.json', 'worker-code.ts']) {
  fs.copyFileSync(path.join(here, 'consumer', f), path.join(outDir, 'consumer', f));
}
run(process.execPath, [tsc, '--noEmit', '-p', path.join(outDir, 'consumer')], { stdio: 'inherit' });
run(process.execPath, [tsc, '--noEmit', '-p', path.join(outDir, 'consumer/tsconfig.nodom.json')],
    { stdio: 'inherit' });
console.log('consumer projects type-check against the packed declarations, with and without the DOM library');

const tests = fs.readdirSync(path.join(clientDir, 'test')).filter((f) => f.endsWith('.test.mjs'))
  .map((f) => path.join(clientDir, 'test', f));
run(process.execPath, ['--test', ...tests], {
  stdio: 'inherit', env: { ...process.env, VANTORIX_CLIENT_MODULE: path.join(installed, 'dist/index.js') } });
console.log('client package: packed, type-checked and tested');
