/*
 * Asks for a member card's password in a small modal dialog and reports whether the user got past
 * it. Ask builds the dialog, hands it the card's stored password and runs it through
 * Messages::Exec. It then returns Accepted. Pressing OK, or Enter in the edit, runs RzBit_okClick.
 * That check accepts either the card's password, stored as a hash or as older plain text, or the
 * current operator's password when the logged-in user code is "admin". Cancel records a refusal.
 */
#include "Ut_PutOutPassWord.h"
#include "platform/crypto/PasswordHash.h"
#include "core/Operators.h"
#include "core/DM.h"
#include "core/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TFrm_PutOutPassWord::TFrm_PutOutPassWord(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_PutOutPassWord"));
    SetTitle(QStringLiteral("输入会员卡密码"));
    Panel2->hide();

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(20, 16, 20, 12);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("会员卡密码"), Body()));
    RzEd_PassWord = new QLineEdit(Body());
    RzEd_PassWord->setObjectName(QStringLiteral("RzEd_PassWord"));
    RzEd_PassWord->setEchoMode(QLineEdit::Password);
    row->addWidget(RzEd_PassWord, 1);
    lay->addLayout(row);
    auto *note = new QLabel(QStringLiteral("注：用管理员登录，输入管理员密码也可进入"), Body());
    note->setStyleSheet(QStringLiteral("color: red;"));
    lay->addWidget(note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    RzBit_ok = new QPushButton(QStringLiteral("确定"), Body());
    RzBit_ok->setObjectName(QStringLiteral("RzBit_ok"));
    RzBit_Cancel = new QPushButton(QStringLiteral("取消"), Body());
    RzBit_Cancel->setObjectName(QStringLiteral("RzBit_Cancel"));
    buttons->addWidget(RzBit_ok);
    buttons->addWidget(RzBit_Cancel);
    lay->addLayout(buttons);
    setFixedSize(330, 170);

    connect(RzBit_ok, &QPushButton::clicked, this, &TFrm_PutOutPassWord::RzBit_okClick);
    // Enter in the password edit runs the same check as OK; keyPressEvent below swallows the key,
    // so the dialog's own Enter handling does not also act on it.
    connect(RzEd_PassWord, &QLineEdit::returnPressed, this, &TFrm_PutOutPassWord::RzBit_okClick);
    connect(RzBit_Cancel, &QPushButton::clicked, this, [this] {
        Accepted = false;
        reject();
    });
}

bool TFrm_PutOutPassWord::Ask(const QString &cardPassword, QWidget *parent)
{
    // The dialog is owned here and destroyed when Ask returns, so its answer must be read before
    // then.
    auto dlg = std::make_unique<TFrm_PutOutPassWord>(parent);
    dlg->CardPassword = cardPassword;
    Messages::Exec(dlg.get());
    // Accepted is the answer, not the result of the exec call: RzBit_okClick sets it true on a
    // match and Cancel sets it false.
    return dlg->Accepted;
}

void TFrm_PutOutPassWord::RzBit_okClick()
{
    // Surrounding spaces are dropped. PasswordMatches also trims a plain-text stored value, so "
    // 123 " typed against a stored "123" matches.
    const QString entered = RzEd_PassWord->text().trimmed();
    // The override applies only when the user code is exactly "admin", compared case-sensitively,
    // and the text is that operator's current password.
    const bool admin = CurUserCode == QLatin1String("admin") && operators::IsCurrentPassword(entered);
    if (crypto::PasswordMatches(CardPassword, entered) || admin) {
        Accepted = true;
        accept();
        return;
    }
    // On a wrong password the dialog stays open with the typed text in place and focus back in the
    // edit for another try.
    RzEd_PassWord->setFocus();
    Messages::Info(QStringLiteral("你输入的密码不正确！"));
}

void TFrm_PutOutPassWord::keyPressEvent(QKeyEvent *event)
{
    // Enter in the edit is the OK button (handled by returnPressed), not "next control".
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == RzEd_PassWord)
        return;
    // Every other key, and Enter outside the edit, gets the base dialog's handling.
    TfrmDialog::keyPressEvent(event);
}
