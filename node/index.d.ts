// SPDX-License-Identifier: MIT
// The types of the module's calls (index.js says what each gives).

/** 32 hexadecimal digits (the default), or a UUID with dashes. */
export interface Options {
  format?: 'hex' | 'uuid';
}
/** 32 hexadecimal digits or a UUID, in either case, or 16 bytes. */
export type AppId = string | Uint8Array;

export function machineId(options?: Options): Promise<string>;
export function machineIdSync(options?: Options): string;
export function appSpecific(appId: AppId, options?: Options): Promise<string>;
export function appSpecificSync(appId: AppId, options?: Options): string;
export function bootId(options?: Options): Promise<string>;
export function bootIdSync(options?: Options): string;
export function bootAppSpecific(appId: AppId, options?: Options): Promise<string>;
export function bootAppSpecificSync(appId: AppId, options?: Options): string;
export function randomId(options?: Options): Promise<string>;
export function randomIdSync(options?: Options): string;
export function get(): Promise<Buffer>;
export function getSync(): Buffer;
export const version: string;
export const libraryVersion: string;
