#include "ProgramFolder.h"
#include "DialogUnit.h"
#include "platform/db/Maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char *kDatabase = "Data/JQ_CardMgr.dat";

constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// Makes the folder (and its parents) when missing; a folder the program makes is its
// user's only.
bool makeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path) && QFile::setPermissions(path, kPrivateFolder);
}

// Copies `source` to `target` through a locked temporary file beside it, so a first
// start cut off leaves no half file under the target's name (and the next start removes
// the temporary one).
bool copyInto(const QString &source, const QString &target, QFile::Permissions mode)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    db::ScratchFile part(QFileInfo(target).absolutePath(), "first-start");
    if (!part.isValid())
        return false;
    QFile out(part.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    if (!out.flush())
        return false;
    out.close();
    if (!QFile::setPermissions(part.path(), mode) || !QFile::rename(part.path(), target))
        return false;
    part.keep();
    return true;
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
    // Any other program works on the files beside it, or on nothing: a copy elsewhere
    // would silently hold other data than the shop's.
    const bool installed = DeliveredFolder(exeDir) != QDir::cleanPath(exeDir);
    if (!installed)
        return QDir::cleanPath(exeDir);
    return QDir::cleanPath(userDataDir + QStringLiteral("/kelvo"));
}

QString PrepareProgramFolder(const QString &folder, const QString &deliveredFolder)
{
    QDir dir(folder);
    if (!makeFolder(folder))
        return QStringLiteral("无法创建程序文件夹：") + QDir::toNativeSeparators(folder);
    if (!QFileInfo(folder).isWritable())
        return QStringLiteral("程序文件夹不能写入，程序无法保存任何数据：\n%1\n"
                              "请检查磁盘或文件夹的权限，或把程序复制到可以写入的文件夹中再启动。")
            .arg(QDir::toNativeSeparators(folder));
    for (const char *sub : {"Data", "Picture", "backupData"})
        if (!makeFolder(dir.filePath(QString::fromLatin1(sub))))
            return QStringLiteral("无法创建文件夹：") + dir.filePath(QString::fromLatin1(sub));
    const QString files[] = {QString::fromLatin1(kDatabase), QStringLiteral("default.jpg"), TfrmDialog::ManualFileName()};
    for (const QString &name : files) {
        const QString target = dir.filePath(name);
        const QString source = QDir(deliveredFolder).filePath(name);
        if (QFileInfo::exists(target))
            continue;
        // The database holds the shop's data: its user's only.
        const QFile::Permissions mode =
            name == QLatin1String(kDatabase) ? kPrivateFile : kPrivateFile | QFile::ReadGroup | QFile::ReadOther;
        if (!copyInto(source, target, mode))
            return QStringLiteral("无法复制 %1 到 %2").arg(source, target);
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
