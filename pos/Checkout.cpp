#include "Checkout.h"

#include "core/DM.h"
#include "core/OperationLog.h"
#include "core/Money.h"
#include "members/CardRules.h"

namespace Checkout {

namespace {

struct Member {
    std::optional<cards::CardKind> kind;
    double balance = 0;
    double sumScore = 0;
    bool canUpgrade = false;
    QString level;
};

bool LoadMember(db::Database &d, const QString &card, Member &m)
{
    const db::Result r = d.query(QStringLiteral("select memberKind,IIF(isnull(CurMoney),0,CurMoney) as CurMoney,"
                                                "IIF(isnull(SumScore),0,SumScore) as SumScore,CardIfUpGrade,CardLevel "
                                                "from T_MemberInfo where CodeID=?"),
                                 {card});
    if (r.isEmpty())
        return false;
    m.kind = cards::KindOf(r.value(0, QStringLiteral("memberKind")).asString());
    m.balance = money::RoundCents(r.value(0, QStringLiteral("CurMoney")).asFloat());
    m.sumScore = r.value(0, QStringLiteral("SumScore")).asFloat();
    m.canUpgrade = r.value(0, QStringLiteral("CardIfUpGrade")).asBool();
    m.level = r.value(0, QStringLiteral("CardLevel")).asString().trimmed();
    return true;
}

Result Plan(db::Database &d, const Request &q, Member &m)
{
    Result r;
    r.amount = money::RoundCents(q.amount);
    if (q.lines.isEmpty()) {
        r.Refuse(kEmptyCart);
        return r;
    }
    for (const CartLine &l : q.lines)
        if (!SaleRules::PositiveQuantity(l.goodsCount)) {
            r.Refuse(kBadQuantity);
            return r;
        }
    if (!(r.amount >= 0)) {
        r.Refuse(kBadAmount);
        return r;
    }
    if (!LoadMember(d, q.card, m)) {
        r.Refuse(kNoCard);
        return r;
    }
    r.path = SaleRules::ChoosePath(m.kind, q.cashTicked, q.balancePlusCash);
    switch (r.path) {
    case SaleRules::PayPath::CardPayment:
        if (r.amount > m.balance) {
            r.Refuse(kBalanceTooLow);
            return r;
        }
        r.cardPart = r.amount;
        break;
    case SaleRules::PayPath::BalancePlusCash: {
        // The amount may have fallen below the balance since the box was ticked.
        const SaleRules::BalanceCashSplit split = SaleRules::SplitBalanceCash(r.amount, m.balance);
        if (!split.valid) {
            r.Refuse(kBalanceCovers);
            return r;
        }
        r.cardPart = split.cardPart;
        r.cashPart = split.cashPart;
        r.points = SaleRules::Points(r.cashPart, q.costStand);
        break;
    }
    case SaleRules::PayPath::PlainSale:
    case SaleRules::PayPath::CashOnly:
        r.points = SaleRules::Points(r.amount, q.costStand);
        break;
    }
    const QString a = money::FormatMoney(r.amount);
    switch (r.path) {
    case SaleRules::PayPath::CashOnly:
        r.logText = QStringLiteral("会员卡：[%1] 消费%2元(现金结帐)").arg(q.card, a);
        break;
    case SaleRules::PayPath::BalancePlusCash:
        r.logText = QStringLiteral("会员卡：[%1] 消费%2元(储值卡+现金结帐)其中现金：%3元")
                        .arg(q.card, a, money::FormatMoney(r.cashPart));
        break;
    default:
        r.logText = QStringLiteral("会员卡：[%1] 消费%2元").arg(q.card, a);
    }
    return r;
}

} // namespace

Result Check(db::Database &d, const Request &request)
{
    Member m;
    return Guarded<Result>(kFailed, [&] { return Plan(d, request, m); });
}

Result Run(db::Database &d, const Request &q)
{
    Result r;
    try {
        db::Transaction tx(d);
        Member m;
        r = Plan(d, q, m);
        if (!r.ok())
            return r;
        r.costId = NewCostID(d);
        for (const CartLine &l : q.lines) {
            const double count = money::RoundQuantity(l.goodsCount);
            d.exec(QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount-?,3) where GoodsID=?"),
                   {count, l.goodsId});
            books::RecordStock(d, books::Account::Goods, l.goodsId, -count, oplog::Entry(books::kCheckout, r.costId));
            d.exec(QStringLiteral("Insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsPrice,GoodsDisc,GoodsCount,"
                                  "GoodsDiscPrice,SumPrice,CostDate,UserMan) values(?,?,?,?,?,?,?,?,Now(),?)"),
                   {r.costId, q.card, l.goodsId, l.goodsPrice, l.goodsDisc, count, money::RoundCents(l.goodsDiscPrice),
                    money::RoundCents(l.sumPrice), CurUserCode});
        }
        const double a = r.amount;
        switch (r.path) {
        case SaleRules::PayPath::CardPayment:
            d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostDate,IfMoney,CostMemo,UserMan) "
                                  "values(?,?,?,Now(),0,?,?)"),
                   {r.costId, q.card, a, q.remark, CurUserCode});
            d.exec(QStringLiteral("update T_MemberInfo set CurMoney=round(CurMoney-?,2),"
                                  "HisSumMoney=round(HisSumMoney+?,2)  where CodeID=?"),
                   {a, a, q.card});
            break;
        case SaleRules::PayPath::PlainSale:
        case SaleRules::PayPath::CashOnly: {
            const bool cash = r.path == SaleRules::PayPath::CashOnly;
            d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostScore,CostMoney,CostDate,IfMoney,CostMemo,"
                                  "UserMan) values(?,?,?,?,Now(),?,?,?)"),
                   {r.costId, q.card, r.points, a, cash ? 1 : 0,
                    cash ? q.remark + QStringLiteral("(现金结帐)") : q.remark, CurUserCode});
            d.exec(QStringLiteral("update T_MemberInfo set memberScore=memberScore+?,SumScore=SumScore+?,"
                                  "HisSumMoney=round(HisSumMoney+?,2)  where CodeID=?"),
                   {r.points, r.points, a, q.card});
            break;
        }
        case SaleRules::PayPath::BalancePlusCash:
            d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostScore,CostMoney,XJJN,CostDate,IfMoney,"
                                  "CostMemo,UserMan) values(?,?,?,?,?,Now(),2,?,?)"),
                   {r.costId, q.card, r.points, a, r.cashPart,
                    q.remark + QStringLiteral("(储值卡+现金:%1)").arg(money::FormatMoney(r.cashPart)), CurUserCode});
            d.exec(QStringLiteral("update T_MemberInfo set memberScore=memberScore+?,SumScore=SumScore+?,"
                                  "CurMoney=round(CurMoney-?,2), HisSumMoney=round(HisSumMoney+?,2)  where CodeID=?"),
                   {r.points, r.points, r.cardPart, r.cashPart, q.card});
            break;
        }
        books::RecordCard(d, q.card, -r.cardPart, r.points, oplog::Entry(books::kCheckout, r.costId));
        if (r.path != SaleRules::PayPath::CardPayment)
            cards::ApplyLevelUpgrade(d, q.card, m.canUpgrade, m.level, m.sumScore + r.points);
        oplog::Write(d, r.logText);
        tx.commit();
    } catch (const db::DbError &) {
        r = Result();
        r.Fail(kFailed);
    }
    return r;
}

} // namespace Checkout
