// Friendly names for the generated request and reply types.
import type { components } from './generated/api.js';
import type { UnknownEntry } from './shape.js';

type Schemas = components['schemas'];
// The document describes this agent's version; a page must also read a newer agent's, so the
// version is text here.
type VersionAsText<T> = Omit<T, 'version'> & { version: string };
// A finding of a type a newer agent added is kept, as an `unknown` entry.
type WithUnknown<T, Lists extends Record<string, unknown>> = Omit<T, keyof Lists> & Lists;
export type { UnknownEntry };
export type AiToolHit = Schemas['AiToolHit'] | UnknownEntry;
export type SessionViolation = Schemas['SessionViolation'] | UnknownEntry;
export type IdentityViolation = Schemas['IdentityViolation'] | UnknownEntry;

export type Discovery = VersionAsText<Schemas['Discovery']>;
export type Coverage = Schemas['Coverage'];
export type Environment = Schemas['Environment'];
export type Browsers = Schemas['Browsers'];
// One browser's built-in assistant in one profile (Gemini in Chrome, Copilot in Edge, ...).
export type BuiltInAssistant = Browsers['built_in_ai'][number];
export type StartRequest = Schemas['StartRequest'];
export type Started = WithUnknown<Schemas['Started'], { identity_violations?: IdentityViolation[] }>;
export type Status = VersionAsText<Schemas['Status']>;
export type ScanResult = WithUnknown<Schemas['ScanResult'], { ai_extensions: AiToolHit[];
                                                              violations: SessionViolation[] }>;
export type Stopped = WithUnknown<Schemas['Stopped'], { violations: SessionViolation[] }>;
export type ErrorReply = Schemas['ErrorReply'];
export type { components, paths, operations } from './generated/api.js';
