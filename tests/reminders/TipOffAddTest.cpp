// The reminder editor: the member lookup, the four recurrences, the checks before a
// save, and changes to an existing reminder opened from the list.

#include "RemindersFixture.h"

#include "core/Routines.h"
#include "members/Ut_BackMemberCode.h"
#include "reminders/Reminders.h"
#include "reminders/Ut_TipOffAdd.h"
#include "reminders/Ut_TipOffSet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <memory>

// The editor tests start with two members, 1001 张三 and 1002 李四, neither with a birthday.
class TipOffAddTest : public RemindersTest {
protected:
    void SetUp() override
    {
        RemindersTest::SetUp();
        AddMember("1001", "张三");
        AddMember("1002", "李四");
    }

    std::unique_ptr<TFrm_TipOffAdd> Editor()
    {
        // The editor is shown so that the isVisible checks after a refused save mean something.
        // The caller owns it through the returned pointer.
        auto e = std::make_unique<TFrm_TipOffAdd>();
        e->show();
        return e;
    }

    // The member lookup answers with the first member its search finds.
    void AnswerLookup(const QString &search)
    {
        // Registers a handler for the lookup dialog by its class name. The handler types the
        // search, clicks OK and returns the dialog's result. It stays registered, so later lookups
        // in the same test get the same answer.
        messages.dialogs["TFrm_BackMemberCode"] = [search](QDialog *d) {
            auto *lookup = static_cast<TFrm_BackMemberCode *>(d);
            lookup->Lab_Query->setText(search);
            lookup->RzBit_Ok->click();
            return lookup->result();
        };
    }

    void ChooseMember(TFrm_TipOffAdd *e, const QString &search)
    {
        // Registered before the click, because the click is what opens the lookup.
        AnswerLookup(search);
        e->RzBit_Query->click();
    }

    static void Tick(TFrm_TipOffAdd *e, const QList<int> &days)
    {
        // List item i is weekday number i, with 0 as Sunday, matching the stored $i; form. Every
        // day not asked for is unticked.
        for (int i = 0; i < e->RzChkList->count(); ++i)
            e->RzChkList->item(i)->setCheckState(days.contains(i) ? Qt::Checked : Qt::Unchecked);
    }

    static QList<int> Ticked(TFrm_TipOffAdd *e)
    {
        QList<int> days;
        for (int i = 0; i < e->RzChkList->count(); ++i)
            if (e->RzChkList->item(i)->checkState() == Qt::Checked)
                days << i;
        return days;
    }

    // The newest reminder is the one with the highest ID.
    qint64 LastReminder() { return Scalar("select max(ID) from T_TipOffSet").toLongLong(); }
};

TEST_F(TipOffAddTest, NewRemindersStoreTheirRecurrence)
{
    const struct {
        const char *name;
        std::function<void(TFrm_TipOffAdd *)> choose;
        int mode;
        const char *date, *intro;
    } cases[] = {
        {"once", [](TFrm_TipOffAdd *e) { e->DT_1->setDate(QDate(2009, 2, 14)); }, 1, "2009-02-14", "2009年02月14"},
        {"weekly", [](TFrm_TipOffAdd *e) { Tick(e, {1, 3, 5}); }, 2, "$1;$3;$5;", "一三五"},
        {"monthly", [](TFrm_TipOffAdd *e) { SelectComboValue(e->RzCmb_Month, "15"); }, 3, "15", "15号"},
        {"yearly",
         [](TFrm_TipOffAdd *e) {
             SelectComboValue(e->RzCmb_Year1, "3");
             SelectComboValue(e->RzCmb_YearMonth, "8");
         },
         4, "3-8", "3月8号"},
        {"leap day", [](TFrm_TipOffAdd *e) {
             SelectComboValue(e->RzCmb_Year1, "2");
             SelectComboValue(e->RzCmb_YearMonth, "29");
         },
         4, "2-29", "2月29号"},
        {"a day no year has", [](TFrm_TipOffAdd *e) {
             // Stored as asked even though no month 4 has a 31st.
             SelectComboValue(e->RzCmb_Year1, "4");
             SelectComboValue(e->RzCmb_YearMonth, "31");
         },
         4, "4-31", "4月31号"},
    };
    // Each case starts a fresh editor. The mode combo's values 1–4 switch to page mode − 1.
    for (const auto &c : cases) {
        auto e = Editor();
        EXPECT_TRUE(e->RzPanel_Result->isHidden());
        EXPECT_EQ(e->Notebook1->currentIndex(), 0) << "the first mode's page opens";
        ChooseMember(e.get(), "1002");
        EXPECT_EQ(e->RzEd_CardID->text(), QStringLiteral("1002"));
        EXPECT_EQ(e->RzEd_CardName->text(), QStringLiteral("李四"));
        SelectComboValue(e->RzCmb_TipStyle, QString::number(c.mode));
        EXPECT_EQ(e->Notebook1->currentIndex(), c.mode - 1) << c.name;
        c.choose(e.get());
        // Surrounding spaces are trimmed on save, and the apostrophe is stored unchanged.
        e->RzEd_TipConent->setText(QStringLiteral("  回访 O'Neil  "));
        e->RzBit_Ok->click();
        ASSERT_TRUE(e->Saved) << c.name << ": " << messages.lastText().toStdString();
        const qint64 id = LastReminder();
        EXPECT_EQ(Stored("CardID", id), QStringLiteral("1002"));
        EXPECT_EQ(Stored("TipOFFMode", id), QString::number(c.mode));
        EXPECT_EQ(Stored("TipOffDate", id), QString::fromUtf8(c.date)) << c.name;
        EXPECT_EQ(Stored("TipOffDate_Intro", id), QString::fromUtf8(c.intro)) << c.name;
        EXPECT_EQ(Stored("TipOffContent", id), QStringLiteral("回访 O'Neil"));
        EXPECT_EQ(Stored("TipOffState", id), QStringLiteral("1"));
        // AddDate comes from the fixture's clock, 2026-12-12 at 10:00.
        EXPECT_EQ(Stored("AddDate", id), QStringLiteral("2026-12-12 10:00:00"));
    }
    // None of the six saves showed any message.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(TipOffAddTest, ChecksBeforeSaving)
{
    const struct {
        const char *name;
        const char *card;
        const char *content;
        std::function<void(TFrm_TipOffAdd *)> choose;
        const char *message;
    } cases[] = {
        {"no member", "", "回访", [](TFrm_TipOffAdd *) {}, "请选择会员卡!"},
        {"no content", "1001", "", [](TFrm_TipOffAdd *) {}, "请填入提醒的内容!"},
        {"no weekday", "1001", "回访",
         [](TFrm_TipOffAdd *e) { SelectComboValue(e->RzCmb_TipStyle, "2"); }, "请选择提醒的日期!"},
    };
    for (const auto &c : cases) {
        // Cleared for each case so that lastText and shown.last() belong to this case alone.
        messages.clear();
        auto e = Editor();
        // An empty card means the lookup is never used and no member is chosen.
        if (*c.card)
            ChooseMember(e.get(), QString::fromLatin1(c.card));
        e->RzEd_TipConent->setText(QString::fromUtf8(c.content));
        c.choose(e.get());
        e->RzBit_Ok->click();
        EXPECT_FALSE(e->Saved) << c.name;
        EXPECT_TRUE(e->isVisible()) << c.name;
        EXPECT_EQ(messages.lastText(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(messages.shown.last().caption, QStringLiteral("提示"));
    }
    // Every refused save left the table empty.
    EXPECT_EQ(Scalar("select count(*) from T_TipOffSet"), QStringLiteral("0"));
}

TEST_F(TipOffAddTest, BlankContentIsStoredEmpty)
{
    auto e = Editor();
    ChooseMember(e.get(), "1001");
    // Content made only of spaces passes the empty-content check, then is stored empty after
    // trimming.
    e->RzEd_TipConent->setText(QStringLiteral("   "));
    e->RzBit_Ok->click();
    ASSERT_TRUE(e->Saved);
    EXPECT_EQ(Stored("TipOffContent", LastReminder()), QString());
}

TEST_F(TipOffAddTest, AddingFromTheListShowsTheNewReminder)
{
    auto s = std::make_unique<TFrm_TipOffSet>();
    s->show();
    AnswerLookup("1001");
    // The list opens the editor as a dialog. Inside it, the query click opens the lookup, which
    // AnswerLookup answers with member 1001.
    messages.dialogs["TFrm_TipOffAdd"] = [](QDialog *d) {
        auto *e = static_cast<TFrm_TipOffAdd *>(d);
        e->RzBit_Query->click();
        e->RzEd_TipConent->setText(QStringLiteral("新提醒"));
        e->RzBit_Ok->click();
        return e->result();
    };
    s->RzBit_TipOffAdd->click();
    EXPECT_EQ(Column(s->DBGridEh1, "TipOffContent"), QStringList({"新提醒"}));
    // Modify becomes available once the list has a row.
    EXPECT_TRUE(s->RzBit_Modi->isEnabled());
}

TEST_F(TipOffAddTest, ChangingAReminderOpenedFromTheList)
{
    // An older once reminder in contact state 2 with a result text. The weekly one added next is
    // newer, so it lists first.
    const qint64 once = AddReminder("1001", 1, "2026-12-20", "回访", 2, "2026-11-01 09:00:00");
    db().exec("update T_TipOffSet set TipOffResult='已电话联系' where ID=?", {once});
    AddReminder("1002", 2, "$0;$6;", "周末", 1, "2026-11-02 09:00:00");
    auto s = std::make_unique<TFrm_TipOffSet>();
    s->show();

    // The weekly reminder opens with exactly its days ticked.
    s->DBGridEh1->SetCurrentRow(RowOf(s->DBGridEh1, "TipOffContent", "周末"));
    // This handler only inspects the opened editor and rejects it, so nothing is written.
    messages.dialogs["TFrm_TipOffAdd"] = [](QDialog *d) {
        auto *e = static_cast<TFrm_TipOffAdd *>(d);
        EXPECT_FALSE(e->RzPanel_Result->isHidden());
        EXPECT_EQ(e->Notebook1->currentIndex(), 1);
        // Stored as $0;$6;, so exactly Sunday and Saturday are ticked.
        EXPECT_EQ(Ticked(e), QList<int>({0, 6}));
        EXPECT_EQ(e->RzEd_CardName->text(), QStringLiteral("李四"));
        return int(QDialog::Rejected);
    };
    s->RzBit_Modi->click();

    // The once reminder becomes monthly on day 5; its contact state and place stay.
    s->DBGridEh1->SetCurrentRow(RowOf(s->DBGridEh1, "TipOffContent", "回访"));
    messages.dialogs["TFrm_TipOffAdd"] = [](QDialog *d) {
        auto *e = static_cast<TFrm_TipOffAdd *>(d);
        EXPECT_EQ(e->DT_1->date(), QDate(2026, 12, 20));
        EXPECT_EQ(ComboValue(e->RzCmb_TipState), QStringLiteral("2"));
        EXPECT_EQ(e->RzEd_Result->text(), QStringLiteral("已电话联系"));
        SelectComboValue(e->RzCmb_TipStyle, "3");
        SelectComboValue(e->RzCmb_Month, "5");
        e->RzEd_Result->setText(QStringLiteral(" 会员说下月再来 "));
        e->RzBit_Ok->click();
        return e->result();
    };
    s->RzBit_Modi->click();
    EXPECT_EQ(Stored("TipOFFMode", once), QStringLiteral("3"));
    EXPECT_EQ(Stored("TipOffDate", once), QStringLiteral("5"));
    EXPECT_EQ(Stored("TipOffDate_Intro", once), QStringLiteral("5号"));
    EXPECT_EQ(Stored("TipOffState", once), QStringLiteral("2"));
    EXPECT_EQ(Stored("TipOffResult", once), QStringLiteral("会员说下月再来"));
    // A change keeps the original AddDate. The list order, newest first, therefore stays as
    // before.
    EXPECT_EQ(Stored("AddDate", once), QStringLiteral("2026-11-01 09:00:00"));
    // AddReminder wrote the date into the intro column too, so the weekly row shows $0;$6;.
    EXPECT_EQ(Column(s->DBGridEh1, "TipOffDate_Intro"), QStringList({"$0;$6;", "5号"}));
}

TEST_F(TipOffAddTest, AReminderDeletedMeanwhileIsNotWritten)
{
    const qint64 id = AddReminder("1001", 3, "15", "保养");
    auto e = Editor();
    // Loads an existing reminder into the editor by its ID. Deleting the row afterwards makes the
    // save fail, and no new row is written in its place.
    e->SetReminder(id, "1001", "张三", "3", "15", "保养", "1", "");
    EXPECT_EQ(ComboValue(e->RzCmb_Month), QStringLiteral("15"));
    db().exec("delete from T_TipOffSet where ID=?", {id});
    e->RzEd_TipConent->setText(QStringLiteral("保养改期"));
    e->RzBit_Ok->click();
    EXPECT_FALSE(e->Saved);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(messages.lastText(), QStringLiteral("设置提醒保存失败！"));
    EXPECT_EQ(Scalar("select count(*) from T_TipOffSet"), QStringLiteral("0"));
}

// The write itself, as the editor calls it.
TEST_F(TipOffAddTest, SaveReminderRefusesWhatWouldBeLost)
{
    using namespace reminders;
    // A request ID of 0 stores a new reminder, while 4242 names one that does not exist. An
    // unknown card or an unknown mode 7 is refused, and only the last case is written.
    const struct {
        const char *name;
        ReminderRequest request;
        SaveResult::Status status;
    } cases[] = {
        {"member gone", {0, "7777", MonthlyOn(5), "回访"}, SaveResult::Failed},
        {"no reminder", {4242, "1001", MonthlyOn(5), "回访"}, SaveResult::Failed},
        {"unknown mode", {0, "1001", Recurrence{7, "5", "5号"}, "回访"}, SaveResult::Failed},
        {"stored", {0, "1001", YearlyOn(2, 29), "闰日问候"}, SaveResult::Saved},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SaveReminder(db(), c.request).status, c.status) << c.name;
    EXPECT_EQ(Scalar("select count(*) from T_TipOffSet"), QStringLiteral("1"));
}
