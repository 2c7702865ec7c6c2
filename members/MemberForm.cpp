/*
 * Checks the member editor's input in two stages and manages the photograph file that goes with a
 * member. CheckMemberFields runs on the typed texts, and CheckMemberPayment runs after the card
 * number is found free. Each returns the first refusal in its order, or a result whose field is
 * None. CopyLocalPhoto and RemoveReplacedPhoto put the photograph file in place before a save and
 * remove the replaced one after it.
 */
#include "MemberForm.h"
#include "CardOperations.h"
#include "CardRules.h"
#include "core/Routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace members {

MemberFormCheck CheckMemberFields(const QString &card, const QString &name, bool styleListed, const QString &idCard)
{
    if (card.trimmed().isEmpty())
        return {MemberFormCheck::Card, QStringLiteral("会员卡号不能为空!"), MemberFormCheck::CardWarning};
    if (name.trimmed().isEmpty())
        return {MemberFormCheck::Name, QStringLiteral("会员姓名不能为空!")};
    if (!styleListed)
        return {MemberFormCheck::Style, QStringLiteral("请选择优惠方式!")};
    if (!idCard.trimmed().isEmpty()) {
        const QString check = CheckIdCard(idCard.trimmed());
        // CheckIdCard passes with the text "OK"; any other text is itself the message shown.
        if (check != QLatin1String("OK"))
            return {MemberFormCheck::IdCard, check, MemberFormCheck::Notice};
    }
    return {};
}

MemberFormCheck CheckMemberPayment(bool adding, const QString &style, const QString &password, const QString &confirm,
                                   cards::CardKind kind, const QString &amount, int styleCost)
{
    if (style.trimmed().isEmpty())
        return {MemberFormCheck::Style, QStringLiteral("请选择\"优惠方式\"!")};
    if (!password.isEmpty() && password != confirm)
        return {MemberFormCheck::Password, QStringLiteral("两次输入的密码不一样，请重新输入!")};
    // Edits and discount cards stop here, so only a new stored-value or count card has its opening
    // payment checked.
    if (!adding || kind == cards::DiscountCard)
        return {};
    if (!cards::StyleUsable(styleCost))
        return {MemberFormCheck::Style, QStringLiteral("所选优惠方式的交费金额为0，无法计算卡内金额！请先在“会员卡类型设置”中修改该优惠方式。")};
    if (kind == cards::CountCard) {
        const QString why = cards::CountPaymentRefusal(styleCost, amount);
        if (!why.isEmpty())
            return {MemberFormCheck::Amount, why, MemberFormCheck::Plain};
    }
    return {};
}

PhotoCopy CopyLocalPhoto(const QString &source, const QString &pictureFolder, const QString &card)
{
    PhotoCopy c;
    const QFileInfo from(source);
    // A source "pics/a.JPG" for card 1001 gives "1001.JPG"; a source without a suffix gives just
    // "1001".
    c.fileName = card + (from.suffix().isEmpty() ? QString() : QLatin1Char('.') + from.suffix());
    const QString target = pictureFolder + c.fileName;
    QDir().mkpath(pictureFolder);
    // Choosing the file already in the folder would otherwise remove it below before copying from
    // it.
    if (QFileInfo(target).absoluteFilePath() == from.absoluteFilePath())
        return c;
    QFile::remove(target);
    if (!QFile::copy(from.absoluteFilePath(), target)) {
        c.ok = false;
        c.failure = QStringLiteral("照片文件复制失败：") + from.absoluteFilePath();
        return c;
    }
    c.copied = target;
    return c;
}

void RemoveReplacedPhoto(const QString &pictureFolder, const QString &oldName, const QString &newName)
{
    // Names differing only in case count as the same file and are kept.
    if (!oldName.isEmpty() && newName.compare(oldName, Qt::CaseInsensitive) != 0)
        QFile::remove(pictureFolder + oldName);
}

} // namespace members
