#pragma once
// A backup through the program's own open connection, while other threads go on using
// it (the counter keeps selling): the connection's commits go into the copy as they
// happen, so the copy is taken in one pass and never starts over for them.

#include "Maintenance.h"

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

namespace db {

class Database;

// The file's handle of an open connection lent to another thread (a backup steps through
// it) while its owner goes on using the connection; the engine serialises the two.
// Closing the connection takes it back: recall() waits for a running use(), runs what
// the borrower left for that moment (letting go of what it built on the handle), and
// every later use() is refused.
class HandleLoan {
public:
    explicit HandleLoan(sqlite3 *handle) : m_handle(handle) {}
    // Runs work(handle) unless the loan was recalled; false when it was (work not run).
    bool use(const std::function<void(sqlite3 *)> &work);
    // What recall() runs on the handle before the owner closes it.
    void onRecall(std::function<void(sqlite3 *)> work);
    void recall();

private:
    std::mutex m_mutex;
    sqlite3 *m_handle;
    bool m_recalled = false;
    std::function<void(sqlite3 *)> m_onRecall;
};

// A loan of `db`'s handle, taken back when `db` closes; null on a server, when closed,
// or when the engine does not serialise threads on one connection.
std::shared_ptr<HandleLoan> LendHandle(Database &db);

// BackupFile through `live`, the program's open connection. The file's bytes are copied
// as they are (still encrypted) in chunks, and every write of this process to the file
// where the copy has passed is made in the copy as well (MirrorVfs.h); the copy ends at a
// moment the connection has no transaction open, holding a read lock meanwhile. With a
// write-ahead log (or another backup of the file under way) the pages are copied through
// the connection in short steps instead, its commits written into the copy by the engine.
// When the connection is closed meanwhile, or one of its transactions stays open for a
// second, the copy is taken again through a connection of its own (BackupFile of the file).
MaintenanceResult BackupFile(Database &live, const QString &target, const QString &password,
                             const Progress &progress = {});

// Bytes a raw copy takes per hold of the file's write lock (1 MB; 0 sets that again).
// Tests make it small so that commits land between chunks.
void SetRawCopyChunk(qint64 bytes);

} // namespace db
