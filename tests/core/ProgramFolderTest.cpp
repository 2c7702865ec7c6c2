// Where the program keeps its data: beside the executable in a build tree or a copied
// program folder, in the user's data folder when installed; the first start copies the
// delivered files and never replaces a database that is already there.

#include "support/TestEnv.h"
#include "core/DialogUnit.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(ProgramFolder, BesideTheExecutableOrInTheUsersDataFolder)
{
    QTemporaryDir root;
    const QString r = root.path();
    // A build tree or a copied program folder: the program's files beside the executable.
    writeFile(r + "/portable/Data/JQ_CardMgr.dat", "db");
    // An installed layout: bin/ and share/kelvo/.
    QDir().mkpath(r + "/usr/bin");
    writeFile(r + "/usr/share/kelvo/Data/JQ_CardMgr.dat", "delivered");
    writeFile(r + "/usr/share/kelvo/default.jpg", "jpg");
    writeFile(r + "/usr/share/kelvo/" + TfrmDialog::ManualFileName(), "manual");

    const struct {
        QString exeDir, expected;
    } cases[] = {
        {r + "/portable", r + "/portable"},
        {r + "/usr/bin", r + "/home/.local/share/kelvo"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseProgramFolder(c.exeDir, r + "/home/.local/share"), c.expected) << c.exeDir.toStdString();
    EXPECT_EQ(DeliveredFolder(r + "/usr/bin"), r + "/usr/share/kelvo");
    EXPECT_EQ(DeliveredFolder(r + "/portable"), r + "/portable");

    if (::geteuid() != 0) {   // root may write anywhere
        // A program folder that cannot be written stays the program folder: the start
        // says so and stops, rather than working on some other copy of the data.
        QDir().mkpath(r + "/readonly/Data");
        writeFile(r + "/readonly/Data/JQ_CardMgr.dat", "db");
        QFile::setPermissions(r + "/readonly", QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(ChooseProgramFolder(r + "/readonly", r + "/home"), r + "/readonly");
        EXPECT_TRUE(PrepareProgramFolder(r + "/readonly", r + "/readonly").contains("不能写入"));
        EXPECT_FALSE(QFileInfo::exists(r + "/home/kelvo"));
        QFile::setPermissions(r + "/readonly", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(ProgramFolder, FirstStartCopiesTheDeliveredFilesOnce)
{
    QTemporaryDir root;
    const QString shared = root.path() + "/share/kelvo";
    writeFile(shared + "/Data/JQ_CardMgr.dat", "delivered");
    writeFile(shared + "/default.jpg", "jpg");
    writeFile(shared + "/" + TfrmDialog::ManualFileName(), "manual");
    const QString mine = root.path() + "/home/kelvo";

    EXPECT_EQ(PrepareProgramFolder(mine, shared), QString());
    EXPECT_EQ(readFile(mine + "/Data/JQ_CardMgr.dat"), "delivered");
    EXPECT_EQ(readFile(mine + "/default.jpg"), "jpg");
    EXPECT_EQ(readFile(mine + "/" + TfrmDialog::ManualFileName()), "manual");
    EXPECT_TRUE(QFileInfo(mine + "/Picture").isDir());
    EXPECT_TRUE(QFileInfo(mine + "/backupData").isDir());
    // The folders it made and the database are the user's only; no temporary file stays.
    const QFile::Permissions folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const char *made : {"", "/Data", "/Picture", "/backupData"})
        EXPECT_EQ(QFile::permissions(mine + made) & 0x7077, folder) << made;
    EXPECT_EQ(QFile::permissions(mine + "/Data/JQ_CardMgr.dat") & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QDir(mine + "/Data").entryList(QDir::Files | QDir::Hidden), QStringList{"JQ_CardMgr.dat"});

    // The shop's data is never replaced by a later start.
    writeFile(mine + "/Data/JQ_CardMgr.dat", "the shop's data");
    EXPECT_EQ(PrepareProgramFolder(mine, shared), QString());
    EXPECT_EQ(readFile(mine + "/Data/JQ_CardMgr.dat"), "the shop's data");

    // Nothing to copy from: said so, and no half file left.
    EXPECT_NE(PrepareProgramFolder(root.path() + "/other", root.path() + "/nowhere"), QString());
    EXPECT_FALSE(QFile::exists(root.path() + "/other/Data/JQ_CardMgr.dat"));
    EXPECT_FALSE(QFile::exists(root.path() + "/other/Data/JQ_CardMgr.dat.part"));
}
