/*
 * Implements the member-card write operations declared in CardOperations.h: registering or editing
 * a member, deleting, reporting a card lost, renumbering, clearing a password and recharging. Each
 * public function refuses what it can before touching the database, then runs its reads and writes
 * inside one Atomically callback that returns an Outcome, so a refusal comes back as a value.
 * Style prices are read from D_CardCheapStyle through ReadStyle and feed the credit and score
 * rules of the cards namespace. Money and score bookings go through books::RecordCard, and each
 * completed change writes an oplog entry. Recharge also takes an operation key and answers with
 * the stored result when that key was already booked.
 */
#include "CardOperations.h"
#include "platform/crypto/PasswordHash.h"
#include "CardRules.h"
#include "core/DM.h"
#include "core/Money.h"
#include "core/OperationLog.h"

#include <QFile>
#include <cmath>
#include <QStringList>

namespace members {

namespace {

// Price (CostMoney) and credit (CheapMoney) of a discount style, both 0 when no row is found.
struct Style {
    int costMoney = 0;
    int cheapMoney = 0;
};

// An unknown CheapID yields {0,0}; cards::StyleUsable then refuses a price of 0, so callers need
// no separate test for a missing style.
Style ReadStyle(db::Database &db, const QString &style)
{
    const db::Result r =
        db.query(QStringLiteral("select CostMoney,CheapMoney from D_CardCheapStyle where CheapID=?"), {style});
    if (r.isEmpty())
        return {};
    return {int(r.value(0, 0).asInt()), int(r.value(0, 1).asInt())};
}

// True when any member row already holds this number in CodeID.
bool CardExists(db::Database &db, const QString &card)
{
    return !db.query(QStringLiteral("Select CodeID from T_MemberInfo where CodeID=?"), {card}).isEmpty();
}

// Refusal for a count-card payment that is not a whole multiple of the price; the text matches the
// one cards::CountPaymentRefusal builds.
QString CountMultipleRefusal(int costMoney)
{
    return QStringLiteral("你输入的金额必须是：") + QString::number(costMoney) + QStringLiteral(" 倍数或者0！");
}

} // namespace

QString UnusableStyleRefusal()
{
    return QStringLiteral("所选优惠方式的交费金额为0，无法计算卡内金额！请先在“会员卡类型设置”中修改该优惠方式。");
}

Outcome SaveMember(db::Database &db, const MemberRecord &m)
{
    // A negative rowId registers a new member; any other value edits the row with that ID.
    const bool adding = m.rowId < 0;
    return Atomically(db, [&]() -> Outcome {
        // Only a new member is checked against existing card numbers.
        if (adding && CardExists(db, m.card))
            return Outcome::Refusal(QStringLiteral("你输入的会员卡号已经存在，请再输入一个！"));
        QStringList columns;
        QVariantList values;
        // The detail columns go first, in the order given; columns and values grow side by side so
        // each placeholder binds the value at the same position.
        for (const auto &[column, value] : m.details) {
            columns << column;
            values << value;
        }
        // A given password is trimmed and hashed; without one, an edit leaves the stored password
        // untouched.
        if (m.password) {
            columns << QStringLiteral("PassWord");
            values << crypto::HashPassword(m.password->trimmed());
        }
        if (!adding) {
            // The stored score and card number are read before the update overwrites memberScore,
            // so the difference can be booked afterwards.
            const db::Result before =
                db.query(QStringLiteral("select iif(isnull(memberScore),0,memberScore),CodeID from T_MemberInfo where ID=?"),
                         {m.rowId});
            // On an edit the score is always written as typed.
            columns << QStringLiteral("memberScore");
            values << m.memberScore;
            // Builds "c1=?,c2=?,…" and chops the trailing comma; the rowId is appended last so it
            // binds the placeholder of the where clause.
            QString sets;
            for (const QString &c : columns)
                sets += c + QStringLiteral("=?,");
            sets.chop(1);
            values << m.rowId;
            db.exec(QStringLiteral("Update T_MemberInfo set ") + sets + QStringLiteral(" where ID=?"), values);
            if (before.isEmpty())
                return Outcome::Refusal(QStringLiteral("会员卡：[") + m.card + QStringLiteral("] 不存在！"));
            // Only a nonzero change is booked, as score with no money: stored 120 and typed 150
            // book +30 under kScoreEdit to the card number read before the update.
            if (const double change = m.memberScore - before.value(0, 0).asFloat(); change != 0)
                books::RecordCard(db, before.value(0, 1).asString(), 0, change, oplog::Entry(books::kScoreEdit));
            oplog::Write(db, QStringLiteral("修改了会员卡：[") + m.card + QStringLiteral("] 的信息"));
            return {};
        }

        // From here on a new member is registered.
        if (m.openingPayment < 0)
            return Outcome::Refusal(QStringLiteral("储值金额不能为负数！"));
        double credit = 0;
        QVariant rechargeRow;
        // A discount card gets no opening credit and no T_CardPutMoney row; credit stays 0 and
        // rechargeRow stays an empty QVariant.
        if (m.kind != cards::DiscountCard) {
            const Style style = ReadStyle(db, m.style);
            if (!cards::StyleUsable(style.costMoney))
                return Outcome::Refusal(UnusableStyleRefusal());
            // With a price of 100, payments of 0 and 300 pass and 250 is refused.
            if (m.kind == cards::CountCard && !cards::IsCountPayment(m.openingPayment, style.costMoney))
                return Outcome::Refusal(CountMultipleRefusal(style.costMoney));
            // Opening credit is CheapMoney / CostMoney × payment on whole cents: a style of 100 →
            // 120 with a payment of 150 credits 180.00.
            credit = money::RoundCents(cards::OpeningCredit(style.costMoney, style.cheapMoney, m.openingPayment));
            // Only a stored-value card records a bonus, the credit above the payment (180.00 − 150
            // = 30.00); a count card records 0.
            const double bonus = m.kind == cards::StoredValueCard ? money::SubtractCents(credit, m.openingPayment) : 0.0;
            db.exec(QStringLiteral("Insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CheapMoney,PayDate,UserMan) "
                                   "values(?,?,?,?,now(),?)"),
                    {m.card, m.openingPayment, credit, bonus, CurUserCode});
            // Row ID of the opening recharge, linked into the issue entry booked after the insert.
            rechargeRow = db.lastInsertId();
        }
        // The score is computed from the opening payment for every card kind, e.g. 150 paid at a
        // costStand of 10 gives 15 points.
        const int score = cards::PaymentScore(m.openingPayment, m.costStand);
        // The referrer is credited before the new member's row is inserted.
        if (!m.referrer.isEmpty())
            cards::AwardReferrer(db, m.referrer, m.card, m.referrerPoints);
        columns << QStringLiteral("CodeID") << QStringLiteral("memberKind") << QStringLiteral("CheapMode")
                << QStringLiteral("CurMoney") << QStringLiteral("HisSumMoney") << QStringLiteral("memberScore")
                << QStringLiteral("SumScore");
        // CurMoney starts at the credit while HisSumMoney starts at 0; the score goes into both
        // memberScore and SumScore.
        values << m.card << int(m.kind) << m.style << credit << 0 << score << score;
        // Without a password a new card stores an empty one explicitly.
        if (!m.password) {
            columns << QStringLiteral("PassWord");
            values << QString();
        }
        // One placeholder per bound value, matching the column list.
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        db.exec(QStringLiteral("Insert into T_MemberInfo(") + columns.join(QLatin1Char(',')) + QStringLiteral(") values(")
                    + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                values);
        books::RecordCard(db, m.card, credit, score, oplog::Entry(books::kIssue, {}, rechargeRow));
        oplog::Write(db, QStringLiteral("增加会员：[") + m.card + QStringLiteral("]"));
        return {};
    });
}

// The no-card member is compared as given, without trimming.
Outcome DeleteMember(db::Database &db, const QString &card)
{
    if (card == kNoCardMember)
        return Outcome::Refusal(QStringLiteral("0000为无卡会员,不能删除！"));
    QString photo;
    // The photo name is captured inside the transaction so the file can be removed only after it
    // succeeds.
    const Outcome o = Atomically(db, [&]() -> Outcome {
        const db::Result r = db.query(QStringLiteral("select MemberPhoto from T_MemberInfo where CodeID=?"), {card});
        if (r.isEmpty())
            return Outcome::Refusal(QStringLiteral("会员卡：[") + card + QStringLiteral("] 不存在！"));
        photo = r.value(0, 0).asString().trimmed();
        oplog::Write(db, QStringLiteral("删除会员：[") + card + QStringLiteral("]"));
        // Every history table keyed by CardID is cleared before the member row itself.
        for (const char *table :
             {"T_MemberCostInfo", "T_ScoreExGoods", "T_TipOffSet", "T_GoodsCostDetailInfo", "T_CardPutMoney"})
            db.exec(QStringLiteral("Delete From %1 where CardID=?").arg(QLatin1String(table)), {card});
        db.exec(QStringLiteral("Delete From T_MemberInfo where CodeID=?"), {card});
        books::ForgetHolder(db, books::Account::Card, card);
        return {};
    });
    // The photo file is removed only when the transaction stored its changes and a photo name was
    // recorded.
    if (o.stored() && !photo.isEmpty())
        QFile::remove(AppPath + QStringLiteral("Picture/") + photo);
    return o;
}

Outcome SetCardLost(db::Database &db, const QString &card, bool lost)
{
    if (card == kNoCardMember)
        return Outcome::Refusal(QStringLiteral("0000为无卡会员,不能挂失！"));
    return Atomically(db, [&]() -> Outcome {
        // exec returns the affected row count; anything but 1 is reported as a missing card.
        if (db.exec(QStringLiteral("Update T_MemberInfo set CurState=? where CodeID=?"), {lost ? 3 : 1, card}) != 1)
            return Outcome::Refusal(QStringLiteral("会员卡：[") + card + QStringLiteral("] 不存在！"));
        oplog::Write(db, QStringLiteral("会员卡：[") + card + (lost ? QStringLiteral("] 挂失") : QStringLiteral("] 取消挂失")));
        return {};
    });
}

Outcome ChangeCardNumber(db::Database &db, const CardNumberChange &c)
{
    if (c.oldCard == kNoCardMember)
        return Outcome::Refusal(QStringLiteral("0000为无卡会员,不能换卡！"));
    if (c.newCard.isEmpty())
        return Outcome::Refusal(QStringLiteral("新的会员卡号不能为空，请重新输入！"));
    return Atomically(db, [&]() -> Outcome {
        // The new number is checked inside the same transaction that takes it.
        if (CardExists(db, c.newCard))
            return Outcome::Refusal(QStringLiteral("此会员卡已经存在，请重新输入！"));
        // A new password is trimmed and hashed and set together with the number; otherwise only
        // CodeID changes.
        const int changed =
            c.newPassword ? db.exec(QStringLiteral("Update T_MemberInfo set CodeID=?,PassWord=? where CodeID=?"),
                                    {c.newCard, crypto::HashPassword(c.newPassword->trimmed()), c.oldCard})
                          : db.exec(QStringLiteral("Update T_MemberInfo set CodeID=? where CodeID=?"), {c.newCard, c.oldCard});
        if (changed != 1)
            return Outcome::Refusal(QStringLiteral("会员卡：[") + c.oldCard + QStringLiteral("] 不存在！"));
        oplog::Write(db, QStringLiteral("会员:") + c.memberName.trimmed() + QStringLiteral("换卡,卡号由：[") + c.oldCard
                             + QStringLiteral("] 换成 [") + c.newCard + QStringLiteral("]"));
        // History rows in these tables follow the card to its new number, and the book holder is
        // renamed to match.
        for (const char *table : {"T_CardPutMoney", "T_MemberCostInfo", "T_GoodsCostDetailInfo", "T_ScoreExGoods"})
            db.exec(QStringLiteral("update %1 set cardID=? where CardID=?").arg(QLatin1String(table)),
                    {c.newCard, c.oldCard});
        books::RenameHolder(db, books::Account::Card, c.oldCard, c.newCard);
        return {};
    });
}

Outcome ClearPassword(db::Database &db, const QString &card)
{
    return Atomically(db, [&]() -> Outcome {
        // Clearing stores an empty password, the same value a card registered without one gets.
        if (db.exec(QStringLiteral("Update T_MemberInfo set PassWord='' where CodeID=?"), {card}) != 1)
            return Outcome::Refusal(QStringLiteral("会员卡：[") + card + QStringLiteral("] 不存在！"));
        oplog::Write(db, QStringLiteral("会员卡号：[") + card + QStringLiteral("] 密码被清空！"));
        return {};
    });
}

// Checks run in order and the first failure is returned: "" and "0" give the empty-or-zero
// refusal, "-5" the negative one, "abc" the not-a-number one, "10.555" the too-many-decimals one.
QString PaymentRefusal(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("充值金额不能为空或者为0！请输入...");
    // Digits and a point only: "1e3" or "inf" would be read one way as a number and
    // another as whole yuan.
    const bool negative = t.startsWith(QLatin1Char('-'));
    // One leading minus is stripped, so "-0" reaches the zero check rather than the negative one.
    const QString digits = negative ? t.mid(1) : t;
    // Text that is not plain decimal digits is still parsed, only to choose between the negative
    // refusal ("-1e3") and the not-a-number one ("1e3", "abc").
    if (!money::DecimalText(digits, 15)) {
        bool ok = false;
        const double value = t.toDouble(&ok);
        if (ok && std::isfinite(value) && value < 0)
            return QStringLiteral("充值金额不能为负数！");
        return QStringLiteral("充值金额必须是数字！");
    }
    const double value = digits.toDouble();
    if (negative && value != 0)
        return QStringLiteral("充值金额不能为负数！");
    if (value == 0)
        return QStringLiteral("充值金额不能为空或者为0！请输入...");
    // The first DecimalText call allows many decimals; this stricter call is what separates "10.5"
    // from "10.555".
    if (!money::DecimalText(digits, 2))
        return QStringLiteral("充值金额最多只能有两位小数！");
    return {};
}

RechargeResult Recharge(db::Database &db, const RechargeRequest &request)
{
    RechargeResult result;
    const double payment = request.payment;
    // The payment text is set first so it is returned even when the recharge is refused.
    result.paymentText = money::FormatMoney(payment);
    // A non-finite payment is refused outright; a finite one is turned back into number text and
    // put through the same checks as typed input.
    if (const QString why = std::isfinite(payment) ? PaymentRefusal(money::PlainNumber(payment))
                                                   : QStringLiteral("充值金额必须是数字！");
        !why.isEmpty()) {
        result.outcome = Outcome::Refusal(why);
        return result;
    }
    result.outcome = Atomically(db, [&]() -> Outcome {
        // With an operation key already stored, the earlier credit, bonus and score are returned
        // with repeated set and nothing is booked again.
        if (!request.opKey.isEmpty()) {
            const db::Result done = db.query(QStringLiteral("select PutMoney,iif(isnull(CheapMoney),0,CheapMoney),"
                                                            "iif(isnull(CurScore),0,CurScore),CardID from T_CardPutMoney "
                                                            "where OpKey=?"),
                                             {request.opKey});
            if (!done.isEmpty()) {
                result.credit = done.value(0, 0).asFloat();
                result.bonus = done.value(0, 1).asFloat();
                result.score = int(done.value(0, 2).asInt());
                result.repeated = true;
                const db::Result k = db.query(QStringLiteral("select memberKind from T_MemberInfo where CodeID=?"),
                                              {done.value(0, 3).asString()});
                // The kind is read from the card the stored recharge names; when that card no
                // longer exists the credit is formatted as money.
                const auto kind = k.isEmpty() ? std::nullopt : cards::KindOf(k.value(0, 0).asString());
                result.creditText = cards::MoneyOrUsesText(result.credit, kind.value_or(cards::StoredValueCard));
                return {};
            }
        }
        const db::Result r = db.query(QStringLiteral("select memberKind,CheapMode,CurState,CardIfUpGrade,CardLevel,"
                                                     "iif(isnull(SumScore),0,SumScore),CodeID from T_MemberInfo "
                                                     "where CodeID=?"),
                                      {request.card});
        // A missing card and the no-card member get the same refusal.
        if (r.isEmpty() || request.card == kNoCardMember)
            return Outcome::Refusal(QStringLiteral("0000为无卡会员,不能充值！"));
        // The card number as stored in CodeID is used for every write below.
        const QString card = r.value(0, 6).asString();
        const std::optional<cards::CardKind> kind = cards::KindOf(r.value(0, 0).asString());
        // Only state "1" may be recharged; a lost card (state 3) or any other state is refused.
        if (r.value(0, 2).asString().trimmed() != QLatin1String("1"))
            return Outcome::Refusal(QStringLiteral("会员卡为\"挂失\"与\"不可用\"状态,不能充值！"));
        // An unknown kind compares unequal to both allowed kinds, so it is refused here too.
        if (kind != cards::StoredValueCard && kind != cards::CountCard)
            return Outcome::Refusal(QStringLiteral("折扣卡不能充值！"));
        const Style style = ReadStyle(db, r.value(0, 1).asString());
        if (!cards::StyleUsable(style.costMoney))
            return Outcome::Refusal(QStringLiteral("此会员卡的优惠方式交费金额为0，无法计算充值数额！请先在“会员卡类型设置”中修改该优惠方式。"));
        // The payment is rounded half-even to whole yuan before the multiple check: with a price
        // of 50, 100 passes and 120 is refused.
        if (kind == cards::CountCard && !cards::IsCountPayment(int(money::RoundHalfEven(payment)), style.costMoney))
            return Outcome::Refusal(QStringLiteral("输入的钱数必需是") + QString::number(style.costMoney)
                                    + QStringLiteral("整数倍"));
        // The credit is computed from the whole yuan of the payment text only: "150.50" counts as
        // 150, which at 100 → 120 credits 180.
        result.credit = cards::RechargeCredit(style.costMoney, style.cheapMoney, cards::LeadingWholeNumber(result.paymentText));
        // The bonus is taken against the full payment including cents, so 180 − 150.50 gives
        // 29.50; a count card gets none.
        result.bonus = kind == cards::CountCard ? 0.0 : money::SubtractCents(result.credit, payment);
        result.score = cards::PaymentScore(payment, request.costStand);
        result.creditText = cards::MoneyOrUsesText(result.credit, *kind);
        db.exec(QStringLiteral("Insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan,"
                               "OpKey) values(?,?,?,?,?,Now(),?,?)"),
                {card, money::RoundCents(payment), result.credit, result.score, result.bonus, CurUserCode,
                 request.opKey.isEmpty() ? QVariant() : QVariant(request.opKey)});
        const qint64 rechargeRow = db.lastInsertId();
        // The upgrade is judged on the stored SumScore plus this recharge's score, and only when
        // CardIfUpGrade is set on the card.
        cards::ApplyLevelUpgrade(db, card, r.value(0, 3).asBool(), r.value(0, 4).asString(),
                                 r.value(0, 5).asFloat() + result.score);
        // Balance and scores are added in the statement to the stored values, with nulls read as 0
        // and the balance rounded to two decimals.
        db.exec(QStringLiteral("Update T_MemberInfo set CurMoney=round(iif(isnull(CurMoney),0,CurMoney)+?,2), "
                               "memberScore=iif(isnull(memberScore),0,memberScore)+?, "
                               "SumScore=iif(isnull(SumScore),0,SumScore)+? where CodeID=?"),
                {result.credit, result.score, result.score, card});
        books::RecordCard(db, card, result.credit, result.score,
                          oplog::Entry(books::kRecharge, {}, rechargeRow));
        oplog::Write(db, QStringLiteral("会员卡：[") + card + QStringLiteral("] 充值金额：") + result.paymentText
                             + QStringLiteral("元 实际存入卡内：") + result.creditText);
        return {};
    });
    return result;
}

} // namespace members
