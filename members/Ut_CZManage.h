#pragma once
// Recharge records: the recharges of stored-value and count cards for a period, an
// operator and a card, with the card's current figures and the correction dialog.

#include "core/DialogUnit.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QVariantList>

class DBGridEh;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_CZManage : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_CZManage(QWidget *parent = nullptr);

    struct ListQuery {
        QString condition;   // after the FROM: the join and the filters
        QVariantList params;
    };
    // The records' condition: both days included whole; discount cards never.
    static ListQuery BuildQuery(const QDate &from, const QDate &to, const QString &operatorValue, const QString &card);
    // The whole list, newest first; the grid reads it in chunks as it is scrolled and
    // takes its footers from the database.
    static ListQuery ListStatement(const ListQuery &q);
    // The footer's count and sums of PayMoney and CheapMoney, over the same records: only
    // the member's kind is read beside each record, which an index holds.
    static ListQuery TotalsStatement(const ListQuery &q);

    QDateEdit *RzDT_From = nullptr;
    QDateEdit *RzDT_End = nullptr;
    QComboBox *RzCmb_OperMan = nullptr;
    QLineEdit *RzEd_QueryID = nullptr;
    QPushButton *RzBit_CXRY = nullptr;
    QPushButton *RzBit_Query = nullptr;
    QLineEdit *RzEd_CardName = nullptr;
    QLineEdit *RzEd_CardID = nullptr;
    QLineEdit *RzEd_CardMoney = nullptr;
    QLineEdit *RzEd_CardSum = nullptr;
    QLineEdit *RzEd_Score = nullptr;
    QLabel *RzLab_Money = nullptr;
    QLabel *RzLabel6 = nullptr;
    QPushButton *RzBit_TZ = nullptr;
    QPushButton *RzBit_ReportSet = nullptr;
    DBGridEh *DBGridEh1 = nullptr;

    // Opening: operator list, last month, empty list. Runs once.
    void FormShow();

public slots:
    void RzBit_QueryClick();
    void RzBit_CXRYClick();
    void RzBit_TZClick();
    // The recharge report (preview, print, Excel) of the rows of the last query.
    void RzBit_ReportSetClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Reopen();
    void ShowCard();

    ListQuery m_query;
    // The filters of the last query, for the report of its rows.
    QDate m_from, m_to;
    QString m_operator, m_operatorName, m_card;
    bool m_shown = false;
    bool m_reopening = false;
    // The card of the current row, as read for the card panel.
    QString m_kind, m_style;
    double m_balance = 0;
};
