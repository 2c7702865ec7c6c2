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

// BackupFile through `live`, the program's open connection: the pages are copied in short
// steps through it, and what it commits meanwhile is written into the copy as well. When
// the connection is closed meanwhile, or one of its transactions stays open for a second,
// the copy is taken again through a connection of its own (BackupFile of the file).
MaintenanceResult BackupFile(Database &live, const QString &target, const QString &password,
                             const Progress &progress = {});

} // namespace db
