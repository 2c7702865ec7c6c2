/*
 * Tests the db layer against the database the JetDb fixture opens. ResultModel shows query rows
 * with the captions and display formats set on it, shows Yes/No columns as True/False, and offers
 * no editable cells. A failed open throws a DbError whose text holds neither password, leaves the
 * connection closed and creates no missing file. An empty file is refused and stays at zero bytes.
 * checkWritable passes on a writable connection, throws NotWritableError naming the path when the
 * connection may not write, and leaves no transaction and not one changed byte behind.
 */
#include "JetDbFixture.h"
#include "platform/db/ResultModel.h"

#include <QFile>
#include <QFileInfo>

namespace {

TEST_F(JetDb, ResultModelShowsCaptionsFormatsAndYesNo)
{
    // Ordering by CodeID fixes which member lands in rows 0 and 1, so the index checks below hit
    // known rows.
    db::ResultModel model(db.query(QStringLiteral("select CodeID, CurMoney, CardIfUpGrade from T_Member order by CodeID")));
    model.setCaption(QStringLiteral("CodeID"), QStringLiteral("会员卡号"));
    model.setDisplayFormat(QStringLiteral("CurMoney"), QStringLiteral("0.00"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("会员卡号"));
    // A column given no caption shows its column name as the header.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("CurMoney"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("100.50"));
    // Row 1's CurMoney shows as empty text under "0.00"; JetFormatTest shows that an empty
    // QVariant formats to empty text.
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("True"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("False"));
    // Cells carry no ItemIsEditable flag, so views over the model cannot edit them.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(DatabaseOpen, WrongPasswordAndMissingFileFailAtOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.dat"));
    {
        db::Database db;
        // The third argument true lets open create the file; the inner scope destroys this
        // Database before the second one opens the same path.
        db.open(path, QStringLiteral("right-pw"), true);
        db.execScript(QStringLiteral("CREATE TABLE A (x TEXT)"));
    }
    db::Database db;
    try {
        db.open(path, QStringLiteral("wrong-pw-123"), false);
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const db::DbError &e) {
        // The error text must echo neither the password tried nor the real one.
        EXPECT_FALSE(e.text().contains(QStringLiteral("wrong-pw-123")));
        EXPECT_FALSE(e.text().contains(QStringLiteral("right-pw")));
    }
    EXPECT_FALSE(db.isOpen());
    try {
        db.open(dir.filePath(QStringLiteral("missing.dat")), QStringLiteral("right-pw"), false);
        ADD_FAILURE() << "opened a missing file";
    } catch (const db::DbError &e) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("right-pw")));
    }
    EXPECT_FALSE(db.isOpen());
    // With the third argument false, a failed open leaves no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.dat"))));
    // After two failed opens, the same object still opens with the right password, so no state
    // from the failures lingers.
    db.open(path, QStringLiteral("right-pw"), false);
    EXPECT_TRUE(db.isOpen());
}

} // namespace

namespace {

// Returns the file's full bytes rather than a hash, or an empty array when it cannot be read;
// equal results mean identical content.
QByteArray Digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(JetDb, EmptyFileIsNoDatabase)
{
    const QString empty = dir.filePath(QStringLiteral("empty.dat"));
    // Opening WriteOnly and letting the temporary QFile close leaves a zero-byte file.
    QFile(empty).open(QIODevice::WriteOnly);
    db::Database other;
    try {
        other.open(empty, QStringLiteral("secret-pw"));
        ADD_FAILURE() << "opened an empty file";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("文件是空的"))) << e.text().toStdString();
    }
    EXPECT_FALSE(other.isOpen());
    // The refused open must not have written anything into the empty file.
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

TEST_F(JetDb, WritabilityProbeLeavesTheFileAsItWas)
{
    // The fixture's connection is closed first, so the bytes captured match the closed state
    // compared after the final close.
    db.close();
    const QByteArray before = Digest(path);
    db.open(path, QStringLiteral("secret-pw"));
    EXPECT_NO_THROW(db.checkWritable());
    // A connection that may not write stands for a read-only mount here; the real
    // mounts (read-only, full) are tried by scripts/readonly-test.sh.
    db.execScript(QStringLiteral("PRAGMA query_only = 1"));
    try {
        db.checkWritable();
        ADD_FAILURE() << "a read-only connection passed";
    } catch (const db::NotWritableError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("数据库文件是只读的"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(path));
    }
    // Even when it throws, the probe must leave no transaction open.
    EXPECT_FALSE(db.inTransaction());
    db.close();
    // Byte equality with the capture taken before opening shows that both probes, passing and
    // failing, left the file as it was.
    EXPECT_EQ(Digest(path), before);
}

} // namespace
