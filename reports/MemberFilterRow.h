#pragma once
// The filter row shared by the member and consumption report pages: card kind, level,
// date range and search text with the query button.

#include "SpendReports.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

struct MemberFilterRow {
    QComboBox *kind, *level;
    QDateEdit *from, *to;
    QLineEdit *search;
    QPushButton *query;
    MemberFilter filter() const;
};

// Controls named RzCmb_<prefix>CardKind, RzCmb_<prefix>CardLevel, RzDT_<prefix>From,
// RzDT_<prefix>End, RzEd_<prefix>Query and RzBit_<prefix>Query; one month back to today.
MemberFilterRow AddMemberFilters(QWidget *page, QVBoxLayout *layout, const QString &prefix, const QString &dateLabel);
