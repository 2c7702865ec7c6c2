#pragma once
// Today's reminders: the reminders due today and the birthdays within the reminder
// window, and the switch that opens this window after every login.

#include "core/DialogUnit.h"

class DBGridEh;
class QCheckBox;
class QFrame;
class QLabel;

class TFrm_TipOffDay : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_TipOffDay(QWidget *parent = nullptr);

    DBGridEh *DBGridEh1 = nullptr;
    QFrame *RzPanel_Birthday = nullptr;
    QLabel *RzLab_Birthday = nullptr;
    DBGridEh *DBGridEh2 = nullptr;
    QCheckBox *RzChk_Select = nullptr;

public slots:
    void RzChk_SelectClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    bool m_shown = false;
};
