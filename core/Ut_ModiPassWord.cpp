/*
 * Dialog that lets the signed-in user change their own password. The constructor lays out the user
 * name and three masked fields, and the button handler checks the old password, then that the two
 * new entries match, then asks for confirmation before storing the new one.
 */
#include "Ut_ModiPassWord.h"
#include "Operators.h"
#include "DM.h"
#include "Messages.h"
#include "Pictures.h"
#include "Routines.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrm_ModiPassWord::TFrm_ModiPassWord(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ModiPassWord"));
    SetTitle(QStringLiteral("修改密码"));
    Image1->setPixmap(Pictures::Glyph(QStringLiteral("key"), 36, QColor(10, 36, 106)));

    auto *grid = new QGridLayout(Body());
    grid->setContentsMargins(40, 20, 40, 16);
    grid->setVerticalSpacing(12);
    // Puts a right-aligned caption in column 0 and its field in column 1 of the given row, so the
    // four rows line up as a form.
    auto addRow = [&](int row, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, Body());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    // The name is read once when the dialog is built, so the label shows the user who was signed
    // in at that moment.
    RzLab_UserName = new QLabel(CurUserName, Body());
    RzLab_UserName->setObjectName(QStringLiteral("RzLab_UserName"));
    addRow(0, QStringLiteral("用户名："), RzLab_UserName);
    auto passwordEdit = [this](const char *name, int maxLength) {
        QLineEdit *e = NewLineEdit(Body(), QString::fromLatin1(name), maxLength);
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(180);
        return e;
    };
    RzEd_Pass = passwordEdit("RzEd_Pass", 20);
    RzEd_NewPass = passwordEdit("RzEd_NewPass", 20);
    RzEd_NewPassOk = passwordEdit("RzEd_NewPassOk", 0);
    addRow(1, QStringLiteral("原密码："), RzEd_Pass);
    addRow(2, QStringLiteral("新密码："), RzEd_NewPass);
    addRow(3, QStringLiteral("再确认一次："), RzEd_NewPassOk);

    RzBit_OK = AddBottomButton(QStringLiteral("RzBit_OK"), QStringLiteral("修改"), QStringLiteral("确定修改密码"));
    connect(RzBit_OK, &QPushButton::clicked, this, &TFrm_ModiPassWord::RzBit_OKClick);

    setFixedSize(380, 260);
    // Focus starts on the old password because that is the first thing the handler checks.
    RzEd_Pass->setFocus();
}

void TFrm_ModiPassWord::RzBit_OKClick()
{
    auto ask = [](const QString &text) {
        Messages::Show(text, QStringLiteral("提示"), Messages::Icon::Question);
    };
    // The old password is passed as typed, untrimmed. When it is wrong, the handler stops here
    // without comparing the new entries, and focus returns to that field.
    if (!operators::IsCurrentPassword(RzEd_Pass->text())) {
        ask(QStringLiteral("你输入的原密码不正确，请重新输入..."));
        RzEd_Pass->setFocus();
        return;
    }
    // Both new entries are trimmed before they are compared and stored. For example, "abc " and
    // "abc" match, and "abc" is what gets saved.
    const QString newPassword = RzEd_NewPass->text().trimmed();
    if (newPassword != RzEd_NewPassOk->text().trimmed()) {
        ask(QStringLiteral("你输入的两次新密码不一样，请重新输入..."));
        RzEd_NewPass->setFocus();
        return;
    }
    // Declining leaves the dialog open with every entry kept.
    if (!Messages::Ask(QStringLiteral("你确定要修改密码?"), Messages::Icon::Question))
        return;
    // The dialog closes with an accepted result only after the store succeeds; a failure shows an
    // error and keeps it open for another try.
    if (operators::ChangeOwnPassword(Db(), newPassword)) {
        ask(QStringLiteral("密码修改成功！"));
        accept();
    } else {
        Messages::Error(QStringLiteral("密码修改不成功！"));
    }
}
