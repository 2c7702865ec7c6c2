#pragma once
// Reads off the window's thread: one worker thread with its own connection to the same
// file or server, running queued jobs one at a time. A job's outcome comes back on the
// thread that made the worker (the window's), through its event loop, so the window keeps
// answering while a count, a footer sum or a report runs. A job can be cancelled: a newer
// filter cancels the older query (SQLite's interrupt on the file, a cancel request on the
// server). On the file a job gives way to the main connection's writes and runs again
// after their commit (see Database::openReaderOf).

#include "Database.h"

#include <QObject>
#include <QPointer>
#include <any>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace db {

class ReadJob {
public:
    enum class State { Queued, Running, Done, Failed, Cancelled };
    State state() const { return m_state.load(); }
    bool cancelled() const { return m_cancel.load(); }
    // Tenths of a percent the job reported through ReadWorker::progress (0 when it does not).
    int progress() const { return m_progress.load(); }

private:
    friend class ReadWorker;
    std::function<std::any(Database &)> work;
    std::function<void(std::any)> done;
    std::function<void(const QString &)> failed;
    QPointer<QObject> context;
    std::atomic<State> m_state{State::Queued};
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_progress{0};
};
using ReadTicket = std::shared_ptr<ReadJob>;

class ReadWorker {
public:
    // The worker reads beside `source`, which must stay open while the worker lives.
    explicit ReadWorker(Database &source);
    ~ReadWorker();   // cancels what runs and waits for the thread
    ReadWorker(const ReadWorker &) = delete;
    ReadWorker &operator=(const ReadWorker &) = delete;

    // Queues `work` (run on the worker's connection inside one read transaction, so all its
    // statements see the same state). `done` gets its value and `failed` the error text, on
    // the window's thread, unless the job was cancelled or `context` is gone by then.
    template <class T>
    ReadTicket post(QObject *context, std::function<T(Database &)> work, std::function<void(T)> done,
                    std::function<void(const QString &)> failed = {})
    {
        return postAny(
            context, [work = std::move(work)](Database &d) { return std::any(work(d)); },
            [done = std::move(done)](std::any v) { done(std::any_cast<T>(std::move(v))); }, std::move(failed));
    }
    ReadTicket postAny(QObject *context, std::function<std::any(Database &)> work, std::function<void(std::any)> done,
                       std::function<void(const QString &)> failed);

    // Stops the job: dropped when still queued, interrupted when running. Its callbacks never run.
    void cancel(const ReadTicket &job);
    // Inside a job: its share done so far, in tenths of a percent.
    static void progress(int permille);

    // Jobs finished (done, failed or cancelled) since the worker started; for tests.
    int finishedJobs() const { return m_finished.load(); }

private:
    void loop();
    void cancelAgain(const ReadTicket &job, int times);
    void deliver(const ReadTicket &job, std::function<void()> call);

    Database *m_source;
    QObject m_home;   // lives on the window's thread; outcomes are posted to it
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<ReadTicket> m_queue;
    ReadTicket m_running;
    bool m_stopping = false;
    bool m_opened = false;   // m_db may be interrupted from the window's thread
    std::atomic<int> m_finished{0};
    Database m_db;   // the worker's connection, opened on the worker thread
    std::thread m_thread;
};

} // namespace db
