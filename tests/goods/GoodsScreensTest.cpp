// The goods screen, the goods editor and the stock dialog, driven by their controls.

#include "support/TestEnv.h"

#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "core/ScreenRegistry.h"
#include "goods/Register.h"
#include "goods/Ut_GoodsAdd.h"
#include "goods/Ut_GoodsBuySale.h"
#include "goods/Ut_GoodsSet.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <memory>

namespace {

// Fixture shared by the goods tests. Before each test it logs in as admin and seeds three
// categories, five goods and one gift, so the counts and codes expected below rest on this seed.
class GoodsTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        // The seed is shaped for the search cases. G001 matches MB by its initials, XMB9 by its
        // code and G004 by its name, whose initials are blank. G005's name holds the LIKE
        // wildcards % and _. G002 starts with zero stock, and category 03 has no goods, so it can
        // be deleted.
        db().execScript(QStringLiteral(
            "INSERT INTO D_GoodsKind (KindID, KindName, SysSet) VALUES ('01','食品',0), ('02','饮料',0), ('03','空类别',0);"
            "INSERT INTO D_GoodsStore (GoodsID, GoodsName, GoodsKind, GoodsSimple, GoodsUnit, BuyPrice, SalePrice, GoodsCount, GoodsDisc) VALUES"
            " ('G001','面包','01','MB','个',2,3.5,10,0.8),"
            " ('G002','牛奶','02','NN','盒',1.5,2.5,0,0),"
            " ('XMB9','可乐','02','KL','瓶',1,2,5,0),"
            " ('G004','MB 笔记本','01',' ','本',3,6,7,1),"
            " ('G005','折扣50%_装','01','ZKZ','袋',1,2,3,0);"
            "INSERT INTO D_ExchangeGoods (Code, GoodsName, GoodsSimple, GoodsCount, ExScore) VALUES ('E01','雨伞','YS',5,100);"));
    }

    // Each call builds and shows a new goods screen. The caller owns it, so it is destroyed when
    // the pointer goes out of scope.
    std::unique_ptr<TFrm_GoodsSet> OpenScreen()
    {
        auto screen = std::make_unique<TFrm_GoodsSet>();
        screen->show();
        return screen;
    }

    // Collects one column from every grid row and sorts it, so comparisons with an expected list
    // do not depend on the grid's row order.
    static QStringList Codes(const DBGridEh *grid, const QString &field)
    {
        QStringList codes;
        for (int r = 0; r < grid->RowCount(); ++r)
            codes << grid->Value(r, field).asString();
        codes.sort();
        return codes;
    }

    // Linear search for the first row whose field equals value. It returns -1 when nothing
    // matches, which tests use to check that a row has left the grid.
    static int RowOf(const DBGridEh *grid, const QString &field, const QString &value)
    {
        for (int r = 0; r < grid->RowCount(); ++r)
            if (grid->Value(r, field).asString() == value)
                return r;
        return -1;
    }

    // Fills the editor's inputs the way an operator would.
    static void FillEditor(TFrm_GoodsAdd *d, const QString &kind, const QString &code, const QString &name,
                           const QString &count = "0", const QString &disc = "0")
    {
        // The selection is always attempted. Only kind "9999" may fail it, so refusal cases can
        // leave the combo on its all-categories entry; for any other kind a failed selection fails
        // the test.
        EXPECT_TRUE(SelectComboValue(d->RzCmb_Kind, kind) || kind == "9999");
        d->RzEd_GoodsID->setText(code);
        d->RzEd_GoodsName->setText(name);
        // Unit and prices are fixed because no test varies them. Count and discount come from the
        // caller and default to "0".
        d->RzEd_GoodsUnit->setText("个");
        d->RzEd_GoodsBuy->setText("2");
        d->RzEd_GoodsSale->setText("3.5");
        d->RzEd_GoodsCount->setText(count);
        d->RzEd_GoodsDisc->setText(disc);
    }

    // Reads a scalar query as an int, for the count(*) checks.
    int Count(const QString &sql) { return Scalar(sql).toInt(); }
};

// ---- goods editor --------------------------------------------------------------------

TEST_F(GoodsTest, NewGoodsWithQuantityZeroWritesAZeroMovement)
{
    auto screen = OpenScreen();
    // The handler stored under the editor's class name runs when the Add button opens the editor,
    // and returns the result the screen receives.
    messages.dialogs["TFrm_GoodsAdd"] = [](QDialog *dlg) {
        auto *d = static_cast<TFrm_GoodsAdd *>(dlg);
        // A new editor starts on the all-categories entry with a zero count.
        EXPECT_EQ(d->RzCmb_Kind->currentText(), "--所有类别--");
        EXPECT_EQ(d->RzEd_GoodsCount->text(), "0");
        // The code has spaces around it and the name holds quotes and an apostrophe. This shows
        // the code is trimmed and the quoting survives the insert.
        FillEditor(d, "01", " G100 ", "王小明's \"特价\"饼干");
        d->RzEd_GoodsDisc->clear();   // an empty discount is saved as 0
        d->RzBit_Save->click();
        return d->result();
    };
    screen->RzGoods_Add->click();
    // An empty list of shown messages means no refusal or error box appeared; on failure the last
    // text is printed.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();

    const db::Result g = db().query("select * from D_GoodsStore where GoodsID='G100'");
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.value(0, "GoodsName").asString(), "王小明's \"特价\"饼干");
    // The initials take one letter per Chinese character and drop the apostrophe, the quotes and
    // the Latin letter between them.
    EXPECT_EQ(g.value(0, "GoodsSimple").asString(), "WXMTJBG");
    EXPECT_EQ(g.value(0, "GoodsKind").asString(), "01");
    EXPECT_EQ(g.value(0, "GoodsCount").asFloat(), 0.0);
    EXPECT_EQ(g.value(0, "GoodsDisc").asFloat(), 0.0);
    EXPECT_EQ(g.value(0, "SalePrice").asFloat(), 3.5);

    // Even a zero opening quantity writes exactly one movement row of kind 1, stamped with the
    // logged-in operator and a valid creation time.
    const db::Result m = db().query("select * from T_GoodsBuySale where GoodsID='G100'");
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.value(0, "GoodsCount").asFloat(), 0.0);
    EXPECT_EQ(m.value(0, "Kind").asInt(), 1);
    EXPECT_EQ(m.value(0, "OperMan").asString(), "admin");
    EXPECT_TRUE(m.value(0, "CreateDate").asDateTime().isValid());
    // The list shows the new goods.
    EXPECT_GE(RowOf(screen->DBGridEh3, "GoodsID", "G100"), 0);
}

TEST_F(GoodsTest, EditorRefusals)
{
    // The empty-field refusal text, including its surrounding double quotes, is the same for a
    // missing kind, a missing code and a missing name.
    const QString empty = QStringLiteral("\"商品种类、商品编号、商品名称都不能为空，请输入！\"");
    // Each case carries exactly one fault: kind left on "9999", a blank code, a blank name, a
    // discount above 1, or a code that differs from the existing G001 only in case, which is still
    // reported as taken.
    const struct {
        const char *kind, *code, *name, *disc;
        QString message;
    } cases[] = {
        {"9999", "G200", "饼干", "0", empty},
        {"01", "  ", "饼干", "0", empty},
        {"01", "G200", " ", "0", empty},
        {"01", "G200", "饼干", "1.5", QStringLiteral("最低折扣率只能在0到1之间!请检查...")},
        {"01", "g001", "饼干", "0", QStringLiteral("此编号已经存在!")},
    };
    // A fresh editor per case keeps inputs and messages from carrying over. The count of 3 means a
    // wrongly accepted save would also leave a movement.
    for (const auto &c : cases) {
        messages.clear();
        TFrm_GoodsAdd d;
        d.show();
        FillEditor(&d, c.kind, c.code, c.name, "3", c.disc);
        d.RzBit_Save->click();
        EXPECT_EQ(messages.lastText(), c.message) << c.kind << " " << c.code;
        // After a refusal Saved stays false, the editor stays shown and no G200 row is written.
        EXPECT_FALSE(d.Saved);
        EXPECT_TRUE(d.isVisible());   // stays open with the inputs
        EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsID='G200'"), 0);
    }
    EXPECT_EQ(Count("select count(*) from T_GoodsBuySale"), 0);
}

// Leaving the discount field clamps 1.5 to 1. The later save then passes the 0..1 check that
// refuses 1.5 in the refusal cases.
TEST_F(GoodsTest, LowestDiscountAboveOneBecomesOneWhenLeft)
{
    TFrm_GoodsAdd d;
    d.show();
    FillEditor(&d, "01", "G300", "饼干", "0", "1.5");
    // Emitting the signal directly stands in for focus leaving the field.
    emit d.RzEd_GoodsDisc->editingFinished();
    EXPECT_EQ(d.RzEd_GoodsDisc->text(), "1");
    d.RzBit_Save->click();
    EXPECT_TRUE(d.Saved);
    EXPECT_EQ(Scalar("select GoodsDisc from D_GoodsStore where GoodsID='G300'"), "1");
}

TEST_F(GoodsTest, ModifyKeepsStockAndChecksOnlyAChangedCode)
{
    auto screen = OpenScreen();
    // The row must be current before Modify is pressed, because the editor is loaded from it.
    screen->DBGridEh3->SetCurrentRow(RowOf(screen->DBGridEh3, "GoodsID", "G001"));
    QString newCode = "G001";
    // The handler captures newCode by reference, so one handler serves both clicks with different
    // codes.
    messages.dialogs["TFrm_GoodsAdd"] = [&](QDialog *dlg) {
        auto *d = static_cast<TFrm_GoodsAdd *>(dlg);
        // In modify mode the editor keeps the old code for the uniqueness check and shows the
        // stock disabled, so the stock cannot be changed here.
        EXPECT_EQ(d->OldGoodsID, "G001");
        EXPECT_EQ(ComboValue(d->RzCmb_Kind), "01");
        EXPECT_FALSE(d->RzEd_GoodsCount->isEnabled());
        EXPECT_EQ(d->RzEd_GoodsCount->text(), "10");
        d->RzEd_GoodsID->setText(newCode);
        d->RzEd_GoodsName->setText("全麦面包");
        d->RzBit_Save->click();
        return d->result();
    };

    // Saving under the same code must not be reported as taken, because only a changed code is
    // checked against other rows.
    screen->RzBit_GoodsModi->click();   // unchanged code
    EXPECT_FALSE(messages.wasShown("此编号已经存在!"));
    db::Result g = db().query("select * from D_GoodsStore where GoodsID='G001'");
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.value(0, "GoodsName").asString(), "全麦面包");
    // The initials are rebuilt from the new name. The stock stays 10 and no movement is written.
    EXPECT_EQ(g.value(0, "GoodsSimple").asString(), "QMMB");
    EXPECT_EQ(g.value(0, "GoodsCount").asFloat(), 10.0);
    EXPECT_EQ(Count("select count(*) from T_GoodsBuySale"), 0);   // no movement on a change

    screen->DBGridEh3->SetCurrentRow(RowOf(screen->DBGridEh3, "GoodsID", "G001"));
    // G002 belongs to another row, so the change is refused and that row keeps its name.
    newCode = "G002";   // someone else's code
    screen->RzBit_GoodsModi->click();
    EXPECT_EQ(messages.lastText(), "此编号已经存在!");
    EXPECT_EQ(Scalar("select GoodsName from D_GoodsStore where GoodsID='G002'"), "牛奶");
}

TEST_F(GoodsTest, FailureInTheMiddleLeavesNothingBehind)
{
    // The goods row fails after its opening movement was written.
    FailWrites("fail_goods", "INSERT", "D_GoodsStore", "disk I/O error");
    TFrm_GoodsAdd d;
    d.show();
    FillEditor(&d, "01", "G400", "饼干", "12");
    d.RzBit_Save->click();
    // The failure is reported with a general save-failed text, and Saved stays false.
    EXPECT_EQ(messages.lastText(), "保存商品失败！");
    EXPECT_FALSE(d.Saved);
    // Both counts are zero, so the movement written before the failure is undone together with the
    // goods row.
    EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsID='G400'"), 0);
    EXPECT_EQ(Count("select count(*) from T_GoodsBuySale where GoodsID='G400'"), 0);

    // Once the fault is gone the same inputs save.
    StopFailing("fail_goods", "D_GoodsStore");
    // The same editor, with its inputs untouched, saves on a second click. Its opening movement
    // carries the entered 12.
    d.RzBit_Save->click();
    EXPECT_TRUE(d.Saved);
    EXPECT_EQ(Scalar("select GoodsCount from T_GoodsBuySale where GoodsID='G400'"), "12");
}

// ---- stock in / stock return -------------------------------------------------------------

class StockTest : public GoodsTest {
protected:
    // Books one movement through the goods screen on goods code; returns the dialog's Saved.
    bool Book(const QString &code, bool stockIn, const QString &quantity, const QString &remark = {})
    {
        // Each booking uses a screen built after the previous booking, not one reused across
        // calls.
        auto screen = OpenScreen();
        screen->DBGridEh3->SetCurrentRow(RowOf(screen->DBGridEh3, "GoodsID", code));
        bool saved = false;
        // Saved is read inside the handler, while the dialog exists, and copied out for the
        // caller.
        messages.dialogs["TFrm_GoodsBuySale"] = [&](QDialog *dlg) {
            auto *d = static_cast<TFrm_GoodsBuySale *>(dlg);
            // The dialog opens on the current row's code with a quantity of 0.
            EXPECT_EQ(d->RzEdit1->text(), code);
            EXPECT_EQ(d->RzEd_Count->text(), "0");
            (stockIn ? d->RzRad_Buy : d->RzRad_Sale)->setChecked(true);
            d->RzEd_Count->setText(quantity);
            d->RzEd_Remark->setText(remark);
            d->btnAdd1->click();
            saved = d->Saved;
            return d->result();
        };
        // RzBitBtn5 opens the stock dialog for the current goods.
        screen->RzBitBtn5->click();
        return saved;
    }
    // Reads one goods code's current stock through a bound parameter.
    double Stock(const QString &code) { return db().query("select GoodsCount from D_GoodsStore where GoodsID=?", {code}).value(0, 0).asFloat(); }
};

TEST_F(StockTest, ReturnIsBoundedByTheStock)
{
    // Returning 11 against a stock of 10 is refused, and the stock stays 10.
    EXPECT_FALSE(Book("G001", false, "11"));
    EXPECT_EQ(messages.lastText(), "退货不能大于库存！");
    EXPECT_EQ(Stock("G001"), 10.0);

    // Returning all 10 is allowed and empties the stock. The quoted remark is stored unchanged,
    // and the log line records the goods name, the kind and the quantity.
    EXPECT_TRUE(Book("G001", false, "10", "质量问题 'A'"));
    EXPECT_EQ(Stock("G001"), 0.0);
    const db::Result m = db().query("select * from T_GoodsBuySale where GoodsID='G001'");
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.value(0, "Kind").asInt(), 2);
    EXPECT_EQ(m.value(0, "GoodsCount").asFloat(), 10.0);
    EXPECT_EQ(m.value(0, "Remark").asString(), "质量问题 'A'");
    // The newest log row is picked by ordering on OperDate.
    EXPECT_EQ(Scalar("select OperInfo from T_SysLog order by OperDate desc"), "商品:面包  <退货> 数量：10");

    // With stock at 0, the zero-stock message appears instead of the bound message, even though 1
    // also exceeds 0.
    EXPECT_FALSE(Book("G001", false, "1"));   // stock now 0
    EXPECT_EQ(messages.lastText(), "库存已经小于等于零，不能退货！");
    EXPECT_EQ(Count("select count(*) from T_GoodsBuySale"), 1);
}

// Quantities need not be whole: 2.5 added to a zero stock gives 2.5, and the log shows 2.5 with no
// trailing zeros.
TEST_F(StockTest, FractionalStockIn)
{
    EXPECT_TRUE(Book("G002", true, "2.5"));
    EXPECT_DOUBLE_EQ(Stock("G002"), 2.5);
    EXPECT_EQ(Scalar("select Kind from T_GoodsBuySale where GoodsID='G002'"), "1");
    EXPECT_EQ(Scalar("select OperInfo from T_SysLog order by OperDate desc"), "商品:牛奶  <进货> 数量：2.5");
}

TEST_F(StockTest, ZeroQuantityIsRefusedForBothKinds)
{
    // Both "0" and an empty field count as zero. The refusal text names the chosen kind.
    EXPECT_FALSE(Book("G001", true, "0"));
    EXPECT_EQ(messages.lastText(), "进货为0没有意义，不能保存！");
    EXPECT_FALSE(Book("G001", false, ""));
    EXPECT_EQ(messages.lastText(), "退货为0没有意义，不能保存！");
    EXPECT_EQ(Count("select count(*) from T_GoodsBuySale"), 0);
}

TEST_F(StockTest, FailedStockUpdateKeepsNoMovement)
{
    // Only updates of the stock row fail. The failure leaves no movement and no goods log entry,
    // and the error box has the error caption with the save-failed text as its prefix.
    FailWrites("fail_stock", "UPDATE", "D_GoodsStore", "disk I/O error");
    EXPECT_FALSE(Book("G001", true, "5"));
    EXPECT_EQ(messages.shown.last().caption, "错误");
    EXPECT_TRUE(messages.lastText().startsWith("进退货保存失败！"));
    EXPECT_EQ(Stock("G001"), 10.0);
    EXPECT_EQ(Count("select count(*) from T_GoodsBuySale"), 0);
    EXPECT_EQ(Count("select count(*) from T_SysLog where OperInfo like '商品:%'"), 0);
}

TEST_F(StockTest, NoGoodsNoDialog)
{
    // With no goods rows, the stock and modify buttons each refuse with their own message, and no
    // dialog is ever executed.
    db().exec("delete from D_GoodsStore");
    auto screen = OpenScreen();
    screen->RzBitBtn5->click();
    EXPECT_EQ(messages.lastText(), "没有可以进退/货的商品！");
    screen->RzBit_GoodsModi->click();
    EXPECT_EQ(messages.lastText(), "没有可以修改的商品！");
    EXPECT_TRUE(messages.executedDialogs.isEmpty());
}

// ---- goods list, filter, deletion ------------------------------------------------------

TEST_F(GoodsTest, SearchAndCategoryFilter)
{
    auto screen = OpenScreen();
    // The screen starts on all categories with all five seeded goods listed.
    EXPECT_EQ(screen->RzComb_QueryKind->currentText(), "--所有类别--");
    EXPECT_EQ(screen->DBGridEh3->RowCount(), 5);
    // The grid is refiltered as soon as the category or text changes, with no search button
    // pressed. %, _ and [ are matched literally rather than as LIKE wildcards, and a lone quote
    // matches nothing without breaking the query.
    const struct {
        const char *kind, *text;
        QStringList codes;
    } cases[] = {
        // initials, a code fragment and a name fragment alike
        {"9999", "MB", {"G001", "G004", "XMB9"}},
        {"9999", "mb", {"G001", "G004", "XMB9"}},   // typed lower case, searched upper case
        {"02", "MB", {"XMB9"}},
        {"02", "", {"G002", "XMB9"}},
        {"9999", "50%_", {"G005"}},
        {"9999", "%", {"G005"}},
        {"9999", "_", {"G005"}},
        {"9999", "[", {}},
        {"9999", "'", {}},
        {"9999", "", {"G001", "G002", "G004", "G005", "XMB9"}},
    };
    for (const auto &c : cases) {
        SelectComboValue(screen->RzComb_QueryKind, c.kind);
        screen->RzEd_QueryBH->setText(QString::fromUtf8(c.text));
        // The search box upper-cases what is typed, so "mb" searches as "MB".
        EXPECT_EQ(screen->RzEd_QueryBH->text(), QString::fromUtf8(c.text).toUpper());
        EXPECT_EQ(Codes(screen->DBGridEh3, "GoodsID"), c.codes) << c.kind << " " << c.text;
    }
    // The category name is shown beside the code.
    screen->RzEd_QueryBH->setText("G001");
    // With G001 as the only row, GoodsKind1 holds the category name rather than its code.
    EXPECT_EQ(screen->DBGridEh3->Value(0, "GoodsKind1").asString(), "食品");
}

TEST_F(GoodsTest, DeletingSoldGoodsAsksTwice)
{
    // One sale detail row makes G001 count as sold, which adds a warning before the usual
    // question.
    db().exec("insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsCount) values('20240101120000','0000','G001',1)");
    auto screen = OpenScreen();
    auto select = [&](const char *code) {
        screen->DBGridEh3->SetCurrentRow(RowOf(screen->DBGridEh3, "GoodsID", code));
    };
    const QString sold = QStringLiteral("此商品已售出过,如果删除,则原售出商品记录名称将为空！");
    const QString sure = QStringLiteral("你确定要删除当前商品列吗？");

    select("G001");
    // The queued answers are used in order, one per box. No to the warning stops before the
    // question is asked.
    messages.answers = {QMessageBox::No};
    screen->RzBitBtn7->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, sold);
    EXPECT_EQ(messages.shown[0].icon, Messages::Icon::Warning);
    EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsID='G001'"), 1);

    messages.clear();
    // Yes to the warning and then No to the question shows both boxes, and the goods stays.
    messages.answers = {QMessageBox::Yes, QMessageBox::No};
    screen->RzBitBtn7->click();
    EXPECT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsID='G001'"), 1);

    messages.clear();
    // With the queue empty every box is answered Yes. The goods row is deleted, but its sale
    // detail row remains.
    screen->RzBitBtn7->click();   // Yes, Yes
    EXPECT_EQ(messages.lastText(), sure);
    EXPECT_EQ(messages.shown.last().icon, Messages::Icon::Question);
    EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsID='G001'"), 0);
    EXPECT_EQ(Count("select count(*) from T_GoodsCostDetailInfo where GoodsId='G001'"), 1);
    EXPECT_EQ(RowOf(screen->DBGridEh3, "GoodsID", "G001"), -1);

    // Goods never sold: one question only.
    messages.clear();
    // G002 was never sold, so only the question is shown before it is deleted.
    select("G002");
    screen->RzBitBtn7->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.lastText(), sure);
    EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsID='G002'"), 0);
}

// ---- categories and gifts ------------------------------------------------------------

TEST_F(GoodsTest, CategoryValidations)
{
    auto screen = OpenScreen();
    const struct {
        const char *code, *name;
        QString message;
        // A pointer to member names the edit that must hold focus after each refusal.
        QLineEdit *TFrm_GoodsSet::*focus;
    } cases[] = {
        {" ", "零食", QStringLiteral("\"种类编号\"不能为空！"), &TFrm_GoodsSet::RzDBEdit1},
        {"09", " ", QStringLiteral("\"商品类别\"不能为空！"), &TFrm_GoodsSet::RzDBEdit2},
        {"02", "零食", QStringLiteral("你输入的商品种类编号已经存在，请再输入一个！"), &TFrm_GoodsSet::RzDBEdit1},
    };
    for (const auto &c : cases) {
        messages.clear();
        screen->RzBit_add->click();
        screen->RzDBEdit1->setText(c.code);
        screen->RzDBEdit2->setText(c.name);
        screen->RzBit_Save1->click();
        EXPECT_EQ(messages.lastText(), c.message) << c.code;
        EXPECT_EQ(messages.shown.last().caption, "警告");
        // After a refusal the row stays in insert state; Cancel then discards it.
        EXPECT_EQ(screen->KindState(), TFrm_GoodsSet::Insert);   // the row stays in editing
        EXPECT_EQ(screen->focusWidget(), screen.get()->*c.focus);
        screen->RzBit_Cancel1->click();
    }
    // Four rows: the three seeded here plus the built-in 00 category.
    EXPECT_EQ(Count("select count(*) from D_GoodsKind"), 4);

    // A new category with a free code; then renaming an existing one keeps its code.
    messages.clear();
    screen->RzBit_add->click();
    screen->RzDBEdit1->setText("09");
    screen->RzDBEdit2->setText("零食's");
    screen->RzBit_Save1->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    // The apostrophe survives, SysSet is 0 for a user category, and the query combo gains the new
    // code.
    EXPECT_EQ(Scalar("select KindName from D_GoodsKind where KindID='09'"), "零食's");
    EXPECT_EQ(Scalar("select SysSet from D_GoodsKind where KindID='09'"), "0");
    EXPECT_GE(screen->RzComb_QueryKind->findData("09"), 0);

    // Selecting a row and then emitting textEdited, as typing would, puts the category into
    // editing. setText alone does not emit textEdited.
    screen->DBGridEh1->SetCurrentRow(RowOf(screen->DBGridEh1, "KindID", "01"));
    screen->RzDBEdit2->setText("食品类");
    emit screen->RzDBEdit2->textEdited("食品类");
    screen->RzBit_Save1->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(Scalar("select KindName from D_GoodsKind where KindID='01'"), "食品类");

    // Changing a code to one that is taken is refused.
    screen->DBGridEh1->SetCurrentRow(RowOf(screen->DBGridEh1, "KindID", "01"));
    // Changing category 01's code to the taken 02 is refused in edit mode too.
    screen->RzDBEdit1->setText("02");
    emit screen->RzDBEdit1->textEdited("02");
    screen->RzBit_Save1->click();
    EXPECT_EQ(messages.lastText(), "你输入的商品种类编号已经存在，请再输入一个！");
}

TEST_F(GoodsTest, CategoryCodeChangeCarriesItsGoods)
{
    auto screen = OpenScreen();
    // Recoding category 02 to 20 moves both of its goods, G002 and XMB9, to 20 and removes 02.
    screen->DBGridEh1->SetCurrentRow(RowOf(screen->DBGridEh1, "KindID", "02"));
    screen->RzDBEdit1->setText("20");
    emit screen->RzDBEdit1->textEdited("20");
    screen->RzBit_Save1->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsKind='20'"), 2);
    EXPECT_EQ(Count("select count(*) from D_GoodsKind where KindID='02'"), 0);
}

TEST_F(GoodsTest, BuiltInAndUsedCategoriesAreProtected)
{
    auto screen = OpenScreen();
    // The built-in 00 category has Delete and both edits disabled. Add still works, and the fresh
    // row enables them until it is cancelled.
    screen->DBGridEh1->SetCurrentRow(RowOf(screen->DBGridEh1, "KindID", "00"));   // built in
    EXPECT_FALSE(screen->RzBit_Delete->isEnabled());
    EXPECT_FALSE(screen->RzDBEdit1->isEnabled());
    EXPECT_FALSE(screen->RzDBEdit2->isEnabled());
    EXPECT_TRUE(screen->RzBit_add->isEnabled());
    screen->RzBit_add->click();   // a fresh row is editable
    EXPECT_TRUE(screen->RzDBEdit1->isEnabled());
    EXPECT_TRUE(screen->RzBit_Delete->isEnabled());
    screen->RzBit_Cancel1->click();
    EXPECT_FALSE(screen->RzDBEdit1->isEnabled());

    // Category 01 has goods, so Delete refuses with a message before asking anything.
    screen->DBGridEh1->SetCurrentRow(RowOf(screen->DBGridEh1, "KindID", "01"));   // used by goods
    EXPECT_TRUE(screen->RzBit_Delete->isEnabled());
    screen->RzBit_Delete->click();
    EXPECT_EQ(messages.lastText(), "商品类别不能删除！商品库存中有此类别的商品！");
    EXPECT_EQ(Count("select count(*) from D_GoodsKind where KindID='01'"), 1);

    // Category 03 is unused. No keeps it; the next click, with the queue empty, deletes it, and
    // the query combo drops 03 and falls back to all categories.
    screen->DBGridEh1->SetCurrentRow(RowOf(screen->DBGridEh1, "KindID", "03"));   // unused
    messages.answers = {QMessageBox::No};
    screen->RzBit_Delete->click();
    EXPECT_EQ(messages.lastText(), "你确定要删除此商品种类吗？");
    EXPECT_EQ(Count("select count(*) from D_GoodsKind where KindID='03'"), 1);
    screen->RzBit_Delete->click();
    EXPECT_EQ(Count("select count(*) from D_GoodsKind where KindID='03'"), 0);
    EXPECT_EQ(screen->RzComb_QueryKind->findData("03"), -1);
    EXPECT_EQ(screen->RzComb_QueryKind->currentText(), "--所有类别--");
}

TEST_F(GoodsTest, GiftValidationsAndSave)
{
    auto screen = OpenScreen();
    // One message covers code, name, count and score. A blank count and a space-only score both
    // trigger it, and "e01" is taken by E01 regardless of case.
    const QString empty = QStringLiteral("兑换编号、商品名称、现有数量、所需积分 都不能为空！");
    const struct {
        const char *code, *name, *count, *score;
        QString message;
    } cases[] = {
        {"", "水杯", "3", "50", empty},
        {"E02", "水杯", "", "50", empty},
        {"E02", "水杯", "3", " ", empty},
        {"e01", "水杯", "3", "50", QStringLiteral("你输入的兑换编号已经存在，请再输入一个！")},
    };
    for (const auto &c : cases) {
        messages.clear();
        screen->RzBitBtn1->click();
        screen->RzDBEdit3->setText(c.code);
        screen->RzDBEdit4->setText(c.name);
        screen->RzDBEdit5->setText(c.count);
        screen->RzDBEdit6->setText(c.score);
        screen->RzBitBtn2->click();
        EXPECT_EQ(messages.lastText(), c.message) << c.code;
        EXPECT_EQ(screen->GiftState(), TFrm_GoodsSet::Insert);
        // Cancel after each refusal, so only the seeded gift E01 remains.
        screen->RzBitBtn4->click();
    }
    EXPECT_EQ(Count("select count(*) from D_ExchangeGoods"), 1);

    messages.clear();
    screen->RzBitBtn1->click();
    screen->RzDBEdit3->setText("E02");
    screen->RzDBEdit4->setText(" 保温水杯 ");
    screen->RzDBEdit5->setText("3");
    screen->RzDBEdit6->setText("50");
    screen->RzBitBtn2->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    const db::Result g = db().query("select * from D_ExchangeGoods where Code='E02'");
    ASSERT_EQ(g.rowCount(), 1);
    // The surrounding spaces add nothing to the initials: BWSB comes from the four characters.
    EXPECT_EQ(g.value(0, "GoodsSimple").asString(), "BWSB");
    EXPECT_EQ(g.value(0, "ExScore").asFloat(), 50.0);

    // Saving an existing gift under its own code is not "taken".
    screen->DBGridEh2->SetCurrentRow(RowOf(screen->DBGridEh2, "Code", "E01"));
    screen->RzDBEdit5->setText("9");
    // Emitting textEdited after setText puts the selected gift E01 into editing.
    emit screen->RzDBEdit5->textEdited("9");
    screen->RzBitBtn2->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(Scalar("select GoodsCount from D_ExchangeGoods where Code='E01'"), "9");

    // Deletion only after Yes.
    screen->DBGridEh2->SetCurrentRow(RowOf(screen->DBGridEh2, "Code", "E01"));
    // No keeps E01. The next click, with the queue empty, deletes it.
    messages.answers = {QMessageBox::No};
    screen->RzBitBtn3->click();
    EXPECT_EQ(messages.lastText(), "你确定要删除此兑换商品种类吗？");
    EXPECT_EQ(Count("select count(*) from D_ExchangeGoods where Code='E01'"), 1);
    screen->RzBitBtn3->click();
    EXPECT_EQ(Count("select count(*) from D_ExchangeGoods where Code='E01'"), 0);
}

TEST_F(GoodsTest, EnterOnADeletionQuestionKeepsTheRow)
{
    auto screen = OpenScreen();
    // One row is selected in each grid. Category 03 and G002 carry no warning, so each button asks
    // exactly one question.
    screen->DBGridEh1->SetCurrentRow(RowOf(screen->DBGridEh1, "KindID", "03"));
    screen->DBGridEh2->SetCurrentRow(RowOf(screen->DBGridEh2, "Code", "E01"));
    screen->DBGridEh3->SetCurrentRow(RowOf(screen->DBGridEh3, "GoodsID", "G002"));

    // The real boxes, answered by Enter: their default button must be No.
    Messages::SetHandler(nullptr);
    QStringList asked;
    // While click() blocks in a box's modal loop, the timer finds the active box every 5 ms,
    // records its text and sends Return, so the box's default button decides.
    QTimer enter;
    enter.setInterval(5);
    QObject::connect(&enter, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked << box->text();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box, &key);
        }
    });
    enter.start();
    // Had any default been Yes, its row would be gone; the counts at the end check that all three
    // rows remain.
    for (QPushButton *b : {screen->RzBit_Delete, screen->RzBitBtn3, screen->RzBitBtn7})
        b->click();
    // The seam is restored so the second round is recorded rather than shown.
    Messages::SetHandler(&messages);

    EXPECT_EQ(asked, (QStringList{"你确定要删除此商品种类吗？", "你确定要删除此兑换商品种类吗？", "你确定要删除当前商品列吗？"}));

    // The same questions through the seam name No as their default.
    messages.answers = {QMessageBox::No, QMessageBox::No, QMessageBox::No};
    // Each recorded box also reports No as its default button.
    for (QPushButton *b : {screen->RzBit_Delete, screen->RzBitBtn3, screen->RzBitBtn7})
        b->click();
    ASSERT_EQ(messages.shown.size(), 3);
    for (const ShownMessage &m : messages.shown)
        EXPECT_EQ(m.defaultButton, QMessageBox::No) << m.text.toStdString();
    EXPECT_EQ(Count("select count(*) from D_GoodsKind where KindID='03'"), 1);
    EXPECT_EQ(Count("select count(*) from D_ExchangeGoods where Code='E01'"), 1);
    EXPECT_EQ(Count("select count(*) from D_GoodsStore where GoodsID='G002'"), 1);
}

// ---- number input ------------------------------------------------------------------

TEST_F(GoodsTest, NumberFieldsRefuseNegativeAndPastedText)
{
    TFrm_GoodsAdd editor;
    TFrm_GoodsBuySale stock;
    // Each case clears the field and inserts the text as a paste does; the field keeps either all
    // of it or nothing. Prices take two decimals but not three, the editor's count takes three,
    // and the stock quantity refuses four. Negatives and letters are refused everywhere.
    const struct {
        QLineEdit *edit;
        const char *pasted;
        const char *kept;
    } cases[] = {
        {editor.RzEd_GoodsBuy, "-2", ""},
        {editor.RzEd_GoodsSale, "abc", ""},
        {editor.RzEd_GoodsSale, "2.555", ""},
        {editor.RzEd_GoodsSale, "2.55", "2.55"},
        {editor.RzEd_GoodsCount, "-1", ""},
        {editor.RzEd_GoodsCount, "12.125", "12.125"},
        {stock.RzEd_Count, "-5", ""},
        {stock.RzEd_Count, "五", ""},
        {stock.RzEd_Count, "1.2345", ""},
        {stock.RzEd_Count, "2.5", "2.5"},
    };
    for (const auto &c : cases) {
        c.edit->clear();
        c.edit->insert(QString::fromUtf8(c.pasted));   // what a paste does
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.kept)) << c.pasted;
    }
}

TEST_F(GoodsTest, StockDialogRefusesZeroAndNegativeQuantities)
{
    const struct {
        bool stockIn;
        const char *quantity;
        const char *message;
    } cases[] = {
        {true, "0", "进货为0没有意义，不能保存！"},
        {true, "", "进货为0没有意义，不能保存！"},
        {false, "0", "退货为0没有意义，不能保存！"},
        {true, "-3", "数量不能为负数！"},   // set past the field: the operation refuses it
    };
    for (const auto &c : cases) {
        // The dialog is filled directly, without the goods screen, with G001 and a stock of 10. An
        // empty quantity is refused as zero.
        TFrm_GoodsBuySale dialog;
        dialog.RzEdit1->setText("G001");
        dialog.RzEdit2->setText("面包");
        dialog.RzEdit3->setText("10");
        dialog.show();
        (c.stockIn ? dialog.RzRad_Buy : dialog.RzRad_Sale)->setChecked(true);
        dialog.RzEd_Count->setText(c.quantity);
        dialog.btnAdd1->click();
        EXPECT_EQ(messages.lastText(), QString::fromUtf8(c.message)) << c.quantity;
        EXPECT_FALSE(dialog.Saved);
    }
    // No refused save touched movements or stock.
    EXPECT_EQ(Count("select count(*) from T_GoodsBuySale"), 0);
    EXPECT_EQ(Scalar("select GoodsCount from D_GoodsStore where GoodsID='G001'"), "10");
}

TEST_F(GoodsTest, EditorShowsAndKeepsAThreeDecimalStock)
{
    // A three-decimal stock is shown in full, and saving another field writes it back unchanged,
    // not rounded.
    db().exec("update D_GoodsStore set GoodsCount=1234.567 where GoodsID='G001'");
    auto screen = OpenScreen();
    screen->DBGridEh3->SetCurrentRow(RowOf(screen->DBGridEh3, "GoodsID", "G001"));
    messages.dialogs["TFrm_GoodsAdd"] = [](QDialog *d) {
        auto *e = static_cast<TFrm_GoodsAdd *>(d);
        EXPECT_EQ(e->RzEd_GoodsCount->text(), "1234.567");
        e->RzEd_GoodsName->setText("面包2");
        e->RzBit_Save->click();
        return e->result();
    };
    screen->RzBit_GoodsModi->click();
    EXPECT_EQ(Scalar("select GoodsName from D_GoodsStore where GoodsID='G001'"), "面包2");
    EXPECT_EQ(Scalar("select GoodsCount from D_GoodsStore where GoodsID='G001'"), "1234.567");
}

// ---- registration ------------------------------------------------------------------

TEST_F(GoodsTest, ScreensAreRegisteredWithDemoState)
{
    // After registration each name can be created, set up with its demo state and shown. A null
    // result for any name fails the test.
    RegisterGoodsScreens();
    for (const char *name : {"TFrm_GoodsSet", "TFrm_GoodsAdd", "TFrm_GoodsBuySale"}) {
        std::unique_ptr<TfrmDialog> screen(Screens::Create(name));
        ASSERT_NE(screen, nullptr) << name;
        Screens::SetupFor(name)(screen.get());
        screen->show();
    }
    // The goods screen reports itself as a child screen, and its setup fills the goods grid with
    // the five seeded rows.
    std::unique_ptr<TfrmDialog> set(Screens::Create("TFrm_GoodsSet"));
    EXPECT_TRUE(set->IsChildScreen());
    Screens::SetupFor("TFrm_GoodsSet")(set.get());
    EXPECT_EQ(Find<DBGridEh>(set.get(), "DBGridEh3")->RowCount(), 5);

    std::unique_ptr<TfrmDialog> editor(Screens::Create("TFrm_GoodsAdd"));
    // The editor's setup loads G001 with kind 01 and shows no message.
    Screens::SetupFor("TFrm_GoodsAdd")(editor.get());
    editor->show();
    EXPECT_EQ(Find<QLineEdit>(editor.get(), "RzEd_GoodsID")->text(), "G001");
    EXPECT_EQ(ComboValue(Find<QComboBox>(editor.get(), "RzCmb_Kind")), "01");
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
