// An engine VFS over the default one, installed as the default so that every handle the
// program opens (the connection, the backup's snapshot, the restore's check) goes
// through it. It counts the file operations, fails a chosen one, and keeps apart what was
// written since each file's last sync so that a power cut can throw it away.
//
// The shim's own reads (the bytes a write replaces, kept for a cut) are not counted. A
// name's creation or deletion lasts once its folder is synced: by a delete asking for
// it, or by the first sync of a journal opened to be created (the default VFS syncs the
// folder then). Thread-safe: the backup's worker thread opens files too. Connections
// opened on the VFS named "unix" bypass the shim (a harness's own reads do so).
#pragma once

#include <cstdint>
#include <functional>

namespace reliability {

enum class FileOperation { Read, Write, Sync, Truncate, Lock };
enum class InjectedError {
    IoError,  // the operation's own I/O error code
    DiskFull, // the disk has no room (writes, truncates and syncs)
    Busy,     // another process holds the lock (locks; on other kinds the I/O error)
};

class FaultVfs {
public:
    // Registers the shim as the default VFS once and returns it; later calls return the
    // same shim.
    static FaultVfs &install();

    // Counts back to zero, no fault armed, no power cut armed, nothing kept apart.
    void reset();

    // Operations of `operation`'s kind since reset(), on every file.
    long count(FileOperation operation) const;

    // Fails the `k`-th operation (1-based, counted from reset()) of `operation`'s kind
    // with `error`; only that one, so the same operation tried again succeeds.
    void failAt(FileOperation operation, long k, InjectedError error);
    // Whether the armed fault has been returned to the engine.
    bool faultFired() const;

    // Operations that change what a power cut leaves: writes, syncs, truncates and
    // deletes, since reset().
    long changingOperations() const;
    // Cuts the power when the `n`-th changing operation (1-based) is about to run: on
    // every file the writes since its last sync are undone, some of them kept or torn at
    // a sector boundary (chosen by `seed`); files deleted since their folder's last sync
    // come back with their synced bytes; files created since then are gone. From then on
    // every operation fails with an I/O error, and `afterCut` runs (a child process
    // ends there, as a machine without power does).
    void cutPowerAt(long n, std::uint64_t seed, std::function<void()> afterCut);
    // Whether the power was cut.
    bool powerCut() const;

private:
    FaultVfs() = default;
};

} // namespace reliability
