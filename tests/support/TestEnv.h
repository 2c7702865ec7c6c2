#pragma once
// Shared fixture: a fresh program folder holding a copy of the delivered database, the
// data module opened on it, and the message seam answered by the test.

#include "core/DM.h"
#include "core/Messages.h"

#include <QDialog>
#include <QMap>
#include <QTemporaryDir>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

struct ShownMessage {
    QString text;
    QString caption;
    Messages::Icon icon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class TestMessages : public Messages::Handler {
public:
    int show(const Messages::Box &box) override;
    int exec(QDialog *dialog) override;
    void terminate(int exitCode) override;
    void openDocument(const QString &path) override;

    // Answers for the next questions (Yes/No boxes); when empty a question gets Yes.
    std::deque<int> answers;
    QList<ShownMessage> shown;
    // Drives a modal dialog of the given class (objectName or class name); returns its result.
    QMap<QString, std::function<int(QDialog *)>> dialogs;
    QStringList executedDialogs;
    bool terminated = false;
    QStringList openedDocuments;

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    bool wasShown(const QString &text) const;
    void clear();
};

// The engine a test runs on: a copy of the delivered file, or a fresh database on the
// PostgreSQL server whose URL KELVO_TEST_PG gives (postgresql://user@host:port/db; the
// test is skipped when it is not set). scripts/test.sh always sets it.
enum class Backend { File, Server };

// Turns a file of the current schema into one of an earlier build: version 2 (before the
// ledger), 1 (before returns named their sale) or 0 (before versions were kept).
void MakeOlderSchema(db::Database &d, int version);
std::string BackendName(const ::testing::TestParamInfo<Backend> &info);
Backend DefaultBackend();

class KelvoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Re-creates the data module (as a restart of the program would).
    void Restart();
    db::Database &db() { return Db(); }
    QString appPath() const { return m_dir->path() + QLatin1Char('/'); }
    // Logs in as the given operator without the dialog.
    void LoginAs(const QString &code);
    // First value of a query, as text.
    QString Scalar(const QString &sql);
    // Makes every `event` (INSERT or UPDATE) on the table fail with the message, on the
    // file or the server alike; `when` (with old./new.) limits it to some rows. Lasts until
    // StopFailing.
    void FailWrites(const QString &name, const QString &event, const QString &table, const QString &message,
                    const QString &when = {});
    void StopFailing(const QString &name, const QString &table);

    // The server when KELVO_TEST_BACKEND=server (the *_server runs of CTest); a test may
    // set it before SetUp.
    Backend m_backend = DefaultBackend();
    QString m_serverDatabase;   // the test's own database on the server

    TestMessages messages;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tfrm_DM> m_dm;
};

// Whether a stored password is a salted hash of `plain` (and not the text itself).
::testing::AssertionResult IsHashOf(const QString &stored, const QString &plain);

// Makes sure a QApplication exists (offscreen in tests).
void EnsureApplication();

// Finds a control by objectName below root; fails the test when absent.
template <class T>
T *Find(QWidget *root, const QString &name)
{
    T *w = root->findChild<T *>(name);
    EXPECT_NE(w, nullptr) << "control not found: " << name.toStdString();
    return w;
}
