#pragma once
// The member editor's rules without a window: what it checks before a save, in its order,
// and the photograph files it copies and removes.

#include "core/CardKind.h"

#include <QString>

namespace members {

struct MemberFormCheck {
    enum Field { None, Card, Name, Style, IdCard, Password, Amount };
    // How the editor shows the refusal: a warning, the card number's warning (caption
    // "警告", information icon), a notice ("提示") or a plain box.
    enum Box { Warning, CardWarning, Notice, Plain };
    Field field = None;
    QString message;
    Box box = Warning;
    bool ok() const { return field == None; }
};

// The checks before anything is read: card number and name given, a style in the list,
// an ID card number that passes CheckIdCard.
MemberFormCheck CheckMemberFields(const QString &card, const QString &name, bool styleListed, const QString &idCard);
// The checks after the card number was found free: a style chosen, the two passwords
// alike, and for a new stored-value or count card an opening payment the style can
// credit (a count card's a multiple of its price; empty counts as 0).
MemberFormCheck CheckMemberPayment(bool adding, const QString &style, const QString &password, const QString &confirm,
                                   cards::CardKind kind, const QString &amount, int styleCost);

struct PhotoCopy {
    bool ok = true;
    QString fileName;   // the member's photograph: card number and the source's suffix
    QString copied;     // the file made, to remove again when the save fails
    QString failure;    // why the copy failed
};
// Copies a picture chosen from a local file into the photograph folder under the card
// number (an older file of that name is replaced).
PhotoCopy CopyLocalPhoto(const QString &source, const QString &pictureFolder, const QString &card);
// After a stored save: the file of a replaced or cleared photograph is no longer referenced.
void RemoveReplacedPhoto(const QString &pictureFolder, const QString &oldName, const QString &newName);

} // namespace members
