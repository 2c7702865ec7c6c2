#pragma once
// The reminder editor: the member, the content and the recurrence of a new reminder, or
// the changes to one, with its contact state and result.

#include "ReminderRules.h"
#include "core/DialogUnit.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

class TFrm_TipOffAdd : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_TipOffAdd(QWidget *parent = nullptr);

    // Modify mode for the reminder as listed (without it the editor adds one).
    void SetReminder(qint64 id, const QString &cardId, const QString &memberName, const QString &mode,
                     const QString &tipOffDate, const QString &content, const QString &state, const QString &result);
    bool ModifyMode() const { return m_id != 0; }

    // Handed back: true once the reminder is stored.
    bool Saved = false;

    QLineEdit *RzEd_CardID = nullptr;
    QPushButton *RzBit_Query = nullptr;
    QLineEdit *RzEd_CardName = nullptr;
    QLineEdit *RzEd_TipConent = nullptr;
    QComboBox *RzCmb_TipStyle = nullptr;
    QStackedWidget *Notebook1 = nullptr;
    QDateEdit *DT_1 = nullptr;
    QListWidget *RzChkList = nullptr;
    QComboBox *RzCmb_Month = nullptr;
    QComboBox *RzCmb_Year1 = nullptr;
    QComboBox *RzCmb_YearMonth = nullptr;
    QFrame *RzPanel_Result = nullptr;
    QComboBox *RzCmb_TipState = nullptr;
    QLineEdit *RzEd_Result = nullptr;
    QPushButton *RzBit_Ok = nullptr;

    // The recurrence the controls of the chosen mode describe.
    reminders::Recurrence ChosenRecurrence() const;

public slots:
    void RzBit_QueryClick();
    void RzBit_OkClick();
    void RzCmb_TipStyleChange();

private:
    void ShowRecurrence(const QString &mode, const QString &tipOffDate);

    qint64 m_id = 0;
};
