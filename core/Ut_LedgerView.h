#pragma once
// The ledger of one card, goods or gift, newest change first, read-only: what the staff
// show a member who asks why the balance is what it is.

#include "DialogUnit.h"
#include "books/Books.h"

class DBGridEh;

class TFrm_LedgerView : public TfrmDialog {
    Q_OBJECT
public:
    // `countCard`: the amounts are uses, shown as whole numbers.
    TFrm_LedgerView(books::Account account, const QString &holder, const QString &name, bool countCard = false,
                    QWidget *parent = nullptr);

    DBGridEh *DBGridEh1 = nullptr;
};

// Opens the ledger of the holder modally.
void ShowLedger(QWidget *parent, books::Account account, const QString &holder, const QString &name,
                bool countCard = false);
