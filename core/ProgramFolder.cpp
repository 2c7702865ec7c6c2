#include "ProgramFolder.h"
#include "DialogUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char *kDatabase = "Data/JQ_CardMgr.dat";

bool writableFolder(const QString &dir)
{
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

} // namespace

QString DeliveredFolder(const QString &exeDir)
{
    if (QFileInfo::exists(exeDir + QLatin1Char('/') + QLatin1String(kDatabase)))
        return QDir::cleanPath(exeDir);
    return QDir::cleanPath(exeDir + QStringLiteral("/../share/kelvo"));
}

QString ChooseProgramFolder(const QString &exeDir, const QString &userDataDir)
{
    // An installed program (its delivered files under share/) keeps each user's data
    // apart, even when the user may write to the executable's folder (root, /usr/bin).
    const bool installed = DeliveredFolder(exeDir) != QDir::cleanPath(exeDir);
    if (!installed && writableFolder(exeDir))
        return QDir::cleanPath(exeDir);
    return QDir::cleanPath(userDataDir + QStringLiteral("/kelvo"));
}

QString PrepareProgramFolder(const QString &folder, const QString &deliveredFolder)
{
    QDir dir(folder);
    for (const char *sub : {"Data", "Picture", "backupData"})
        if (!dir.mkpath(QString::fromLatin1(sub)))
            return QStringLiteral("无法创建文件夹：") + dir.filePath(QString::fromLatin1(sub));
    const QString files[] = {QString::fromLatin1(kDatabase), QStringLiteral("default.jpg"), TfrmDialog::ManualFileName()};
    for (const QString &name : files) {
        const QString target = dir.filePath(name);
        const QString source = QDir(deliveredFolder).filePath(name);
        if (QFileInfo::exists(target))
            continue;
        // Copied under a temporary name first, so a broken first start leaves no half database.
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(source, part) || !QFile::rename(part, target)) {
            QFile::remove(part);
            return QStringLiteral("无法复制 %1 到 %2").arg(source, target);
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return {};
}

QString ProgramFolderOfThisRun(const QString &exeDir, QString *error)
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = ChooseProgramFolder(exeDir, dataHome);
    const QString why = PrepareProgramFolder(folder, DeliveredFolder(exeDir));
    if (error)
        *error = why;
    return folder;
}
