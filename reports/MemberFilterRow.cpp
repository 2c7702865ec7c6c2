/*
 * Builds the shared filter row of a report page as a grid appended to the caller's layout, and
 * reads it back as a MemberFilter. AddMemberFilters creates two combos, two date edits, a search
 * edit and a query button as children of page. It names each one with the caller's prefix, so
 * several pages can each hold their own row, and returns the widget pointers by value. filter()
 * later reads those same widgets, so a row is only usable while its page lives.
 */
#include "MemberFilterRow.h"

#include "core/Clock.h"
#include "core/DM.h"
#include "core/DialogUnit.h"
#include "core/Routines.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

MemberFilterRow AddMemberFilters(QWidget *page, QVBoxLayout *layout, const QString &prefix, const QString &dateLabel)
{
    auto *g = new QGridLayout;
    MemberFilterRow r;
    r.kind = new QComboBox(page);
    r.kind->setObjectName(QStringLiteral("RzCmb_%1CardKind").arg(prefix));
    // The kind list comes from the card kind table, and an "all" entry carrying item data "9999"
    // is then put at index 0 and selected; the SpendReports conditions skip that value.
    FillCombo(ConnectionString, QStringLiteral("select CardID,CardKind from D_MemberCardKind"), r.kind);
    r.kind->insertItem(0, QStringLiteral("-所有类型-"), QStringLiteral("9999"));
    r.kind->setCurrentIndex(0);
    r.level = new QComboBox(page);
    r.level->setObjectName(QStringLiteral("RzCmb_%1CardLevel").arg(prefix));
    FillCombo(ConnectionString, QStringLiteral("select ID,UserName from D_MemberLevel"), r.level);
    r.level->insertItem(0, QStringLiteral("-所有状态-"), QStringLiteral("9999"));
    r.level->setCurrentIndex(0);
    // By default the range runs from the same day one month back to today. QDate::addMonths moves
    // a 31st back to the last day of a shorter month.
    const QDateTime now = Clock::now();
    r.from = new QDateEdit(now.date().addMonths(-1), page);
    r.from->setObjectName(QStringLiteral("RzDT_%1From").arg(prefix));
    r.to = new QDateEdit(now.date(), page);
    r.to->setObjectName(QStringLiteral("RzDT_%1End").arg(prefix));
    for (QDateEdit *d : {r.from, r.to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    r.search = NewLineEdit(page, QStringLiteral("RzEd_%1Query").arg(prefix), 40);
    r.query = new QPushButton(QStringLiteral("查询"), page);
    r.query->setObjectName(QStringLiteral("RzBit_%1Query").arg(prefix));
    r.query->setToolTip(QStringLiteral("按选择好的条件查询"));
    // Row 0 holds kind, level and search in columns 1, 3 and 5 with their labels before them. Row
    // 1 holds the date range and the query button. Column 5 stretches, so the search field and
    // button take the spare width.
    g->addWidget(new QLabel(QStringLiteral("会员卡类型："), page), 0, 0);
    g->addWidget(r.kind, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("会员卡级别："), page), 0, 2);
    g->addWidget(r.level, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("请输入会员卡号或者姓名："), page), 0, 4);
    g->addWidget(r.search, 0, 5);
    g->addWidget(new QLabel(dateLabel, page), 1, 0);
    g->addWidget(r.from, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("到"), page), 1, 2, Qt::AlignRight);
    g->addWidget(r.to, 1, 3);
    g->addWidget(r.query, 1, 5, Qt::AlignRight);
    g->setColumnStretch(5, 1);
    layout->addLayout(g);
    return r;
}

MemberFilter MemberFilterRow::filter() const
{
    // Both combos give their item data, which is "9999" for the "all" entries, and the search text
    // is passed untrimmed; the conditions built from it do the trimming.
    return {ComboValue(kind), ComboValue(level), from->date(), to->date(), search->text()};
}
