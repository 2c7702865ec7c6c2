#pragma once
// The engine's file layer as the program opens its database files: the system's own,
// with one addition. While a raw copy of a database file is being taken, every write
// and truncation this process makes to that file is repeated in the copy where the
// copy has already passed, so the copy follows the file as it changes and is taken in
// one pass of plain (still encrypted) bytes.

#include <QString>

#include <memory>
#include <sys/types.h>

namespace db {

// Name of the layer to open database files through; registered on first call.
const char *MirrorVfsName();

struct TrackedFile;

// A raw copy of a database file open through MirrorVfsName() in this process, into an
// existing (empty) file. The copy advances in chunks, each under the same lock that the
// file's writes take, so a write and a chunk never interleave; writes below the chunks
// already copied go into the copy as well. Copy and file hold the same bytes once
// finish() said so; the caller makes sure that is a moment the file is consistent.
class RawCopy {
public:
    // Null (with the reason in `error`) when the file is not open here through the
    // layer, another copy of it is running, or either file cannot be opened.
    static std::unique_ptr<RawCopy> start(const QString &source, const QString &target, QString *error);
    ~RawCopy();   // stops the mirroring
    RawCopy(const RawCopy &) = delete;
    RawCopy &operator=(const RawCopy &) = delete;

    // Copies up to `bytes` more; false on an input/output error (see error()).
    bool step(qint64 bytes);
    // Copies what remains when that is at most `bytes`, and then stops mirroring: from
    // here on the copy stays as it is. False when more remains or on an error.
    bool finish(qint64 bytes);
    bool finished() const { return m_finished; }
    qint64 copied() const;
    qint64 fileSize() const;
    // Why the copy failed; empty while it has not.
    QString error() const;
    // Syncs the copy to the disk.
    bool sync();

private:
    RawCopy() = default;
    bool copyLocked(qint64 bytes);   // the tracked file's lock is held

    std::shared_ptr<TrackedFile> m_file;
    int m_source = -1;
    int m_target = -1;
    bool m_finished = false;
    QString m_error;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_bufferSize = 0;
};

} // namespace db
