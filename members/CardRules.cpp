/*
 * Implements the card rules declared in CardRules.h. Most are pure arithmetic and text checks on
 * credit, score, count payments, transfers, passwords and style descriptions, with
 * money::RoundHalfEven where a value is rounded. Two functions write the database:
 * ApplyLevelUpgrade reads the level bands holding a score and lets LevelForScore pick one, and
 * AwardReferrer adds score and books it; both throw db errors rather than returning refusals.
 */
#include "CardRules.h"
#include "core/Money.h"
#include "core/OperationLog.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/db/Database.h"

#include <cmath>

namespace cards {

int LeadingWholeNumber(const QString &text)
{
    // Stops at the first non-digit; the cap keeps the value inside int: "12345678901" stops after
    // ten digits at 1234567890.
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        n = n * 10 + (c.unicode() - '0');
        if (n > 1000000000)
            break;
    }
    return int(n);
}

double RechargeCredit(int costMoney, int cheapMoney, int wholeYuan)
{
    // e.g. 120 / 100 × 150 = 180, rounded half-even.
    return money::RoundHalfEven(double(cheapMoney) / double(costMoney) * wholeYuan);
}

double OpeningCredit(int costMoney, int cheapMoney, double pay)
{
    // Left unrounded; SaveMember rounds the result to cents.
    return double(cheapMoney) / double(costMoney) * pay;
}

bool IsCountPayment(int pay, int costMoney)
{
    // The positive-price test comes first, so a price of 0 never reaches the modulo.
    return costMoney > 0 && pay % costMoney == 0;
}

QString CountPaymentRefusal(int costMoney, const QString &paymentText)
{
    const QString t = paymentText.trimmed();
    // Empty text counts as 0 and passes.
    bool ok = t.isEmpty();
    const double pay = ok ? 0 : t.toDouble(&ok);
    // The value must be finite, integral and below 1e9 in size before it is converted to int.
    if (ok && std::isfinite(pay) && std::floor(pay) == pay && std::abs(pay) < 1e9 && IsCountPayment(int(pay), costMoney))
        return {};
    return QStringLiteral("你输入的金额必须是：") + QString::number(costMoney) + QStringLiteral(" 倍数或者0！");
}

QString TransferRefusal(const QString &source, const QString &target, bool all, double amount, double balance)
{
    // Compared trimmed and checked before the empty target, so two empty numbers give the
    // self-transfer refusal.
    if (source.trimmed() == target.trimmed())
        return QStringLiteral("不能向自己卡上转帐!");
    if (target.trimmed().isEmpty())
        return QStringLiteral("请选择要转入的会员卡!");
    // A partial amount is compared on whole cents; a whole-balance transfer skips the check.
    if (!all && money::RoundCents(amount) > money::RoundCents(balance))
        return QStringLiteral("转出的金额不能大于转出卡的当前剩余金额!");
    return {};
}

QString NoCardRefusal(const QString &card, const QString &action)
{
    if (card.trimmed() != QLatin1String("0000"))
        return {};
    return QStringLiteral("0000为无卡会员,不能") + action + QStringLiteral("！");
}

bool OldPasswordMatches(const QString &stored, const QString &typed)
{
    return crypto::PasswordMatches(stored, typed);
}

QString PasswordConfirmRefusal(const QString &password, const QString &confirm)
{
    // An empty password passes whatever the confirmation holds.
    if (password.trimmed().isEmpty() || password.trimmed() == confirm.trimmed())
        return {};
    return QStringLiteral("两次输入的密码不一样，请重新输入!");
}

int PaymentScore(double pay, int costStand)
{
    if (costStand <= 0)
        return 0;
    // Half-even rounding: 155 / 10 = 15.5 gives 16, while 145 / 10 = 14.5 gives 14.
    return int(money::RoundHalfEven(pay / costStand));
}

QString MoneyOrUsesText(double value, int memberKind)
{
    return memberKind == CountCard ? QString::number(value, 'f', 0) : money::FormatMoney(value);
}

QString StyleRemark(const QString &kind, const QString &credit, const QString &costMoney, const QString &uses)
{
    auto orZero = [](const QString &s) { return s.isEmpty() ? QStringLiteral("0") : s; };
    if (kind == QLatin1String("01"))
        return QStringLiteral("交费100元相当于存入卡中") + orZero(credit) + QStringLiteral("元");
    if (kind == QLatin1String("02"))
        return QStringLiteral("交费") + orZero(costMoney) + QStringLiteral("元 可以消费") + orZero(uses)
             + QStringLiteral("次");
    return {};
}

std::optional<QString> LevelForScore(const QList<LevelBand> &bands, double score)
{
    std::optional<QString> best;
    for (const LevelBand &b : bands) {
        if (b.scoreUp <= score && score <= b.scoreDown) {
            const QString id = b.id.trimmed();
            // Among bands holding the score the lowest ID wins, compared without case and after
            // trimming.
            if (!best || id.compare(*best, Qt::CaseInsensitive) < 0)
                best = id;
        }
    }
    return best;
}

std::optional<QString> ApplyLevelUpgrade(db::Database &db, const QString &cardId, bool canUpgrade,
                                         const QString &currentLevel, double score)
{
    if (!canUpgrade)
        return std::nullopt;
    // The query already keeps only bands holding the score; LevelForScore picks one of them.
    const db::Result r = db.query(QStringLiteral("select ID,ScoreUp,ScoreDown from D_MemberLevel "
                                                 "where ScoreUp<=? and ScoreDown>=?"),
                                  {score, score});
    QList<LevelBand> bands;
    for (int i = 0; i < r.rowCount(); ++i)
        bands.append({r.value(i, 0).asString(), r.value(i, 1).asFloat(), r.value(i, 2).asFloat()});
    const std::optional<QString> level = LevelForScore(bands, score);
    // No band, or the same level as now, writes nothing.
    if (!level || *level == currentLevel.trimmed())
        return std::nullopt;
    db.exec(QStringLiteral("Update T_MemberInfo set CardLevel=? where CodeID=?"), {*level, cardId});
    return level;
}

void AwardReferrer(db::Database &db, const QString &referrer, const QString &newCard, int points)
{
    // Score is added in the statement to both memberScore and SumScore, nulls read as 0.
    db.exec(QStringLiteral("Update T_MemberInfo set memberScore=iif(isnull(memberScore),0,memberScore)+?,"
                           "SumScore=iif(isnull(SumScore),0,SumScore)+? where CodeID=?"),
            {points, points, referrer});
    books::RecordCard(db, referrer, 0, points, oplog::Entry(books::kReferral, {}, {}, newCard));
    oplog::Write(db, QStringLiteral("会员卡号：[") + referrer + QStringLiteral("] 介绍 [") + newCard
                     + QStringLiteral("]  获得") + QString::number(points) + QStringLiteral("积分"));
}

} // namespace cards
