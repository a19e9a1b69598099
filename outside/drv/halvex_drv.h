#pragma once
// HalvexDRV: disk test kernels behind flat C exports (libHalvexDRV.so).
//
// Every argument and result is a signed 32-bit integer. A drive is an index from A: = 0, the
// letters the platform's DriveMap gives. Sizes are in bytes. The read-write and seek calls
// return 0 for failure and 1 for success; after a failure HXDT_DRVGetLastErrorDescription
// gives the reason until the next call of the library.
//
// - Read-write tests work on a new file without a name in the drive's mount point (or, when
//   that folder is not writable, in a writable folder of the same file system: the home folder,
//   /var/tmp, /tmp): unnamed from the start where the file system allows it, else unlinked the
//   moment after it is opened, so a test that is killed leaves nothing behind. The file is
//   written with direct I/O where the file system allows it, two transfers in flight, synced,
//   read back and compared. The free space (64-bit) must hold the file and a reserve of 5 % of
//   the file system, at most 16 MiB, so a test never fills a drive. On read-only media (CD/DVD,
//   read-only mounts) the tests read the medium's existing files twice and compare the two
//   readings; nothing is written, and a medium holding less data than the size asked fails the
//   test. The random test reads 4 KiB blocks at random aligned offsets of the file (or of the
//   existing data).
// - Tracks: floppy media of the standard sizes keep their real geometry (for example 1.44 MB:
//   80 cylinders x 2 heads = 160 tracks of 18 sectors); every other device is counted in
//   synthetic tracks of 1 MiB (the size from the device, or from sysfs when the device cannot
//   be opened). A seek to track t reads one block at the track's first byte
//   straight from the device (read-only, direct I/O). Valid tracks are 0 to count - 1. The
//   device stays open from one seek to the next while it is still the same device and the
//   drives have not changed; a CD/DVD device is closed after every call, as an open one keeps
//   the drive's tray locked.
// - The drive letters are read again only when the mount table or the block devices change.
// - Nothing in this library writes to a block device.
#include <cstdint>

#include "runtime/export.h"

HVX_EXTERN_C int32_t HXDT_DRVGetTracksNo(int32_t drive);
HVX_EXTERN_C int32_t HXDT_DRVSeekTrack(int32_t drive, int32_t track);
HVX_EXTERN_C int32_t HXDT_DRVSequentialReadWrite(int32_t drive, int32_t sizeBytes);
HVX_EXTERN_C int32_t HXDT_DRVRandomReadWrite(int32_t drive, int32_t sizeBytes, int32_t readsNo);
// The last failure text, malloc'ed UTF-8 the caller frees with free(); "" when the last call
// succeeded. Never null.
HVX_EXTERN_C char* HXDT_DRVGetLastErrorDescription(void);

// The same functions as the caller binds them by name.
using HXDT_DRVGetTracksNo_t = int32_t (*)(int32_t);
using HXDT_DRVSeekTrack_t = int32_t (*)(int32_t, int32_t);
using HXDT_DRVSequentialReadWrite_t = int32_t (*)(int32_t, int32_t);
using HXDT_DRVRandomReadWrite_t = int32_t (*)(int32_t, int32_t, int32_t);
using HXDT_DRVGetLastErrorDescription_t = char* (*)();
