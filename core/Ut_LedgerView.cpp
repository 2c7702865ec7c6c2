/*
 * Builds the read-only ledger dialog of one card, goods item or gift and opens it through
 * ShowLedger. The constructor picks the captions, number formats and score columns from the
 * account kind and countCard. It then fills the grid with one query whose rows come with the
 * highest ID first. ShowLedger owns the dialog only for the length of its modal run.
 */
#include "Ut_LedgerView.h"
#include "DBGridEh.h"
#include "Messages.h"

#include <QLabel>
#include <QVBoxLayout>
#include <memory>

TFrm_LedgerView::TFrm_LedgerView(books::Account account, const QString &holder, const QString &name, bool countCard,
                                 QWidget *parent)
    : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_LedgerView"));
    const bool card = account == books::Account::Card;
    // Any account that is neither Card nor Goods is labelled as an exchange gift here.
    const QString what = card ? QStringLiteral("会员卡") : account == books::Account::Goods ? QStringLiteral("商品")
                                                                                          : QStringLiteral("兑换商品");
    setWindowTitle(QStringLiteral("账目明细"));
    SetTitle(QStringLiteral("账目明细"));
    // Card ledgers are wider because they carry two more columns for the score.
    resize(card ? 980 : 820, 560);

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(6, 6, 6, 6);
    auto *heading = new QLabel(QStringLiteral("%1：[%2] %3").arg(what, holder, name), Body());
    heading->setObjectName(QStringLiteral("Lab_Holder"));
    lay->addWidget(heading);

    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Money to the cent, uses whole, stock as stored (up to three decimals).
    const QString amount = !card ? QString() : countCard ? QStringLiteral("0") : QStringLiteral("0.00");
    // A count card reads "次数变动" and "次数结余", a stored-value card "金额变动" and "金额结余", goods and gifts
    // "数量…"; for goods and gifts the empty format leaves the stock as stored.
    const QString unit = !card ? QStringLiteral("数量") : countCard ? QStringLiteral("次数") : QStringLiteral("金额");
    // The footer counts the operations and sums the changes; the balance columns get no footer,
    // since adding up balances gives no meaningful total.
    QList<GridColumn> columns = {
        {QStringLiteral("OperDate"), QStringLiteral("时间"), 140, QStringLiteral("yyyy-MM-dd HH:mm:ss")},
        {QStringLiteral("Operation"), QStringLiteral("业务"), 90, {}, GridColumn::Count},
        {QStringLiteral("Amount"), unit + QStringLiteral("变动"), 90, amount, GridColumn::Sum, right},
        {QStringLiteral("AmountAfter"), unit + QStringLiteral("结余"), 90, amount, GridColumn::NoFooter, right},
    };
    // Only cards show score columns; the query still selects Score and ScoreAfter for every kind.
    if (card)
        columns << GridColumn{QStringLiteral("Score"), QStringLiteral("积分变动"), 80, QStringLiteral("0"), GridColumn::Sum,
                              right}
                << GridColumn{QStringLiteral("ScoreAfter"), QStringLiteral("积分结余"), 80, QStringLiteral("0"),
                              GridColumn::NoFooter, right};
    columns << GridColumn{QStringLiteral("CostID"), QStringLiteral("消费单号"), 120}
            << GridColumn{QStringLiteral("Remark"), QStringLiteral("备注"), 140}
            << GridColumn{QStringLiteral("UserMan"), QStringLiteral("操作员"), 70};
    DBGridEh1->SetColumns(columns);
    DBGridEh1->SetFooterCaption(QStringLiteral("合计"));
    lay->addWidget(DBGridEh1, 1);
    // The rows of consumptions are reached through the holder's consumptions (CostID),
    // the others through the holder.
    QString sql = QStringLiteral("select ID,OperDate,Operation,Amount,AmountAfter,Score,ScoreAfter,CostID,Remark,UserMan "
                                 "from T_Ledger where ID in (select ID from T_Ledger where Account=? and Holder=? and "
                                 "CostID is null)");
    // The first two parameters fill Account and Holder of the first subquery, in that order.
    QVariantList params{int(account), holder};
    // Gift rows are found through the holder alone; cards and goods also pick up rows tied to
    // their consumptions.
    if (account != books::Account::Gift) {
        sql += card ? QStringLiteral(" or ID in (select l.ID from T_Ledger l,T_MemberCostInfo c where c.CardID=? and "
                                     "l.CostID=c.CostID and l.Account=1 and l.Holder=?)")
                    : QStringLiteral(" or ID in (select l.ID from T_Ledger l,T_GoodsCostDetailInfo c where c.GoodsId=? "
                                     "and l.CostID=c.CostID and l.Account=2 and l.Holder=?)");
        // Both placeholders of the second subquery take the holder: the consumption's CardID or
        // GoodsId, and the ledger row's Holder.
        params << holder << holder;
    }
    DBGridEh1->OpenQuery(sql + QStringLiteral(" order by ID desc"), params);
}

void ShowLedger(QWidget *parent, books::Account account, const QString &holder, const QString &name, bool countCard)
{
    // The unique_ptr deletes the dialog when ShowLedger returns, so it does not outlive the modal
    // run.
    auto dlg = std::make_unique<TFrm_LedgerView>(account, holder, name, countCard, parent);
    Messages::Exec(dlg.get());
}
