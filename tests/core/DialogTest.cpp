// The base dialog every screen derives from: F1, Escape, Enter and the numeric cap.

#include "support/TestEnv.h"
#include "core/DialogUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

// Sends one synthetic key press with no modifiers and no matching release, so each check relies on
// press handling alone. The text argument is the character the event carries; the typing loop
// below passes key code 0 and lets the text alone supply the digit.
void press(QWidget *target, int key, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers synchronously, so the press's effect can be checked on the very next line
    // without spinning the event loop.
    QApplication::sendEvent(target, &event);
}

// A screen with two edits, the second one numeric.
class SampleDialog : public TfrmDialog {
public:
    // The paste test below expects 20 to be the longest text the first edit accepts.
    SampleDialog()
    {
        auto *layout = new QVBoxLayout(Body());
        first = NewLineEdit(Body(), QStringLiteral("RzEd_First"), 20);
        amount = NewLineEdit(Body(), QStringLiteral("RzEd_Amount"), 9);
        layout->addWidget(first);
        layout->addWidget(amount);
        // Only amount is made numeric. The cap cases therefore run on it, while first stays free
        // text for the paste checks.
        AttachNumeric(amount, 3, 2);
    }
    QLineEdit *first;
    QLineEdit *amount;
};

} // namespace

// Adds nothing of its own, so each TEST_F below runs with KelvoTest's set-up and tear-down.
class DialogTest : public KelvoTest {};

TEST_F(DialogTest, KeysOpenTheManualMoveOnAndClose)
{
    SampleDialog d;
    d.show();
    // Focus is placed first so that Return has a current widget to move on from.
    d.first->setFocus();

    press(d.first, Qt::Key_F1);
    // F1 is expected to ask the messages handler to open the manual beside the application, so the
    // test sees the request without a browser opening.
    EXPECT_EQ(messages.openedDocuments, QStringList{appPath() + "会员管理系统使用手册.htm"});

    press(d.first, Qt::Key_Return);
    // Return is expected to move focus forward, as Tab would, from first to amount.
    EXPECT_EQ(d.focusWidget(), d.amount);

    press(d.amount, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Escape is expected to reject the dialog, which both hides it and sets Rejected.
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(DialogTest, NumericEditsAreCappedAt100000)
{
    SampleDialog d;
    // Every case goes through setText rather than typing, so the cap must act on any change of
    // text. For example, "123456" and "100000.5" both lie above 100000 and come back as "100000",
    // while "" and "12ab" do not parse as numbers and stay as set.
    const struct {
        const char *typed, *shown;
    } cases[] = {
        {"99999.99", "99999.99"},
        {"100000", "100000"},
        {"123456", "100000"},
        {"100000.5", "100000"},
        {"", ""},
        {"12ab", "12ab"},   // not a number: left alone
    };
    for (const auto &c : cases) {
        d.amount->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(d.amount->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Typed key by key, the cap holds as well.
    d.amount->clear();
    // Typed one character at a time, "200000" already passes the cap and becomes "100000". The
    // last "0" would then make "1000000", which is clamped again, so "100000" remains.
    for (QChar ch : QStringLiteral("2000000"))
        press(d.amount, 0, QString(ch));
    EXPECT_EQ(d.amount->text(), "100000");
}

TEST_F(DialogTest, BottomButtonsStandLeftOfExitInTheOrderAdded)
{
    SampleDialog d;
    // The buttons are added save first, then print. The test expects that order from left to
    // right, ahead of the Exit button, which is found by its object name.
    QPushButton *save = d.AddBottomButton(QStringLiteral("RzBit_Save"), QStringLiteral("保存"), QStringLiteral("保存"));
    QPushButton *print = d.AddBottomButton(QStringLiteral("RzBit_Print"), QStringLiteral("打印"), QStringLiteral("打印"));
    d.show();
    auto *exit = Find<QPushButton>(&d, "RzBtn_Exit");
    EXPECT_LT(save->x(), print->x());
    EXPECT_LT(print->x(), exit->x());
    // The third argument is expected to become the button's tooltip.
    EXPECT_EQ(print->toolTip(), "打印");
}

TEST_F(DialogTest, AQuestionCanDefaultToNo)
{
    // The real box: pressing Enter takes its default button.
    Messages::SetHandler(nullptr);
    QList<QMessageBox::StandardButton> defaults;   // as set by the caller
    // Ask blocks inside the box's own event loop, which still delivers timer events. Polling every
    // 5 ms lets the lambda find each box and press Return in it.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            defaults << box->standardButton(box->defaultButton());
            press(box, Qt::Key_Return);
        }
    });
    answer.start();
    const bool plain = Messages::Ask(QStringLiteral("继续吗？"));
    const bool deletion = Messages::Ask(QStringLiteral("你确定要删除吗？"), Messages::Icon::Question, QMessageBox::No);
    // The recorder is put back so that the rest of this test and later ones record messages again
    // rather than showing boxes.
    Messages::SetHandler(&messages);
    EXPECT_TRUE(plain);       // Enter says Yes
    EXPECT_FALSE(deletion);   // Enter keeps the row
    // A plain Ask sets no default button, so standardButton of the null default reports NoButton,
    // yet Return still gives true. The deletion question makes No the default, so Return gives
    // false.
    EXPECT_EQ(defaults, (QList<QMessageBox::StandardButton>{QMessageBox::NoButton, QMessageBox::No}));
}

// A paste that does not fit is refused with a message, whichever way it comes; one that
// fits goes in; the limit of the member and goods editors is their column's width.
TEST_F(DialogTest, APasteLongerThanTheFieldIsRefusedNotCut)
{
    SampleDialog dlg;
    dlg.show();
    dlg.first->setText(QStringLiteral("会员"));
    // The selection makes the first paste that fits replace the two characters rather than add to
    // them.
    dlg.first->selectAll();
    const struct {
        QString clip;
        bool refused;
        QString after;
    } cases[] = {
        {QString(21, QLatin1Char('x')), true, QStringLiteral("会员")},
        {QString(20, QLatin1Char('y')), false, QString(20, QLatin1Char('y'))},   // replaces the selection
        {QStringLiteral("z"), true, QString(20, QLatin1Char('y'))},              // nothing selected now
    };
    // Worked cases: 21 characters is one over the limit, so it is refused and the text is kept. 20
    // characters fit exactly and replace the selection. After that nothing is selected, so even
    // one more character would make 21 and is refused.
    for (const auto &c : cases) {
        // Cleared per case so that wasShown reports only this paste's message.
        messages.clear();
        QApplication::clipboard()->setText(c.clip);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(dlg.first, &paste);
        EXPECT_EQ(dlg.first->text(), c.after) << c.clip.toStdString();
        EXPECT_EQ(messages.wasShown(PasteTooLongText(20)), c.refused) << c.clip.toStdString();
    }
    // Pins the exact wording, with the limit of 20 embedded in it.
    EXPECT_EQ(PasteTooLongText(20), QStringLiteral("粘贴的内容太长，此项最多只能输入20个字符！"));

    // The edit's context menu pastes through the same check.
    dlg.first->clear();
    QApplication::clipboard()->setText(QString(30, QLatin1Char('w')));
    messages.clear();
    // A zero-delay timer only runs once an event loop turns again, which here happens while the
    // context menu is up. The lambda picks Paste, then closes the menu.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Matching Qt's own translated "&Paste" text, cut before any tab-separated shortcut,
            // finds the action in whatever language Qt is running in.
            const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
            for (QAction *a : menu->actions())
                if (a->text().section(QLatin1Char('\t'), 0, 0) == paste)
                    a->trigger();
            menu->close();
        }
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), dlg.first->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(dlg.first, &menuEvent);
    // Thirty characters exceed 20, so the menu route is expected to leave the edit empty and show
    // the same message.
    EXPECT_EQ(dlg.first->text(), QString());
    EXPECT_TRUE(messages.wasShown(PasteTooLongText(20)));
}

// Control characters pasted into a field go at once, with a word; a memo keeps its line
// breaks and tabs.
TEST_F(DialogTest, PastedControlCharactersAreDroppedWithAMessage)
{
    SampleDialog dlg;
    auto *memo = new QPlainTextEdit(dlg.Body());
    memo->setObjectName(QStringLiteral("RzMemo1"));
    dlg.Body()->layout()->addWidget(memo);
    dlg.show();
    // A one-character string holding NUL, joined into the clipboard texts by concatenation.
    const QString nul(QChar(0));
    const struct {
        QWidget *edit;
        QString clip;
        QString after;
        bool told;
    } cases[] = {
        {dlg.first, QStringLiteral("王") + nul + QStringLiteral("五\x01"), QStringLiteral("王五"), true},
        {dlg.first, QStringLiteral("李四"), QStringLiteral("李四"), false},
        {memo, QStringLiteral("第一行\n第二行\t备注") + nul, QStringLiteral("第一行\n第二行\t备注"), true},
        {memo, QStringLiteral("甲\r\n乙"), QStringLiteral("甲\n乙"), false},
    };
    for (const auto &c : cases) {
        messages.clear();
        // Only the widget being pasted into is cleared, so each case starts from empty.
        if (auto *line = qobject_cast<QLineEdit *>(c.edit))
            line->clear();
        else
            memo->clear();
        c.edit->setFocus();
        QApplication::clipboard()->setText(c.clip);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(c.edit, &paste);
        // The text is read back from whichever widget received the paste.
        const QString text = c.edit == memo ? memo->toPlainText() : dlg.first->text();
        EXPECT_EQ(text, c.after) << c.clip.toStdString();
        EXPECT_EQ(messages.wasShown(ControlCharactersRemovedText()), c.told) << c.clip.toStdString();
    }
}

// The chosen entry of an open drop-down list is drawn, not a blank row.
TEST_F(DialogTest, TheChosenEntryOfADropDownIsVisible)
{
    SampleDialog dlg;
    auto *kinds = new QComboBox(dlg.Body());
    for (const char *kind : {"折扣卡", "储值卡", "计次卡"})
        kinds->addItem(QString::fromUtf8(kind));
    kinds->setCurrentIndex(1);
    dlg.Body()->layout()->addWidget(kinds);
    dlg.show();
    kinds->showPopup();
    // Lets the popup lay out and paint before its viewport is grabbed.
    QApplication::processEvents();
    QAbstractItemView *list = kinds->view();
    const QImage popup = list->viewport()->grab().toImage();
    const QRect chosen = list->visualRect(list->model()->index(1, 0));
    ASSERT_TRUE(chosen.isValid());
    QSet<QRgb> colours;
    // Gathers every distinct colour inside the chosen row's rectangle. A row painted in one flat
    // fill would give at most a colour or two.
    for (int y = chosen.top(); y <= chosen.bottom(); ++y)
        for (int x = chosen.left(); x <= chosen.right(); ++x)
            colours.insert(popup.pixel(x, y));
    EXPECT_GT(colours.size(), 2);   // the highlight and the text, not one flat colour
    // Two pixels in from the left edge at mid-height must not be white, which means a highlight is
    // drawn behind the chosen entry.
    EXPECT_NE(popup.pixel(chosen.left() + 2, chosen.center().y()), QColor(Qt::white).rgb());
    kinds->hidePopup();
}

TEST_F(DialogTest, CombosAndSmallButtonsShowTheirWholeTexts)
{
    TfrmDialog d;
    auto *row = new QHBoxLayout(d.Body());
    auto *months = new QComboBox(d.Body());
    months->addItems({QStringLiteral("3个月以内"), QStringLiteral("12个月以上")});
    auto *styles = new QComboBox(d.Body());
    styles->setFixedWidth(60);
    auto *more = NamedButton(d.Body(), "RzBit_Query", QStringLiteral("…"), QStringLiteral("选择会员"), QSize(28, 24));
    more->setMaximumWidth(28);
    row->addWidget(months);
    row->addWidget(styles);
    row->addWidget(more);
    row->addWidget(new QLineEdit(d.Body()), 1);
    // At 200 by 120 the row cannot give every widget its natural width, so the checks below show
    // which widths are still protected.
    d.resize(200, 120);   // a layout short of room
    d.show();
    // Items filled after the screen is shown count too.
    styles->addItem(QStringLiteral("交费100元相当于存入卡中120元"));
    QApplication::processEvents();

    const QFontMetrics fm(months->font());
    EXPECT_GE(months->width(), fm.horizontalAdvance(QStringLiteral("12个月以上")));
    // The fixed width of 60 is kept. Only the drop-down list is expected to widen, to the long
    // item's advance.
    EXPECT_EQ(styles->width(), 60);
    EXPECT_GE(styles->view()->minimumWidth(),
              QFontMetrics(styles->view()->font()).horizontalAdvance(QStringLiteral("交费100元相当于存入卡中120元")));
    // The "…" keeps its three dots: no padding eats them.
    QStyleOptionButton option;
    option.initFrom(more);
    option.text = more->text();
    EXPECT_GE(more->style()->subElementRect(QStyle::SE_PushButtonContents, &option, more).width(),
              QFontMetrics(more->font()).horizontalAdvance(QStringLiteral("…")));
}
