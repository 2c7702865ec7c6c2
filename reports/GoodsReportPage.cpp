/*
 * Builds one goods report page entirely from its GoodsPageSpec, which supplies the widget names,
 * labels, SQL pieces and grid columns. Filter gathers the widgets into a GoodsFilter; Open joins
 * the spec's select, optional source, condition and grouping into one statement and loads the
 * grid; Definition hands the same pieces to printing. The date edits exist only when the spec has
 * a date label, so From and To may be null and every use checks From first.
 */
#include "GoodsReportPage.h"

#include "core/DM.h"
#include "core/ReadProgress.h"
#include "core/DialogUnit.h"
#include "core/Routines.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GoodsReportPage::GoodsReportPage(GoodsPageSpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    // Returns the widget as QWidget *, hence the static_casts at each call.
    auto named = [](QWidget *w, const QString &name) {
        w->setObjectName(name);
        return w;
    };
    if (!m_spec.dateLabel.isEmpty()) {
        From = static_cast<QDateEdit *>(named(new QDateEdit(this), m_spec.fromName));
        To = static_cast<QDateEdit *>(named(new QDateEdit(this), m_spec.toName));
        for (QDateEdit *d : {From, To}) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        }
        To->setDate(QDate::currentDate());
        // From starts monthsBack months before today, so 1 gives the same day one month earlier,
        // and To starts on today.
        From->setDate(QDate::currentDate().addMonths(-m_spec.monthsBack));
        filters->addWidget(new QLabel(m_spec.dateLabel, this));
        filters->addWidget(From);
        filters->addWidget(new QLabel(QStringLiteral("到"), this));
        filters->addWidget(To);
    }
    Kind = static_cast<QComboBox *>(named(new QComboBox(this), m_spec.kindName));
    FillCombo(ConnectionString, QStringLiteral("select KindID,KindName from D_GoodsKind"), Kind);
    // "9999" is the value that kindCondition treats as all categories.
    Kind->insertItem(0, QStringLiteral("-所有类别-"), QStringLiteral("9999"));
    Kind->setCurrentIndex(0);
    Kind->setMinimumWidth(120);
    filters->addWidget(new QLabel(m_spec.kindLabel, this));
    filters->addWidget(Kind);
    Search = NewLineEdit(this, m_spec.searchName, 40);
    // textEdited fires only on user edits, so setText here does not re-enter the handler; the
    // cursor is put back because setText moves it to the end.
    if (m_spec.upperCaseSearch)
        connect(Search, &QLineEdit::textEdited, Search, [this](const QString &t) {
            const int pos = Search->cursorPosition();
            Search->setText(t.toUpper());
            Search->setCursorPosition(pos);
        });
    filters->addWidget(new QLabel(m_spec.searchLabel, this));
    filters->addWidget(Search, 1);
    Query = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("查询"), this), m_spec.queryName));
    Query->setToolTip(QStringLiteral("按选择好的条件查询"));
    filters->addWidget(Query);
    layout->addLayout(filters);

    Grid = new DBGridEh(this);
    Grid->setObjectName(m_spec.gridName);
    Grid->SetColumns(m_spec.columns);
    Grid->SetFooterCaption(QStringLiteral("合计"));
    layout->addWidget(Grid, 1);
    connect(Query, &QPushButton::clicked, this, [this] { Open(false); });
}

GoodsFilter GoodsReportPage::Filter() const
{
    GoodsFilter f;
    f.kind = ComboValue(Kind);
    f.search = Search->text();
    // Without date edits, f.from and f.to stay invalid QDates.
    if (From) {
        f.from = From->date();
        f.to = To->date();
    }
    return f;
}

void GoodsReportPage::Open(bool empty)
{
    const GoodsFilter f = Filter();
    // " where 1=0 " replaces the spec's condition, so the statement yields the columns and no
    // rows.
    const QString condition = empty ? QStringLiteral(" where 1=0 ") : m_spec.condition(f);
    const QString sql = m_spec.select + (m_spec.source ? m_spec.source(f) : QString()) + condition + m_spec.grouping;
    try {
        // The empty statement runs directly on Db() without the progress dialog.
        if (empty) {
            Grid->SetResult(Db().query(sql));
            return;
        }
        // The query runs through ReadProgress with a copy of the statement; when no result comes
        // back, the grid keeps its previous rows.
        std::optional<db::Result> rows = ReadProgress::Run<db::Result>(
            this, QStringLiteral("正在查询，请稍候..."), [sql](db::Database &d) { return d.query(sql); });
        if (rows)
            Grid->SetResult(std::move(*rows));
    } catch (const db::DbError &) {
        // A database error empties the grid without a message.
        Grid->SetResult({});
    }
}

ReportDefinition GoodsReportPage::Definition() const
{
    const GoodsFilter f = Filter();
    // The printed source is the spec's source for these filters when it has one, else the fixed
    // fromText; the subtitle uses the category as shown in the combo.
    return {m_spec.reportKey, m_spec.source ? m_spec.source(f) : m_spec.fromText, QStringLiteral(" "), m_spec.condition(f) + m_spec.grouping,
            m_spec.reportTitle, m_spec.subTitle(Kind->currentText(), f.from, f.to)};
}
