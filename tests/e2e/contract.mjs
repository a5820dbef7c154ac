// Checks replies of the agent against docs/api.yaml: the operation is found by method and
// target, the status must be documented for it, every required header present with a value its
// schema accepts, and the body must match the response's JSON schema (or be empty when the
// response has no content).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import Ajv2020 from 'ajv/dist/2020.js';
import YAML from 'yaml';

const here = path.dirname(fileURLToPath(import.meta.url));
export const documentPath = path.resolve(here, '../../docs/api.yaml');
const DOC_ID = 'https://vantorix.invalid/api.yaml';

export function loadContract(file = documentPath) {
  const doc = YAML.parse(fs.readFileSync(file, 'utf8'), { maxAliasCount: -1 });
  const ajv = new Ajv2020({ strict: false, allErrors: true, validateSchema: false });
  ajv.addSchema({ ...doc, $id: DOC_ID });
  const validators = new Map();
  const validatorAt = (pointer) => {
    if (!validators.has(pointer)) validators.set(pointer, ajv.compile({ $ref: `${DOC_ID}#${encodeURI(pointer)}` }));
    return validators.get(pointer);
  };
  const escape = (s) => s.replace(/~/g, '~0').replace(/\//g, '~1');

  // Follows $ref of OpenAPI objects (responses, headers); returns the object and its pointer.
  const deref = (obj, pointer) => {
    while (obj && typeof obj.$ref === 'string' && obj.$ref.startsWith('#/')) {
      pointer = obj.$ref.slice(1);
      obj = pointer.split('/').slice(1).map((p) => p.replace(/~1/g, '/').replace(/~0/g, '~'))
        .reduce((o, k) => o?.[k], doc);
    }
    return [obj, pointer];
  };

  // Concrete paths first, then templates by how much literal text they hold; a template
  // parameter matches any text, slashes and query string included.
  const routes = Object.keys(doc.paths).map((p) => {
    const literal = p.replace(/\{[^}]+\}/g, '');
    const source = p.split(/\{[^}]+\}/).map((s) => s.replace(/[.*+?^$()|[\]\\]/g, '\\$&')).join('(.*)');
    return { path: p, templated: p !== literal, weight: literal.length, re: new RegExp(`^${source}$`) };
  }).sort((a, b) => (a.templated - b.templated) || (b.weight - a.weight));

  function findOperation(method, target) {
    const m = method.toLowerCase();
    for (const r of routes) {
      const item = doc.paths[r.path];
      if (item[m] && r.re.test(target)) {
        return { path: r.path, operation: item[m], pointer: `/paths/${escape(r.path)}/${m}` };
      }
    }
    return null;
  }

  // reply: {method, target, status, headers: [[name, value], ...], body: string}
  function check(reply) {
    const where = `${reply.method} ${reply.target} -> ${reply.status}`;
    const found = findOperation(reply.method, reply.target);
    if (!found) return [`${where}: no documented operation`];
    const [response, pointer] = deref(found.operation.responses?.[String(reply.status)],
                                      `${found.pointer}/responses/${reply.status}`);
    if (!response) return [`${where}: status not documented for ${found.path}`];
    const problems = [];
    const header = (name) => reply.headers.find(([k]) => k.toLowerCase() === name.toLowerCase())?.[1];
    for (const [name, h] of Object.entries(response.headers ?? {})) {
      const [spec, hp] = deref(h, `${pointer}/headers/${escape(name)}`);
      const value = header(name);
      if (value === undefined) {
        if (spec.required) problems.push(`${where}: header ${name} missing`);
        continue;
      }
      const v = validatorAt(`${hp}/schema`);
      if (!v(value)) problems.push(`${where}: header ${name}: ${JSON.stringify(value)} ${ajv.errorsText(v.errors)}`);
    }
    // A refused preflight has no body, unless its Host was refused: then it is an error reply.
    if (reply.method === 'OPTIONS' && reply.status === 403 && reply.body !== '') {
      const [refused, rp] = deref(doc.components.responses.HostRefused,
                                  '/components/responses/HostRefused');
      return checkBody(refused, rp, problems);
    }
    if (Object.keys(response.content ?? {}).length === 0) {
      if (reply.body !== '') problems.push(`${where}: body ${JSON.stringify(reply.body)} where none is documented`);
      return problems;
    }
    return checkBody(response, pointer, problems);

    function checkBody(response, pointer, problems) {
      const media = Object.keys(response.content ?? {});
      const type = header('Content-Type');
      if (!media.includes(type)) problems.push(`${where}: Content-Type ${type} is not ${media.join(', ')}`);
      let body;
      try {
        body = JSON.parse(reply.body);
      } catch {
        return [...problems, `${where}: body is not JSON: ${JSON.stringify(reply.body.slice(0, 200))}`];
      }
      const v = validatorAt(`${pointer}/content/${escape(media[0])}/schema`);
      if (!v(body)) {
        problems.push(`${where}: body ${reply.body.slice(0, 300)}\n    ${ajv.errorsText(v.errors, { separator: '\n    ' })}`);
      }
      return problems;
    }
  }

  return { doc, check, findOperation };
}
