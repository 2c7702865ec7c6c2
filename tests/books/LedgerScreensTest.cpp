// The ledger as the staff open it from the member list and the goods screen.

#include "support/TestEnv.h"

#include "books/Books.h"
#include "core/DBGridEh.h"
#include "core/Ut_LedgerView.h"
#include "goods/GoodsOperations.h"
#include "goods/Ut_GoodsSet.h"
#include "members/CardOperations.h"
#include "members/Ut_HYManage.h"
#include "pos/Checkout.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Scans from the top for the first row whose field, read as a string, equals value, and makes that
// row current. With no match the failure is non-fatal, so the test goes on and the ledger button
// acts on whatever row was current.
void SelectRow(DBGridEh *grid, const QString &field, const QString &value)
{
    for (int r = 0; r < grid->RowCount(); ++r)
        if (grid->Value(r, field).asString() == value) {
            grid->SetCurrentRow(r);
            return;
        }
    ADD_FAILURE() << "no row " << value.toStdString();
}

// What the stubbed ledger dialog showed, copied out before the dialog closes.
struct SeenLedger {
    QString heading;
    QStringList operations;   // newest first
    QString amountFooter;
};

} // namespace

class LedgerScreensTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs(QStringLiteral("admin"));
        members::MemberRecord m;
        m.card = QStringLiteral("S1");
        m.kind = cards::StoredValueCard;
        m.style = QStringLiteral("0");
        m.openingPayment = 100;
        m.costStand = 10;
        m.details = {{QStringLiteral("memberName"), QStringLiteral("王芳")}, {QStringLiteral("CurState"), 1}};
        ASSERT_TRUE(members::SaveMember(db(), m).stored());
        ASSERT_TRUE(goods::CreateGoods(db(), {"G1", "绿茶", "00", "瓶", "", "12.5", "20", ""}).stored());
        CartLine l;
        l.goodsId = QStringLiteral("G1");
        l.goodsPrice = l.goodsDiscPrice = 12.5;
        l.goodsCount = 2;
        l.goodsDisc = 1;
        l.sumPrice = 25;
        ASSERT_TRUE(Checkout::Run(db(), {"S1", {l}, 25, false, false, "", 10}).ok());
        // Replaces the ledger dialog with a handler keyed by its class name. The handler copies
        // the holder label, the Operation column of every row and the footer of grid column 2,
        // then returns 0 as the dialog result. Before it runs, card S1 has been issued with 100
        // paid and goods G1 created with stock 20, and one checkout of 2 × 12.5 = 25 has been paid
        // from S1's balance.
        messages.dialogs["TFrm_LedgerView"] = [this](QDialog *d) {
            auto *v = static_cast<TFrm_LedgerView *>(d);
            seen.heading = v->findChild<QLabel *>(QStringLiteral("Lab_Holder"))->text();
            for (int r = 0; r < v->DBGridEh1->RowCount(); ++r)
                seen.operations << v->DBGridEh1->Value(r, QStringLiteral("Operation")).asString();
            seen.amountFooter = v->DBGridEh1->FooterText(2);
            return 0;
        };
    }

    SeenLedger seen;
};

TEST_F(LedgerScreensTest, TheMemberListShowsTheCardsLedger)
{
    TFrm_HYManage s;
    s.show();
    SelectRow(s.DBGridEh1, QStringLiteral("CodeID"), QStringLiteral("S1"));
    s.RzBit_Ledger->click();
    EXPECT_EQ(seen.heading, QStringLiteral("会员卡：[S1] 王芳"));
    // The sale comes before the issue because the grid lists the newest row first.
    EXPECT_EQ(seen.operations, QStringList({books::kCheckout, books::kIssue}));
    // The footer adds up the amounts: 100 issued − 25 spent = 75.00.
    EXPECT_EQ(seen.amountFooter, QStringLiteral("75.00")) << "the changes add up to the balance";
}

TEST_F(LedgerScreensTest, TheGoodsScreenShowsTheGoodsLedger)
{
    TFrm_GoodsSet s;
    s.show();
    s.FormShow();
    SelectRow(s.DBGridEh3, QStringLiteral("GoodsID"), QStringLiteral("G1"));
    s.RzBit_GoodsLedger->click();
    EXPECT_EQ(seen.heading, QStringLiteral("商品：[G1] 绿茶"));
    EXPECT_EQ(seen.operations, QStringList({books::kCheckout, books::kNewStock}));
    // Opening stock 20 − 2 sold = 18; the goods footer shows no decimals.
    EXPECT_EQ(seen.amountFooter, QStringLiteral("18"));
}
