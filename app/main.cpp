// Kelvo membership desk: start-up.

#include "Registration.h"
#include "core/DM.h"
#include "core/DialogUnit.h"
#include "core/Messages.h"
#include "core/Pictures.h"
#include "core/ProgramFolder.h"
#include "platform/report/PreviewWindow.h"
#include "pos/SaleCart.h"

#include <QApplication>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // The screenshot mode renders without a desktop.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--screenshots") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo会员管理"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvo会员管理"));
    InstallFontSubstitutions();
    report::InstallQtTranslations();   // Qt's print, page set-up and file dialogs in Chinese
    QApplication::setWindowIcon(Pictures::ProgramIcon());

    // The first start of an installed program makes the user's program folder.
    QString folderError;
    const QString programFolder = ProgramFolderOfThisRun(QApplication::applicationDirPath(), &folderError);

    const QStringList args = QApplication::arguments();
    const int shotsAt = args.indexOf(QStringLiteral("--screenshots"));
    if (shotsAt >= 0)
        return shotsAt + 1 < args.size() ? TakeScreenshots(args.at(shotsAt + 1), programFolder) : 2;

    // A folder that cannot hold the shop's data ends the start: working elsewhere would
    // keep the day's work away from the shop's file.
    if (!folderError.isEmpty()) {
        Messages::Show(folderError, QStringLiteral("错误"), Messages::Icon::Error);
        return 1;
    }
    const std::unique_ptr<Tfrm_DM> dm = OpenDataModule(programFolder);
    if (!dm)
        return 1;
    // Carts left by a run that ended abruptly are never booked into a new sale.
    try {
        EmptyCarts(dm->Db());
    } catch (const db::DbError &) {
    }
    RegisterAllScreens();
    return RunMainWindow();
}
