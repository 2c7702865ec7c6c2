/*
 * Registers the screens of every subsystem, runs the main window after its start-up login, and
 * offers a mode that renders every screen with nobody at the desk. That mode copies the program
 * folder's database into a temporary folder and may fill the copy with demo data through the admin
 * executable beside this one. It then opens the data module on the copy, swaps in a message
 * handler that answers every box and rejects every dialog, and logs in as admin. Finally it grabs
 * the login window, the main window, each registered screen, the report samples and a progress
 * dialog into PNG files.
 */
#include "Registration.h"
#include "core/DM.h"
#include "core/DialogUnit.h"
#include "core/Login.h"
#include "core/Messages.h"
#include "core/Operators.h"
#include "core/Register.h"
#include "core/ScreenRegistry.h"
#include "core/Ut_Main.h"
#include "core/WorkProgress.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "goods/Register.h"
#include "maintenance/Register.h"
#include "members/Register.h"
#include "pos/Register.h"
#include "reports/Register.h"
#include "reminders/Register.h"

void RegisterAllScreens()
{
    RegisterCoreScreens();
    RegisterMemberScreens();
    RegisterGoodsScreens();
    RegisterPosScreens();
    RegisterReportScreens();
    RegisterReminderScreens();
    RegisterMaintenanceScreens();
}

int RunMainWindow()
{
    TFrm_Main main;
    // A refused or cancelled login ends the run with code 0, and the window is never shown.
    if (!main.StartupLogin())
        return 0;
    main.showMaximized();
    return QApplication::exec();
}

namespace {

// While screenshots are taken nothing may wait for a person: boxes are answered
// "No"/"OK" and dialogs a screen opens are closed at once.
class ScreenshotMessages : public Messages::Handler {
public:
    int show(const Messages::Box &box) override
    {
        // A box that offers No gets No and any other box gets Ok, so a yes/no question is declined
        // and a notice is acknowledged.
        return (box.buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    // Dialogs are rejected without being shown. Terminate and document requests do nothing, so no
    // screen can end the run or open a file outside it.
    int exec(QDialog *) override { return QDialog::Rejected; }
    void terminate(int) override {}
    void openDocument(const QString &) override {}
};

void settle()
{
    // Three short event loops of 60 ms let layouts, paints and events posted while earlier ones
    // ran all settle before a grab.
    for (int i = 0; i < 3; ++i) {
        QEventLoop loop;
        QTimer::singleShot(60, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// On success the path goes to stdout, flushed at once so the list stays in order when piped. On
// failure the error goes to stderr and false comes back.
bool save(QWidget *w, const QString &dir, const QString &className)
{
    const QString file = QDir(dir).filePath(className + QStringLiteral(".png"));
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    std::fflush(stdout);
    return true;
}

void loginAsAdmin()
{
    operators::Operator admin;
    admin.code = QStringLiteral("admin");
    // A database without an admin row still gets an admin operator carrying only the code.
    if (const std::optional<operators::Operator> stored = operators::Find(Db(), admin.code))
        admin = *stored;
    operators::BecomeCurrent(admin);
}

// The offscreen platform complains about every window it cannot size natively.
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int TakeScreenshots(const QString &dir, const QString &programFolder)
{
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
        return 1;
    }
    qInstallMessageHandler(quietOffscreen);
    // A program folder of its own, so the delivered database stays untouched.
    QTemporaryDir folder;
    const QString exeDir = QApplication::applicationDirPath();
    const QString dbFile = folder.path() + QStringLiteral("/Data/JQ_CardMgr.dat");
    for (const char *sub : {"Data", "Picture", "backupData"})
        QDir(folder.path()).mkpath(QString::fromLatin1(sub));
    if (!QFile::copy(programFolder + QStringLiteral("/Data/JQ_CardMgr.dat"), dbFile)) {
        std::fprintf(stderr, "no database in %s/Data\n", qPrintable(programFolder));
        return 1;
    }
    // The copy is made owner-writable whatever permissions it took over from the delivered file.
    QFile(dbFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile::copy(programFolder + QStringLiteral("/default.jpg"), folder.path() + QStringLiteral("/default.jpg"));

    const QString admin = exeDir + QStringLiteral("/kelvo-admin");
    if (QFileInfo(admin).isExecutable()) {
        // Its progress would mix with the list of files written; only its errors pass.
        QProcess demo;
        demo.setStandardOutputFile(QProcess::nullDevice());
        demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        demo.start(admin, {QStringLiteral("demo"), dbFile, QStringLiteral("--members"), QStringLiteral("300"),
                           QStringLiteral("--sales"), QStringLiteral("3000")});
        // There is no time limit. A crash counts as -1, and any failure only warns, because the
        // screens can still be shot on the delivered data.
        demo.waitForFinished(-1);
        const int rc = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
        if (rc != 0)
            std::fprintf(stderr, "kelvo-admin demo failed (%d); screens show the delivered data\n", rc);
    } else {
        std::fprintf(stderr, "kelvo-admin not found; screens show the delivered data\n");
    }

    std::unique_ptr<Tfrm_DM> dm;
    try {
        dm = std::make_unique<Tfrm_DM>(folder.path());
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(e.text()));
        return 1;
    }
    // The handler is cleared again before the function ends, since this object dies with it.
    ScreenshotMessages messages;
    Messages::SetHandler(&messages);
    RegisterAllScreens();
    loginAsAdmin();

    bool ok = true;
    {
        TFrm_Login login;
        login.IsStartLogin = true;
        login.show();
        settle();
        // save is called before `&& ok` so every shot is still taken after an earlier one failed;
        // the same holds below.
        ok = save(&login, dir, QStringLiteral("TFrm_Login")) && ok;
        login.hide();
    }
    // Full-screen screens are shot inside the main window at 1280x800, as the operator
    // sees them (maximised in its client area, between the banner and the status bar);
    // dialogs alone, at their own size.
    TFrm_Main main;
    main.resize(1280, 800);
    main.show();
    settle();
    ok = save(&main, dir, QStringLiteral("TFrm_Main")) && ok;
    // Clears what the main window opened by itself, so each shot below shows only the screen added
    // for it.
    main.CloseAllChildren();
    settle();
    for (const QString &name : Screens::Names()) {
        TfrmDialog *screen = Screens::Create(name, nullptr);
        // A name whose creation yields null is skipped, and a screen's optional setup runs before
        // it is shown.
        if (!screen)
            continue;
        if (const Screens::ScreenshotSetup setup = Screens::SetupFor(name))
            setup(screen);
        if (screen->IsChildScreen()) {
            QMdiSubWindow *sub = main.AddChildWindow(screen);
            settle();
            ok = save(&main, dir, name) && ok;
            // Taking the widget out first leaves it alive when its sub-window is deleted, so the
            // delete below frees it exactly once.
            main.MdiArea()->removeSubWindow(screen);
            delete sub;
        } else {
            // The size the dialog gives itself, as exec() shows it; adjustSize() would
            // clamp it to two thirds of the small offscreen screen.
            if (screen->testAttribute(Qt::WA_Resized))
                screen->resize(screen->size().expandedTo(screen->sizeHint()));
            else
                screen->adjustSize();
            screen->show();
            settle();
            ok = save(screen, dir, name) && ok;
            screen->hide();
        }
        delete screen;
        settle();
    }
    const QStringList pages = WriteReportSamples(dir);
    for (const QString &page : pages)
        std::printf("%s\n", qPrintable(page));
    // A run without any report page counts as failed.
    ok = !pages.isEmpty() && ok;
    {
        // The dialog long work shows (exit compaction, backup, restore), part-way.
        WorkProgress work(nullptr, QStringLiteral("正在压缩数据库，请稍候……"));
        work.Dialog()->setValue(42);
        work.Dialog()->show();
        settle();
        ok = save(work.Dialog(), dir, QStringLiteral("WorkProgress")) && ok;
    }
    Messages::SetHandler(nullptr);
    return ok ? 0 : 1;
}
