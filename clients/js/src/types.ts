// Friendly names for the generated request and reply types.
import type { components } from './generated/api.js';

type Schemas = components['schemas'];
export type Discovery = Schemas['Discovery'];
export type Coverage = Schemas['Coverage'];
export type Environment = Schemas['Environment'];
export type StartRequest = Schemas['StartRequest'];
export type Started = Schemas['Started'];
export type Status = Schemas['Status'];
export type ScanResult = Schemas['ScanResult'];
export type Stopped = Schemas['Stopped'];
export type SessionViolation = Schemas['SessionViolation'];
export type IdentityViolation = Schemas['IdentityViolation'];
export type ErrorReply = Schemas['ErrorReply'];
export type { components, paths, operations } from './generated/api.js';
