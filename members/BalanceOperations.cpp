/*
 * Implements three card money operations: moving balance between stored-value cards, turning a
 * discount card into a stored-value or count card, and correcting an existing recharge. Each
 * operation rejects simple input problems before opening a transaction. The rest of the work runs
 * inside Atomically, which either returns a refusal or writes the member row, the card ledger
 * entry through books::RecordCard and an operation-log line. Card and style rows are read through
 * two local readers that return an unfound value when no row matches. Amounts pass through money::
 * rounding helpers, while credits, scores and payment rules come from cards::.
 */
#include "BalanceOperations.h"
#include "platform/crypto/PasswordHash.h"
#include "CardOperations.h"
#include "CardRules.h"
#include "core/DM.h"
#include "core/Money.h"
#include "core/OperationLog.h"

#include <cmath>

namespace members {

namespace {

// A snapshot of one T_MemberInfo row. When no row matches, found stays false and kind stays empty.
struct Card {
    bool found = false;
    QString code;   // as stored
    std::optional<cards::CardKind> kind;
    double balance = 0;
    double score = 0;
    QString style;
    QString level;
    bool canUpgrade = false;
};

Card ReadCard(db::Database &db, const QString &card)
{
    // Nulls in balance and score are read as 0. Column 6 returns the code as stored, which may
    // differ in case from the code the caller typed.
    const db::Result r = db.query(QStringLiteral("select memberKind,iif(isnull(CurMoney),0,CurMoney),"
                                                 "iif(isnull(memberScore),0,memberScore),CheapMode,CardLevel,CardIfUpGrade,"
                                                 "CodeID from T_MemberInfo where CodeID=?"),
                                  {card});
    if (r.isEmpty())
        return {};
    return {true,
            r.value(0, 6).asString(),
            cards::KindOf(r.value(0, 0).asString()),
            r.value(0, 1).asFloat(),
            r.value(0, 2).asFloat(),
            r.value(0, 3).asString().trimmed(),
            r.value(0, 4).asString().trimmed(),
            r.value(0, 5).asBool()};
}

struct StyleRow {
    bool found = false;
    QString kind;
    int costMoney = 0;
    int cheapMoney = 0;
    QString remark;
};

// Reads one D_CardCheapStyle row. Money columns are read as integers with nulls as 0. An unknown
// style returns found set to false.
StyleRow ReadStyle(db::Database &db, const QString &style)
{
    const db::Result r = db.query(QStringLiteral("select CheapKind,iif(isnull(CostMoney),0,CostMoney),"
                                                 "iif(isnull(CheapMoney),0,CheapMoney),ReMark "
                                                 "from D_CardCheapStyle where CheapID=?"),
                                  {style});
    if (r.isEmpty())
        return {};
    return {true, r.value(0, 0).asString().trimmed(), int(r.value(0, 1).asInt()), int(r.value(0, 2).asInt()),
            r.value(0, 3).asString()};
}

// A whole number of yuan typed as digits only ("" is 0); nothing for a fraction or
// anything else.
std::optional<int> WholeYuan(const QString &text)
{
    // Examples: "" gives 0, " 120 " gives 120, and both "12.5" and "-5" give nothing.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    for (const QChar c : t)
        if (!c.isDigit())
            return std::nullopt;
    // At most nine digits, so the largest accepted value, 999999999, still fits in an int.
    if (t.size() > 9)
        return std::nullopt;
    return t.toInt();
}

} // namespace

TransferResult TransferBalance(db::Database &db, const BalanceTransfer &t)
{
    TransferResult result;
    // These checks compare the codes as typed. The same-card refusal applies only when a target is
    // given, and an amount is checked only when the transfer is partial.
    if (t.source.compare(t.target, Qt::CaseInsensitive) == 0 && !t.target.isEmpty()) {
        result.outcome = Outcome::Refusal(QStringLiteral("不能向自己卡上转帐!"));
        return result;
    }
    if (t.target.isEmpty()) {
        result.outcome = Outcome::Refusal(QStringLiteral("请选择要转入的会员卡!"));
        return result;
    }
    if (t.amount && !money::PositiveCents(*t.amount)) {
        result.outcome = Outcome::Refusal(QStringLiteral("转入金额必须大于0，且最多两位小数！"));
        return result;
    }
    // Card reads, checks and writes share one Atomically call. The refusals below leave the cards
    // untouched.
    result.outcome = Atomically(db, [&]() -> Outcome {
        const Card source = ReadCard(db, t.source);
        const Card target = ReadCard(db, t.target);
        // The no-card member code, or a source card that does not exist, is refused before the
        // card kinds are checked.
        if (t.source == kNoCardMember || !source.found)
            return Outcome::Refusal(QStringLiteral("0000为无卡会员,不能转帐！"));
        if (source.kind != cards::StoredValueCard || !target.found || target.kind != cards::StoredValueCard)
            return Outcome::Refusal(QStringLiteral("只能在储值卡之间转帐！"));
        // The codes as stored: "t1" and "T1" are one card.
        if (source.code.compare(target.code, Qt::CaseInsensitive) == 0)
            return Outcome::Refusal(QStringLiteral("不能向自己卡上转帐!"));
        const double balance = money::RoundCents(source.balance);
        // With no amount the whole rounded balance moves. For example, a balance of 50.004 moves
        // 50.00. result.moved keeps its value even when a later check refuses.
        result.moved = t.amount ? money::RoundCents(*t.amount) : balance;
        if (result.moved <= 0)
            return Outcome::Refusal(QStringLiteral("转出卡没有可以转出的余额！"));
        if (result.moved > balance)
            return Outcome::Refusal(t.amount ? QStringLiteral("转入的金额不能大于\"当前余额\"！")
                                             : QStringLiteral("转出的金额不能大于转出卡的当前剩余金额!"));
        // The target is credited first, then the source is debited. Each update must match exactly
        // one row, or the function throws instead of returning a refusal. Rounding in SQL keeps
        // both balances at two decimals.
        if (db.exec(QStringLiteral("Update T_MemberInfo set CurMoney=round(iif(isnull(CurMoney),0,CurMoney)+?,2) "
                                   "where CodeID=?"),
                    {result.moved, target.code})
                != 1
            || db.exec(QStringLiteral("Update T_MemberInfo set CurMoney=round(iif(isnull(CurMoney),0,CurMoney)-?,2) "
                                      "where CodeID=?"),
                       {result.moved, source.code})
                   != 1)
            throw db::DbError(QStringLiteral("会员卡不存在"));
        // Each ledger entry names the other card, so the pair of entries can be matched.
        books::RecordCard(db, target.code, result.moved, 0, oplog::Entry(books::kTransferIn, {}, {}, source.code));
        books::RecordCard(db, source.code, -result.moved, 0, oplog::Entry(books::kTransferOut, {}, {}, target.code));
        oplog::Write(db, QStringLiteral("从会员卡：[") + source.code
                             + (t.amount ? QStringLiteral("] 转(部分)") : QStringLiteral("] 转(全部)"))
                             + money::PlainNumber(result.moved) + QStringLiteral("元 到会员卡：[") + target.code
                             + QStringLiteral("]"));
        return {};
    });
    return result;
}

ConversionResult ConvertDiscountCard(db::Database &db, const CardConversion &c)
{
    ConversionResult result;
    result.outcome = Atomically(db, [&]() -> Outcome {
        const Card card = ReadCard(db, c.card);
        if (c.card == kNoCardMember || !card.found)
            return Outcome::Refusal(QStringLiteral("0000为无卡会员,不能充值！"));
        if (card.kind != cards::DiscountCard)
            return Outcome::Refusal(QStringLiteral("只有折扣卡可以转换！"));
        const StyleRow style = ReadStyle(db, c.style);
        if (!style.found || !cards::StyleUsable(style.costMoney))
            return Outcome::Refusal(UnusableStyleRefusal());
        // Style kind "02" makes a count card. Any other usable style makes a stored-value card.
        const bool count = style.kind == QLatin1String("02");
        result.kind = count ? cards::CountCard : cards::StoredValueCard;
        const std::optional<int> pay = WholeYuan(c.payment);
        const QString multiple =
            QStringLiteral("你输入的金额必须是：") + QString::number(style.costMoney) + QStringLiteral(" 倍数或者0！");
        // A fractional or non-numeric payment is refused. For count cards the refusal uses the
        // "multiple of CostMoney or 0" wording.
        if (!pay)
            return Outcome::Refusal(count ? multiple : QStringLiteral("充值金额只能是整数元！"));
        if (count && !cards::IsCountPayment(*pay, style.costMoney))
            return Outcome::Refusal(multiple);
        result.credit = money::RoundCents(cards::OpeningCredit(style.costMoney, style.cheapMoney, *pay));
        const int score = cards::PaymentScore(*pay, c.costStand);
        // CurMoney is replaced with the opening credit, not added to it. The member's score is
        // added to.
        QString sql = QStringLiteral("Update T_MemberInfo set CurMoney=?,memberScore=iif(isnull(memberScore),0,memberScore)+?,"
                                     "memberKind=?,CheapMode=?");
        QVariantList params{result.credit, score, int(result.kind), c.style};
        if (c.password) {
            sql += QStringLiteral(",PassWord=?");
            params << crypto::HashPassword(c.password->trimmed());
        }
        // The trailing card-code parameter is appended to the list so it matches the added WHERE
        // placeholder.
        db.exec(sql + QStringLiteral(" where CodeID=?"), params << card.code);
        db.exec(QStringLiteral("Insert into T_CardPutMoney(CardID,PayMoney,PutMoney,PayDate,UserMan) values(?,?,?,now(),?)"),
                {card.code, *pay, result.credit, CurUserCode});
        // Must follow the T_CardPutMoney insert, because lastInsertId refers to that row. The
        // ledger records the change in balance. For example, an old balance of 30 and a credit of
        // 100 record +70.
        books::RecordCard(db, card.code, money::SubtractCents(result.credit, card.balance), score,
                          oplog::Entry(books::kConversion, {}, db.lastInsertId()));
        oplog::Write(db, QStringLiteral("会员卡由折扣卡转到：[") + (count ? QStringLiteral("计次卡") : QStringLiteral("储值卡"))
                             + QStringLiteral("]  类型：") + style.remark);
        return {};
    });
    return result;
}

CorrectionResult CorrectRecharge(db::Database &db, const RechargeCorrection &c)
{
    CorrectionResult result;
    const QString payText = c.payment.trimmed();
    // Input that PaymentRefusal objects to is refused before any database work. The rounded pay is
    // taken from the same trimmed text.
    if (const QString why = PaymentRefusal(payText); !why.isEmpty()) {
        result.outcome = Outcome::Refusal(why);
        return result;
    }
    const double pay = money::RoundCents(money::TextValue(payText));
    result.outcome = Atomically(db, [&]() -> Outcome {
        const db::Result row = db.query(QStringLiteral("select CardID,iif(isnull(PayMoney),0,PayMoney),"
                                                       "iif(isnull(PutMoney),0,PutMoney),iif(isnull(CurScore),0,CurScore) "
                                                       "from T_CardPutMoney where ID=?"),
                                        {c.rowId});
        if (row.isEmpty())
            return Outcome::Refusal(QStringLiteral("此充值记录已不存在！"));
        const QString cardId = row.value(0, 0).asString().trimmed();
        const Card card = ReadCard(db, cardId);
        if (!card.found || (card.kind != cards::StoredValueCard && card.kind != cards::CountCard))
            return Outcome::Refusal(QStringLiteral("只能调整储值卡和计次卡的充值！"));
        const StyleRow style = ReadStyle(db, card.style);
        if (!cards::StyleUsable(style.costMoney))
            return Outcome::Refusal(UnusableStyleRefusal());
        const bool count = card.kind == cards::CountCard;
        // Count cards need a whole-yuan payment that IsCountPayment accepts for the card's current
        // style.
        if (count && (!WholeYuan(payText) || !cards::IsCountPayment(*WholeYuan(payText), style.costMoney)))
            return Outcome::Refusal(QStringLiteral("输入的钱数必需是") + QString::number(style.costMoney)
                                    + QStringLiteral("倍数"));
        // The credit comes from the leading whole number of the text. For stored-value cards, the
        // bonus is the credit minus the rounded pay.
        const double credit =
            cards::RechargeCredit(style.costMoney, style.cheapMoney, cards::LeadingWholeNumber(payText));
        result.creditText = cards::MoneyOrUsesText(credit, *card.kind);
        const double bonus = count ? 0.0 : money::SubtractCents(credit, pay);
        const int score = cards::PaymentScore(pay, c.costStand);
        // For stored-value cards the old credit is rounded to cents. For count cards it is used as
        // stored.
        const double oldCredit = count ? row.value(0, 2).asFloat() : money::RoundCents(row.value(0, 2).asFloat());
        const double oldScore = row.value(0, 3).asFloat();
        // The balance left after the correction; what was spent of the recharge stays spent.
        const double left = count ? card.balance - oldCredit + credit
                                  : money::AddCents(money::SubtractCents(card.balance, oldCredit), credit);
        // Example: a balance of 80 with an old credit of 100 and a new credit of 50 leaves 30. A
        // new credit of 10 would leave -10 and is refused.
        if (left < 0)
            return Outcome::Refusal(QStringLiteral("调整后卡内余额将为%1%2，不能小于0！")
                                        .arg(count ? money::PlainNumber(left) : money::FormatMoney(left),
                                             count ? QStringLiteral("次") : QStringLiteral("元")));

        db.exec(QStringLiteral("Update T_CardPutMoney  set PayMoney=?,PutMoney=?,CurScore=?,CheapMoney=? where ID=?"),
                {pay, credit, score, bonus, c.rowId});
        // The member row is adjusted by the difference, old credit out and new credit in, so
        // spending since the recharge is kept. The score is adjusted the same way.
        db.exec(QStringLiteral("Update T_MemberInfo set CurMoney=round(iif(isnull(CurMoney),0,CurMoney)-?+?,2), "
                               "memberScore=iif(isnull(memberScore),0,memberScore)-?+? where CodeID=?"),
                {oldCredit, credit, oldScore, score, cardId});
        books::RecordCard(db, cardId, count ? credit - oldCredit : money::SubtractCents(credit, oldCredit),
                          score - oldScore, oplog::Entry(books::kRechargeCorrection, {}, c.rowId));
        // A corrected score may cross a band, so the level is looked at again.
        cards::ApplyLevelUpgrade(db, cardId, card.canUpgrade, card.level, card.score - oldScore + score);
        // The log shows the old stored payment next to the new payment exactly as typed.
        oplog::Write(db, QStringLiteral("会员卡：[") + cardId + QStringLiteral("] 修改充值金额：")
                             + money::FormatMoney(row.value(0, 1).asFloat()) + QStringLiteral("-->") + payText
                             + QStringLiteral("元 修后实际存入卡内：") + result.creditText + QStringLiteral("元"));
        return {};
    });
    return result;
}

} // namespace members
