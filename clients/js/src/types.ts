// Friendly names for the generated request and reply types.
import type { components } from './generated/api.js';

type Schemas = components['schemas'];
// The document describes this agent's version; a page must also read a newer agent's, so the
// version is text here.
type VersionAsText<T> = Omit<T, 'version'> & { version: string };

export type Discovery = VersionAsText<Schemas['Discovery']>;
export type Coverage = Schemas['Coverage'];
export type Environment = Schemas['Environment'];
export type Browsers = Schemas['Browsers'];
// One browser's built-in assistant in one profile (Gemini in Chrome, Copilot in Edge, ...).
export type BuiltInAssistant = Browsers['built_in_ai'][number];
export type StartRequest = Schemas['StartRequest'];
export type Started = Schemas['Started'];
export type Status = VersionAsText<Schemas['Status']>;
export type ScanResult = Schemas['ScanResult'];
export type Stopped = Schemas['Stopped'];
export type SessionViolation = Schemas['SessionViolation'];
export type IdentityViolation = Schemas['IdentityViolation'];
export type ErrorReply = Schemas['ErrorReply'];
export type { components, paths, operations } from './generated/api.js';
