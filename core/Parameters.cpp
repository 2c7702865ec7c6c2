/*
 * Checks and writes the system parameters. Check refuses bad numbers and names the edit they
 * concern. Save runs Check, then writes the T_SysSet row and the IfInputPW key through IniWrite.
 * SaveAutoBackup writes the backup keys.
 */
#include "Parameters.h"
#include "Money.h"
#include "Routines.h"

#include <cmath>
#include <optional>

namespace parameters {

namespace {

// Empty text gives 0. Text that does not parse, or that parses to infinity or NaN, gives nothing.
std::optional<double> Number(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Result refuse(Result::Field field, const QString &why)
{
    return {Outcome::Refusal(why), field};
}

} // namespace

Result Check(const Input &in)
{
    if (!in.rowEdited)
        return {};
    const std::optional<double> costStand = Number(in.costStand), getScore = Number(in.getScore),
                                lessMoney = Number(in.lessMoney);
    if (costStand && *costStand < 0)
        return refuse(Result::CostStand, QStringLiteral("商品消费积分，消费金额不能为负数！"));
    // Each value is tested for a negative sign first, then for being whole and at most 99999999,
    // and unparsable text fails the second test. Example: "-3" gets the negative message, while
    // "12.5" (floor 12) and "abc" get the whole-number message.
    if (!costStand || std::floor(*costStand) != *costStand || *costStand > 99999999)
        return refuse(Result::CostStand, QStringLiteral("商品消费积分，消费金额必须是整数！"));
    if (getScore && *getScore < 0)
        return refuse(Result::GetScore, QStringLiteral("奖励积分不能为负数！"));
    if (!getScore || std::floor(*getScore) != *getScore || *getScore > 99999999)
        return refuse(Result::GetScore, QStringLiteral("奖励积分必须是整数！"));
    if (lessMoney && *lessMoney < 0)
        return refuse(Result::LessMoney, QStringLiteral("余额提醒设置中，余额少于数不能为负数！"));
    // The threshold may have decimals. Only its sign and the upper bound are checked here, and
    // Save rounds it to cents, so 12.345 is stored as 12.35.
    if (!lessMoney || *lessMoney > 99999999)
        return refuse(Result::LessMoney, QStringLiteral("余额提醒设置中，余额少于数必须是金额！"));
    return {};
}

Result Save(db::Database &db, const Input &in, const QString &configFile)
{
    Result checked = Check(in);
    if (!checked.outcome.stored())
        return checked;
    if (in.rowEdited) {
        // Flags are stored as 1 or 0. The numbers are parsed again from the text; Check has
        // already accepted them, so each yields a value, and the whole ones fit an int.
        auto yesNo = [](bool b) { return QVariant(b ? 1 : 0); };
        try {
            // One statement: stored whole or not at all.
            db.exec(QStringLiteral("update T_SysSet set IfUse_Birthday=?, KeepDay=?, IfUse_Balance=?, LessMoney=?, "
                                   "IfUse_RemindWin=?, IfUse_CostSocre=?, CostStand=?, GetScore=?, "
                                   "IfUse_AutoMoveUp=?, IfUse_LessZero=?, IfUse_ModiMoney=?, IfUse_Show=?, "
                                   "UnitName=?, IfUse_PrintPicket=?, IfUse_Oper=?, FootNote1=?, FootNote2=?, "
                                   "FootNote3=?, PrintName=?"),
                    {yesNo(in.birthday), in.keepDay, yesNo(in.balance), money::RoundCents(*Number(in.lessMoney)),
                     yesNo(in.remindWin), yesNo(in.costScore), int(*Number(in.costStand)), int(*Number(in.getScore)),
                     yesNo(in.autoMoveUp), yesNo(in.lessZero), yesNo(in.modiMoney), yesNo(in.showChange),
                     in.unitName, yesNo(in.printPicket), yesNo(in.printOperator), in.footNote1, in.footNote2,
                     in.footNote3, in.printName});
        } catch (const db::DbError &e) {
            return {Outcome::Failure(e.text())};
        }
    }
    // The key is written even when the row was not edited. If it fails after the row was stored,
    // the row stays but the Result reports a failure.
    if (!IniWrite(QStringLiteral("ParaSet"), QStringLiteral("IfInputPW"),
                  in.inputPassword ? QStringLiteral("1") : QStringLiteral("0"), configFile))
        return {Outcome::Failure(QStringLiteral("无法写入配置文件config.ini！"))};
    return {};
}

bool SaveAutoBackup(bool on, const QString &hour, const QString &configFile)
{
    if (!IniWrite(QStringLiteral("ParaSet"), QStringLiteral("IfAutoBack"), on ? QStringLiteral("1") : QStringLiteral("0"),
                  configFile))
        return false;
    // Turning backup off writes only IfAutoBack as 0 and leaves the stored hour unchanged.
    return !on || IniWrite(QStringLiteral("ParaSet"), QStringLiteral("IfAutoback_Clock"), hour, configFile);
}

} // namespace parameters
