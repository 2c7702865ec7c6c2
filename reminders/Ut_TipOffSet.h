#pragma once
// The reminder screen: lists and filters reminders, shows today's or all of them, adds,
// changes and deletes them, and lists the birthdays coming within the reminder window.

#include "Reminders.h"
#include "core/DialogUnit.h"

class DBGridEh;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_TipOffSet : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_TipOffSet(QWidget *parent = nullptr);

    QComboBox *RzCmb_TipState = nullptr;
    QComboBox *RzCmb_TipStyle = nullptr;
    QLineEdit *RzEd_Query = nullptr;
    QPushButton *RzBit_Query = nullptr;
    QPushButton *RzBit_CurDay = nullptr;
    QPushButton *RzBit_AllTipOff = nullptr;
    QPushButton *RzBit_TipOffAdd = nullptr;
    QPushButton *RzBit_Modi = nullptr;
    QPushButton *RzBit_TipOffDelete = nullptr;
    DBGridEh *DBGridEh1 = nullptr;
    QFrame *RzPanel_Birthday = nullptr;
    QLabel *RzLab_Birthday = nullptr;
    DBGridEh *DBGridEh2 = nullptr;

    // Opens the reminder list with this statement and remembers it for reloads.
    void OpenList(const reminders::ListQuery &query);
    // Reopens the list with its remembered statement.
    void ReloadList();
    void OpenBirthdays();

public slots:
    void RzBit_QueryClick();
    void RzBit_CurDayClick();
    void RzBit_AllTipOffClick();
    void RzBit_TipOffAddClick();
    void RzBit_ModiClick();
    void RzBit_TipOffDeleteClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void UpdateButtons();
    void ShowBirthdaysWhenUsed();

    reminders::ListQuery m_list;
    bool m_shown = false;
};
