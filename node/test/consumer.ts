// SPDX-License-Identifier: MIT
// A program that uses every name of the module, which tsc --strict type-checks against its types.
import * as machineid from 'machineid';

const appId = '8e5c8f2a7e0d4c42a1c2b3d4e5f60718';
const bytes: Uint8Array = Buffer.from(appId, 'hex');
async function main(): Promise<void> {
  const ids: string[] = [
    machineid.machineIdSync(), await machineid.machineId({ format: 'uuid' }), machineid.appSpecificSync(appId),
    await machineid.appSpecific(bytes), machineid.bootIdSync(), await machineid.bootId(),
    machineid.bootAppSpecificSync(bytes), await machineid.bootAppSpecific(appId, { format: 'hex' }),
    machineid.randomIdSync(), await machineid.randomId(),
  ];
  const read: Buffer[] = [machineid.getSync(), await machineid.get()];
  const versions: string[] = [machineid.version, machineid.libraryVersion];
  console.log(ids, read, versions);
}
main().catch((error: NodeJS.ErrnoException) => console.error(error.code, error.errno, error.path, error.message));
