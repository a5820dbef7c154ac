// The run-time check of a reply against the shape the API document gives it. The generator
// leaves fixed values out of the shapes (a newer agent may answer another version or a word the
// document does not list yet) and members the document does not list are let through; a missing
// member or one of another type is reported, with where it was found. A report names types,
// never values: it ends up in errors that sites send to their servers.

export type Shape =
  | boolean
  | {
      type?: string | string[];
      const?: unknown;
      enum?: unknown[];
      required?: string[];
      properties?: Record<string, Shape>;
      additionalProperties?: Shape;
      items?: Shape;
      oneOf?: Shape[];
      anyOf?: Shape[];
      allOf?: Shape[];
      /** A oneOf whose forms are told apart by this member's fixed text; `cases` by that text. */
      tag?: string;
      cases?: Record<string, Shape>;
    };

function typeOf(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  if (typeof value === 'number') return Number.isInteger(value) ? 'integer' : 'number';
  return typeof value;
}

function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The first way `value` differs from `shape`, or null when it matches. */
export function mismatch(value: unknown, shape: Shape, where = 'reply'): string | null {
  if (shape === true) return null;
  if (shape === false) return `${where} is not expected at all`;
  if (shape.type !== undefined) {
    const types = Array.isArray(shape.type) ? shape.type : [shape.type];
    const actual = typeOf(value);
    const fits = types.includes(actual) || (actual === 'integer' && types.includes('number'));
    if (!fits) return `${where} is ${actual}, expected ${types.join(' or ')}`;
  }
  if ('const' in shape && !sameValue(value, shape.const)) {
    return `${where} differs from the documented value`;
  }
  if (shape.enum && !shape.enum.some((v) => sameValue(v, value))) {
    return `${where} is not one of the documented values`;
  }
  const isObject = typeOf(value) === 'object';
  if (isObject) {
    const object = value as Record<string, unknown>;
    for (const name of shape.required ?? []) {
      if (!(name in object)) return `${where} lacks "${name}"`;
    }
    for (const [name, member] of Object.entries(object)) {
      const memberShape = shape.properties?.[name] ?? shape.additionalProperties;
      if (memberShape === undefined) continue;
      const problem = mismatch(member, memberShape, `${where}.${name}`);
      if (problem) return problem;
    }
  }
  if (shape.items !== undefined && Array.isArray(value)) {
    for (const [i, item] of value.entries()) {
      const problem = mismatch(item, shape.items, `${where}[${i}]`);
      if (problem) return problem;
    }
  }
  if (shape.tag !== undefined) {
    if (!isObject) return `${where} is ${typeOf(value)}, expected object`;
    const tag = (value as Record<string, unknown>)[shape.tag];
    if (typeof tag !== 'string') return `${where}.${shape.tag} is ${typeOf(tag)}, expected string`;
    // A form this client does not know is let through whole; see withUnknownEntries.
    const known = shape.cases?.[tag];
    if (known !== undefined) {
      const problem = mismatch(value, known, where);
      if (problem) return problem;
    }
  }
  for (const part of shape.allOf ?? []) {
    const problem = mismatch(value, part, where);
    if (problem) return problem;
  }
  for (const choices of [shape.oneOf, shape.anyOf]) {
    if (!choices) continue;
    const problems = choices.map((choice) => mismatch(value, choice, where));
    if (!problems.includes(null)) return problems[0] ?? `${where} matches none of its forms`;
  }
  return null;
}

/** An entry of a form the client does not know (a newer agent's finding type), as the typed
 *  result carries it: the agent's name for the form and all its members, untouched. */
export interface UnknownEntry {
  type: 'unknown';
  reported_type: string;
  members: Record<string, unknown>;
}

/** A reply that matches `shape`, with each entry of an unknown form replaced by an
 *  `UnknownEntry` (for tags other than `type`, the tag member says 'unknown'). */
export function withUnknownEntries(value: unknown, shape: Shape, depth = 0): unknown {
  if (shape === true || shape === false || depth > 64) return value;
  if (Array.isArray(value)) {
    return shape.items === undefined ? value
                                     : value.map((item) => withUnknownEntries(item, shape.items!, depth + 1));
  }
  if (typeOf(value) !== 'object') return value;
  let object = value as Record<string, unknown>;
  if (shape.tag !== undefined) {
    const tag = String(object[shape.tag]);
    const known = shape.cases?.[tag];
    if (known === undefined) {
      return { [shape.tag]: 'unknown', [`reported_${shape.tag}`]: tag, members: { ...object } };
    }
    object = withUnknownEntries(object, known, depth + 1) as Record<string, unknown>;
  }
  if (shape.properties || shape.additionalProperties) {
    const copy: Record<string, unknown> = {};
    for (const [name, member] of Object.entries(object)) {
      const memberShape = shape.properties?.[name] ?? shape.additionalProperties;
      copy[name] = memberShape === undefined ? member : withUnknownEntries(member, memberShape, depth + 1);
    }
    object = copy;
  }
  for (const part of shape.allOf ?? []) {
    object = withUnknownEntries(object, part, depth + 1) as Record<string, unknown>;
  }
  for (const choices of [shape.oneOf, shape.anyOf]) {
    const fitting = choices?.find((choice) => mismatch(object, choice) === null);
    if (fitting !== undefined) object = withUnknownEntries(object, fitting, depth + 1) as Record<string, unknown>;
  }
  return object;
}
