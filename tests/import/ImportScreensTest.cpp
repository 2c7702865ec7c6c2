// The 导入 buttons of the member list and the goods screen, driven by their controls:
// the file is chosen, checked and shown, nothing is added until 导入 is pressed, refused
// rows block it until they are skipped by choice, and the sample file is written.

#include "members/MembersFixture.h"

#include "core/Ut_ImportSheet.h"
#include "goods/Ut_GoodsSet.h"
#include "members/Ut_HYManage.h"
#include "platform/sheet/Sheet.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The member fixture extended with a temporary directory that holds the files the import dialog
// opens.
class ImportScreensTest : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        // Asserting in SetUp stops the test if the temporary directory could not be created.
        ASSERT_TRUE(m_files.isValid());
    }
    // Writes the text as UTF-8 into the temporary directory and returns the path. A failed open
    // fails the test, but the path is still returned.
    QString File(const char *name, const QString &text)
    {
        const QString path = m_files.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // Makes the next file dialog select path and be accepted, replacing any earlier file-dialog
    // handler.
    void ChooseFile(const QString &path)
    {
        messages.dialogs["QFileDialog"] = [path](QDialog *d) {
            static_cast<QFileDialog *>(d)->selectFile(path);
            return QDialog::Accepted;
        };
    }
    QTemporaryDir m_files;
};

TEST_F(ImportScreensTest, MemberListImportsAfterTheCheckAndConfirmation)
{
    // The good file has two valid rows. The bad file's second data row has a non-numeric balance,
    // reported as row 3 because the header counts as row 1.
    const QString good = File("good.csv", QStringLiteral("会员卡号,会员姓名,卡内余额/次,会员积分\n7001,甲,50.5,3\n7002,乙,0,0\n"));
    const QString bad = File("bad.csv", QStringLiteral("会员卡号,会员姓名,卡内余额/次\n7003,丙,1\n7004,丁,很多\n"));
    auto screen = std::make_unique<TFrm_HYManage>();
    screen->show();
    auto *button = Find<QPushButton>(screen.get(), "RzBit_Import");
    ASSERT_TRUE(button->isEnabled());

    // A file with a refused row: shown with its row, column and reason; 导入 stays off;
    // skipping is asked, "否" keeps everything out.
    int step = 0;
    // step chooses the file, so one handler serves both clicks of the import button.
    messages.dialogs["TFrm_ImportSheet"] = [&](QDialog *d) {
        auto *dlg = static_cast<TFrm_ImportSheet *>(d);
        ChooseFile(step == 0 ? bad : good);
        dlg->RzBit_Open->click();
        if (step == 0) {
            EXPECT_EQ(dlg->Grid_Problems->rowCount(), 1);
            EXPECT_EQ(dlg->Grid_Problems->item(0, 0)->text(), "3");
            EXPECT_EQ(dlg->Grid_Problems->item(0, 1)->text(), "卡内余额/次");
            EXPECT_EQ(dlg->Grid_Problems->item(0, 2)->text(), "不是数字");
            EXPECT_TRUE(dlg->RzLab_Summary->text().startsWith("共 2 行：可以导入 1 行，有错误 1 行"));
            EXPECT_FALSE(dlg->RzBit_Apply->isEnabled());
            EXPECT_TRUE(dlg->RzBit_SkipBad->isEnabled());
            // No to the skip question ends the first run rejected with nothing added.
            messages.answers = {QMessageBox::No};
            dlg->RzBit_SkipBad->click();
            EXPECT_TRUE(messages.lastText().startsWith("有 1 行错误，这些行将被跳过"));
            EXPECT_EQ(Scalar("select count(*) from T_MemberInfo where CodeID like '700_'"), "0");
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(dlg->Grid_Problems->rowCount(), 0);
        EXPECT_EQ(dlg->Grid_Preview->rowCount(), 2);
        // The preview shows the balance with two decimals, while 50.5 is what gets stored.
        EXPECT_EQ(dlg->Grid_Preview->item(0, 6)->text(), "50.50");
        EXPECT_EQ(Scalar("select count(*) from T_MemberInfo where CodeID like '700_'"), "0") << "nothing before 导入";
        EXPECT_TRUE(dlg->RzBit_Apply->isEnabled());
        dlg->RzBit_Apply->click();
        return dlg->result();
    };
    button->click();
    // The rejected first run added no member.
    EXPECT_EQ(Scalar("select count(*) from T_MemberInfo where CodeID like '700_'"), "0");
    step = 1;
    button->click();
    EXPECT_EQ(messages.lastText(), "导入完成，添加了 2 个会员。");
    EXPECT_EQ(Scalar("select CurMoney from T_MemberInfo where CodeID='7001'"), "50.5");
    EXPECT_GE(RowOf(screen->DBGridEh1, "CodeID", "7001"), 0) << "the list is read again";
}

TEST_F(ImportScreensTest, GoodsScreenImportsAndWritesTheSample)
{
    const QString sample = m_files.filePath(QStringLiteral("商品导入模板.xlsx"));
    auto screen = std::make_unique<TFrm_GoodsSet>();
    screen->show();
    messages.dialogs["TFrm_ImportSheet"] = [&](QDialog *d) {
        auto *dlg = static_cast<TFrm_ImportSheet *>(d);
        // One ChooseFile serves both the template's file dialog and the open dialog, because the
        // handler stays registered. The written sample previews and imports as two goods.
        ChooseFile(sample);
        dlg->RzBit_Template->click();
        EXPECT_TRUE(QFile::exists(sample));
        dlg->RzBit_Open->click();
        EXPECT_EQ(dlg->Grid_Preview->rowCount(), 2);
        dlg->RzBit_Apply->click();
        return dlg->result();
    };
    Find<QPushButton>(screen.get(), "RzGoods_Import")->click();
    EXPECT_EQ(messages.lastText(), "导入完成，添加了 2 个商品。");
    EXPECT_EQ(Scalar("select GoodsCount from D_GoodsStore where GoodsID='A0002'"), "12.5");
    EXPECT_EQ(screen->DBGridEh3->RowCount(), 2);
}

} // namespace
