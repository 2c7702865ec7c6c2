#pragma once
// Member lookup pop-up: lists the cards that match a search text and hands back the
// one the operator picks.

#include "core/DialogUnit.h"
#include "members/MemberSearch.h"

#include <QString>
#include <QVariantList>

class DBGridEh;
class QLineEdit;
class QPushButton;

// What the desk matches a search text on: card number, mobile, name, identity number
// and pinyin initials.
inline constexpr int kDeskSearch =
    members::ByCard | members::ByMobile | members::ByName | members::ByIdCard | members::BySpell;

class TFrm_BackCodeName : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_BackCodeName(QWidget *parent = nullptr);

    // Handed over.
    QString SearchText;
    int Top = -1;
    int Left = -1;
    // Handed back.
    bool Selected = false;
    QString SelCodeID;
    QString SelName;

    DBGridEh *DBGridEh1 = nullptr;
    QLineEdit *Lab_Query = nullptr;
    QPushButton *RzBit_Ok = nullptr;

    void RzBit_OkClick();
    void Lab_QueryChange();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenList(const QString &condition, const QVariantList &params);
    void ChooseSingleRow();
};
