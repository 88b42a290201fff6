/*
 * A SQLite VFS for tests, layered over the process's default VFS and registered as the new
 * default, that counts file operations, fails a chosen one, and simulates losing power. Every
 * opened file is a ShimFile whose real file sits in the same block right after it. The wrapper's
 * methods funnel through run(), which counts the call, may return an injected error, and records
 * the bytes a write or truncate replaces. A successful sync forgets a file's records, and a folder
 * sync makes creations and deletions there permanent. At the n-th changing operation (write,
 * truncate, sync or delete) cutPower rolls every file back to its synced bytes and replays each
 * change as dropped, kept or torn; from then on every operation fails. FaultVfs only forwards to
 * the one Shim.
 */
#include "FaultVfs.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace reliability {

namespace {

using Bytes = std::string;

// One change to a file since its last sync: what it wrote (or the size it cut to) and
// what it replaced, so that a cut can undo it, keep it or tear it.
struct Change {
    bool truncate = false;
    sqlite3_int64 offset = 0; // where a write starts; the new size of a truncate
    Bytes written;            // a write's bytes
    Bytes replaced;           // the bytes it overwrote (those below the old size)
    // The size before the change; undoing resizes back to it, which removes bytes a write appended
    // past the old end.
    sqlite3_int64 oldSize = 0;
};

// A handle as the engine sees it: our methods first, the real file after it.
struct ShimFile {
    // Must stay the first member: the engine's sqlite3_file pointer is cast straight to ShimFile.
    sqlite3_file base;
    sqlite3_file *real;
    const char *path;    // the engine keeps the name alive until the close; null for temporary files
    bool syncsFolder;    // a new main journal: its first sync syncs its folder too
};

// counts_ is indexed by FileOperation, so this must exceed every value that enum takes.
constexpr long kindCount = 5;
// The sector used for tearing writes, fixed here whatever xSectorSize reports.
constexpr sqlite3_int64 sectorSize = 512;

std::string folderOf(const std::string &path)
{
    // "/data/x.db" gives "/data"; a bare name gives ".".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// False only when the open fails; a read error ends the loop and keeps what was read so far, and
// EINTR is retried.
bool readWhole(const std::string &path, Bytes &out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.append(chunk.data(), std::size_t(got));
    }
    ::close(fd);
    return true;
}

// Opened without O_TRUNC and cut to the exact length afterwards, so a shorter image also shrinks
// the file; a failed open leaves the file untouched.
void writeWhole(const std::string &path, const Bytes &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += std::size_t(put);
    }
    if (::ftruncate(fd, off_t(bytes.size())) != 0) {
        // Nothing more to do: the next open finds the file as it is.
    }
    ::close(fd);
}

// Pads with zeros when the range reaches past the end: a 100-byte image with offset 200 and length
// 10 grows to 210 bytes with 100–199 zero. `length` may be shorter than `bytes` for a torn write.
void place(Bytes &image, sqlite3_int64 offset, const Bytes &bytes, std::size_t length)
{
    const std::size_t end = std::size_t(offset) + length;
    if (image.size() < end)
        image.resize(end, '\0');
    image.replace(std::size_t(offset), length, bytes, 0, length);
}

// `image` (the file now) with every change in `changes` undone, newest first.
void undoAll(Bytes &image, const std::vector<Change> &changes)
{
    // Newest first, so each `replaced` restores what was there just before that change; the resize
    // then removes appended bytes, or restores a truncated tail whose contents `replaced` already
    // put back.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (!it->replaced.empty())
            place(image, it->offset, it->replaced, it->replaced.size());
        image.resize(std::size_t(it->oldSize), '\0');
    }
}

class Shim {
public:
    // The engine's callbacks are static and pAppData is null, so they reach the shared state
    // through this one instance.
    static Shim &instance()
    {
        static Shim shim;
        return shim;
    }

    void registerOnce()
    {
        std::lock_guard lock(mutex_);
        if (registered_)
            return;
        // The default VFS at the first call; copying it keeps its naming, randomness, sleep, time
        // and system-call entries.
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.iVersion = std::min(real_->iVersion, 3);
        // Each file allocation holds the ShimFile followed by the real VFS's own file object.
        vfs_.szOsFile = int(sizeof(ShimFile)) + real_->szOsFile;
        vfs_.mxPathname = real_->mxPathname;
        vfs_.pNext = nullptr;
        vfs_.zName = "orchidvale-faults";
        vfs_.pAppData = nullptr;
        vfs_.xOpen = &Shim::open;
        vfs_.xDelete = &Shim::remove;
        vfs_.xAccess = &Shim::access;
        // The rest (names, randomness, sleep, time, system calls) is the real VFS's own.
        methods_.iVersion = 2; // no memory-mapped reads: every read goes through xRead
        methods_.xClose = &Shim::close;
        methods_.xRead = &Shim::read;
        methods_.xWrite = &Shim::write;
        methods_.xTruncate = &Shim::truncate;
        methods_.xSync = &Shim::sync;
        methods_.xFileSize = &Shim::fileSize;
        methods_.xLock = &Shim::lock;
        methods_.xUnlock = &Shim::unlock;
        methods_.xCheckReservedLock = &Shim::checkReservedLock;
        methods_.xFileControl = &Shim::fileControl;
        methods_.xSectorSize = &Shim::sectorSizeOf;
        methods_.xDeviceCharacteristics = &Shim::deviceCharacteristics;
        methods_.xShmMap = &Shim::shmMap;
        methods_.xShmLock = &Shim::shmLock;
        methods_.xShmBarrier = &Shim::shmBarrier;
        methods_.xShmUnmap = &Shim::shmUnmap;
        // Registered as the default, so later opens that name no VFS go through the shim.
        sqlite3_vfs_register(&vfs_, 1);
        registered_ = true;
    }

    // cutAt_ 0 disarms the cut: changing_ is incremented before the comparison and so is at least
    // 1 there. The VFS stays registered.
    void reset()
    {
        std::lock_guard lock(mutex_);
        counts_.fill(0);
        changing_ = 0;
        armed_ = false;
        fired_ = false;
        cutAt_ = 0;
        cut_ = false;
        afterCut_ = nullptr;
        changes_.clear();
        deleted_.clear();
        created_.clear();
    }

    long count(FileOperation operation) const
    {
        std::lock_guard lock(mutex_);
        return counts_[std::size_t(operation)];
    }
    // Only one fault is armed at a time. k is compared with the running count since reset, not
    // from now: with 4 writes done, k 5 fails the next write, and a k already passed never fires.
    void failAt(FileOperation operation, long k, InjectedError error)
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        fired_ = false;
        armedKind_ = operation;
        armedAt_ = k;
        armedError_ = error;
    }
    bool faultFired() const
    {
        std::lock_guard lock(mutex_);
        return fired_;
    }
    long changingOperations() const
    {
        std::lock_guard lock(mutex_);
        return changing_;
    }
    // n is likewise a total of changing operations since reset. Seeding here makes the same seed
    // give the same fates at the cut.
    void cutPowerAt(long n, std::uint64_t seed, std::function<void()> afterCut)
    {
        std::lock_guard lock(mutex_);
        cutAt_ = n;
        random_.seed(seed);
        afterCut_ = std::move(afterCut);
    }
    bool powerCut() const
    {
        std::lock_guard lock(mutex_);
        return cut_;
    }

private:
    // What the counting and the armed fault say about an operation about to run: 0 to
    // run it, else the code to return instead. Called under the mutex.
    int verdict(FileOperation kind, bool changing, int ioErrorCode)
    {
        // After a cut every counted operation fails without being counted.
        if (cut_)
            return ioErrorCode;
        const long k = ++counts_[std::size_t(kind)];
        // The operation is counted even when it then fails; the cut is checked before the armed
        // fault, so if both land on one operation the cut wins.
        if (changing && ++changing_ == cutAt_) {
            cutPower();
            return ioErrorCode;
        }
        if (armed_ && !fired_ && kind == armedKind_ && k == armedAt_) {
            fired_ = true;
            switch (armedError_) {
            case InjectedError::DiskFull:
                return SQLITE_FULL;
            case InjectedError::Busy:
                // A busy answer only makes sense for a lock; on other kinds the armed Busy returns
                // the I/O error.
                return kind == FileOperation::Lock ? SQLITE_BUSY : ioErrorCode;
            case InjectedError::IoError:
                return ioErrorCode;
            }
        }
        return 0;
    }
    // Counts a delete (a changing operation of no counted kind); true when it may run.
    bool deleteMayRun()
    {
        // Deletes advance changing_ but have no slot in counts_.
        if (cut_)
            return false;
        if (++changing_ == cutAt_) {
            cutPower();
            return false;
        }
        return true;
    }
    // Runs the hook of a cut outside the mutex (it may end the process).
    void afterCutIfDue(bool due)
    {
        if (!due)
            return;
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            // Taking the hook out leaves afterCut_ empty, so it runs at most once however many
            // calls see the cut.
            hook = std::exchange(afterCut_, nullptr);
        }
        if (hook)
            hook();
    }

    // The file at `path` as its last sync left it.
    Bytes syncedImage(const std::string &path)
    {
        Bytes image;
        readWhole(path, image);
        const auto it = changes_.find(path);
        if (it != changes_.end())
            undoAll(image, it->second);
        return image;
    }

    // The disk as a machine losing power leaves it.
    void cutPower()
    {
        // Set first, so any operation from the hook or another thread fails from here on.
        cut_ = true;
        for (auto &[path, changes] : changes_) {
            // Files created since their folder's sync are unlinked below, so their contents need
            // no rollback.
            if (changes.empty() || created_.count(path))
                continue;
            Bytes image;
            if (!readWhole(path, image))
                continue;
            // The image is back at its last sync; each change is then replayed in order with its
            // own fate.
            undoAll(image, changes);
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const Change &change = changes[i];
                const bool last = i + 1 == changes.size();
                // 0 dropped, 1 kept, 2 torn; the last write is torn most often.
                const int fate = last ? std::array{0, 1, 2, 2}[random_() % 4] : int(random_() % 3);
                if (fate == 0)
                    continue;
                // A truncate that is kept or torn applies whole.
                if (change.truncate) {
                    image.resize(std::size_t(change.offset), '\0');
                    continue;
                }
                std::size_t length = change.written.size();
                if (fate == 2) {
                    // Torn at a sector boundary inside the write: its first sectors reached the disk.
                    const sqlite3_int64 first = (change.offset / sectorSize + 1) * sectorSize;
                    const sqlite3_int64 end = change.offset + sqlite3_int64(length);
                    if (first >= end)
                        continue; // within one sector: all or nothing, here nothing
                    const sqlite3_int64 sectors = (end - first + sectorSize - 1) / sectorSize;
                    const sqlite3_int64 cutAt = first + sqlite3_int64(random_() % std::uint64_t(sectors)) * sectorSize;
                    length = std::size_t(std::min(cutAt, end) - change.offset);
                }
                place(image, change.offset, change.written, length);
            }
            // Written through POSIX calls, not through the VFS, so the rollback itself is neither
            // counted nor recorded.
            writeWhole(path, image);
        }
        for (const std::string &path : created_)
            ::unlink(path.c_str());
        for (const auto &[path, bytes] : deleted_)
            writeWhole(path, bytes);
        changes_.clear();
        created_.clear();
        deleted_.clear();
    }
    // A sync of `folder`: its creations and deletions stay.
    void folderSynced(const std::string &folder)
    {
        for (auto it = created_.begin(); it != created_.end();)
            it = folderOf(*it) == folder ? created_.erase(it) : std::next(it);
        for (auto it = deleted_.begin(); it != deleted_.end();)
            it = folderOf(it->first) == folder ? deleted_.erase(it) : std::next(it);
    }

    static ShimFile *shim(sqlite3_file *file) { return reinterpret_cast<ShimFile *>(file); }
    static const sqlite3_io_methods *realMethods(sqlite3_file *file) { return shim(file)->real->pMethods; }

    static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        Shim &self = instance();
        ShimFile *wrapper = shim(file);
        // Null until the real open succeeds, and the real file's methods are cleared on failure so
        // close() skips it.
        wrapper->base.pMethods = nullptr;
        wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
        wrapper->path = name;
        wrapper->syncsFolder = false;
        std::lock_guard lock(self.mutex_);
        if (self.cut_)
            return SQLITE_CANTOPEN;
        // Only named files that outlive their handle are tracked as created.
        const bool tracked = name != nullptr && !(flags & SQLITE_OPEN_DELETEONCLOSE);
        struct stat info {};
        // Checked before the real open, which may create the file, to tell whether this open
        // creates it.
        const bool existed = tracked && ::stat(name, &info) == 0;
        const int rc = self.real_->xOpen(self.real_, name, wrapper->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            wrapper->real->pMethods = nullptr;
            return rc;
        }
        if (tracked && !existed && (flags & SQLITE_OPEN_CREATE))
            self.created_.insert(name);
        // As the default VFS does: a journal opened to be created syncs its folder on its first sync.
        const int type = flags & 0x0FFFFF00;
        wrapper->syncsFolder = tracked && (flags & SQLITE_OPEN_CREATE)
            && (type == SQLITE_OPEN_MAIN_JOURNAL || type == SQLITE_OPEN_MASTER_JOURNAL || type == SQLITE_OPEN_WAL);
        wrapper->base.pMethods = &self.methods_;
        return SQLITE_OK;
    }

    static int remove(sqlite3_vfs *, const char *name, int syncFolder)
    {
        Shim &self = instance();
        bool cut = false;
        int rc = SQLITE_IOERR_DELETE;
        {
            std::lock_guard lock(self.mutex_);
            const bool wasCut = self.cut_;
            if (self.deleteMayRun()) {
                const std::string path(name);
                Bytes synced;
                const bool wasCreated = self.created_.count(path) > 0;
                // The synced bytes are taken before the real delete, so a cut can put the file
                // back as its last sync left it.
                if (!wasCreated)
                    synced = self.syncedImage(path);
                rc = self.real_->xDelete(self.real_, name, syncFolder);
                if (rc == SQLITE_OK) {
                    self.changes_.erase(path);
                    // A file created and deleted between folder syncs leaves nothing to restore;
                    // for others only the first deletion's bytes are kept.
                    if (wasCreated)
                        self.created_.erase(path);
                    else if (!self.deleted_.count(path))
                        self.deleted_[path] = std::move(synced);
                    // A delete that syncs its folder is permanent at once, along with the folder's
                    // other pending entries.
                    if (syncFolder)
                        self.folderSynced(folderOf(path));
                }
            } else {
                // True only when this call's delete caused the cut, not when the power was already
                // off.
                cut = !wasCut;
            }
        }
        self.afterCutIfDue(cut);
        return rc;
    }

    static int access(sqlite3_vfs *, const char *name, int flags, int *result)
    {
        Shim &self = instance();
        {
            std::lock_guard lock(self.mutex_);
            if (self.cut_)
                return SQLITE_IOERR_ACCESS;
        }
        // The real check runs outside the lock.
        return self.real_->xAccess(self.real_, name, flags, result);
    }

    static int close(sqlite3_file *file)
    {
        ShimFile *wrapper = shim(file);
        // Closing is allowed after a cut, so handles can still be released.
        const int rc = wrapper->real->pMethods ? wrapper->real->pMethods->xClose(wrapper->real) : SQLITE_OK;
        wrapper->real->pMethods = nullptr;
        return rc;
    }

    // Runs `operation` on the real file unless the counting, the armed fault or the power
    // says otherwise; `before` runs under the mutex just before it.
    template <class Operation, class Before>
    static int run(FileOperation kind, bool changing, int ioErrorCode, Before before,
                   Operation operation)
    {
        Shim &self = instance();
        int rc = 0;
        bool cut = false;
        {
            // The verdict, the recording in `before` and the real call happen under one lock, so
            // another thread cannot slip an operation between the count and the change.
            std::lock_guard lock(self.mutex_);
            const bool wasCut = self.cut_;
            rc = self.verdict(kind, changing, ioErrorCode);
            if (rc == 0) {
                before();
                rc = operation();
            } else {
                // Marks the cut only when this operation turned it on, so the hook runs from the
                // call that caused it.
                cut = !wasCut && self.cut_;
            }
        }
        self.afterCutIfDue(cut);
        return rc;
    }

    static int read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
    {
        return run(FileOperation::Read, false, SQLITE_IOERR_READ, [] {},
                   [&] { return realMethods(file)->xRead(shim(file)->real, buffer, amount, offset); });
    }

    // The change a write or truncate is about to make to a file of a name, for a cut to undo.
    void keepChange(ShimFile *wrapper, Change change)
    {
        // Files without a name (temporary ones) are not recorded, so a cut leaves them as they
        // are.
        if (!wrapper->path)
            return;
        sqlite3_file *real = wrapper->real;
        sqlite3_int64 size = 0;
        // If the size cannot be read, the change is not recorded.
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
            return;
        change.oldSize = size;
        const sqlite3_int64 from = change.offset;
        // Size 4096 and a 1024-byte write at 3584 keep bytes 3584–4095 with oldSize 4096; a
        // truncate to 1000 keeps 1000–4095. A truncate that grows the file replaces nothing.
        const sqlite3_int64 to = change.truncate ? size : std::min(size, change.offset + sqlite3_int64(change.written.size()));
        if (to > from) {
            change.replaced.resize(std::size_t(to - from));
            real->pMethods->xRead(real, change.replaced.data(), int(to - from), from);
        }
        changes_[wrapper->path].push_back(std::move(change));
    }

    static int write(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
    {
        return run(FileOperation::Write, true, SQLITE_IOERR_WRITE,
            [&] {
                Change change;
                change.offset = offset;
                change.written.assign(static_cast<const char *>(buffer), std::size_t(amount));
                // Recorded only after the verdict let the write run, and before the real write
                // changes the bytes.
                instance().keepChange(shim(file), std::move(change));
            },
            [&] { return realMethods(file)->xWrite(shim(file)->real, buffer, amount, offset); });
    }

    static int truncate(sqlite3_file *file, sqlite3_int64 size)
    {
        return run(FileOperation::Truncate, true, SQLITE_IOERR_TRUNCATE,
            [&] {
                Change change;
                change.truncate = true;
                change.offset = size;
                instance().keepChange(shim(file), std::move(change));
            },
            [&] { return realMethods(file)->xTruncate(shim(file)->real, size); });
    }

    static int sync(sqlite3_file *file, int flags)
    {
        ShimFile *wrapper = shim(file);
        // A sync is itself a changing operation, so the cut can land on it and leave the changes
        // unsynced.
        return run(FileOperation::Sync, true, SQLITE_IOERR_FSYNC, [] {}, [&] {
            const int rc = realMethods(file)->xSync(wrapper->real, flags);
            if (rc == SQLITE_OK && wrapper->path) {
                Shim &self = instance();
                // Once synced, the file's changes are permanent and are no longer undone; the
                // first successful sync of a new journal also settles its folder.
                self.changes_.erase(wrapper->path);
                if (std::exchange(wrapper->syncsFolder, false))
                    self.folderSynced(folderOf(wrapper->path));
            }
            return rc;
        });
    }

    static int lock(sqlite3_file *file, int level)
    {
        return run(FileOperation::Lock, false, SQLITE_IOERR_LOCK, [] {},
                   [&] { return realMethods(file)->xLock(shim(file)->real, level); });
    }

    // Operations that are neither counted nor changing: they still fail after a cut.
    template <class Operation>
    static int passThrough(int ioErrorCode, Operation operation)
    {
        {
            // Checks the cut and releases the lock before the real call; these calls are neither
            // counted nor faulted.
            std::lock_guard lock(instance().mutex_);
            if (instance().cut_)
                return ioErrorCode;
        }
        return operation();
    }

    static int fileSize(sqlite3_file *file, sqlite3_int64 *size)
    {
        return passThrough(SQLITE_IOERR_FSTAT, [&] { return realMethods(file)->xFileSize(shim(file)->real, size); });
    }
    static int unlock(sqlite3_file *file, int level)
    {
        return passThrough(SQLITE_IOERR_UNLOCK, [&] { return realMethods(file)->xUnlock(shim(file)->real, level); });
    }
    static int checkReservedLock(sqlite3_file *file, int *result)
    {
        return passThrough(SQLITE_IOERR_CHECKRESERVEDLOCK,
                           [&] { return realMethods(file)->xCheckReservedLock(shim(file)->real, result); });
    }
    static int fileControl(sqlite3_file *file, int op, void *argument)
    {
        // File controls, sector size, device characteristics and shared-memory calls go straight
        // to the real file, even after a cut.
        return realMethods(file)->xFileControl(shim(file)->real, op, argument);
    }
    static int sectorSizeOf(sqlite3_file *file) { return realMethods(file)->xSectorSize(shim(file)->real); }
    static int deviceCharacteristics(sqlite3_file *file)
    {
        return realMethods(file)->xDeviceCharacteristics(shim(file)->real);
    }
    static int shmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
    {
        return realMethods(file)->xShmMap(shim(file)->real, region, size, extend, out);
    }
    static int shmLock(sqlite3_file *file, int offset, int n, int flags)
    {
        return realMethods(file)->xShmLock(shim(file)->real, offset, n, flags);
    }
    static void shmBarrier(sqlite3_file *file) { realMethods(file)->xShmBarrier(shim(file)->real); }
    static int shmUnmap(sqlite3_file *file, int deleteFlag)
    {
        return realMethods(file)->xShmUnmap(shim(file)->real, deleteFlag);
    }

    mutable std::recursive_mutex mutex_; // the backup's worker thread opens files too
    bool registered_ = false;
    sqlite3_vfs *real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};

    // One count per FileOperation, indexed by its value.
    std::array<long, kindCount> counts_{};
    long changing_ = 0;
    bool armed_ = false;
    bool fired_ = false;
    FileOperation armedKind_ = FileOperation::Write;
    long armedAt_ = 0;
    InjectedError armedError_ = InjectedError::IoError;

    // Compared with changing_ after each increment; 0 means no cut.
    long cutAt_ = 0;
    bool cut_ = false;
    std::function<void()> afterCut_;
    std::mt19937_64 random_;
    std::map<std::string, std::vector<Change>> changes_; // per file: its changes since its last sync
    std::map<std::string, Bytes> deleted_; // files deleted since their folder's sync: their synced bytes
    std::set<std::string> created_;        // files created since their folder's sync
};

} // namespace

FaultVfs &FaultVfs::install()
{
    // A stateless front shared by every caller; registerOnce makes repeated installs harmless.
    static FaultVfs vfs;
    Shim::instance().registerOnce();
    return vfs;
}

void FaultVfs::reset()
{
    Shim::instance().reset();
}

long FaultVfs::count(FileOperation operation) const
{
    return Shim::instance().count(operation);
}

void FaultVfs::failAt(FileOperation operation, long k, InjectedError error)
{
    Shim::instance().failAt(operation, k, error);
}

bool FaultVfs::faultFired() const
{
    return Shim::instance().faultFired();
}

long FaultVfs::changingOperations() const
{
    return Shim::instance().changingOperations();
}

void FaultVfs::cutPowerAt(long n, std::uint64_t seed, std::function<void()> afterCut)
{
    Shim::instance().cutPowerAt(n, seed, std::move(afterCut));
}

bool FaultVfs::powerCut() const
{
    return Shim::instance().powerCut();
}

} // namespace reliability
