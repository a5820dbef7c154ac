// Generates the client's types and reply shapes from the API document, so that the document stays
// the one description of the agent's API:
//   src/generated/api.ts     the request and reply types (openapi-typescript)
//   src/generated/replies.ts the shape of each reply the client reads, with references resolved
//                            and fixed values (const, enum) reduced to their types, for the
//                            run-time check: a newer agent may answer another version or a word
//                            the document does not list yet, and the page must still work
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import openapiTS, { astToString } from 'openapi-typescript';
import YAML from 'yaml';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const documentPath = path.resolve(root, process.env.VANTORIX_API_DOCUMENT ?? '../../docs/api.yaml');
const out = path.join(root, 'src/generated');
const banner = '// Generated from docs/api.yaml by scripts/generate.mjs; do not edit.\n';

// The operations the client calls, by operationId, and the statuses whose bodies it reads.
const OPERATIONS = {
  discover: ['200'],
  coverage: ['200'],
  environment: ['200', '409'],
  browsers: ['200', '409'],
  startSession: ['200', '409'],
  sessionStatus: ['200', '409'],
  detailedReport: ['200'],
  stopSession: ['200'],
};
// The keywords the run-time check understands; everything else (descriptions, patterns, limits)
// is left to the types and the document. `const` and `enum` become the types of their values.
const KEPT = new Set(['type', 'required', 'properties', 'items', 'oneOf', 'anyOf', 'allOf',
                      'additionalProperties']);

function jsonType(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  if (typeof value === 'number') return Number.isInteger(value) ? 'integer' : 'number';
  return typeof value;
}

// The types a fixed value (const) or a list of them (enum) allows, when no type is given.
function typesOfValues(schema) {
  const values = 'const' in schema ? [schema.const] : Array.isArray(schema.enum) ? schema.enum : null;
  if (!values || schema.type !== undefined) return undefined;
  const types = [...new Set(values.map(jsonType))];
  return types.length === 1 ? types[0] : types;
}

const text = fs.readFileSync(documentPath, 'utf8');
const doc = YAML.parse(text, { maxAliasCount: -1 });

function resolve(ref) {
  if (!ref.startsWith('#/')) throw new Error(`unsupported reference ${ref}`);
  return ref.slice(2).split('/').reduce((node, key) => node?.[key], doc);
}

// The member that names each form of a oneOf (every form an object giving it a different fixed
// value, as `type` does for findings), or null. A newer agent may send a form the document does
// not list yet: the client keeps such an entry as an `unknown` one instead of failing the reply.
function tagOf(choices) {
  const forms = choices.map((c) => (c.$ref ? resolve(c.$ref) : c));
  if (forms.length < 2 || forms.some((f) => f?.type !== 'object' || !f.properties)) return null;
  for (const name of Object.keys(forms[0].properties)) {
    const values = forms.map((f) => f.properties[name]?.const);
    if (values.every((v) => typeof v === 'string') && new Set(values).size === values.length &&
        forms.every((f) => f.required?.includes(name))) {
      return { name, values };
    }
  }
  return null;
}

// A schema with its references inlined, reduced to the kept keywords. A reference beside other
// keywords (the document narrows an error's text that way) is combined with them by allOf.
function shape(schema, depth = 0) {
  if (depth > 32) throw new Error('schema nests too deeply (a reference cycle?)');
  if (typeof schema === 'boolean') return schema;
  let own = schema;
  const parts = [];
  if (schema.$ref) {
    parts.push(shape(resolve(schema.$ref), depth + 1));
    own = Object.fromEntries(Object.entries(schema).filter(([k]) => k !== '$ref'));
  }
  const kept = {};
  const types = typesOfValues(own);
  if (types !== undefined) kept.type = types;
  for (const [key, value] of Object.entries(own)) {
    if (!KEPT.has(key)) continue;
    if (key === 'properties') {
      kept.properties = Object.fromEntries(
        Object.entries(value).map(([name, s]) => [name, shape(s, depth + 1)]));
    } else if (key === 'items' || (key === 'additionalProperties' && typeof value === 'object')) {
      kept[key] = shape(value, depth + 1);
    } else if (key === 'oneOf' && tagOf(value)) {
      const { name, values } = tagOf(value);
      kept.tag = name;
      kept.cases = Object.fromEntries(values.map((v, i) => [v, shape(value[i], depth + 1)]));
    } else if (key === 'oneOf' || key === 'anyOf' || key === 'allOf') {
      kept[key] = value.map((s) => shape(s, depth + 1));
    } else if (key !== 'additionalProperties') {
      kept[key] = value;
    }
  }
  if (!parts.length) return kept;
  return Object.keys(kept).length ? { allOf: [...parts, kept] } : parts[0];
}

const operations = {};
for (const item of Object.values(doc.paths)) {
  for (const op of Object.values(item)) {
    if (op && typeof op === 'object' && op.operationId in OPERATIONS) operations[op.operationId] = op;
  }
}
const replies = {};
for (const [id, statuses] of Object.entries(OPERATIONS)) {
  const op = operations[id];
  if (!op) throw new Error(`the document has no operation ${id}`);
  replies[id] = {};
  for (const status of statuses) {
    let response = op.responses[status];
    if (response?.$ref) response = resolve(response.$ref);
    const schema = response?.content?.['application/json']?.schema;
    if (!schema) throw new Error(`${id} has no JSON reply for ${status}`);
    replies[id][status] = shape(schema);
  }
}
const errorReply = shape({ $ref: '#/components/schemas/ErrorReply' });

fs.mkdirSync(out, { recursive: true });
const ast = await openapiTS(pathToFileURL(documentPath));
fs.writeFileSync(path.join(out, 'api.ts'), banner + astToString(ast));
fs.writeFileSync(path.join(out, 'replies.ts'),
                 `${banner}import type { Shape } from '../shape.js';\n\n` +
                 `export const apiVersion = ${JSON.stringify(String(doc.info.version))};\n\n` +
                 `export const errorReply: Shape = ${JSON.stringify(errorReply)};\n\n` +
                 `export const replies: Record<string, Record<string, Shape>> = ` +
                 `${JSON.stringify(replies)};\n`);
console.log(`generated types and ${Object.keys(replies).length} reply shapes from ${path.basename(documentPath)}`);
