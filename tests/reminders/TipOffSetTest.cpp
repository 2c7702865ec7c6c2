// The reminder screen: filters, today's and all reminders, birthdays, deletion and the
// rights that gate its buttons.

#include "RemindersFixture.h"

#include "core/Routines.h"
#include "reminders/Ut_TipOffSet.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

// Reminder-screen fixture on top of RemindersTest, whose helpers seed members, reminders, the day
// and the settings, and record message boxes.
class TipOffSetTest : public RemindersTest {
protected:
    // Shown so that the layout has real sizes for the 40 % panel check and isVisible means
    // something in the failure test.
    std::unique_ptr<TFrm_TipOffSet> Screen()
    {
        auto s = std::make_unique<TFrm_TipOffSet>();
        s->show();
        return s;
    }

    // Reminder texts of the main grid, in row order.
    static QStringList Contents(TFrm_TipOffSet *s) { return Column(s->DBGridEh1, QStringLiteral("TipOffContent")); }
};

// Each member gets one reminder of a different kind, in states that alternate between 1 and 2;
// card 9999 has no member, so its reminder is never listed.
TEST_F(TipOffSetTest, FiltersAndSearchMatchWhatWasTyped)
{
    AddMember("1001", "张三");
    AddMember("1002", "O'Neil");
    AddMember("1003", "50%VIP");
    AddMember("1004", "A_B");
    AddReminder("1001", 1, "2026-12-20", "回访", 1, "2026-12-01 10:00:00");
    AddReminder("1002", 2, "$1;", "续卡", 2, "2026-12-02 10:00:00");
    AddReminder("1003", 3, "15", "保养", 1, "2026-12-03 10:00:00");
    AddReminder("1004", 4, "3-8", "问候", 2, "2026-12-04 10:00:00");
    AddReminder("9999", 1, "2026-12-12", "没有会员", 1, "2026-12-05 10:00:00");
    auto s = Screen();

    // An all-kinds entry with value 9999 comes first, followed by four kinds.
    EXPECT_EQ(s->RzCmb_TipState->currentText(), QStringLiteral("全部状态"));
    EXPECT_EQ(s->RzCmb_TipStyle->itemText(0), QStringLiteral("-所有状态-"));
    EXPECT_EQ(ComboValue(s->RzCmb_TipStyle), QStringLiteral("9999"));
    EXPECT_EQ(s->RzCmb_TipStyle->count(), 5);
    // Newest first; a reminder whose member is gone is not listed.
    EXPECT_EQ(Contents(s.get()), QStringList({"问候", "保养", "续卡", "回访"}));

    // State 0 and kind 9999 mean no restriction. "%", "_" and "'" each find only the one name that
    // holds them, so they match literally and raise no error box, while "100" matches every card
    // from 1001 to 1004.
    const struct {
        const char *state, *mode, *text;
        QStringList expected;
    } cases[] = {
        {"2", "9999", "", {"问候", "续卡"}},
        {"1", "9999", "", {"保养", "回访"}},
        {"0", "3", "", {"保养"}},
        {"2", "4", "", {"问候"}},
        {"1", "4", "", {}},
        {"0", "9999", "1001", {"回访"}},
        {"0", "9999", "张", {"回访"}},
        {"0", "9999", "'", {"续卡"}},
        {"0", "9999", "%", {"保养"}},
        {"0", "9999", "_", {"问候"}},
        {"0", "9999", "[", {}},
        {"0", "9999", "100", {"问候", "保养", "续卡", "回访"}},
    };
    for (const auto &c : cases) {
        // Cleared for each case so that the no-message check sees only this query.
        messages.clear();
        SelectComboValue(s->RzCmb_TipState, c.state);
        SelectComboValue(s->RzCmb_TipStyle, c.mode);
        s->RzEd_Query->setText(QString::fromUtf8(c.text));
        s->RzBit_Query->click();
        EXPECT_EQ(Contents(s.get()), c.expected) << c.state << " " << c.mode << " " << c.text;
        EXPECT_TRUE(messages.shown.isEmpty()) << c.text;
    }

    // Today's and all reminders ignore the filter, which keeps its values.
    SelectComboValue(s->RzCmb_TipState, "2");
    s->RzEd_Query->setText("张");
    // Added while the screen is open; it appears after the next click, so each button re-reads the
    // table.
    AddReminder("1001", 2, "$0;$6;", "周六回访", 2, "2026-12-06 10:00:00");
    // Only this reminder is due on the fixture's day: the other dated reminders miss it, and the
    // card-9999 one has no member.
    s->RzBit_CurDay->click();
    EXPECT_EQ(Contents(s.get()), QStringList({"周六回访"}));
    // The state-1 reminders and the other cards are included, although the filter still says state
    // 2 and a name.
    s->RzBit_AllTipOff->click();
    EXPECT_EQ(Contents(s.get()), QStringList({"周六回访", "问候", "保养", "续卡", "回访"}));
    EXPECT_EQ(ComboValue(s->RzCmb_TipState), QStringLiteral("2"));
    EXPECT_EQ(s->RzEd_Query->text(), QStringLiteral("张"));
}

TEST_F(TipOffSetTest, TodaysRemindersFollowEachRecurrence)
{
    AddMember("1001", "张三");
    AddReminder("1001", 1, "2026-12-12", "当天", 1, "2026-12-01 10:00:00");
    AddReminder("1001", 1, "2026-12-13", "明天", 1, "2026-12-02 10:00:00");
    AddReminder("1001", 2, "$0;$3;", "周日周三", 1, "2026-12-03 10:00:00");
    AddReminder("1001", 2, "$6;", "周六", 2, "2026-12-04 10:00:00");
    AddReminder("1001", 3, "12", "每月12号", 1, "2026-12-05 10:00:00");
    AddReminder("1001", 3, "31", "每月31号", 1, "2026-12-06 10:00:00");
    AddReminder("1001", 4, "12-12", "每年12月12号", 2, "2026-12-07 10:00:00");
    AddReminder("1001", 4, "2-29", "闰日", 1, "2026-12-08 10:00:00");
    auto s = Screen();

    // 2026-12-12 is a Saturday, so it matches the date, $6, day 12 and 12-12. The 13th is a Sunday
    // ($0). 2028-02-29 is a Tuesday, so only 2-29 matches. 2026-12-31 and 2027-01-12 fall on no
    // listed weekday and match by day of month.
    const struct {
        const char *today;
        QStringList due;
    } cases[] = {
        {"2026-12-12", {"每年12月12号", "每月12号", "周六", "当天"}},
        {"2026-12-13", {"周日周三", "明天"}},
        {"2027-04-30", {}},   // day 31 never comes in April
        {"2027-02-28", {"周日周三"}},   // a Sunday; 2-29 is not due on 28 February
        {"2028-02-29", {"闰日"}},
        {"2026-12-31", {"每月31号"}},
        {"2027-01-12", {"每月12号"}},
    };
    for (const auto &c : cases) {
        SetToday(c.today);
        s->RzBit_CurDay->click();
        EXPECT_EQ(Contents(s.get()), c.due) << c.today;
    }
}

// State 2 shows as contacted; the list is newest first, so that reminder is row 1.
TEST_F(TipOffSetTest, ContactedRemindersAreGreen)
{
    AddMember("1001", "张三");
    AddReminder("1001", 1, "2026-12-12", "已联系", 2, "2026-12-01 10:00:00");
    AddReminder("1001", 1, "2026-12-12", "未联系", 1, "2026-12-02 10:00:00");
    auto s = Screen();
    s->RzBit_CurDay->click();
    ASSERT_EQ(Contents(s.get()), QStringList({"未联系", "已联系"}));
    const QAbstractItemModel *m = s->DBGridEh1->View()->model();
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 220, 192));
    // The newer, state-1 row has no background role at all, not even a white one.
    EXPECT_FALSE(m->index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(Column(s->DBGridEh1, "TipOffState1"), QStringList({"未联系", "已联系"}));
}

// With today set to 2026-12-28, the window spans the year end: 12-28 is 0 days away, 01-02 is 5
// and 01-05 is 8. The fixture's KeepDay admits the first two, and yesterday's birthday is not
// listed.
TEST_F(TipOffSetTest, BirthdaysWithinTheWindowAcrossTheYearEnd)
{
    SetToday("2026-12-28");
    AddMember("2001", "一月二日", "1980-01-02");
    AddMember("2002", "今天", "1980-12-28");
    AddMember("2003", "一月五日", "1980-01-05");
    AddMember("2004", "昨天", "1980-12-27");
    AddMember("2005", "无生日");
    auto s = Screen();
    EXPECT_FALSE(s->RzPanel_Birthday->isHidden());
    EXPECT_EQ(Column(s->DBGridEh2, "codeID"), QStringList({"2002", "2001"}));   // nearest first
    // birthCount is the number of days until the birthday.
    EXPECT_EQ(Column(s->DBGridEh2, "birthCount"), QStringList({"0", "5"}));
    EXPECT_EQ(Column(s->DBGridEh2, "birthday"), QStringList({"1980-12-28", "1980-01-02"}));
    // The panel takes 40 % of the area below the buttons.
    const int grid = s->DBGridEh1->height(), panel = s->RzPanel_Birthday->height();
    // For example, a 200-pixel panel under a 300-pixel grid gives exactly 0.4.
    EXPECT_NEAR(double(panel) / double(grid + panel), 0.4, 0.02);

    // "全部提醒" reopens the birthdays, now with a wider window.
    SysSet.KeepDay = 10;
    s->RzBit_AllTipOff->click();
    EXPECT_EQ(Column(s->DBGridEh2, "codeID"), QStringList({"2002", "2001", "2003"}));
}

TEST_F(TipOffSetTest, BirthdayOn29FebruaryFallsOn1MarchInCommonYears)
{
    AddMember("2901", "闰日", "1988-02-29");
    AddMember("0301", "三月一日", "1990-03-01");
    // On 2027-02-27 the leap-day birthday falls on 1 March, 2 days on, like the 03-01 one. In 2028
    // it is 2 days off and 03-01 is 3. From 2027-12-30 it is 1 + 31 + 29 = 61 days away and 03-01
    // is 62. A count equal to KeepDay is still listed.
    const struct {
        const char *today;
        int keep;
        QStringList cards, days;
    } cases[] = {
        {"2027-02-27", 2, {"2901", "0301"}, {"2", "2"}},
        {"2027-02-27", 1, {}, {}},
        {"2027-03-01", 0, {"2901", "0301"}, {"0", "0"}},
        {"2028-02-27", 2, {"2901"}, {"2"}},
        {"2028-02-29", 1, {"2901", "0301"}, {"0", "1"}},
        {"2027-12-30", 61, {"2901"}, {"61"}},
    };
    for (const auto &c : cases) {
        SetToday(c.today);
        SysSet.KeepDay = c.keep;
        // A new screen for each case, because the birthdays are read when the screen opens.
        auto s = Screen();
        EXPECT_EQ(Column(s->DBGridEh2, "codeID"), c.cards) << c.today;
        EXPECT_EQ(Column(s->DBGridEh2, "birthCount"), c.days) << c.today;
        EXPECT_TRUE(messages.shown.isEmpty()) << c.today;
    }
}

TEST_F(TipOffSetTest, BirthdayPanelHiddenWhenNotUsed)
{
    AddMember("2002", "今天", "1980-12-12");
    // Switching birthdays off hides the panel and leaves its grid empty, even for a birthday on
    // the current day.
    SysSet.IfUse_Birthday = "0";
    auto s = Screen();
    EXPECT_TRUE(s->RzPanel_Birthday->isHidden());
    EXPECT_EQ(s->DBGridEh2->RowCount(), 0);
}

TEST_F(TipOffSetTest, DeletionAsksWithNoAsTheDefaultAndKeepsTheFilter)
{
    AddMember("1001", "张三");
    AddMember("1002", "李四");
    const qint64 first = AddReminder("1001", 1, "2026-12-20", "回访一", 1, "2026-12-01 10:00:00");
    AddReminder("1001", 1, "2026-12-21", "回访二", 1, "2026-12-02 10:00:00");
    AddReminder("1002", 1, "2026-12-22", "李四回访", 1, "2026-12-03 10:00:00");
    auto s = Screen();
    s->RzEd_Query->setText("张三");
    s->RzBit_Query->click();
    ASSERT_EQ(Contents(s.get()), QStringList({"回访二", "回访一"}));
    // Row 1 is the older reminder; its id, first, is used to read its stored row.
    s->DBGridEh1->SetCurrentRow(1);

    // Answering No must leave both the stored row and the list as they were.
    messages.answers = {QMessageBox::No};
    s->RzBit_TipOffDelete->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("你确定要删除当前的提醒设置吗?"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.shown[0].icon, Messages::Icon::Question);
    EXPECT_EQ(messages.shown[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(Stored("TipOffContent", first), QStringLiteral("回访一"));
    EXPECT_EQ(Contents(s.get()), QStringList({"回访二", "回访一"}));

    // Counted before the confirmed delete, which must add no log line.
    const QString logLines = Scalar("select count(*) from T_SysLog");
    messages.answers = {QMessageBox::Yes};
    s->RzBit_TipOffDelete->click();
    EXPECT_EQ(Stored("TipOffContent", first), QStringLiteral("<none>"));
    EXPECT_EQ(Contents(s.get()), QStringList({"回访二"}));   // still filtered
    EXPECT_EQ(Scalar("select count(*) from T_SysLog"), logLines);

    // The other reminder of card 1001 is now current. Deleting it empties the list, and only card
    // 1002's reminder remains in the table.
    messages.answers = {QMessageBox::Yes};
    s->RzBit_TipOffDelete->click();
    EXPECT_TRUE(Contents(s.get()).isEmpty());
    EXPECT_FALSE(s->RzBit_TipOffDelete->isEnabled());
    EXPECT_FALSE(s->RzBit_Modi->isEnabled());
    EXPECT_EQ(Scalar("select count(*) from T_TipOffSet"), QStringLiteral("1"));
}

// For a non-system user the power string sets the buttons: $13;$14; turns on add and modify, and
// $15; turns on delete. Each state must hold after opening, after moving the row and after
// reloading today's list.
TEST_F(TipOffSetTest, RightsGateTheButtonsAfterEveryReload)
{
    AddMember("1001", "张三");
    AddReminder("1001", 1, "2026-12-20", "回访");
    AddReminder("1001", 1, "2026-12-12", "今天");
    const struct {
        const char *power;
        bool add, modify, remove;
    } cases[] = {
        {"$13;$14;$15;", true, true, true},
        {"$13;$14;", true, true, false},
        {"$15;", false, false, true},
        {"", false, false, false},
    };
    for (const auto &c : cases) {
        CurUserIsSys = "0";
        CurUserPower = QString::fromLatin1(c.power);
        auto s = Screen();
        for (int step = 0; step < 3; ++step) {
            if (step == 1)
                s->DBGridEh1->SetCurrentRow(1);
            if (step == 2)
                s->RzBit_CurDay->click();
            EXPECT_EQ(s->RzBit_TipOffAdd->isEnabled(), c.add) << c.power;
            EXPECT_EQ(s->RzBit_Modi->isEnabled(), c.modify) << c.power << " step " << step;
            EXPECT_EQ(s->RzBit_TipOffDelete->isEnabled(), c.remove) << c.power << " step " << step;
        }
        // An empty list leaves nothing to change or delete.
        s->RzEd_Query->setText("nobody");
        s->RzBit_Query->click();
        EXPECT_FALSE(s->RzBit_Modi->isEnabled());
        EXPECT_FALSE(s->RzBit_TipOffDelete->isEnabled());
    }
}

TEST_F(TipOffSetTest, FailingListIsToldAndTheScreenStaysUsable)
{
    AddMember("1001", "张三", "1980-12-13");
    AddReminder("1001", 1, "2026-12-12", "回访");
    // Dropping D_TipOffStyle makes the reminder list fail to load.
    db().execScript("DROP TABLE D_TipOffStyle");
    auto s = Screen();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("提醒列表读取失败："))) << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(s->DBGridEh1->RowCount(), 0);
    EXPECT_FALSE(s->RzBit_Modi->isEnabled());
    EXPECT_EQ(s->DBGridEh2->RowCount(), 1);   // the birthdays do not depend on it

    messages.clear();
    // Each reload reports the failure once more, and the screen stays open.
    s->RzBit_CurDay->click();
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(s->isVisible());
}
