#include "JetDbFixture.h"
#include "platform/db/ResultModel.h"

#include <QFile>

namespace {

TEST_F(JetDb, ResultModelShowsCaptionsFormatsAndYesNo)
{
    db::ResultModel model(db.query(QStringLiteral("select CodeID, CurMoney, CardIfUpGrade from T_Member order by CodeID")));
    model.setCaption(QStringLiteral("CodeID"), QStringLiteral("会员卡号"));
    model.setDisplayFormat(QStringLiteral("CurMoney"), QStringLiteral("0.00"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("会员卡号"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("CurMoney"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("100.50"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("True"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("False"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(DatabaseOpen, WrongPasswordAndMissingFileFailAtOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.dat"));
    {
        db::Database db;
        db.open(path, QStringLiteral("right-pw"), true);
        db.execScript(QStringLiteral("CREATE TABLE A (x TEXT)"));
    }
    db::Database db;
    try {
        db.open(path, QStringLiteral("wrong-pw-123"), false);
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const db::DbError &e) {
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
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.dat"))));
    db.open(path, QStringLiteral("right-pw"), false);
    EXPECT_TRUE(db.isOpen());
}

} // namespace
