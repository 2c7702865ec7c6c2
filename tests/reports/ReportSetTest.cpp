// Report definitions: the statement of the chosen columns, the field settings dialog
// writing through to T_PrintSet, and the report built from the chosen columns.

#include "support/TestEnv.h"

#include "core/DBGridEh.h"
#include "core/ScreenRegistry.h"
#include "platform/db/RowCache.h"
#include "platform/report/PreviewWindow.h"
#include "reports/Register.h"
#include "reports/ReportFields.h"
#include "reports/Ut_ReportManage.h"
#include "reports/Ut_ReportSet.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

namespace {

using report::UnitsPerCm;

// Covers the report-definition side: PrintFieldSql turns the T_PrintSet rows marked ifPrint into a
// select statement plus comma-separated widths and placements, ColumnsFromLists and
// BuildColumnReport turn those into a report template, and TFrm_ReportSet lets the user choose and
// edit the printed columns. The fixture logs in as admin, registers the report screens and inserts
// three members; Choose then rewrites ifPrint for one definition, so each test starts from a known
// selection. Dialog edits reach T_PrintSet only when the current grid row changes or the dialog
// closes, which is why tests move the cell and call Settle before reading the table. kCostFrom is
// the from clause used for the T_CostInfo definition.
const QString kCostFrom = QStringLiteral("T_MemberCostInfo a ,T_MemberInfo b");

class ReportSetTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        RegisterReportScreens();
        // Member 1002's name holds a quote, written as '' inside the SQL literal.
        db().execScript(QStringLiteral(
            "INSERT INTO T_MemberInfo (CodeID, memberName, memberKind, CardLevel, sex, CurState, CurMoney, memberScore) VALUES"
            " ('1001','张三',2,'00','男',1,120.5,10), ('1002','O''Brien',2,'00','女',1,8,3), ('1003','李四',1,'00','男',1,0,0);"));
    }

    // Prints exactly the given columns of a definition.
    void Choose(const QString &key, const QList<int> &ids)
    {
        // Clears every column of the definition first, then marks only the given T_PrintSet IDs,
        // which are row IDs rather than positions.
        db().exec(QStringLiteral("update T_PrintSet set ifPrint=0 where BelongReport=?"), {key});
        for (int id : ids)
            db().exec(QStringLiteral("update T_PrintSet set ifPrint=1 where ID=?"), {id});
    }

    std::unique_ptr<TFrm_ReportSet> OpenDialog(const QString &tail = QString())
    {
        auto d = std::make_unique<TFrm_ReportSet>();
        // The definition names the key and from table T_MemberInfo, alias a, the optional tail,
        // and the title and subtitle; the title appears in Label1.
        d->SetDefinition({QStringLiteral("T_MemberInfo"), QStringLiteral("T_MemberInfo"), QStringLiteral("a"), tail,
                          QStringLiteral("会 员 基 本 信 息"), QStringLiteral("会员卡类型：-所有类型-")});
        d->show();
        return d;
    }

    static QStringList SelectedNames(TFrm_ReportSet *d)
    {
        QStringList names;
        // DBGridEh2 holds the chosen columns, with the field name in column 0.
        for (int r = 0; r < d->DBGridEh2->rowCount(); ++r)
            names << d->DBGridEh2->item(r, 0)->text();
        return names;
    }

    static int AvailableRowOf(TFrm_ReportSet *d, int id)
    {
        // DBGridEh3 lists the columns not yet chosen; -1 means the ID is not offered there.
        for (int r = 0; r < d->DBGridEh3->RowCount(); ++r)
            if (d->DBGridEh3->Value(r, QStringLiteral("ID")).asInt() == id)
                return r;
        return -1;
    }

    // Runs queued events so deferred write-through and closing have finished before the test reads
    // results.
    static void Settle() { QApplication::processEvents(); }
};

TEST_F(ReportSetTest, PrintFieldSqlFollowsSortNoWhateverTheOrderOfChoosing)
{
    // The card number moved behind the date: SortNo decides, not the key or the order of choosing.
    db().exec(QStringLiteral("update T_PrintSet set SortNo=9 where ID=20"));
    // The columns are chosen in the order 26, 20, then 23, yet the statement lists them by SortNo,
    // with the card number last because its SortNo is now 9.
    Choose(QStringLiteral("T_CostInfo"), {26, 20});
    db().exec(QStringLiteral("update T_PrintSet set ifPrint=1 where ID=23"));
    // The alias argument " " adds only a blank, which is why the statement ends in two spaces.
    const PrintFields f = PrintFieldSql(db(), QStringLiteral("T_CostInfo"), kCostFrom, QStringLiteral(" "));
    EXPECT_EQ(f.Sql, QStringLiteral("select (select UserName from D_MemberLevel d where d.ID=b.CardLevel) as 会员卡级别,"
                                    "format(a.CostDate,'yyyy-MM-dd HH:MM:SS') as 消费日期,a.CardID as 会员卡号  from  "
                                    "T_MemberCostInfo a ,T_MemberInfo b  "));
    // Widths and places hold one entry per column, in the same order as the select list.
    EXPECT_EQ(f.Widths, QStringLiteral("70,130,80"));
    EXPECT_EQ(f.Places, QStringLiteral("0,0,0"));
}

TEST_F(ReportSetTest, NothingChosenGivesTheSingleColumnNoPrintItems)
{
    Choose(QStringLiteral("T_MemberInfo"), {});
    const PrintFields f = PrintFieldSql(db(), QStringLiteral("T_MemberInfo"), QStringLiteral("T_MemberInfo"), QStringLiteral("a"));
    // With no column marked, the statement still returns one row with one empty column, which gets
    // a width of 500.
    EXPECT_EQ(f.Sql, QStringLiteral("select top 1 '' as 无打印项目  from  T_MemberInfo a"));
    EXPECT_EQ(f.Widths, QStringLiteral("500"));
    EXPECT_EQ(f.Places, QString());
    const db::Result r = db().query(f.Sql);
    EXPECT_EQ(r.columns(), QStringList{QStringLiteral("无打印项目")});
    EXPECT_EQ(r.rowCount(), 1);

    // A key with a quote is a key like any other: no rows, no broken statement.
    EXPECT_EQ(PrintFieldSql(db(), QStringLiteral("T_Member'Info"), QStringLiteral("T_MemberInfo"), QStringLiteral("a")).Widths,
              QStringLiteral("500"));
}

TEST_F(ReportSetTest, TailIsJoinedWithOneBlank)
{
    // AppendSql trims the blanks where statement and tail meet and puts back exactly one; an empty
    // tail leaves the statement unchanged.
    const struct {
        const char *statement, *tail, *joined;
    } cases[] = {
        {"select x  from  T a", "where a.k=1", "select x  from  T a where a.k=1"},
        {"select x  from  T a ", "where a.k=1", "select x  from  T a where a.k=1"},
        {"select x  from  T a", " where a.k=1", "select x  from  T a where a.k=1"},
        {"select x  from  T a", "", "select x  from  T a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppendSql(QString::fromUtf8(c.statement), QString::fromUtf8(c.tail)), QString::fromUtf8(c.joined)) << c.tail;
}

TEST_F(ReportSetTest, PlacementValuesAlignColumns)
{
    const struct {
        const char *place;
        Qt::Alignment align;
    } cases[] = {{"0", Qt::AlignLeft}, {"1", Qt::AlignRight}, {"2", Qt::AlignHCenter}, {"", Qt::AlignLeft},
                 {"7", Qt::AlignLeft}, {"x", Qt::AlignLeft}, {"-1", Qt::AlignLeft}};
    // PlaceAlignment: 0 is left, 1 is right, 2 is centred, and any other text, including empty or
    // negative values, falls back to left.
    for (const auto &c : cases)
        EXPECT_EQ(PlaceAlignment(QString::fromUtf8(c.place)), c.align) << c.place;

    // Widths and places are parallel comma lists; a column with no place gets AlignLeft, and a
    // width of 0 stays 0.
    const QList<ReportColumn> columns =
        ColumnsFromLists({"a", "b", "c", "d"}, QStringLiteral("80,0,,x"), QStringLiteral("1,2,7"));
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].widthPixels, 80);
    EXPECT_EQ(columns[1].widthPixels, 0);
    EXPECT_EQ(columns[0].align, Qt::AlignRight);
    EXPECT_EQ(columns[1].align, Qt::AlignHCenter);
    EXPECT_EQ(columns[2].align, Qt::AlignLeft);
    EXPECT_EQ(columns[3].align, Qt::AlignLeft);   // more columns than places
}

TEST_F(ReportSetTest, ReportIsBuiltFromTheChosenColumns)
{
    report::ReportTemplate t = ColumnReportTemplate();
    const QList<ReportColumn> columns = {{"会员卡号", "会员卡号", 96, Qt::AlignLeft},
                                         {"性别", "性别", 0, Qt::AlignHCenter},
                                         {"会员积分", "会员积分", 120, Qt::AlignRight}};
    BuildColumnReport(t, QStringLiteral("会 员 基 本 信 息"), QStringLiteral("办卡时间"), columns, 120);
    // Building again on the same template replaces the header and data objects instead of adding a
    // second set, as the counts below show.
    BuildColumnReport(t, QStringLiteral("会 员 基 本 信 息"), QStringLiteral("办卡时间"), columns, 120);   // twice: same layout
    const report::Band &header = *t.band(report::BandKind::PageHeader);
    const report::Band &data = *t.band(report::BandKind::MasterData);
    EXPECT_NEAR(header.height, 120.94496, 1e-6);
    // The header holds the title and subtitle plus one heading per column; the data band holds one
    // cell per column.
    ASSERT_EQ(header.objects.size(), 2 + 3);
    ASSERT_EQ(data.objects.size(), 3);

    const report::TextObject &title = *t.findObject(QStringLiteral("MemoHeadTitle"));
    EXPECT_TRUE(title.bold);
    // The title is centred on the content width.
    EXPECT_NEAR(title.rect.center().x(), t.contentWidth() / 2, 0.01);
    EXPECT_NEAR(title.rect.top(), 0.5 * UnitsPerCm, 1e-6);
    EXPECT_NEAR(title.rect.height(), UnitsPerCm, 1e-6);
    const report::TextObject &sub = *t.findObject(QStringLiteral("MemoHead_LittleTitle"));
    EXPECT_NEAR(sub.rect.left(), UnitsPerCm, 1e-6);
    // The subtitle's top is 1.2 cm above the header's bottom edge.
    EXPECT_NEAR(sub.rect.top(), header.height - 1.2 * UnitsPerCm, 1e-6);

    // Pixels at 120 per inch: 96 px is 0.8 inch, 76.8 units.
    const double expectLeft[] = {UnitsPerCm, UnitsPerCm + 76.8, UnitsPerCm + 76.8};
    const double expectWidth[] = {76.8, 0, 96};
    for (int i = 0; i < 3; ++i) {
        const report::TextObject &h = *t.findObject(QStringLiteral("MemoHead%1").arg(i));
        const report::TextObject &d = *t.findObject(QStringLiteral("MemoData%1").arg(i));
        EXPECT_EQ(h.text, columns[i].title);
        EXPECT_EQ(d.field, columns[i].field);
        EXPECT_NEAR(h.rect.left(), expectLeft[i], 1e-6) << i;
        EXPECT_NEAR(h.rect.width(), expectWidth[i], 1e-6) << i;
        EXPECT_NEAR(h.rect.bottom(), header.height, 1e-6) << "headings sit on the band's bottom edge";
        EXPECT_NEAR(d.rect.left(), h.rect.left(), 1e-6);
        EXPECT_NEAR(d.rect.width(), h.rect.width(), 1e-6);
        // Data cells are 0.5 cm high whatever the header's height.
        EXPECT_NEAR(d.rect.height(), 0.5 * UnitsPerCm, 1e-6);
        EXPECT_EQ(h.frame, report::TextObject::AllSides);
        EXPECT_EQ(d.frame, report::TextObject::AllSides);
        EXPECT_EQ(d.align & Qt::AlignHorizontal_Mask, columns[i].align);
    }
}

TEST_F(ReportSetTest, ChosenColumnGoesBetweenTheTwoItSortsBetween)
{
    // IDs 1 and 3 are 会员卡号 and 性别; ID 2, 会员姓名, sorts between them.
    Choose(QStringLiteral("T_MemberInfo"), {1, 3});
    auto d = OpenDialog();
    EXPECT_EQ(Find<QLabel>(d.get(), QStringLiteral("Label1"))->text(), QStringLiteral("报表设置打印(会 员 基 本 信 息)"));
    EXPECT_EQ(SelectedNames(d.get()), (QStringList{"会员卡号", "性别"}));
    const int row = AvailableRowOf(d.get(), 2);
    ASSERT_GE(row, 0);
    // Moving ID 2 right inserts it by SortNo between the two, sets ifPrint=1 at once and removes
    // it from the available list.
    d->DBGridEh3->SetCurrentRow(row);
    Find<QPushButton>(d.get(), QStringLiteral("RzBit_GoRight"))->click();
    EXPECT_EQ(SelectedNames(d.get()), (QStringList{"会员卡号", "会员姓名", "性别"}));
    // InfoColumns, the data grid's columns, follows the choice straight away.
    EXPECT_EQ(d->InfoColumns(), (QStringList{"会员卡号", "会员姓名", "性别"}));
    EXPECT_EQ(AvailableRowOf(d.get(), 2), -1);
    EXPECT_EQ(Scalar(QStringLiteral("select ifPrint from T_PrintSet where ID=2")), QStringLiteral("1"));

    // Deselecting the last chosen columns leaves the placeholder column of 500 pixels.
    for (int i = 0; i < 3; ++i) {
        // Row 0 is removed on each of the three passes, which empties the chosen list.
        d->DBGridEh2->setCurrentCell(0, 1);
        Find<QPushButton>(d.get(), QStringLiteral("RzBit_GoLeft"))->click();
    }
    EXPECT_TRUE(SelectedNames(d.get()).isEmpty());
    EXPECT_EQ(d->InfoColumns(), QStringList{QStringLiteral("无打印项目")});
    // DBGridEh1 then shows the placeholder column at its 500-pixel width.
    EXPECT_EQ(d->DBGridEh1->View()->columnWidth(0), 500);
    // With both lists empty the buttons do nothing.
    Choose(QStringLiteral("T_MemberInfo"), {});
    // LoadFieldLists rereads both lists from T_PrintSet, now with nothing chosen.
    d->LoadFieldLists();
    Find<QPushButton>(d.get(), QStringLiteral("RzBit_GoLeft"))->click();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_PrintSet where BelongReport='T_MemberInfo' and ifPrint=1")),
              QStringLiteral("0"));
}

TEST_F(ReportSetTest, WidthAndPlacementWriteThroughWhenTheRowIsLeft)
{
    Choose(QStringLiteral("T_MemberInfo"), {1, 2, 8});
    auto d = OpenDialog();
    // Row 0 gets width 0 and placement 居中, which is stored as 2.
    d->DBGridEh2->setCurrentCell(0, 1);
    d->DBGridEh2->item(0, 1)->setText(QStringLiteral("0"));
    d->DBGridEh2->item(0, 2)->setText(QStringLiteral("居中"));
    EXPECT_EQ(Scalar(QStringLiteral("select nWidth from T_PrintSet where ID=1")), QStringLiteral("80")) << "not before the row is left";
    // Moving to row 1 leaves row 0, and that is what writes its edits.
    d->DBGridEh2->setCurrentCell(1, 1);
    Settle();
    EXPECT_EQ(Scalar(QStringLiteral("select nWidth from T_PrintSet where ID=1")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("select nPlace from T_PrintSet where ID=1")), QStringLiteral("2"));
    EXPECT_EQ(d->DBGridEh1->View()->columnWidth(0), 0);

    // The zero-width column prints with no width; the next one starts where it starts.
    const auto built = d->BuildReport();
    // The built report uses the stored settings: ID 1's cell has width 0 and is centred, and the
    // next heading starts at the one-centimetre margin.
    const report::TextObject &cell0 = *built->layout().findObject(QStringLiteral("MemoData0"));
    const report::TextObject &head1 = *built->layout().findObject(QStringLiteral("MemoHead1"));
    EXPECT_EQ(cell0.rect.width(), 0);
    EXPECT_EQ(cell0.align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_NEAR(head1.rect.left(), UnitsPerCm, 1e-6);
    // The third chosen column keeps its stored right alignment.
    EXPECT_EQ(built->layout().findObject(QStringLiteral("MemoData2"))->align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(built->rowCount(), 4);   // the no-card customer and three members

    // A width that is not a whole number is refused and nothing is stored.
    d->DBGridEh2->setCurrentCell(1, 1);
    // -5 is typed into row 1's width; leaving the row runs the check, which shows the message and
    // keeps ID 2's width at 70.
    d->DBGridEh2->item(1, 1)->setText(QStringLiteral("-5"));
    d->DBGridEh2->setCurrentCell(2, 1);
    Settle();
    EXPECT_TRUE(messages.wasShown(QStringLiteral("宽度必须是不小于0的整数！")));
    EXPECT_EQ(Scalar(QStringLiteral("select nWidth from T_PrintSet where ID=2")), QStringLiteral("70"));
}

TEST_F(ReportSetTest, ClosingWhileEditingAsksWhetherToSave)
{
    // No is tried first, then Yes. Each pass restores the selection and ID 1's width of 80, so the
    // answer alone decides what is stored.
    for (const int answer : {QMessageBox::No, QMessageBox::Yes}) {
        Choose(QStringLiteral("T_MemberInfo"), {1, 2});
        db().exec(QStringLiteral("update T_PrintSet set nWidth=80 where ID=1"));
        auto d = OpenDialog();
        d->DBGridEh2->setCurrentCell(0, 1);
        // Setting the cell text leaves an edit pending without leaving the row, so nothing is
        // written yet.
        d->DBGridEh2->item(0, 1)->setText(QStringLiteral("33"));
        messages.clear();
        // messages.answers supplies the reply to the next question.
        messages.answers = {answer};
        // reject() is the close path; with an edit pending it asks before closing.
        d->reject();
        EXPECT_TRUE(messages.wasShown(QStringLiteral("是否保存选择的项目信息！")));
        EXPECT_EQ(Scalar(QStringLiteral("select nWidth from T_PrintSet where ID=1")),
                  answer == QMessageBox::Yes ? QStringLiteral("33") : QStringLiteral("80"));
    }
    // Without an edit there is no question.
    auto d = OpenDialog();
    messages.clear();
    d->reject();
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Escape pressed in the open width editor closes the dialog with the question; the width
// typed is stored on "是", dropped on "否".
TEST_F(ReportSetTest, EscapeWhileEditingAWidthAsksWhetherToSave)
{
    for (const int answer : {QMessageBox::No, QMessageBox::Yes}) {
        Choose(QStringLiteral("T_MemberInfo"), {1, 2});
        db().exec(QStringLiteral("update T_PrintSet set nWidth=80 where ID=1"));
        auto d = OpenDialog();
        d->show();
        d->DBGridEh2->setCurrentCell(0, 1);
        // editItem opens the cell's line editor, which is then found with findChild.
        d->DBGridEh2->editItem(d->DBGridEh2->item(0, 1));
        auto *editor = d->DBGridEh2->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("44"));
        messages.clear();
        messages.answers = {answer};
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape is sent straight to the editor, as a real key press would be.
        QApplication::sendEvent(editor, &escape);
        Settle();
        EXPECT_TRUE(messages.wasShown(QStringLiteral("是否保存选择的项目信息！"))) << answer;
        EXPECT_FALSE(d->isVisible()) << "Escape closes the dialog";
        EXPECT_EQ(Scalar(QStringLiteral("select nWidth from T_PrintSet where ID=1")),
                  answer == QMessageBox::Yes ? QStringLiteral("44") : QStringLiteral("80"));
    }
    // Escape in an editor whose value was not changed closes without a question.
    auto d = OpenDialog();
    d->show();
    d->DBGridEh2->setCurrentCell(0, 1);
    d->DBGridEh2->editItem(d->DBGridEh2->item(0, 1));
    auto *editor = d->DBGridEh2->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    messages.clear();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
    Settle();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_FALSE(d->isVisible());
}

TEST_F(ReportSetTest, ScreenFilterRestrictsTheRowsAndPreviewPrintsInTheGridsOrder)
{
    Choose(QStringLiteral("T_MemberInfo"), {1, 2});
    // The tail is joined to the statement with one blank, as InfoSql shows.
    auto d = OpenDialog(QStringLiteral("where a.CodeID<>'0000'"));
    EXPECT_EQ(d->InfoSql(), QStringLiteral("select a.CodeID as 会员卡号,a.memberName as 会员姓名  from  T_MemberInfo a "
                                           "where a.CodeID<>'0000'"));
    // The tail drops the row whose CodeID is '0000', leaving the three members inserted in SetUp.
    EXPECT_EQ(d->DBGridEh1->RowCount(), 3);
    d->DBGridEh1->View()->sortByColumn(0, Qt::DescendingOrder);
    bool previewed = false;
    // The preview dialog is caught by name so it is not shown; it must open on the first page.
    messages.dialogs[QStringLiteral("ReportPreview")] = [&](QDialog *dialog) {
        auto *w = static_cast<report::PreviewWindow *>(dialog);
        EXPECT_EQ(w->currentPage(), 0);
        previewed = true;
        return int(QDialog::Accepted);
    };
    Find<QPushButton>(d.get(), QStringLiteral("RzBit_Preview"))->click();
    EXPECT_TRUE(previewed);
    // BuildReport follows the grid's descending sort, so 1003 comes first.
    const auto built = d->BuildReport();
    QVector<QVariant> row;
    auto cursor = built->rows().open(0);
    ASSERT_TRUE(cursor->next(row));
    EXPECT_EQ(row[0].toString(), QStringLiteral("1003"));

    // A tail that does not run: the grid stays empty and the report has titles only.
    auto broken = OpenDialog(QStringLiteral("where nosuchcolumn=1"));
    EXPECT_EQ(broken->DBGridEh1->RowCount(), 0);
    const auto titlesOnly = broken->BuildReport();
    // With no statement that runs, the data band gets no cells and one page of titles is built.
    EXPECT_EQ(titlesOnly->layout().band(report::BandKind::MasterData)->objects.size(), 0);
    EXPECT_EQ(titlesOnly->pageCount(), 1);
}

TEST_F(ReportSetTest, PreviewPrintsTheRowsTheDialogReadOrStreamsALongReport)
{
    Choose(QStringLiteral("T_MemberInfo"), {1, 2});
    // 20000 is above the four rows here, so the dialog holds them all; 1 is below that, so the
    // report is read again from the statement.
    const struct {
        int held;            // rows the dialog holds at most
        bool holds;          // whether it holds this report's rows
        bool seesTheDelete;  // the preview reads the statement again
    } cases[] = {{20000, true, false}, {1, false, true}};
    for (const auto &c : cases) {
        // SetHeldRowsForTests changes a static limit, so it is set back to 20000 after the loop
        // for later tests.
        TFrm_ReportSet::SetHeldRowsForTests(c.held);
        auto d = OpenDialog();
        EXPECT_EQ(d->HoldsAllRows(), c.holds) << c.held;
        EXPECT_EQ(d->InfoColumns(), (QStringList{QStringLiteral("会员卡号"), QStringLiteral("会员姓名")}));
        d->DBGridEh1->View()->sortByColumn(0, Qt::AscendingOrder);
        const int shown = d->DBGridEh1->RowCount();
        // A row deleted after the dialog read its statement: a held report prints what the
        // grid shows, in the grid's order; a long one is streamed from the statement.
        db().exec(QStringLiteral("delete from T_MemberInfo where CodeID='1002'"));
        const auto built = d->BuildReport();
        QVector<QVariant> row;
        auto cursor = built->rows().open(0);
        QStringList cards;
        while (cursor->next(row))
            cards << row[0].toString();
        // Held rows still include 1002; the streamed report has one row fewer.
        EXPECT_EQ(cards.size(), c.seesTheDelete ? shown - 1 : shown) << c.held;
        EXPECT_EQ(cards.contains(QStringLiteral("1002")), !c.seesTheDelete) << c.held;
        QStringList sorted = cards;
        sorted.sort();
        // Either way the cards come out in ascending order, matching the grid's sort.
        EXPECT_EQ(cards, sorted) << c.held;
        // 1002 is put back so the second case starts with the same rows.
        db().exec(QStringLiteral("insert into T_MemberInfo (CodeID, memberName, memberKind, CardLevel, CurState) values "
                                 "('1002','O''Brien',2,'00',1)"));
    }
    TFrm_ReportSet::SetHeldRowsForTests(20000);
}

TEST_F(ReportSetTest, ReportMenuHasSevenEntries)
{
    TFrm_ReportManage menu;
    EXPECT_EQ(Find<QLabel>(&menu, QStringLiteral("Label1"))->text(), QStringLiteral("处理各种信息报表"));
    const struct {
        const char *name, *caption;
    } buttons[] = {{"RzBmpButton1", "会员基本信息"}, {"RzBmpButton2", "会员消费信息"}, {"RzBmpButton3", "会员充值信息"},
                   {"RzBMP_ZHTJ", "综合统计"},       {"RzBmpButton4", "兑换商品统计"}, {"RzBmpButton5", "库存商品统计"},
                   {"RzBmpButton6", "消费商品统计"}};
    // Each of the seven buttons is found by object name and checked for its caption.
    for (const auto &b : buttons) {
        auto *button = Find<QPushButton>(&menu, QString::fromLatin1(b.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
    }
    EXPECT_TRUE(Screens::Has(QStringLiteral("TFrm_ReportManage")));

    // Each button opens its screen modally.
    messages.dialogs[QStringLiteral("TFrm_ReportScoreGoods")] = [](QDialog *) { return int(QDialog::Rejected); };
    // The handler rejects the screen so the modal call returns at once; executedDialogs records
    // which screens were run.
    Find<QPushButton>(&menu, QStringLiteral("RzBmpButton5"))->click();
    EXPECT_TRUE(messages.executedDialogs.contains(QStringLiteral("TFrm_ReportScoreGoods"))) << messages.executedDialogs.join(',').toStdString();
    messages.dialogs[QStringLiteral("TFrm_CollectSum")] = [](QDialog *) { return int(QDialog::Rejected); };
    Find<QPushButton>(&menu, QStringLiteral("RzBMP_ZHTJ"))->click();
    EXPECT_TRUE(messages.executedDialogs.contains(QStringLiteral("TFrm_CollectSum")));
}

} // namespace
