/*
 * Drives the member editor form end to end against the test database: new registrations, edits of
 * an existing member, validation refusals, photos, field widths, score limits and password
 * storage. Each test fills the form through the helpers below, clicks save, and then reads
 * T_MemberInfo, T_CardPutMoney and T_SysLog directly to see what the save wrote. Dialogs the form
 * opens are answered by handlers registered in messages.dialogs before the click that opens them.
 * Message-box answers are queued in messages.answers. Refusal tests pair the expected message with
 * a check that no row for the card reached any of the three tables.
 */
#include "MembersFixture.h"

#include "core/Routines.h"
#include "members/Ut_BackMemberCode.h"
#include "members/Ut_MemberAdd.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <memory>

namespace {

// Values a clerk types into a new-card form. All are text because they go into line edits or are
// matched against combo values, and an empty style leaves the style combo as it opens.
struct NewCard {
    QString card;
    QString name;
    QString kind;    // "1", "2", "3"
    QString style;
    QString amount;
};

} // namespace

class MemberAddTest : public MembersTest {
protected:
    // Opens the editor in new-card mode (EditMode 1) and fills card, name, kind, optional style
    // and amount as a clerk would. Each combo selection is checked, so a value missing from a
    // lookup list fails here rather than at save. The form comes back unsaved, so a test can set
    // more fields before clicking save.
    std::unique_ptr<TFrm_MemberAdd> Editor(const NewCard &c)
    {
        auto f = std::make_unique<TFrm_MemberAdd>();
        f->EditMode = 1;
        f->show();
        f->RzDBEdit1->setText(c.card);
        f->RzDBEdit2->setText(c.name);
        EXPECT_TRUE(SelectComboValue(f->RzDBLookupComboBox1, c.kind));
        // Some cases carry no style, so the style combo is only set when one is given.
        if (!c.style.isEmpty()) {
            EXPECT_TRUE(SelectComboValue(f->RzDBComb_YH, c.style));
        }
        f->RzDBEd_Money->setText(c.amount);
        return f;
    }

    // The editor opened on an existing member.
    std::unique_ptr<TFrm_MemberAdd> Modifier(const QString &card)
    {
        // EditMode 2 with EditCodeID set makes the form load that card when shown, so its fields
        // can be read as soon as this returns.
        auto f = std::make_unique<TFrm_MemberAdd>();
        f->EditMode = 2;
        f->EditCodeID = card;
        f->show();
        return f;
    }

    // The referrer lookup picks this card.
    void ReferrerWillBe(const QString &card)
    {
        // Handlers are keyed by the dialog's class name. When the editor runs the referrer lookup,
        // this one types the card into the query field and presses OK in place of the user. The
        // lambda holds its own copy of the card, so it stays valid after this method returns.
        messages.dialogs["TFrm_BackMemberCode"] = [card](QDialog *d) {
            auto *lookup = static_cast<TFrm_BackMemberCode *>(d);
            lookup->Lab_Query->setText(card);
            lookup->RzBit_Ok->click();
            return QDialog::Accepted;
        };
    }

    // Nothing of a registration reached the database.
    void ExpectNothingWritten(const QString &card)
    {
        // The log check uses LIKE with the card between wildcards, so any log line that mentions
        // the card counts as a write, not only the registration message.
        EXPECT_EQ(Number(QStringLiteral("select count(*) from T_MemberInfo where CodeID=?"), {card}), 0);
        EXPECT_EQ(Count(QStringLiteral("T_CardPutMoney"), card), 0);
        EXPECT_EQ(Number(QStringLiteral("select count(*) from T_SysLog where OperInfo like ?"), {"%" + card + "%"}), 0);
    }
};

TEST_F(MemberAddTest, NewStoredValueCardCreditsTheStyleAndScores)
{
    // With CostStand 10, each 10 yuan paid earns one point, so 150 gives 15 points. Style 02 turns
    // 100 paid into 120 stored, so 150 becomes 180 on the card, with 30 recorded as bonus.
    SysSet.CostStand = 10;
    auto f = Editor({QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("2"), QStringLiteral("02"),
                     QStringLiteral("150")});
    EXPECT_EQ(f->RzLab_YH->text(), QStringLiteral("交费100元相当于存入卡中120元"));
    // Apostrophes in the address check that the text reaches its column unchanged.
    f->RzDBEdit9->setText(QStringLiteral("O'Brien's 路 1号"));
    f->RzBit_Save->click();
    // The streamed last message shows why the save refused, if it did.
    ASSERT_TRUE(f->Saved) << messages.lastText().toStdString();

    const db::Result m = db().query(QStringLiteral("select * from T_MemberInfo where CodeID='1001'"));
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.value(0, "CurMoney").asFloat(), 180);
    EXPECT_EQ(m.value(0, "HisSumMoney").asFloat(), 0);
    EXPECT_EQ(m.value(0, "memberScore").asFloat(), 15);
    EXPECT_EQ(m.value(0, "SumScore").asInt(), 15);
    // Spell is derived from the name; ZS is what this name gives.
    EXPECT_EQ(m.value(0, "Spell").asString(), QStringLiteral("ZS"));
    EXPECT_EQ(m.value(0, "CheapMode").asString(), QStringLiteral("02"));
    EXPECT_EQ(m.value(0, "Addr").asString(), QStringLiteral("O'Brien's 路 1号"));
    EXPECT_EQ(m.value(0, "CurState").asInt(), 1);

    const db::Result p = db().query(QStringLiteral("select * from T_CardPutMoney where CardID='1001'"));
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.value(0, "PayMoney").asFloat(), 150);
    EXPECT_EQ(p.value(0, "PutMoney").asFloat(), 180);
    EXPECT_EQ(p.value(0, "CheapMoney").asFloat(), 30);
    // The opening payment row leaves CurScore empty even though the member's score was raised; a
    // recharge through the card dialog fills it (see RechargeTest).
    EXPECT_TRUE(p.value(0, "CurScore").isNull());
    EXPECT_TRUE(Logged(QStringLiteral("增加会员：[1001]")));
}

// Style 04 gives 6 uses per 50 yuan, so 100 paid on a kind 3 card stores 12 uses. An empty amount
// on the kind 2 card still writes one payment row of 0, while the kind 1 card with amount 0 writes
// none.
TEST_F(MemberAddTest, OpeningAmountByCardKind)
{
    // Style 04: 50 yuan for 6 uses.
    const struct {
        NewCard card;
        double curMoney;
        int payRows;
        double putMoney;
    } cases[] = {
        {{"2001", "计次", "3", "04", "100"}, 12, 1, 12},
        {{"2002", "零元", "2", "02", ""}, 0, 1, 0},
        {{"2003", "折扣", "1", "", "0"}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        auto f = Editor(c.card);
        f->RzBit_Save->click();
        ASSERT_TRUE(f->Saved) << c.card.card.toStdString() << messages.lastText().toStdString();
        EXPECT_EQ(Number("select CurMoney from T_MemberInfo where CodeID=?", {c.card.card}), c.curMoney);
        EXPECT_EQ(Count("T_CardPutMoney", c.card.card), c.payRows);
        if (c.payRows) {
            EXPECT_EQ(Number("select PutMoney from T_CardPutMoney where CardID=?", {c.card.card}), c.putMoney);
        }
    }
    // The count card records no bonus amount, unlike the stored-value style 02.
    EXPECT_EQ(Number("select CheapMoney from T_CardPutMoney where CardID='2001'"), 0);
}

TEST_F(MemberAddTest, CountCardTakesOnlyMultiplesOfTheStylePrice)
{
    // 120 is not a multiple of style 04's 50-yuan price, so the save is refused before any write;
    // 100 or 0 would pass.
    auto f = Editor({"3001", "计次", "3", "04", "120"});
    f->RzBit_Save->click();
    EXPECT_FALSE(f->Saved);
    EXPECT_EQ(messages.lastText(), QStringLiteral("你输入的金额必须是：50 倍数或者0！"));
    ExpectNothingWritten("3001");
}

TEST_F(MemberAddTest, StyleWithoutPriceIsRefused)
{
    // A style with CostMoney 0 gives no price to measure the amount by, and the save must refuse
    // it with the zero-payment message.
    db().exec("insert into D_CardCheapStyle(CheapID,CheapKind,CheapName,CostMoney,CheapMoney,ReMark,sysSet) "
              "values('09','02','坏的',0,5,'',0)");
    auto f = Editor({"3002", "计次", "3", "09", "100"});
    f->RzBit_Save->click();
    EXPECT_FALSE(f->Saved);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("交费金额为0"))) << messages.lastText().toStdString();
    ExpectNothingWritten("3002");
}

TEST_F(MemberAddTest, ReferrerGetsTheBonusAndALogLine)
{
    // The referrer starts at 7 points. With GetScore 5 the bonus brings both memberScore and
    // SumScore to 12.
    AddMember({.card = "0900", .name = "介绍人", .score = 7, .sumScore = 7});
    SysSet.GetScore = 5;
    ReferrerWillBe("0900");
    auto f = Editor({"1001", "张三", "2", "02", "150"});
    // The query button opens the referrer lookup, which the handler answers with 0900. The form
    // then shows card and name joined by two dashes.
    f->RzBit_Query->click();
    EXPECT_EQ(f->RzEd_IntroName->text(), QStringLiteral("0900--介绍人"));
    f->RzBit_Save->click();
    ASSERT_TRUE(f->Saved);
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='0900'"), 12);
    EXPECT_EQ(Number("select SumScore from T_MemberInfo where CodeID='0900'"), 12);
    EXPECT_EQ(Scalar("select IntroCodeID from T_MemberInfo where CodeID='1001'"), QStringLiteral("0900"));
    // The log text is matched whole, including the double space before the bonus phrase.
    EXPECT_TRUE(Logged(QStringLiteral("会员卡号：[0900] 介绍 [1001]  获得5积分")));
}

TEST_F(MemberAddTest, DuplicateCardNumberIsRefusedBeforeAnyWrite)
{
    // A referrer is set up as well, to show that the duplicate check runs before the bonus: the
    // referrer keeps 7 points and the existing 1001 row keeps its first name.
    AddMember({.card = "0900", .name = "介绍人", .score = 7, .sumScore = 7});
    AddMember({.card = "1001", .name = "先来的"});
    SysSet.GetScore = 5;
    ReferrerWillBe("0900");
    auto f = Editor({"1001", "张三", "2", "02", "150"});
    f->RzBit_Query->click();
    f->RzBit_Save->click();
    EXPECT_FALSE(f->Saved);
    EXPECT_EQ(messages.lastText(), QStringLiteral("你输入的会员卡号已经存在，请再输入一个！"));
    EXPECT_EQ(Count("T_CardPutMoney", "1001"), 0);
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='0900'"), 7);
    EXPECT_EQ(Scalar("select memberName from T_MemberInfo where CodeID='1001'"), QStringLiteral("先来的"));
}

TEST_F(MemberAddTest, FailureMidRegistrationLeavesNothingWritten)
{
    AddMember({.card = "0900", .name = "介绍人", .score = 7, .sumScore = 7});
    SysSet.GetScore = 5;
    ReferrerWillBe("0900");
    // The member row is written after the payment row and the referrer's bonus.
    FailWrites("fail_member", "INSERT", "T_MemberInfo", "injected failure");
    // Every INSERT into T_MemberInfo fails from here until StopFailing. The member insert comes
    // after the payment row and the referrer's bonus have been written.
    auto f = Editor({"1001", "张三", "2", "02", "150"});
    f->RzBit_Query->click();
    f->RzBit_Save->click();
    // Passing requires the save to take back the payment row, the log line and the bonus as well.
    // The operator sees an error caption and the save-failed text.
    EXPECT_FALSE(f->Saved);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("错误"));
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("保存失败")));
    ExpectNothingWritten("1001");
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='0900'"), 7);
    // Once the failure is lifted, the same open form saves and the bonus is applied once, bringing
    // the referrer to 12, not 17.
    StopFailing("fail_member", "T_MemberInfo");
    // The operator can simply save again.
    f->RzBit_Save->click();
    EXPECT_TRUE(f->Saved);
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='0900'"), 12);
}

TEST_F(MemberAddTest, ValidationsStopTheSave)
{
    // The existing member holds an 18-character ID number, so the fourth case meets the
    // duplicate-identity question.
    AddMember({.card = "0900", .name = "已有", .kind = 1});
    db().exec("update T_MemberInfo set IDCard='11010519491231002X' where CodeID='0900'");
    const struct {
        const char *card, *name, *idCard, *pass1, *pass2;
        int answer;   // to the duplicate identity question
        const char *message;
    } cases[] = {
        {"", "张三", "", "", "", QMessageBox::Yes, "会员卡号不能为空!"},
        {"1001", " ", "", "", "", QMessageBox::Yes, "会员姓名不能为空!"},
        {"1001", "张三", "1234567890123456", "", "", QMessageBox::Yes, "身份证号不是15位或18位(1234567890123456, 实际位数:16)"},
        {"1001", "张三", "11010519491231002X", "", "", QMessageBox::No, "你输入的身份证号已经存在，是否继续添加?！"},
        {"1001", "张三", "", "1", "2", QMessageBox::Yes, "两次输入的密码不一样，请重新输入!"},
    };
    // Each case queues one message-box answer, though only the duplicate-identity case asks a
    // question; answering No there stops the save, so the last message is the question itself. A
    // name of one space counts as empty, and a 16-character ID is refused because only 15 or 18
    // are taken.
    for (const auto &c : cases) {
        // Cleared each round so lastText and the queued answer belong to this case alone.
        messages.clear();
        messages.answers.push_back(c.answer);
        auto f = Editor({c.card, c.name, "2", "02", "100"});
        f->RzDBEdit8->setText(c.idCard);
        f->RzEd_PassWord->setText(c.pass1);
        f->RzEd_OkPassWord->setText(c.pass2);
        f->RzBit_Save->click();
        EXPECT_FALSE(f->Saved) << c.message;
        EXPECT_EQ(messages.lastText(), QString::fromUtf8(c.message));
        ExpectNothingWritten("1001");
    }
}

TEST_F(MemberAddTest, ModifyKeepsCardFieldsAndWritesNoPayment)
{
    AddMember({.card = "1001", .name = "张三", .money = 80, .password = "123"});
    auto f = Modifier("1001");
    // In modify mode the card number, opening amount and style are locked, and the amount label
    // names the card's balance instead of a payment.
    EXPECT_FALSE(f->RzDBEdit1->isEnabled());
    EXPECT_FALSE(f->RzDBEd_Money->isEnabled());
    EXPECT_FALSE(f->RzDBComb_YH->isEnabled());
    EXPECT_EQ(f->RzLabel_CostMoney->text(), QStringLiteral("卡内金额"));
    EXPECT_EQ(ComboValue(f->RzDBComb_YH), QStringLiteral("02"));
    f->RzDBEdit2->setText(QStringLiteral("李'四"));
    f->RzBit_Save->click();
    ASSERT_TRUE(f->Saved);
    EXPECT_EQ(Scalar("select memberName from T_MemberInfo where CodeID='1001'"), QStringLiteral("李'四"));
    // The password fields were left blank, yet the stored value stays 123: an edit without a new
    // password keeps the old one.
    EXPECT_EQ(Scalar("select PassWord from T_MemberInfo where CodeID='1001'"), QStringLiteral("123"));
    EXPECT_EQ(Number("select CurMoney from T_MemberInfo where CodeID='1001'"), 80);
    EXPECT_EQ(Count("T_CardPutMoney", "1001"), 0);
    EXPECT_TRUE(Logged(QStringLiteral("修改了会员卡：[1001] 的信息")));
}

TEST_F(MemberAddTest, LocalPhotoIsCopiedOnSaveAndAReplacedOneRemoved)
{
    // The source image is written as PNG under the application folder, and an empty
    // Picture/1001.jpg stands for the member's current photo.
    const QString source = appPath() + "source.png";
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(source));
    QFile old(appPath() + "Picture/1001.jpg");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    AddMember({.card = "1001", .name = "张三", .photo = "1001.jpg"});

    // The local-photo action opens a file dialog. This handler selects the PNG and accepts, so the
    // photo field holds the source path until save.
    messages.dialogs["QFileDialog"] = [source](QDialog *d) {
        static_cast<QFileDialog *>(d)->selectFile(source);
        return QDialog::Accepted;
    };
    auto f = Modifier("1001");
    f->LocalPhotoClick();
    EXPECT_EQ(f->RzEd_Photo->text(), source);
    f->RzBit_Save->click();
    ASSERT_TRUE(f->Saved);
    // On save the file is copied into Picture, named after the card with the source's extension.
    // The column stores only that file name, and the replaced 1001.jpg is deleted.
    EXPECT_EQ(Scalar("select MemberPhoto from T_MemberInfo where CodeID='1001'"), QStringLiteral("1001.png"));
    EXPECT_TRUE(QFile::exists(appPath() + "Picture/1001.png"));
    EXPECT_FALSE(QFile::exists(appPath() + "Picture/1001.jpg"));
}

TEST_F(MemberAddTest, ModifyKeepsABuiltInLevelTheListDoesNotOffer)
{
    // Level 00 is not among the level combo's choices, so the combo shows no selection (index -1).
    // Saving another change must still write 00 back rather than blank it.
    AddMember({.card = "1001", .name = "张三", .kind = 1, .level = "00"});
    auto f = Modifier("1001");
    EXPECT_EQ(f->RzDBLookupComboBox2->currentIndex(), -1);
    f->RzDBEdit5->setText("13900001111");
    f->RzBit_Save->click();
    ASSERT_TRUE(f->Saved);
    EXPECT_EQ(Scalar("select CardLevel from T_MemberInfo where CodeID='1001'"), QStringLiteral("00"));
    EXPECT_EQ(Scalar("select Mobile from T_MemberInfo where CodeID='1001'"), QStringLiteral("13900001111"));
}

// Each text field of the editor takes as many characters as its column holds
// (data/schema.sql), so a typed or pasted text never meets the column's check.
TEST_F(MemberAddTest, TextFieldsTakeTheirColumnsWidth)
{
    // The widths the delivered schema gives (the same on the file and on a server).
    QFile schema(QStringLiteral(KELVO_SOURCE_DIR "/data/schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(schema.readAll());
    // Only the text from the T_MemberInfo definition onward is searched, so a same-named column's
    // check in an earlier table cannot match.
    const QString sql = text.mid(text.indexOf(QLatin1String("CREATE TABLE T_MemberInfo")));
    // Returns N from the column's length(Column) <= N check. A column with no such check gives an
    // empty capture, which converts to 0 and is caught by the ASSERT_GT below.
    const auto width = [&sql](const QString &column) {
        const QRegularExpression check(QStringLiteral("length\\(%1\\) <= (\\d+)").arg(column));
        return check.match(sql).captured(1).toInt();
    };
    // A modify form on card 0000 is enough to read the edits' limits; it is never saved.
    auto f = Modifier(QStringLiteral("0000"));
    const struct {
        const char *edit;
        const char *column;
    } cases[] = {
        {"RzDBEdit1", "CodeID"},  {"RzDBEdit2", "memberName"}, {"RzDBEdit4", "Remark"},     {"RzDBEdit13", "Remark"},
        {"RzDBEdit6", "Tel"},     {"RzDBEdit7", "EMail"},      {"RzDBEdit8", "IDCard"},     {"RzDBEdit9", "Addr"},
        {"RzDBEdit10", "RemarkInfo"},
    };
    // RzDBEdit4 and RzDBEdit13 both map to Remark, so both must carry the same width.
    for (const auto &c : cases) {
        const int expected = width(QString::fromLatin1(c.column));
        ASSERT_GT(expected, 0) << c.column;
        EXPECT_EQ(Find<QLineEdit>(f.get(), QString::fromLatin1(c.edit))->maxLength(), expected) << c.edit;
    }
    // A password is typed in at most 20 characters; its column holds the hash.
    EXPECT_EQ(Find<QLineEdit>(f.get(), QStringLiteral("RzEd_PassWord"))->maxLength(), 20);
    EXPECT_EQ(Find<QLineEdit>(f.get(), QStringLiteral("RzEd_OkPassWord"))->maxLength(), 20);
    // The mobile field is shorter than its column, as the form asks (12 characters).
    EXPECT_EQ(Find<QLineEdit>(f.get(), QStringLiteral("RzDBEdit5"))->maxLength(), 12);
}

// The two score edits mirror each other and hold 8 digits: a score above 100,000 neither
// crashes the editor nor is cut, and a balance above it shows whole.
TEST_F(MemberAddTest, LargeScoresAndBalancesRoundTrip)
{
    AddMember({.card = "1001", .name = "张三", .money = 150000, .score = 150000});
    {
        auto f = Modifier("1001");
        // Both score edits show the stored score, and the balance shows with two decimals, at
        // values past 100,000.
        EXPECT_EQ(f->RzDBEdit12->text(), "150000");
        EXPECT_EQ(f->RzDBEdit3->text(), "150000");
        EXPECT_EQ(f->RzDBEd_Money->text(), "150000.00");
        // Setting the score one digit longer each time, up to eight nines, checks that each length
        // is taken and that the other score edit follows every change.
        for (const char *digits : {"9", "99", "999", "9999", "99999", "999999", "9999999", "99999999"})
            f->RzDBEdit12->setText(digits);
        EXPECT_EQ(f->RzDBEdit3->text(), "99999999");
        f->RzBit_Save->click();
        ASSERT_TRUE(f->Saved) << messages.lastText().toStdString();
    }
    // The saved score is read back from the database and then through a fresh form.
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='1001'"), 99999999);
    EXPECT_EQ(Modifier("1001")->RzDBEdit12->text(), "99999999");

    // A kind 1 card with no style or amount; typing into RzDBEdit3 must be mirrored into
    // RzDBEdit12 as well.
    auto f = Editor({"1002", "李四", "1", "", ""});
    f->RzDBEdit3->setText("150000");
    EXPECT_EQ(f->RzDBEdit12->text(), "150000");
    f->RzBit_Save->click();
    ASSERT_TRUE(f->Saved) << messages.lastText().toStdString();
}

TEST_F(MemberAddTest, ANewCardsPasswordIsStoredAsItsHash)
{
    auto f = Editor({"1001", "张三", "2", "02", "0"});
    // Both fields get a trailing space. The stored hash matches Ab1 without it, so the password is
    // trimmed before hashing.
    f->RzEd_PassWord->setText("Ab1 ");
    f->RzEd_OkPassWord->setText("Ab1 ");
    f->RzBit_Save->click();
    ASSERT_TRUE(f->Saved) << messages.lastText().toStdString();
    const QString stored = Scalar("select PassWord from T_MemberInfo where CodeID='1001'");
    EXPECT_TRUE(IsHashOf(stored, "Ab1"));
    // Neither the column nor any log line may hold the typed password as text. The LIKE query also
    // finds it inside a longer log message, which Logged's exact match would miss.
    EXPECT_FALSE(stored.contains("Ab1"));
    EXPECT_FALSE(Logged("Ab1"));
    EXPECT_EQ(Number("select count(*) from T_SysLog where OperInfo like '%Ab1%'"), 0);
}
