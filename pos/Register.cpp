/*
 * Registers each point-of-sale dialog with the screen registry. Each comes with a factory and a
 * setup that fills it with demo data read from the database. The setups pick a sample member of
 * the kind each dialog serves and load that member's figures. Where a screen shows a cart or an
 * earlier sale, they put goods into the cart or find a sale. DemoCard and LoadDemo supply the
 * member, and DemoCart writes cart lines through SaleCart.
 */
#include "Register.h"
#include "SaleCart.h"
#include "core/Money.h"
#include "SaleRules.h"
#include "Ut_BackCodeName.h"
#include "Ut_CostCardCount.h"
#include "Ut_CostCardMoney.h"
#include "Ut_CostCardMoney_Exit.h"
#include "Ut_HYCost.h"
#include "Ut_ShowChangeMoney.h"
#include "Ut_SocreExGoods.h"

#include "core/DM.h"
#include "core/Routines.h"
#include "core/ScreenRegistry.h"

#include <QLineEdit>
#include <QStackedWidget>

namespace {

// A demo member of the given kind (any member when none has it).
QString DemoCard(int kind)
{
    // The first member of the kind by ID is taken, skipping card "0000". If none has the kind, the
    // newest member of any kind is used. The code is empty only when T_MemberInfo has no rows.
    QString code = QueryLines(ConnectionString,
                              QStringLiteral("select top 1 CodeID from T_MemberInfo where memberKind=? and CodeID<>'0000' "
                                             "order by ID"),
                              {kind});
    if (code.isEmpty())
        code = QueryLines(ConnectionString, QStringLiteral("select top 1 CodeID from T_MemberInfo order by ID desc"));
    return code;
}

struct DemoMember {
    QString code, name, balance, sum, level;
    double curMoney = 0;
    qint64 score = 0;
};

DemoMember LoadDemo(int kind)
{
    DemoMember m;
    m.code = DemoCard(kind);
    const db::Result r = Db().query(
        QStringLiteral("select memberName,CurMoney,HisSumMoney,memberScore,"
                       "(select UserName from D_MemberLevel d where d.ID=a.CardLevel) as LevelName "
                       "from T_MemberInfo a where CodeID=?"),
        {m.code});
    // With no member row, only code is set and every other field stays empty or zero.
    if (r.isEmpty())
        return m;
    m.name = r.value(0, QStringLiteral("memberName")).asString();
    m.curMoney = r.value(0, QStringLiteral("CurMoney")).asFloat();
    // Kind 3 shows its balance as a whole number, so 12.0 becomes "12". Other kinds show it as
    // money.
    m.balance = kind == 3 ? QString::number(m.curMoney, 'f', 0) : money::FormatMoney(m.curMoney);
    m.sum = money::FormatMoney(r.value(0, QStringLiteral("HisSumMoney")).asFloat());
    m.level = r.value(0, QStringLiteral("LevelName")).asString();
    // The score is truncated toward zero, so 57.9 becomes 57.
    m.score = qint64(r.value(0, QStringLiteral("memberScore")).asFloat());
    return m;
}

// A few goods in the cart, as a sale in progress shows them.
void DemoCart(const QString &card, double rate)
{
    SaleCart cart(Db());
    // The cart is emptied first, so running the setup again does not stack lines.
    cart.Empty();
    const db::Result goods =
        Db().query(QStringLiteral("select top 3 GoodsID,GoodsName,SalePrice,GoodsDisc from D_GoodsStore order by GoodsID"));
    for (int i = 0; i < goods.rowCount(); ++i) {
        CartLine line;
        line.goodsId = goods.value(i, QStringLiteral("GoodsID")).asString();
        line.goodsName = goods.value(i, QStringLiteral("GoodsName")).asString();
        line.goodsPrice = goods.value(i, QStringLiteral("SalePrice")).asFloat();
        // The three goods get 1, 2 and 3 pieces.
        line.goodsCount = i + 1;
        // Each line's rate combines the member rate with the goods' own discount. ComputeLine then
        // gives the discounted unit price and the line total from price, rate and count.
        line.goodsDisc = SaleRules::LineRate(rate, goods.value(i, QStringLiteral("GoodsDisc")).asFloat());
        const auto a = SaleRules::ComputeLine(line.goodsPrice, line.goodsDisc, line.goodsCount);
        line.goodsDiscPrice = a.discPrice;
        line.sumPrice = a.sumPrice;
        cart.Add(card, line);
    }
}

template <class T>
void Add(const char *name, Screens::ScreenshotSetup setup)
{
    // A captureless factory that creates a T under the given parent. The setup runs on the created
    // dialog.
    Screens::Register(QString::fromLatin1(name), [](QWidget *parent) -> TfrmDialog * { return new T(parent); },
                      std::move(setup));
}

} // namespace

void RegisterPosScreens()
{
    Add<TFrm_HYCost>("TFrm_HYCost", [](TfrmDialog *d) {
        auto *desk = static_cast<TFrm_HYCost *>(d);
        const QString code = DemoCard(2);
        desk->show();
        desk->LoadCardAndHistory(code);
    });
    Add<TFrm_BackCodeName>("TFrm_BackCodeName", [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_BackCodeName *>(d);
        const QString code = DemoCard(2);
        // Only the first two characters of a demo card are used as the search text, so the search
        // can match more than one card.
        dlg->SearchText = code.left(2);
    });
    Add<TFrm_CostCardMoney>("TFrm_CostCardMoney", [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_CostCardMoney *>(d);
        const DemoMember m = LoadDemo(2);
        dlg->CardCode = m.code;
        dlg->MemberKind = QStringLiteral("2");
        dlg->Balance = m.curMoney;
        // 0.9 matches the rate DemoCart is given below, so the cart prices agree with the rate
        // shown.
        dlg->MemberRate = QStringLiteral("0.9");
        dlg->RzEd_CardID->setText(m.code);
        dlg->RzEd_CardName->setText(m.name);
        dlg->RzEd_CardMoney->setText(m.balance);
        dlg->RzEd_CardSum->setText(m.sum);
        dlg->RzEd_CardLevel->setText(m.level);
        DemoCart(m.code, 0.9);
        // The amount is the total of the lines DemoCart just added, read through a new SaleCart on
        // Db().
        dlg->RzEd_PayMoney->setText(money::FormatMoney(SaleCart(Db()).Total()));
    });
    Add<TFrm_ShowChangeMoney>("TFrm_ShowChangeMoney", [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_ShowChangeMoney *>(d);
        // The first page is shown with fixed due and received amounts, which give 13.60 change.
        dlg->SetPage(0);
        dlg->RzEd_YS->setText(QStringLiteral("86.40"));
        dlg->RzEd_SS->setText(QStringLiteral("100.00"));
    });
    Add<TFrm_CostCardCount>("TFrm_CostCardCount", [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_CostCardCount *>(d);
        const DemoMember m = LoadDemo(3);
        dlg->CardCode = m.code;
        dlg->Balance = m.curMoney;
        dlg->RzEd_CardID->setText(m.code);
        dlg->RzEd_CardName->setText(m.name);
        dlg->RzEd_CardMoney->setText(m.balance);
        // The history sum is shown whole: "35.00" is parsed back to 35 and printed without
        // decimals.
        dlg->RzEd_CardSum->setText(QString::number(money::TextValue(m.sum), 'f', 0));
    });
    Add<TFrm_CostCardMoney_Exit>("TFrm_CostCardMoney_Exit", [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_CostCardMoney_Exit *>(d);
        const DemoMember m = LoadDemo(1);
        dlg->CardCode = m.code;
        dlg->MemberKind = QStringLiteral("1");
        dlg->RzEd_CardID->setText(m.code);
        dlg->RzEd_CardName->setText(m.name);
        dlg->RzEd_CardMoney->setText(m.balance);
        dlg->RzEd_CardSum->setText(m.sum);
        dlg->RzEd_CardLevel->setText(m.level);
        // This is the member's newest sale with a positive amount and goods lines. Serial numbers
        // are built from the time, so ordering by CostID descending puts the newest first. If
        // nothing matches, the id and the date below are empty.
        dlg->SaleCostID = QueryLines(ConnectionString,
                                     QStringLiteral("select top 1 CostID from T_MemberCostInfo where CardID=? and "
                                                    "CostMoney>0 and CostID in (select CostID from T_GoodsCostDetailInfo) "
                                                    "order by CostID desc"),
                                     {m.code});
        dlg->RzEd_CostDate->setText(QueryLines(
            ConnectionString, QStringLiteral("select top 1 CostDate from T_MemberCostInfo where CostID=?"), {dlg->SaleCostID}));
    });
    Add<TFrm_SocreExGoods>("TFrm_SocreExGoods", [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_SocreExGoods *>(d);
        const DemoMember m = LoadDemo(1);
        dlg->CardCode = m.code;
        dlg->MemberScore = m.score;
        dlg->RzEd_CardID->setText(m.code);
        dlg->RzEd_CardName->setText(m.name);
        // The money edit shows the member's score, the points the exchange spends.
        dlg->RzEd_CardMoney->setText(QString::number(m.score));
    });
}
