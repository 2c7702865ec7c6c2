/*
 * Wraps the default SQLite file layer so that every main database file opened through it is
 * tracked by device and inode in a process-wide registry, and a raw copy of such a file can follow
 * it while it changes. Writes and truncations made through the layer take the tracked file's mutex
 * and, when a copy is attached, are repeated in the copy below its cursor. RawCopy::start attaches
 * a target to an already tracked file; step() and finish() copy chunks from the cursor onward
 * under the same mutex, and finish() or the destructor detaches it. MirrorVfsName() must have
 * registered the layer and the file must be open through it before start() can succeed.
 */
#include "MirrorVfs.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Defined before the SQLCipher header, which reads it when it is included.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace db {

// One database file (by device and inode) as this process's connections have it open.
struct TrackedFile {
    // Identity by device and inode: two paths to the same file share one record, while a file
    // renamed into the same path is a different record.
    dev_t dev = 0;
    ino_t ino = 0;
    // Taken by every write and truncation of the file and by every chunk of a copy.
    std::mutex mutex;
    // The running copy: its descriptor (-1: none), how far it has got, and the errno of
    // a write into it that failed.
    int target = -1;
    // The copy holds bytes [0, cursor); whatever lies at or beyond the cursor is read from the
    // file by a later chunk.
    qint64 cursor = 0;
    // Once set, it stays set: mirroring stops, and the next copyLocked() or finish() reports it.
    int targetError = 0;

    // The file's bytes [offset, offset + amount) changed; the copy takes what lies below
    // its cursor (the rest it reads later from the file itself).
    void mirrorWrite(const void *data, qint64 amount, qint64 offset)
    {
        // Example: cursor 8192, a write of 4096 bytes at offset 6144 puts its first 2048 bytes
        // (6144 to 8191) into the copy; bytes 8192 to 10239 reach the copy with the next chunk.
        if (target < 0 || targetError != 0 || offset >= cursor)
            return;
        qint64 left = qMin(amount, cursor - offset);
        const char *p = static_cast<const char *>(data);
        while (left > 0) {
            const ssize_t n = ::pwrite(target, p, size_t(left), offset);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as EIO, so the loop cannot spin without progress.
            if (n <= 0) {
                targetError = n < 0 ? errno : EIO;
                return;
            }
            p += n;
            offset += n;
            left -= n;
        }
    }

    void mirrorTruncate(qint64 size)
    {
        // Example: cursor 10000 and a truncation to 4096 shorten the copy to 4096 and pull the
        // cursor back, so copying resumes from the file's new end; a truncation to 12000 leaves
        // the copy alone.
        if (target < 0 || targetError != 0 || size >= cursor)
            return;
        if (::ftruncate(target, size) != 0)
            targetError = errno;
        cursor = size;
    }
};

namespace {

// Weak pointers: an entry lives only while some open ShimFile or RawCopy holds it, and expired
// entries are pruned on every lookup.
std::mutex registryMutex;
std::vector<std::weak_ptr<TrackedFile>> registry;

// Linear search under registryMutex; `create` is false for RawCopy::start, so a copy only finds a
// file that is currently open through the layer.
std::shared_ptr<TrackedFile> trackedFile(dev_t dev, ino_t ino, bool create)
{
    std::lock_guard guard(registryMutex);
    std::erase_if(registry, [](const std::weak_ptr<TrackedFile> &w) { return w.expired(); });
    for (const std::weak_ptr<TrackedFile> &w : registry) {
        std::shared_ptr<TrackedFile> f = w.lock();
        if (f && f->dev == dev && f->ino == ino)
            return f;
    }
    if (!create)
        return nullptr;
    auto f = std::make_shared<TrackedFile>();
    f->dev = dev;
    f->ino = ino;
    registry.push_back(f);
    return f;
}

// A main database file: our header, then the system layer's own file object.
struct ShimFile {
    // `base` comes first so that the sqlite3_file pointer SQLite passes can be cast to ShimFile;
    // the system layer's object lives at kInnerOffset.
    sqlite3_file base;
    std::shared_ptr<TrackedFile> tracked;
};
// ShimFile's size rounded up to a multiple of 16 to align the inner object: a size of 24 gives (24
// + 15) & ~15 = 32.
constexpr size_t kInnerOffset = (sizeof(ShimFile) + 15) & ~size_t(15);

sqlite3_vfs *innerVfs = nullptr;
sqlite3_vfs shimVfs;
// One method table per iVersion (1 to 3); shimOpen picks the one matching the system layer's file.
sqlite3_io_methods shimMethods[3];

ShimFile *shimOf(sqlite3_file *f)
{
    return reinterpret_cast<ShimFile *>(f);
}

sqlite3_file *inner(sqlite3_file *f)
{
    return reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + kInnerOffset);
}

const sqlite3_io_methods *io(sqlite3_file *f)
{
    return inner(f)->pMethods;
}

int shimClose(sqlite3_file *f)
{
    const int rc = io(f)->xClose(inner(f));
    // Ends the shared_ptr built by placement new in shimOpen; dropping the last reference lets the
    // registry entry expire.
    shimOf(f)->tracked.~shared_ptr();
    f->pMethods = nullptr;
    return rc;
}

int shimRead(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    return io(f)->xRead(inner(f), data, amount, offset);
}

int shimWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    // Null when shimOpen could not stat the file: writes then go straight through, unlocked and
    // never mirrored.
    TrackedFile *t = shimOf(f)->tracked.get();
    if (!t)
        return io(f)->xWrite(inner(f), data, amount, offset);
    // Written and mirrored as one step: no chunk of a copy reads the file in between.
    std::lock_guard guard(t->mutex);
    // The copy gets the bytes only after the file has taken them.
    const int rc = io(f)->xWrite(inner(f), data, amount, offset);
    if (rc == SQLITE_OK)
        t->mirrorWrite(data, amount, offset);
    return rc;
}

int shimTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    TrackedFile *t = shimOf(f)->tracked.get();
    if (!t)
        return io(f)->xTruncate(inner(f), size);
    // The same mutex as a chunk of the copy, so a truncation never lands in the middle of a chunk.
    std::lock_guard guard(t->mutex);
    const int rc = io(f)->xTruncate(inner(f), size);
    if (rc == SQLITE_OK)
        t->mirrorTruncate(size);
    return rc;
}

int shimSync(sqlite3_file *f, int flags)
{
    return io(f)->xSync(inner(f), flags);
}

int shimFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return io(f)->xFileSize(inner(f), size);
}

int shimLock(sqlite3_file *f, int level)
{
    return io(f)->xLock(inner(f), level);
}

int shimUnlock(sqlite3_file *f, int level)
{
    return io(f)->xUnlock(inner(f), level);
}

int shimCheckReservedLock(sqlite3_file *f, int *out)
{
    return io(f)->xCheckReservedLock(inner(f), out);
}

int shimFileControl(sqlite3_file *f, int op, void *arg)
{
    return io(f)->xFileControl(inner(f), op, arg);
}

int shimSectorSize(sqlite3_file *f)
{
    return io(f)->xSectorSize(inner(f));
}

int shimDeviceCharacteristics(sqlite3_file *f)
{
    return io(f)->xDeviceCharacteristics(inner(f));
}

int shimShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return io(f)->xShmMap(inner(f), region, size, extend, out);
}

int shimShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return io(f)->xShmLock(inner(f), offset, n, flags);
}

void shimShmBarrier(sqlite3_file *f)
{
    io(f)->xShmBarrier(inner(f));
}

int shimShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return io(f)->xShmUnmap(inner(f), deleteFlag);
}

int shimFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    return io(f)->xFetch(inner(f), offset, amount, out);
}

int shimUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *p)
{
    return io(f)->xUnfetch(inner(f), offset, p);
}

int shimOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    // Journals and temporary files are the system layer's own, untouched.
    if (!(flags & SQLITE_OPEN_MAIN_DB) || !name)
        return innerVfs->xOpen(innerVfs, name, file, flags, outFlags);
    // The inner object is zeroed and the outer methods left null, so that after a failed open
    // SQLite does not call shimClose on a file whose `tracked` was never constructed.
    sqlite3_file *in = inner(file);
    std::memset(in, 0, size_t(innerVfs->szOsFile));
    file->pMethods = nullptr;
    const int rc = innerVfs->xOpen(innerVfs, name, in, flags, outFlags);
    if (rc != SQLITE_OK) {
        // The system layer may have set its methods despite failing; it is closed then.
        if (in->pMethods)
            in->pMethods->xClose(in);
        return rc;
    }
    struct stat st {};
    std::shared_ptr<TrackedFile> tracked;
    // Looked up by name after the open; if stat fails, `tracked` stays null and the file works
    // normally but cannot be copied.
    if (::stat(name, &st) == 0)
        tracked = trackedFile(st.st_dev, st.st_ino, true);
    new (&shimOf(file)->tracked) std::shared_ptr<TrackedFile>(std::move(tracked));
    // Version 2 of the inner file, for example, selects shimMethods[1], which lacks xFetch and
    // xUnfetch; any version above 3 uses table 3.
    const int version = qBound(1, in->pMethods->iVersion, 3);
    file->pMethods = &shimMethods[version - 1];
    return SQLITE_OK;
}

void registerShim()
{
    // The default layer at the first call is wrapped; it is registered with 0 as the default flag,
    // so only connections that name MirrorVfsName() go through the shim.
    innerVfs = sqlite3_vfs_find(nullptr);
    shimVfs = *innerVfs;
    shimVfs.pNext = nullptr;
    shimVfs.zName = "kelvo-mirror";
    // Room for the padded header plus the inner object, matching the layout inner() assumes.
    shimVfs.szOsFile = int(kInnerOffset) + innerVfs->szOsFile;
    shimVfs.pAppData = innerVfs;
    shimVfs.xOpen = shimOpen;
    // Everything else goes to the system layer as it is, with the system layer itself.
    shimVfs.xDelete = [](sqlite3_vfs *, const char *name, int syncDir) {
        return innerVfs->xDelete(innerVfs, name, syncDir);
    };
    shimVfs.xAccess = [](sqlite3_vfs *, const char *name, int flags, int *out) {
        return innerVfs->xAccess(innerVfs, name, flags, out);
    };
    shimVfs.xFullPathname = [](sqlite3_vfs *, const char *name, int n, char *out) {
        return innerVfs->xFullPathname(innerVfs, name, n, out);
    };
    shimVfs.xDlOpen = [](sqlite3_vfs *, const char *name) { return innerVfs->xDlOpen(innerVfs, name); };
    shimVfs.xDlError = [](sqlite3_vfs *, int n, char *out) { innerVfs->xDlError(innerVfs, n, out); };
    shimVfs.xDlSym = [](sqlite3_vfs *, void *lib, const char *sym) { return innerVfs->xDlSym(innerVfs, lib, sym); };
    shimVfs.xDlClose = [](sqlite3_vfs *, void *lib) { innerVfs->xDlClose(innerVfs, lib); };
    shimVfs.xRandomness = [](sqlite3_vfs *, int n, char *out) { return innerVfs->xRandomness(innerVfs, n, out); };
    shimVfs.xSleep = [](sqlite3_vfs *, int us) { return innerVfs->xSleep(innerVfs, us); };
    shimVfs.xCurrentTime = [](sqlite3_vfs *, double *out) { return innerVfs->xCurrentTime(innerVfs, out); };
    shimVfs.xGetLastError = [](sqlite3_vfs *, int n, char *out) { return innerVfs->xGetLastError(innerVfs, n, out); };
    // Copied from the inner struct, so an entry it lacks stays null; one it has is replaced by a
    // lambda that passes innerVfs.
    if (innerVfs->iVersion >= 2 && innerVfs->xCurrentTimeInt64)
        shimVfs.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *out) {
            return innerVfs->xCurrentTimeInt64(innerVfs, out);
        };
    if (innerVfs->iVersion >= 3) {
        if (innerVfs->xSetSystemCall)
            shimVfs.xSetSystemCall = [](sqlite3_vfs *, const char *name, sqlite3_syscall_ptr p) {
                return innerVfs->xSetSystemCall(innerVfs, name, p);
            };
        if (innerVfs->xGetSystemCall)
            shimVfs.xGetSystemCall = [](sqlite3_vfs *, const char *name) {
                return innerVfs->xGetSystemCall(innerVfs, name);
            };
        if (innerVfs->xNextSystemCall)
            shimVfs.xNextSystemCall = [](sqlite3_vfs *, const char *name) {
                return innerVfs->xNextSystemCall(innerVfs, name);
            };
    }

    const sqlite3_io_methods all = {3,
                                    shimClose,
                                    shimRead,
                                    shimWrite,
                                    shimTruncate,
                                    shimSync,
                                    shimFileSize,
                                    shimLock,
                                    shimUnlock,
                                    shimCheckReservedLock,
                                    shimFileControl,
                                    shimSectorSize,
                                    shimDeviceCharacteristics,
                                    shimShmMap,
                                    shimShmLock,
                                    shimShmBarrier,
                                    shimShmUnmap,
                                    shimFetch,
                                    shimUnfetch};
    // One table per version a system file may have, offering only what it offers.
    for (int v = 1; v <= 3; ++v) {
        shimMethods[v - 1] = all;
        shimMethods[v - 1].iVersion = v;
        // A version-1 table offers no shared memory, and only version 3 offers memory-mapped
        // fetches.
        if (v < 2) {
            shimMethods[v - 1].xShmMap = nullptr;
            shimMethods[v - 1].xShmLock = nullptr;
            shimMethods[v - 1].xShmBarrier = nullptr;
            shimMethods[v - 1].xShmUnmap = nullptr;
        }
        if (v < 3) {
            shimMethods[v - 1].xFetch = nullptr;
            shimMethods[v - 1].xUnfetch = nullptr;
        }
    }
    sqlite3_vfs_register(&shimVfs, 0);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

const char *MirrorVfsName()
{
    // Registration happens exactly once, even when several threads make the first call together.
    static std::once_flag once;
    std::call_once(once, registerShim);
    return shimVfs.zName;
}

std::unique_ptr<RawCopy> RawCopy::start(const QString &source, const QString &target, QString *error)
{
    const QByteArray from = QFile::encodeName(source);
    struct stat st {};
    std::shared_ptr<TrackedFile> tracked;
    if (::stat(from.constData(), &st) == 0)
        tracked = trackedFile(st.st_dev, st.st_ino, false);
    if (!tracked) {
        *error = QStringLiteral("数据库文件没有在本程序中打开：") + source;
        return nullptr;
    }
    std::unique_ptr<RawCopy> copy(new RawCopy);
    copy->m_file = tracked;
    copy->m_source = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    struct stat opened {};
    // The descriptor must be the tracked inode, so a file renamed into the path after stat() is
    // refused.
    if (copy->m_source < 0 || ::fstat(copy->m_source, &opened) != 0 || opened.st_dev != tracked->dev
        || opened.st_ino != tracked->ino) {
        *error = QStringLiteral("无法读取数据库文件：") + source;
        return nullptr;
    }
    // No O_CREAT: the target must already exist; its contents are discarded.
    copy->m_target = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (copy->m_target < 0) {
        *error = QStringLiteral("无法写入备份文件：") + target + QStringLiteral("：") + systemError(errno);
        return nullptr;
    }
    // Attached under the file's mutex, so no write sees a half-set copy, and only one copy can be
    // attached to a file at a time.
    std::lock_guard guard(tracked->mutex);
    if (tracked->target >= 0) {
        *error = QStringLiteral("这个数据库文件正在备份中");
        return nullptr;
    }
    tracked->target = copy->m_target;
    tracked->cursor = 0;
    tracked->targetError = 0;
    return copy;
}

RawCopy::~RawCopy()
{
    // Detaches only if this copy is still the one attached; after finish() the target is already
    // -1.
    if (m_file) {
        std::lock_guard guard(m_file->mutex);
        if (m_file->target == m_target && m_target >= 0)
            m_file->target = -1;
    }
    if (m_source >= 0)
        ::close(m_source);
    if (m_target >= 0)
        ::close(m_target);
}

// Reads from the cursor up to `bytes` into a buffer that grows to the largest chunk and is reused,
// writes each piece at the same offset in the target, and advances the cursor only past bytes that
// were written.
bool RawCopy::copyLocked(qint64 bytes)
{
    TrackedFile &f = *m_file;
    if (f.targetError != 0) {
        m_error = QStringLiteral("无法写入备份文件：") + systemError(f.targetError);
        return false;
    }
    struct stat st {};
    if (::fstat(m_source, &st) != 0) {
        m_error = QStringLiteral("无法读取数据库文件：") + systemError(errno);
        return false;
    }
    const qint64 size = st.st_size;
    // A truncation through the layer would have pulled the cursor back, so a file shorter than the
    // cursor was changed some other way.
    if (size < f.cursor) {   // cut short behind our back: what was copied may be stale
        m_error = QStringLiteral("数据库文件在备份时被别的程序改动");
        return false;
    }
    // Example: size 100000, cursor 98304, bytes 65536 gives a chunk of 1696 bytes.
    qint64 left = qMin(bytes, size - f.cursor);
    if (left > m_bufferSize) {
        m_buffer.reset(new char[size_t(left)]);
        m_bufferSize = left;
    }
    while (left > 0) {
        const ssize_t got = ::pread(m_source, m_buffer.get(), size_t(left), f.cursor);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_error = QStringLiteral("无法读取数据库文件：") + systemError(got < 0 ? errno : EIO);
            return false;
        }
        qint64 written = 0;
        while (written < got) {
            const ssize_t n = ::pwrite(m_target, m_buffer.get() + written, size_t(got - written), f.cursor + written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = QStringLiteral("无法写入备份文件：") + systemError(n < 0 ? errno : EIO);
                return false;
            }
            written += n;
        }
        f.cursor += got;
        left -= got;
    }
    return true;
}

bool RawCopy::step(qint64 bytes)
{
    std::lock_guard guard(m_file->mutex);
    return copyLocked(bytes);
}

bool RawCopy::finish(qint64 bytes)
{
    std::lock_guard guard(m_file->mutex);
    struct stat st {};
    // Example: size 1048576, cursor 1040384, bytes 65536: 8192 bytes remain, so they are copied,
    // the cursor reaches the size, and the copy is detached; with more than 65536 remaining it
    // returns false without copying.
    if (::fstat(m_source, &st) != 0 || st.st_size - m_file->cursor > bytes)
        return false;
    if (!copyLocked(bytes) || m_file->cursor != st.st_size)
        return false;
    if (m_file->targetError != 0) {
        m_error = QStringLiteral("无法写入备份文件：") + systemError(m_file->targetError);
        return false;
    }
    // Cleared under the lock: from here on writes no longer reach the copy.
    m_file->target = -1;
    m_finished = true;
    return true;
}

qint64 RawCopy::copied() const
{
    std::lock_guard guard(m_file->mutex);
    return m_file->cursor;
}

qint64 RawCopy::fileSize() const
{
    struct stat st {};
    // Zero when fstat fails.
    return ::fstat(m_source, &st) == 0 ? qint64(st.st_size) : 0;
}

QString RawCopy::error() const
{
    return m_error;
}

bool RawCopy::sync()
{
    return ::fsync(m_target) == 0;
}

} // namespace db
