/*
 * Runs queued read jobs one at a time on a worker thread, using its own connection opened beside
 * the source database, and posts each outcome back to m_home's thread through its event loop.
 * postAny queues a job under m_lock and wakes loop. loop takes the jobs in order and records the
 * running one so that cancel and the destructor can interrupt its connection. It runs each job's
 * work inside a read transaction. m_opened tells other threads whether interrupt has a connection
 * to act on, and t_job lets the static progress call reach the running job.
 */
#include "ReadWorker.h"

#include <QMetaObject>
#include <algorithm>
#include <QTimer>

namespace db {

namespace {
// The job this thread is running, set only by loop, so that progress (called from inside work) and
// the stop check can find it without being passed a pointer.
thread_local ReadJob *t_job = nullptr;
}

ReadWorker::ReadWorker(Database &source) : m_source(&source)
{
    // m_thread is the last member, so the thread starts only after m_db, the queue and the lock
    // exist.
    m_thread = std::thread([this] { loop(); });
}

ReadWorker::~ReadWorker()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        // Queued jobs are only marked: loop exits on m_stopping without running them, and deliver
        // drops any outcome of a cancelled job.
        for (const ReadTicket &job : m_queue)
            job->m_cancel = true;
        if (m_running) {
            m_running->m_cancel = true;
            // Before the first job opens m_db there is no statement to interrupt.
            if (m_opened)
                m_db.interrupt();
        }
    }
    m_wake.notify_all();
    m_thread.join();
}

ReadTicket ReadWorker::postAny(QObject *context, std::function<std::any(Database &)> work,
                               std::function<void(std::any)> done, std::function<void(const QString &)> failed)
{
    auto job = std::make_shared<ReadJob>();
    job->work = std::move(work);
    job->done = std::move(done);
    job->failed = std::move(failed);
    job->context = context;
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(job);
    }
    m_wake.notify_all();
    return job;
}

void ReadWorker::cancel(const ReadTicket &job)
{
    if (!job)
        return;
    // The flag is set before taking the lock so that loop sees it even if the job is still queued;
    // such a job is then skipped without running.
    job->m_cancel = true;
    std::lock_guard lock(m_lock);
    if (m_running == job && m_opened) {
        m_db.interrupt();
        // A server may drop a cancel request that comes while the statement is starting
        // (its parallel workers): asked again until the job has stopped.
        if (m_db.dialect() == Dialect::Postgres)
            QTimer::singleShot(250, &m_home, [this, job] { cancelAgain(job, 20); });
    }
}

void ReadWorker::cancelAgain(const ReadTicket &job, int times)
{
    std::lock_guard lock(m_lock);
    // Stops once loop has cleared m_running for this job or the connection has closed.
    if (m_running != job || !m_opened || times <= 0)
        return;
    m_db.interrupt();
    QTimer::singleShot(250, &m_home, [this, job, times] { cancelAgain(job, times - 1); });
}

void ReadWorker::progress(int permille)
{
    // Outside a job this does nothing; values are clamped, so 1200 is stored as 1000 and -5 as 0.
    if (t_job)
        t_job->m_progress = std::clamp(permille, 0, 1000);
}

void ReadWorker::deliver(const ReadTicket &job, std::function<void()> call)
{
    QMetaObject::invokeMethod(
        &m_home,
        [job, call = std::move(call)] {
            // Checked on the receiving thread at delivery time, so a cancel that arrives after
            // work finished still suppresses the callback, and a deleted context leaves the
            // QPointer null.
            if (!job->cancelled() && job->context)
                call();
        },
        Qt::QueuedConnection);
}

void ReadWorker::loop()
{
    // Reads run inside one transaction each: on the server a snapshot for the whole job.
    const auto beginRead = [this] {
        // On the server one REPEATABLE READ snapshot covers every statement of the job.
        m_db.execScript(m_db.dialect() == Dialect::Postgres
                            ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                            : QStringLiteral("BEGIN"));
    };
    const auto endRead = [this](bool commit) {
        // A failed COMMIT or ROLLBACK is ignored, because the job's outcome is already settled by
        // work.
        try {
            m_db.execScript(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        } catch (const DbError &) {
        }
    };
    for (;;) {
        ReadTicket job;
        {
            std::unique_lock lock(m_lock);
            // Stopping is checked before the queue, so jobs still queued at shutdown never run and
            // keep their state.
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                break;
            job = m_queue.front();
            m_queue.pop_front();
            // A job cancelled while queued counts as finished without running.
            if (job->cancelled()) {
                job->m_state = ReadJob::State::Cancelled;
                ++m_finished;
                continue;
            }
            job->m_state = ReadJob::State::Running;
            m_running = job;
        }
        t_job = job.get();
        // The connection is opened lazily on this thread. If opening fails, the job fails, the
        // loop below is skipped, and the next job tries to open again.
        if (!m_db.isOpen()) {
            try {
                m_db.openReaderOf(*m_source);
                m_db.setStopCheck([this] {
                    // The connection stops its statement when the job is cancelled or a writer is
                    // active, so reads give way to writes.
                    return (t_job && t_job->cancelled()) || m_db.writersActive() > 0;
                });
                // Set under the lock so that cancel calls interrupt only once the connection is
                // open.
                std::lock_guard lock(m_lock);
                m_opened = true;
            } catch (const DbError &e) {
                job->m_state = ReadJob::State::Failed;
                deliver(job, [job, text = e.text()] {
                    if (job->failed)
                        job->failed(text);
                });
            }
        }
        while (m_db.isOpen()) {
            // Blocks while writers are active and returns early on cancel.
            m_db.waitForNoWriters([&job] { return job->cancelled(); });
            if (job->cancelled()) {
                job->m_state = ReadJob::State::Cancelled;
                break;
            }
            try {
                beginRead();
                std::any value = job->work(m_db);
                endRead(true);
                job->m_state = ReadJob::State::Done;
                deliver(job, [job, value = std::move(value)]() mutable { job->done(std::move(value)); });
                break;
            } catch (const std::exception &e) {
                endRead(false);
                if (job->cancelled()) {
                    job->m_state = ReadJob::State::Cancelled;
                    break;
                }
                // Stopped to let a write commit: run it again once the write is done.
                if (m_db.writersActive() > 0 || dynamic_cast<const InterruptedError *>(&e))
                    continue;
                const auto *dbError = dynamic_cast<const DbError *>(&e);
                const QString text = dbError ? dbError->text() : QString::fromUtf8(e.what());
                job->m_state = ReadJob::State::Failed;
                deliver(job, [job, text] {
                    if (job->failed)
                        job->failed(text);
                });
                break;
            }
        }
        t_job = nullptr;
        {
            std::lock_guard lock(m_lock);
            m_running.reset();
        }
        ++m_finished;
    }
    // Closing happens under the lock with m_opened cleared, so no interrupt reaches a closing
    // connection.
    std::lock_guard lock(m_lock);
    m_opened = false;
    m_db.close();
}

} // namespace db
