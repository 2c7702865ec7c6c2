/*
 * Validates and stores member levels (D_MemberLevel) and discount styles (D_CardCheapStyle). Check
 * functions judge the typed text alone and name the Field a refusal concerns; Save functions run
 * that check, then inside Atomically refuse a built-in row, make sure a new or changed code is
 * free, and insert or update. Delete functions refuse built-in rows and, for styles, any style a
 * member still holds. A Field found inside the transaction leaves it through a captured variable.
 */
#include "CardSettings.h"
#include "CardRules.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cardsettings {

namespace {

Result refuse(Field field, const QString &why)
{
    return {Outcome::Refusal(why), field};
}

// A whole number of at most 8 digits; nothing for any other text.
std::optional<double> EightDigits(const QString &text)
{
    // The text is parsed as a number first, so "12.0" or "1e3" passes as long as the value is
    // whole and within range.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > kMaxEightDigits || std::floor(v) != v)
        return std::nullopt;
    return v;
}

std::optional<int> Amount(const QString &text)
{
    // An empty amount counts as 0.
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<double> v = EightDigits(text);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// The code check of a new or changed code: refused with `taken` when a row has it, with
// `invalid` when the check itself fails.
std::optional<Result> CodeTaken(db::Database &db, const QString &sql, const QString &code, Field field,
                                const QString &taken, const QString &invalid)
{
    try {
        // No row means the code is free.
        if (db.query(sql, {code}).isEmpty())
            return std::nullopt;
        return refuse(field, taken);
    } catch (const db::DbError &) {
        return refuse(field, invalid);
    }
}

bool BuiltIn(db::Database &db, const QString &sql, const QString &code)
{
    const db::Result r = db.query(sql, {code});
    // Built-in only when the first row's flag is 1; a missing row is not built-in.
    return !r.isEmpty() && r.value(0, 0).asInt() == 1;
}

const QString kNotChangeable = QStringLiteral("系统内置的项目不能修改或删除！");

} // namespace

double StoredRate(double typed)
{
    // Clamped to 0..1 and then rounded to two decimals: 0.856 → 0.86, 1.5 → 1.00, −0.2 → 0.00.
    return std::round(std::clamp(typed, 0.0, 1.0) * 100) / 100;
}

Result CheckLevel(const LevelInput &l)
{
    // Fields are checked in form order and the first failure names the field to focus.
    if (l.id.trimmed().isEmpty())
        return refuse(Field::LevelId, QStringLiteral("会员卡ID不能为空！请输入..."));
    if (l.name.trimmed().isEmpty())
        return refuse(Field::LevelName, QStringLiteral("级别名称不能为空！请输入..."));
    if (l.rate.trimmed().isEmpty())
        return refuse(Field::LevelRate, QStringLiteral("折扣率不能为空！请输入..."));
    bool ok = false;
    const double rate = l.rate.trimmed().toDouble(&ok);
    // The rate is only required to be a number here; StoredRate brings it into 0..1 when saving.
    if (!ok || !std::isfinite(rate))
        return refuse(Field::LevelRate, QStringLiteral("折扣率必须是0到1之间的数字！"));
    // Either bound missing focuses the lower-bound field.
    if (l.scoreUp.trimmed().isEmpty() || l.scoreDown.trimmed().isEmpty())
        return refuse(Field::LevelScoreUp, QStringLiteral("积分区间不能为空！"));
    const std::optional<double> up = EightDigits(l.scoreUp), down = EightDigits(l.scoreDown);
    if (!up)
        return refuse(Field::LevelScoreUp, QStringLiteral("积分必须是不超过8位的整数！"));
    if (!down)
        return refuse(Field::LevelScoreDown, QStringLiteral("积分必须是不超过8位的整数！"));
    // Equal bounds are allowed; only a lower bound above the upper is refused.
    if (*up > *down)
        return refuse(Field::LevelScoreDown, QStringLiteral("积分区间 \"上线积分\"不能比\"下线积分\"小！请修改..."));
    return {};
}

Result SaveLevel(db::Database &db, const LevelInput &l)
{
    Result checked = CheckLevel(l);
    if (!checked.stored())
        return checked;
    const QString id = l.id.trimmed();
    const QString original = l.originalId.trimmed();
    // CheckLevel has already passed, so the reparsed values are present and can be dereferenced.
    const double rate = StoredRate(l.rate.trimmed().toDouble());
    const double up = *EightDigits(l.scoreUp), down = *EightDigits(l.scoreDown);
    Field field = Field::None;
    const Outcome o = Atomically(db, [&] {
        // The built-in test uses the code the row had when it was opened.
        if (!original.isEmpty()
            && BuiltIn(db, QStringLiteral("select SysSet from D_MemberLevel where ID=?"), original))
            return Outcome::Refusal(kNotChangeable);
        // Codes are checked only for a new row or a changed ID.
        if (original.isEmpty() || id != original) {
            if (const auto taken = CodeTaken(db, QStringLiteral(" select ID from D_MemberLevel where ID=?"), id,
                                             Field::LevelId,
                                             QStringLiteral("你输入的会员卡ID已经存在，请再输入一个ID号！"),
                                             QStringLiteral("你输入的会员卡ID号不正确，请再输入一个ID号！"))) {
                field = taken->field;
                return taken->outcome;
            }
        }
        // A saved level is always marked not built-in, on insert and on update.
        if (original.isEmpty()) {
            db.exec(QStringLiteral("insert into D_MemberLevel(ID,UserName,rate,ScoreUp,ScoreDown,SysSet) "
                                   "values(?,?,?,?,?,0)"),
                    {id, l.name, rate, up, down});
        } else if (db.exec(QStringLiteral("update D_MemberLevel set ID=?,UserName=?,rate=?,ScoreUp=?,ScoreDown=?,SysSet=0 "
                                          "where ID=?"),
                           {id, l.name, rate, up, down, original})
                   != 1) {
            // An update touching anything but one row means the opened row is gone.
            return Outcome::Refusal(QStringLiteral("此会员卡级别已不存在，请重新打开本窗口！"));
        }
        return Outcome();
    });
    // Field stays None unless the code check set it.
    return {o, field};
}

Result DeleteLevel(db::Database &db, const QString &id)
{
    return {Atomically(db, [&] {
        // Deleting an ID that has no row is not refused.
        if (BuiltIn(db, QStringLiteral("select SysSet from D_MemberLevel where ID=?"), id))
            return Outcome::Refusal(kNotChangeable);
        db.exec(QStringLiteral("delete from D_MemberLevel where ID=?"), {id});
        return Outcome();
    })};
}

// Only kind "02" requires a price; the credit must parse, and empty passes as 0.
Result CheckStyle(const StyleInput &s)
{
    if (s.id.trimmed().isEmpty())
        return refuse(Field::StyleId, QStringLiteral("优惠编号ID不能为空,且不能重复！"));
    if (s.name.trimmed().isEmpty())
        return refuse(Field::StyleName, QStringLiteral("优惠项目名称不能为空！"));
    if (s.kind.trimmed().isEmpty())
        return refuse(Field::StyleKind, QStringLiteral("请选择优惠种类！"));
    if (!Amount(s.cheapMoney))
        return refuse(Field::StyleCredit, QStringLiteral("金额和次数必须是不超过8位的整数！"));
    if (s.kind.trimmed() == QLatin1String("02")) {
        const std::optional<int> cost = Amount(s.costMoney);
        if (!cost)
            return refuse(Field::StyleCost, QStringLiteral("金额和次数必须是不超过8位的整数！"));
        // Recharges divide by the price of a block of uses.
        if (!cards::StyleUsable(*cost))
            return refuse(Field::StyleCost, QStringLiteral("计次消费的交费金额不能为空或者为0！请输入..."));
    }
    return {};
}

Result SaveStyle(db::Database &db, const StyleInput &s)
{
    Result checked = CheckStyle(s);
    if (!checked.stored())
        return checked;
    const QString id = s.id.trimmed();
    const QString original = s.originalId.trimmed();
    const QString kind = s.kind.trimmed();
    const int cheap = *Amount(s.cheapMoney);
    // Styles of any kind other than "02" are stored with a price of 100, so 120 in CheapMoney
    // credits 120 yuan per 100 paid.
    const int cost = kind == QLatin1String("02") ? *Amount(s.costMoney) : 100;
    // The credit text is passed both as the amount and as the uses, since one field holds either
    // for the two kinds.
    const QString remark = cards::StyleRemark(kind, s.cheapMoney.trimmed(), s.costMoney.trimmed(), s.cheapMoney.trimmed());
    Field field = Field::None;
    const Outcome o = Atomically(db, [&] {
        if (!original.isEmpty()
            && BuiltIn(db, QStringLiteral("select sysSet from D_CardCheapStyle where CheapID=?"), original))
            return Outcome::Refusal(kNotChangeable);
        if (original.isEmpty() || id != original) {
            if (const auto taken = CodeTaken(db, QStringLiteral(" select CheapID from D_CardCheapStyle where CheapID=?"),
                                             id, Field::StyleId,
                                             QStringLiteral("你输入的优惠编号ID已经存在，请再输入一个ID号！"),
                                             QStringLiteral("你输入的优惠编号ID不正确，请再输入一个ID号！"))) {
                field = taken->field;
                return taken->outcome;
            }
        }
        if (original.isEmpty()) {
            db.exec(QStringLiteral("insert into D_CardCheapStyle(CheapID,CheapKind,CheapName,CostMoney,CheapMoney,"
                                   "ReMark,sysSet) values(?,?,?,?,?,?,0)"),
                    {id, kind, s.name, cost, cheap, remark});
        } else if (db.exec(QStringLiteral("update D_CardCheapStyle set CheapID=?,CheapKind=?,CheapName=?,CostMoney=?,"
                                          "CheapMoney=?,ReMark=?,sysSet=0 where CheapID=?"),
                           {id, kind, s.name, cost, cheap, remark, original})
                   != 1) {
            return Outcome::Refusal(QStringLiteral("此优惠方式已不存在，请重新打开本窗口！"));
        }
        return Outcome();
    });
    return {o, field};
}

bool StyleInUse(db::Database &db, const QString &id)
{
    // True when any member still has this style as its CheapMode.
    return !db.query(QStringLiteral("Select CheapMode from T_MemberInfo where CheapMode=?"), {id}).isEmpty();
}

Result DeleteStyle(db::Database &db, const QString &id)
{
    return {Atomically(db, [&] {
        if (BuiltIn(db, QStringLiteral("select sysSet from D_CardCheapStyle where CheapID=?"), id))
            return Outcome::Refusal(kNotChangeable);
        // The in-use check comes after the built-in one, so a built-in style gets that refusal
        // first.
        if (StyleInUse(db, id))
            return Outcome::Refusal(QStringLiteral("会员卡中现在有此优惠方式不能删除！"));
        db.exec(QStringLiteral("delete from D_CardCheapStyle where CheapID=?"), {id});
        return Outcome();
    })};
}

} // namespace cardsettings
