/*
 * Edits one member in a dialog. It adds a new member, or changes the one whose card number is in
 * EditCodeID, depending on EditMode: 2 edits and any other value adds. BuildUi lays out the
 * widgets once, in the constructor. The first showEvent fills the lookup combos and then either
 * loads the member or sets defaults, so EditMode and EditCodeID must be set before the dialog is
 * first shown. The card kind decides which of two mirrored card panels is visible and which
 * discount styles are offered, and the chosen style sets m_costMoney for the payment check. Saving
 * runs the field and duplicate checks in order; Store then copies any new photo and passes a
 * MemberRecord to SaveMember, after which Saved is set and the dialog accepts.
 */
#include "Ut_MemberAdd.h"
#include "CardOperations.h"
#include "CardRules.h"
#include "FormHelpers.h"
#include "MemberForm.h"
#include "Ut_BackMemberCode.h"
#include "Ut_TakePhoto.h"
#include "core/Clock.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and
// assigned in one expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Passes the name as Latin-1 text with the length limit given; the default of 0 is handed to
// NewLineEdit unchanged.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength = 0)
{
    return NewLineEdit(parent, QString::fromLatin1(name), maxLength);
}

// Every date in this dialog uses this year-month-day format with a popup calendar, so both
// validity pickers show the same way when mirrored.
QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *d = named(new QDateEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// The two card panels show the same fields; what is typed in one shows in the other.
// Each copies the edit's text as it stands, so an edit that rewrites its own text cannot
// set the two bouncing off each other.
void mirror(QComboBox *a, QComboBox *b)
{
    // Qt signals a change to "no item" even when there was none: compare first.
    QObject::connect(a, &QComboBox::currentIndexChanged, b, [b](int i) { if (b->currentIndex() != i) b->setCurrentIndex(i); });
    QObject::connect(b, &QComboBox::currentIndexChanged, a, [a](int i) { if (a->currentIndex() != i) a->setCurrentIndex(i); });
}
void mirror(QLineEdit *a, QLineEdit *b)
{
    QObject::connect(a, &QLineEdit::textChanged, b, [a, b] { if (b->text() != a->text()) b->setText(a->text()); });
    QObject::connect(b, &QLineEdit::textChanged, a, [a, b] { if (a->text() != b->text()) a->setText(b->text()); });
}
void mirror(QCheckBox *a, QCheckBox *b)
{
    // toggled is emitted only when the state really changes, so the checkbox that receives the
    // copy does not signal back a second time and the pair settles after one step.
    QObject::connect(a, &QCheckBox::toggled, b, &QCheckBox::setChecked);
    QObject::connect(b, &QCheckBox::toggled, a, &QCheckBox::setChecked);
}
void mirror(QDateEdit *a, QDateEdit *b)
{
    // dateChanged is emitted only for a different date, so setting the other picker to the same
    // date ends the exchange.
    QObject::connect(a, &QDateEdit::dateChanged, b, &QDateEdit::setDate);
    QObject::connect(b, &QDateEdit::dateChanged, a, &QDateEdit::setDate);
}

// Stores a date as a date-time at midnight, which is how every date column in the member record is
// written.
QVariant dateValue(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

// The widgets are built here, but no data is read until the first show, because EditMode is read
// only in FormShow.
TFrm_MemberAdd::TFrm_MemberAdd(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_MemberAdd"));
    SetTitle(QStringLiteral("会员信息管理"));
    BuildUi();
}

// Puts the card box on the left and the person box on the right. The count panel and the money
// panel are stacked and KindChanged shows only one of them. Store and LoadMember use only the
// money-panel widgets, so any entry made on the count panel reaches the record only through the
// mirror connections set up below.
void TFrm_MemberAdd::BuildUi()
{
    auto *lay = new QHBoxLayout(Body());
    lay->setContentsMargins(10, 8, 10, 4);

    // ---- card basics and the two card panels
    auto *cardBox = new QGroupBox(QStringLiteral("会员卡基础信息(必填)"), Body());
    auto *cardLay = new QVBoxLayout(cardBox);
    auto *basics = new QGridLayout;
    RzDBEdit1 = edit(cardBox, "RzDBEdit1", 20);
    RzDBEdit2 = edit(cardBox, "RzDBEdit2", 20);
    RzDBLookupComboBox1 = named(new QComboBox(cardBox), "RzDBLookupComboBox1");
    basics->addWidget(new QLabel(QStringLiteral("会员卡号"), cardBox), 0, 0);
    basics->addWidget(RzDBEdit1, 0, 1);
    basics->addWidget(new QLabel(QStringLiteral("会员姓名"), cardBox), 1, 0);
    basics->addWidget(RzDBEdit2, 1, 1);
    basics->addWidget(new QLabel(QStringLiteral("会员卡类型"), cardBox), 2, 0);
    basics->addWidget(RzDBLookupComboBox1, 2, 1);
    cardLay->addLayout(basics);

    RzPanel_Count = named(new QFrame(cardBox), "RzPanel_Count");
    {
        auto *g = new QGridLayout(RzPanel_Count);
        g->setContentsMargins(0, 0, 0, 0);
        RzDBLookupComboBox2 = named(new QComboBox(RzPanel_Count), "RzDBLookupComboBox2");
        RzLab_DZ1 = named(new QLabel(RzPanel_Count), "RzLab_DZ1");
        RzDBEdit3 = edit(RzPanel_Count, "RzDBEdit3", 8);
        // The points field receives the same key filter as the opening amount field on the money
        // panel.
        InstallKeyFilter(RzDBEdit3, 2, 0);
        RzDBLookupComboBox3 = named(new QComboBox(RzPanel_Count), "RzDBLookupComboBox3");
        RzDBCheckBox1 = named(new QCheckBox(QStringLiteral("有效期限"), RzPanel_Count), "RzDBCheckBox1");
        RzDBDateTimePicker1 = dateEdit(RzPanel_Count, "RzDBDateTimePicker1");
        RzDBCheckBox2 = named(new QCheckBox(QStringLiteral("此卡是否根据积分自动升级"), RzPanel_Count), "RzDBCheckBox2");
        RzDBEdit4 = edit(RzPanel_Count, "RzDBEdit4", 100);
        g->addWidget(new QLabel(QStringLiteral("卡的级别"), RzPanel_Count), 0, 0);
        g->addWidget(RzDBLookupComboBox2, 0, 1);
        g->addWidget(RzLab_DZ1, 0, 2);
        g->addWidget(new QLabel(QStringLiteral("会员积分"), RzPanel_Count), 1, 0);
        g->addWidget(RzDBEdit3, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("卡的当前状态"), RzPanel_Count), 2, 0);
        g->addWidget(RzDBLookupComboBox3, 2, 1);
        g->addWidget(RzDBCheckBox1, 3, 0);
        g->addWidget(RzDBDateTimePicker1, 3, 1);
        g->addWidget(RzDBCheckBox2, 4, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("备   注"), RzPanel_Count), 5, 0);
        g->addWidget(RzDBEdit4, 5, 1, 1, 2);
        // The stretch row takes up the spare height, which keeps the fields at the top of the
        // shorter count panel.
        g->setRowStretch(6, 1);
    }
    cardLay->addWidget(RzPanel_Count);

    RzPanel_Money = named(new QFrame(cardBox), "RzPanel_Money");
    {
        auto *g = new QGridLayout(RzPanel_Money);
        g->setContentsMargins(0, 0, 0, 0);
        RzDBLookupComboBox4 = named(new QComboBox(RzPanel_Money), "RzDBLookupComboBox4");
        RzLab_DZ2 = named(new QLabel(RzPanel_Money), "RzLab_DZ2");
        RzDBEdit12 = edit(RzPanel_Money, "RzDBEdit12", 8);
        InstallKeyFilter(RzDBEdit12, 2, 0);
        RzDBLookupComboBox5 = named(new QComboBox(RzPanel_Money), "RzDBLookupComboBox5");
        RzDBComb_YH = named(new QComboBox(RzPanel_Money), "RzDBComb_YH");
        RzLab_YH = named(new QLabel(RzPanel_Money), "RzLab_YH");
        RzEd_PassWord = edit(RzPanel_Money, "RzEd_PassWord", 20);
        RzEd_PassWord->setEchoMode(QLineEdit::Password);
        RzEd_OkPassWord = edit(RzPanel_Money, "RzEd_OkPassWord", 20);
        RzEd_OkPassWord->setEchoMode(QLineEdit::Password);
        RzDBEd_Money = edit(RzPanel_Money, "RzDBEd_Money", 8);
        InstallKeyFilter(RzDBEd_Money, 2, 0);
        RzLabel_CostMoney = named(new QLabel(QStringLiteral("储值金额"), RzPanel_Money), "RzLabel_CostMoney");
        RzDBCheckBox3 = named(new QCheckBox(QStringLiteral("有效期限"), RzPanel_Money), "RzDBCheckBox3");
        RzDBDateTimePicker4 = dateEdit(RzPanel_Money, "RzDBDateTimePicker4");
        RzDBCheckBox4 = named(new QCheckBox(QStringLiteral("此卡是否根据积分自动升级"), RzPanel_Money), "RzDBCheckBox4");
        RzDBEdit13 = edit(RzPanel_Money, "RzDBEdit13", 100);
        // Each row++ sits on the last widget of its grid row, which moves the next label down one
        // row. The style description label has a whole row of its own and spans three columns.
        int row = 0;
        g->addWidget(new QLabel(QStringLiteral("卡的级别"), RzPanel_Money), row, 0);
        g->addWidget(RzDBLookupComboBox4, row, 1);
        g->addWidget(RzLab_DZ2, row++, 2);
        g->addWidget(new QLabel(QStringLiteral("会员积分"), RzPanel_Money), row, 0);
        g->addWidget(RzDBEdit12, row++, 1);
        g->addWidget(new QLabel(QStringLiteral("卡的当前状态"), RzPanel_Money), row, 0);
        g->addWidget(RzDBLookupComboBox5, row++, 1);
        g->addWidget(new QLabel(QStringLiteral("优惠方式"), RzPanel_Money), row, 0);
        g->addWidget(RzDBComb_YH, row++, 1);
        g->addWidget(RzLab_YH, row++, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("会员密码"), RzPanel_Money), row, 0);
        g->addWidget(RzEd_PassWord, row++, 1);
        g->addWidget(new QLabel(QStringLiteral("确定密码"), RzPanel_Money), row, 0);
        g->addWidget(RzEd_OkPassWord, row++, 1);
        g->addWidget(RzLabel_CostMoney, row, 0);
        g->addWidget(RzDBEd_Money, row++, 1);
        g->addWidget(RzDBCheckBox3, row, 0);
        g->addWidget(RzDBDateTimePicker4, row++, 1);
        g->addWidget(RzDBCheckBox4, row++, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("备注"), RzPanel_Money), row, 0);
        g->addWidget(RzDBEdit13, row++, 1, 1, 2);
        g->setRowStretch(row, 1);
    }
    cardLay->addWidget(RzPanel_Money);
    cardLay->addStretch(1);
    // Keeps room for the rate text that LevelChanged writes, such as "0.85折", so the level row
    // does not shift when the level changes.
    RzLab_DZ1->setMinimumWidth(60);
    RzLab_DZ2->setMinimumWidth(60);
    lay->addWidget(cardBox, 1);

    // The level and state combos are mirrored by index, not by value. This matches only because
    // FormShow fills each pair from the same query in the same order.
    mirror(RzDBLookupComboBox2, RzDBLookupComboBox4);
    mirror(RzDBEdit3, RzDBEdit12);
    mirror(RzDBLookupComboBox3, RzDBLookupComboBox5);
    mirror(RzDBCheckBox1, RzDBCheckBox3);
    mirror(RzDBDateTimePicker1, RzDBDateTimePicker4);
    mirror(RzDBCheckBox2, RzDBCheckBox4);
    mirror(RzDBEdit4, RzDBEdit13);

    // ---- the person
    auto *personBox = new QGroupBox(QStringLiteral("会员基础信息"), Body());
    auto *g = new QGridLayout(personBox);
    RzDBComboBox1 = named(new QComboBox(personBox), "RzDBComboBox1");
    RzDBComboBox1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    RzChk_Birthday = named(new QCheckBox(personBox), "RzChk_Birthday");
    RzDBDateTimePicker2 = dateEdit(personBox, "RzDBDateTimePicker2");
    // The birthday picker is enabled only while the checkbox is ticked. When it is unticked, Store
    // writes a null birthday whatever date the picker holds.
    RzDBDateTimePicker2->setEnabled(false);
    connect(RzChk_Birthday, &QCheckBox::toggled, RzDBDateTimePicker2, &QWidget::setEnabled);
    RzDBEdit5 = edit(personBox, "RzDBEdit5", 12);
    RzDBEdit6 = edit(personBox, "RzDBEdit6", 20);
    RzDBEdit7 = edit(personBox, "RzDBEdit7", 40);
    RzDBEdit8 = edit(personBox, "RzDBEdit8", 18);
    RzDBEdit9 = edit(personBox, "RzDBEdit9", 50);
    RzDBEdit10 = edit(personBox, "RzDBEdit10", 100);
    // RzDBEdit11 holds the stored photo's file name inside Picture/. RzEd_Photo holds the full
    // path of a photo chosen from disk and stays hidden until one is chosen. The photo handlers
    // make sure only one of the two is visible at a time.
    RzDBEdit11 = edit(personBox, "RzDBEdit11");
    RzDBEdit11->setReadOnly(true);
    RzEd_Photo = edit(personBox, "RzEd_Photo");
    RzEd_Photo->setReadOnly(true);
    RzEd_Photo->hide();
    RzMenuButton1 = named(new QToolButton(personBox), "RzMenuButton1");
    RzMenuButton1->setText(QStringLiteral("操作"));
    RzMenuButton1->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(RzMenuButton1);
    menu->addAction(QStringLiteral("本地照片"), this, &TFrm_MemberAdd::LocalPhotoClick);
    menu->addAction(QStringLiteral("采集照片"), this, &TFrm_MemberAdd::TakePhotoClick);
    menu->addSeparator();
    menu->addAction(QStringLiteral("清除照片"), this, &TFrm_MemberAdd::ClearPhotoClick);
    RzMenuButton1->setMenu(menu);
    // The fixed frame plus scaled contents stretches every photo to 120 by 150 pixels, whatever
    // its own size.
    Image2 = named(new QLabel(personBox), "Image2");
    Image2->setFixedSize(120, 150);
    Image2->setFrameShape(QFrame::Box);
    Image2->setScaledContents(true);
    RzDBDateTimePicker3 = dateEdit(personBox, "RzDBDateTimePicker3");
    // The referrer box shows only the "card--name" text. The referrer's card number itself is kept
    // in the "introCode" property, and that property is what Store saves.
    RzEd_IntroName = edit(personBox, "RzEd_IntroName");
    RzEd_IntroName->setReadOnly(true);
    // Room for "<card number>--<name>" with a full-length card number.
    RzEd_IntroName->setMinimumWidth(
        RzEd_IntroName->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0')) + QStringLiteral("--王小明明")) + 12);
    RzBit_Query = named(new QPushButton(QStringLiteral("查找"), personBox), "RzBit_Query");
    RzBit_Query->setToolTip(QStringLiteral("查询介绍人"));
    RzBit_Clear = named(new QPushButton(QStringLiteral("清除"), personBox), "RzBit_Clear");
    RzBit_Clear->setToolTip(QStringLiteral("清除介绍人"));

    int row = 0;
    g->addWidget(new QLabel(QStringLiteral("性别"), personBox), row, 0);
    g->addWidget(RzDBComboBox1, row++, 1);
    auto *birth = new QHBoxLayout;
    birth->addWidget(RzChk_Birthday);
    birth->addWidget(RzDBDateTimePicker2, 1);
    g->addWidget(new QLabel(QStringLiteral("出生年月"), personBox), row, 0);
    g->addLayout(birth, row++, 1);
    // Each entry becomes one grid row: a label built from the UTF-8 text, then its edit, placed in
    // table order.
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"手机", RzDBEdit5}, {"固定电话", RzDBEdit6}, {"电子邮件", RzDBEdit7},
        {"身份证号码", RzDBEdit8}, {"联系地址", RzDBEdit9}, {"备注", RzDBEdit10}};
    for (const auto &[label, e] : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(label), personBox), row, 0);
        g->addWidget(e, row++, 1);
    }
    auto *photo = new QHBoxLayout;
    photo->addWidget(RzDBEdit11, 1);
    photo->addWidget(RzEd_Photo, 1);
    photo->addWidget(RzMenuButton1);
    g->addWidget(new QLabel(QStringLiteral("会员照片"), personBox), row, 0);
    g->addLayout(photo, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("加入时间"), personBox), row, 0);
    g->addWidget(RzDBDateTimePicker3, row++, 1);
    auto *intro = new QHBoxLayout;
    intro->addWidget(RzEd_IntroName, 1);
    intro->addWidget(RzBit_Query);
    intro->addWidget(RzBit_Clear);
    g->addWidget(new QLabel(QStringLiteral("介绍人"), personBox), row, 0);
    g->addLayout(intro, row++, 1);
    // The photo sits in column 2 and spans the first six rows, beside the sex, birthday and
    // contact fields.
    g->addWidget(Image2, 0, 2, 6, 1, Qt::AlignTop);
    g->setRowStretch(row, 1);
    lay->addWidget(personBox, 1);

    // The save button goes in at index 1 of Panel2's layout. Panel2 comes from the base dialog and
    // must have a horizontal box layout, because the cast is static.
    RzBit_Save = named(new QPushButton(QStringLiteral("保存"), Panel2), "RzBit_Save");
    RzBit_Save->setToolTip(QStringLiteral("保存会员信息"));
    RzBit_Save->setMinimumSize(80, 28);
    static_cast<QHBoxLayout *>(Panel2->layout())->insertWidget(1, RzBit_Save);

    // Kind, style and level changes each drive a refresh. During filling, the kind and style
    // combos have their signals blocked, so FormShow and FillStyles call these handlers themselves
    // once the data is in place.
    connect(RzDBLookupComboBox1, &QComboBox::currentIndexChanged, this, &TFrm_MemberAdd::KindChanged);
    connect(RzDBComb_YH, &QComboBox::currentIndexChanged, this, &TFrm_MemberAdd::StyleChanged);
    connect(RzDBLookupComboBox4, &QComboBox::currentIndexChanged, this, &TFrm_MemberAdd::LevelChanged);
    connect(RzBit_Save, &QPushButton::clicked, this, &TFrm_MemberAdd::RzBit_SaveClick);
    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_MemberAdd::RzBit_QueryClick);
    connect(RzBit_Clear, &QPushButton::clicked, this, &TFrm_MemberAdd::RzBit_ClearClick);
    resize(760, 520);
}

// m_shown makes FormShow run only on the first show. Later shows, for example after the dialog has
// been hidden, keep whatever the user has typed. Focus goes to the card number only when adding,
// because editing disables that field.
void TFrm_MemberAdd::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    TfrmDialog::showEvent(event);
    if (EditMode == 1)
        RzDBEdit1->setFocus();
}

// This is the numeric value of the kind combo, compared against the cards kind constants.
int TFrm_MemberAdd::Kind() const
{
    return ComboValue(RzDBLookupComboBox1).toInt();
}

// Fills all lookup combos, then either loads the member or sets defaults for a new one. Signals on
// the kind combo are blocked during its fill so that KindChanged does not run while the level,
// state and style combos are still empty.
void TFrm_MemberAdd::FormShow()
{
    {
        const QSignalBlocker kinds(RzDBLookupComboBox1);
        FillCombo(ConnectionString, QStringLiteral("select CardID,CardKind from D_MemberCardKind order by CardID"),
                  RzDBLookupComboBox1);
    }
    FillCombo(ConnectionString, QStringLiteral("select ID,UserName from D_MemberLevel where SysSet=0 order by ID"),
              RzDBLookupComboBox4);
    FillCombo(ConnectionString, QStringLiteral("select ID,UserName from D_MemberLevel where SysSet=0 order by ID"),
              RzDBLookupComboBox2);
    FillCombo(ConnectionString, QStringLiteral("select StateID,StateName from D_MemberCardState order by StateID"),
              RzDBLookupComboBox5);
    FillCombo(ConnectionString, QStringLiteral("select StateID,StateName from D_MemberCardState order by StateID"),
              RzDBLookupComboBox3);
    // m_referrer is set only by a referrer picked in this session. An existing member's stored
    // referrer reaches the record only through the "introCode" property, never through m_referrer.
    m_referrer.clear();

    if (EditMode == 2) {
        LoadMember();
    } else {
        // Defaults for a new member: a stored-value card with state value "1", validity and join
        // dates of today, and a birthday placeholder of 1980-01-01 that is saved only if its box
        // is ticked. The level is the first in the list and the styles are those of CheapKind
        // "01".
        const QDate today = Clock::now().date();
        SelectComboValue(RzDBLookupComboBox1, QString::number(cards::StoredValueCard));
        SelectComboValue(RzDBLookupComboBox5, QStringLiteral("1"));
        RzDBDateTimePicker4->setDate(today);
        RzDBDateTimePicker3->setDate(today);
        RzDBDateTimePicker2->setDate(QDate(1980, 1, 1));
        RzDBComboBox1->setCurrentIndex(0);
        RzChk_Birthday->setChecked(false);
        ShowPicture(AppPath + QStringLiteral("default.jpg"));
        RzDBLookupComboBox4->setCurrentIndex(RzDBLookupComboBox4->count() > 0 ? 0 : -1);
        FillStyles(QStringLiteral("01"), QString());
    }
    // These run directly because the relevant signals were blocked above. Together they set the
    // visible panel, the style list and the rate labels. Saved starts as false so the caller can
    // tell a cancelled dialog apart.
    KindChanged();
    LevelChanged();
    Saved = false;
}

// Loads the row whose CodeID is EditCodeID. On a database error or no matching row the method
// returns at once, which leaves the form and the remembered originals (row id, card, ID card,
// photo) empty.
void TFrm_MemberAdd::LoadMember()
{
    db::Result r;
    try {
        r = Db().query(QStringLiteral("select * from T_MemberInfo where CodeID=?"), {EditCodeID});
    } catch (const db::DbError &) {
    }
    if (r.isEmpty())
        return;
    auto text = [&](const char *column) { return r.value(0, QString::fromLatin1(column)).asString(); };
    auto date = [&](const char *column) { return r.value(0, QString::fromLatin1(column)).asDateTime().date(); };
    // The original card number and ID card let the duplicate checks in RzBit_SaveClick skip the
    // member's own values. The original photo name is passed to RemoveReplacedPhoto after a
    // successful save.
    m_rowId = int(r.value(0, QStringLiteral("ID")).asInt());
    m_origCodeID = text("CodeID").trimmed();
    m_origIDCard = text("IDCard").trimmed();
    m_origPhoto = text("MemberPhoto").trimmed();

    RzDBEdit1->setText(text("CodeID"));
    RzDBEdit2->setText(text("memberName"));
    {
        // Signals stay blocked so that KindChanged does not refill the style list in the middle of
        // loading. FormShow calls it once loading is done.
        const QSignalBlocker block(RzDBLookupComboBox1);
        SelectComboValue(RzDBLookupComboBox1, text("memberKind"));
    }
    // A built-in level is not in the list; the list then shows none and the member keeps it.
    m_origLevel = text("CardLevel");
    if (!SelectComboValue(RzDBLookupComboBox4, m_origLevel.trimmed()))
        RzDBLookupComboBox4->setCurrentIndex(-1);
    RzDBEdit12->setText(text("memberScore"));
    SelectComboValue(RzDBLookupComboBox5, text("CurState"));
    RzDBCheckBox3->setChecked(r.value(0, QStringLiteral("CardVailFlag")).asBool());
    RzDBDateTimePicker4->setDate(date("CardVailDate"));
    RzDBCheckBox4->setChecked(r.value(0, QStringLiteral("CardIfUpGrade")).asBool());
    RzDBEdit13->setText(text("Remark"));
    // The balance is shown, not typed: the 8 digits of an opening amount do not limit it.
    RzDBEd_Money->setMaxLength(32767);
    // The balance is formatted for its kind, either as money or as a number of uses, by the same
    // rule the member list uses.
    RzDBEd_Money->setText(cards::MoneyOrUsesText(r.value(0, QStringLiteral("CurMoney")).asFloat(),
                                                 text("memberKind").toInt()));
    // Only a trimmed value of exactly "女" selects the second item. Any other stored value,
    // including an empty one, shows as "男".
    RzDBComboBox1->setCurrentIndex(text("sex").trimmed() == QStringLiteral("女") ? 1 : 0);
    // A null birthday comes back as an invalid date. In that case the box is unticked and the
    // picker gets the placeholder, so saving without changes writes null again.
    const QDate birthday = date("birthday");
    RzChk_Birthday->setChecked(birthday.isValid());
    RzDBDateTimePicker2->setDate(birthday.isValid() ? birthday : QDate(1980, 1, 1));
    RzDBEdit5->setText(text("Mobile"));
    RzDBEdit6->setText(text("Tel"));
    RzDBEdit7->setText(text("EMail"));
    RzDBEdit8->setText(text("IDCard"));
    RzDBEdit9->setText(text("Addr"));
    RzDBEdit10->setText(text("RemarkInfo"));
    RzDBEdit11->setText(m_origPhoto);
    RzDBDateTimePicker3->setDate(date("AddDate"));
    ShowPicture(m_origPhoto.isEmpty() ? AppPath + QStringLiteral("default.jpg")
                                      : AppPath + QStringLiteral("Picture/") + m_origPhoto);
    // The referrer's display text is looked up by its card number. The property is set even when
    // the number is empty, so Store writes back exactly what was loaded.
    const QString intro = text("IntroCodeID").trimmed();
    if (!intro.isEmpty())
        RzEd_IntroName->setText(QueryLines(
            ConnectionString, QStringLiteral("select codeID+'--'+MemberName from T_MemberInfo where CodeID=?"), {intro}));
    RzEd_IntroName->setProperty("introCode", intro);

    // The amount label tells a card balance apart from a count of uses. A discount card keeps the
    // default "储值金额" label.
    const int kind = text("memberKind").toInt();
    if (kind == cards::StoredValueCard)
        RzLabel_CostMoney->setText(QStringLiteral("卡内金额"));
    else if (kind == cards::CountCard)
        RzLabel_CostMoney->setText(QStringLiteral("卡内次数"));
    // While editing, the card number, kind, balance and discount style cannot be changed from this
    // dialog.
    for (QWidget *w : {static_cast<QWidget *>(RzDBEdit1), static_cast<QWidget *>(RzDBLookupComboBox1),
                       static_cast<QWidget *>(RzDBEd_Money), static_cast<QWidget *>(RzDBComb_YH)})
        w->setEnabled(false);

    // A discount card's style list is filled here with every style, because KindChanged does not
    // fill it for that kind. For other kinds the style is kept in the "keep" property, since the
    // combo is still empty at this point; KindChanged then selects it when it fills the kind's
    // list.
    const QString style = text("CheapMode").trimmed();
    if (kind == cards::DiscountCard)
        FillStyles(QString(), style);
    else
        RzDBComb_YH->setProperty("keep", style);
}

// Fills the style combo with the styles of one CheapKind, or with all styles when cheapKind is
// empty. It then selects keep, or the first entry if keep is empty or not found. Signals are
// blocked during the fill, so StyleChanged is called once at the end instead.
void TFrm_MemberAdd::FillStyles(const QString &cheapKind, const QString &keep)
{
    const QSignalBlocker block(RzDBComb_YH);
    if (cheapKind.isEmpty())
        FillCombo(ConnectionString, QStringLiteral("select CheapID,CheapName from D_CardCheapStyle order by ID"), RzDBComb_YH);
    else
        FillCombo(ConnectionString,
                  QStringLiteral("select CheapID,CheapName from D_CardCheapStyle where CheapKind=? order by ID"),
                  RzDBComb_YH, {cheapKind});
    if (keep.isEmpty() || !SelectComboValue(RzDBComb_YH, keep))
        RzDBComb_YH->setCurrentIndex(RzDBComb_YH->count() > 0 ? 0 : -1);
    StyleChanged();
}

// Discount cards use the count panel; every other kind uses the money panel. The style list is
// refilled only for stored-value cards ("01") and count cards ("02"). For example, switching a
// stored-value card to a count card keeps the current style only if CheapKind "02" also has it;
// otherwise the first "02" style is selected.
void TFrm_MemberAdd::KindChanged()
{
    const int kind = Kind();
    RzPanel_Count->setVisible(kind == cards::DiscountCard);
    RzPanel_Money->setVisible(kind != cards::DiscountCard);
    // Keep the member's style when the list is re-read for its kind.
    QString keep = ComboValue(RzDBComb_YH);
    if (keep.isEmpty())
        keep = RzDBComb_YH->property("keep").toString();
    if (kind == cards::StoredValueCard)
        FillStyles(QStringLiteral("01"), keep);
    else if (kind == cards::CountCard)
        FillStyles(QStringLiteral("02"), keep);
}

// Shows the chosen style's description and reads its amounts. Both amounts are reset to 0 first,
// so an empty style, a missing row or a database error all leave 0. m_costMoney is what
// CheckMemberPayment receives when saving.
void TFrm_MemberAdd::StyleChanged()
{
    const QString style = ComboValue(RzDBComb_YH);
    m_costMoney = m_cheapMoney = 0;
    RzLab_YH->clear();
    if (style.isEmpty())
        return;
    try {
        const db::Result r = Db().query(
            QStringLiteral("select ReMark,CostMoney,CheapMoney from  D_CardCheapStyle where CheapID=?"), {style});
        if (!r.isEmpty()) {
            RzLab_YH->setText(r.value(0, 0).asString().trimmed());
            m_costMoney = int(r.value(0, 1).asInt());
            m_cheapMoney = int(r.value(0, 2).asInt());
        }
    } catch (const db::DbError &) {
    }
}

void TFrm_MemberAdd::LevelChanged()
{
    const QString level = ComboValue(RzDBLookupComboBox4);
    const QString rate = level.isEmpty()
        ? QString()
        : QueryLines(ConnectionString,
                     QStringLiteral("select IIf(rate=1,'不打',format(rate,'0.00')) from  D_MemberLevel where ID=?"),
                     {level}) + QStringLiteral("折");
    RzLab_DZ1->setText(rate);
    RzLab_DZ2->setText(rate);
}

// If the file cannot be loaded, the previous picture stays on screen.
void TFrm_MemberAdd::ShowPicture(const QString &file)
{
    QPixmap pix;
    if (pix.load(file))
        Image2->setPixmap(pix);
}

// The chosen path is only shown for now. The file is copied into Picture/ by Store on save, so
// cancelling the dialog leaves no copy behind.
void TFrm_MemberAdd::LocalPhotoClick()
{
    QFileDialog dlg(this, QStringLiteral("本地照片"));
    dlg.setObjectName(QStringLiteral("QFileDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({QStringLiteral("JPG图片(*.JPG *.jpg *.jpeg)"), QStringLiteral("BMP图片(*.BMP *.bmp)")});
    dlg.setDefaultSuffix(QStringLiteral("JPG"));
    if (Messages::Exec(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString file = dlg.selectedFiles().first();
    RzEd_Photo->setText(file);
    ShowPicture(file);
    RzDBEdit11->hide();
    RzEd_Photo->show();
}

// A card number is required because the captured photo is named after it: card "1001" becomes
// "1001.jpg" in Picture/. Any locally chosen path is cleared so that Store does not copy over the
// captured file.
void TFrm_MemberAdd::TakePhotoClick()
{
    const QString card = RzDBEdit1->text().trimmed();
    if (card.isEmpty()) {
        RzDBEdit1->setFocus();
        Messages::Info(QStringLiteral("请先输入会员卡号，照片以卡号命名！"));
        return;
    }
    auto dlg = std::make_unique<TFrm_TakePhoto>(this);
    dlg->PhotoCode = card;
    Messages::Exec(dlg.get());
    if (!dlg->Saved)
        return;
    RzEd_Photo->clear();
    RzEd_Photo->hide();
    RzDBEdit11->show();
    RzDBEdit11->setText(card + QStringLiteral(".jpg"));
    ShowPicture(AppPath + QStringLiteral("Picture/") + RzDBEdit11->text());
}

void TFrm_MemberAdd::ClearPhotoClick()
{
    // The old file goes when the member is saved, so leaving without saving loses nothing.
    RzEd_Photo->clear();
    RzEd_Photo->hide();
    RzDBEdit11->show();
    RzDBEdit11->clear();
    ShowPicture(AppPath + QStringLiteral("default.jpg"));
}

// A pick sets all three places at once: the display text, the "introCode" property that gets
// saved, and m_referrer, which is passed to SaveMember along with the referrer points.
void TFrm_MemberAdd::RzBit_QueryClick()
{
    auto dlg = std::make_unique<TFrm_BackMemberCode>(this);
    Messages::Exec(dlg.get());
    if (!dlg->Selected || dlg->SelCodeID.isEmpty())
        return;
    RzEd_IntroName->setText(dlg->SelCodeID + QStringLiteral("--") + dlg->SelName);
    RzEd_IntroName->setProperty("introCode", dlg->SelCodeID);
    m_referrer = dlg->SelCodeID;
}

// After clearing, the member is saved with an empty IntroCodeID and no referrer.
void TFrm_MemberAdd::RzBit_ClearClick()
{
    RzEd_IntroName->clear();
    RzEd_IntroName->setProperty("introCode", QString());
    m_referrer.clear();
}

namespace {

// Shows a refusal of the editor's checks as its kind asks and puts the focus on its field.
void ShowRefusal(const members::MemberFormCheck &check, QWidget *focus)
{
    // Focus moves to the refused field first, and then the box matching the check's kind is shown.
    if (focus)
        focus->setFocus();
    switch (check.box) {
    case members::MemberFormCheck::Warning: Messages::Warn(check.message); break;
    case members::MemberFormCheck::CardWarning:
        Messages::Show(check.message, QStringLiteral("警告"), Messages::Icon::Information);
        break;
    case members::MemberFormCheck::Notice: Messages::Info(check.message); break;
    case members::MemberFormCheck::Plain:
        Messages::Show(check.message, QStringLiteral("Kelvo会员管理"), Messages::Icon::None);
        break;
    }
}

} // namespace

// The checks run in a fixed order: the basic fields, a duplicate ID card (which the user may
// accept), a style being present, a duplicate card number, then payment and password. Each refusal
// returns before anything is written. Only a successful Store sets Saved and accepts.
void TFrm_MemberAdd::RzBit_SaveClick()
{
    // Amount and None refusals have no field to focus, so the message is shown without moving
    // focus.
    auto focusOf = [this](members::MemberFormCheck::Field f) -> QWidget * {
        switch (f) {
        case members::MemberFormCheck::Card: return RzDBEdit1;
        case members::MemberFormCheck::Name: return RzDBEdit2;
        case members::MemberFormCheck::Style: return RzDBComb_YH;
        case members::MemberFormCheck::IdCard: return RzDBEdit8;
        case members::MemberFormCheck::Password: return RzEd_PassWord;
        case members::MemberFormCheck::Amount:
        case members::MemberFormCheck::None: break;
        }
        return nullptr;
    };
    const QString card = RzDBEdit1->text().trimmed();
    const QString idCard = RzDBEdit8->text().trimmed();
    if (const auto check = members::CheckMemberFields(card, RzDBEdit2->text(), RzDBComb_YH->currentIndex() >= 0, idCard);
        !check.ok())
        return ShowRefusal(check, focusOf(check.field));
    // The ID card check applies only to a non-empty number that differs from the loaded one. An
    // existing match only asks for confirmation, and answering No stops the save.
    if (!idCard.isEmpty() && idCard != m_origIDCard
        && QueryExists(ConnectionString, QStringLiteral("Select CodeID from T_MemberInfo where IDCard=?"), {idCard})
        && Messages::Show(QStringLiteral("你输入的身份证号已经存在，是否继续添加?！"), QStringLiteral("警告"),
                          Messages::Icon::Warning, QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    const bool adding = EditMode != 2;
    // The message shown for an empty style value is whatever CheckMemberPayment returns for an
    // empty style, so its wording and box kind match the later payment check.
    if (ComboValue(RzDBComb_YH).trimmed().isEmpty())
        return ShowRefusal(members::CheckMemberPayment(adding, QString(), {}, {}, cards::DiscountCard, {}, 0), RzDBComb_YH);
    // In add mode m_origCodeID is empty, so every card number is checked against the table. In
    // edit mode the member's own unchanged number is skipped.
    if (card != m_origCodeID
        && QueryExists(ConnectionString, QStringLiteral("Select CodeID from T_MemberInfo where CodeID=?"), {card})) {
        Messages::Warn(QStringLiteral("你输入的会员卡号已经存在，请再输入一个！"));
        RzDBEdit1->setFocus();
        return;
    }
    // An empty opening amount becomes "0" so that the payment check and Store both see zero.
    if (adding && RzDBEd_Money->text().trimmed().isEmpty())
        RzDBEd_Money->setText(QStringLiteral("0"));
    // If the combo value does not match a known kind, the card is treated as a stored-value card,
    // the same fallback that Store uses.
    const cards::CardKind kind = cards::KindOf(QString::number(Kind())).value_or(cards::StoredValueCard);
    if (const auto check = members::CheckMemberPayment(adding, ComboValue(RzDBComb_YH), RzEd_PassWord->text(),
                                                       RzEd_OkPassWord->text(), kind, RzDBEd_Money->text(), m_costMoney);
        !check.ok())
        return ShowRefusal(check, focusOf(check.field));
    if (!Store(card))
        return;
    Saved = true;
    accept();
}

// The photograph is copied before the member is stored and removed again if storing fails.
bool TFrm_MemberAdd::Store(const QString &card)
{
    // The photo name starts as the stored name. If a local file was chosen, it is copied into
    // Picture/ under a name derived from the card number. A failed copy stops the save before
    // anything is written to the database.
    const bool adding = EditMode != 2;
    QString photo = RzDBEdit11->text().trimmed();
    QString copiedPhoto;
    const QString picture = AppPath + QStringLiteral("Picture/");
    if (!RzEd_Photo->text().isEmpty()) {
        const members::PhotoCopy copy = members::CopyLocalPhoto(RzEd_Photo->text(), picture, card);
        if (!copy.ok) {
            Messages::Error(QStringLiteral("会员信息保存失败，没有写入任何数据：") + copy.failure);
            return false;
        }
        photo = copy.fileName;
        copiedPhoto = copy.copied;
    }

    members::MemberRecord m;
    // A row id of -1 marks a new member; an edit updates the row that was loaded.
    m.rowId = adding ? -1 : m_rowId;
    m.card = card;
    m.kind = cards::KindOf(QString::number(Kind())).value_or(cards::StoredValueCard);
    m.style = ComboValue(RzDBComb_YH);
    // The password is set only when one was typed, so leaving the box empty leaves the field
    // unset.
    if (!RzEd_PassWord->text().isEmpty())
        m.password = RzEd_PassWord->text();
    // The opening amount is read as a whole number from the trimmed text. Text that is not a whole
    // number gives 0.
    m.openingPayment = RzDBEd_Money->text().trimmed().toInt();
    m.referrer = m_referrer;
    m.referrerPoints = SysSet.GetScore;
    m.costStand = SysSet.CostStand;
    // Points come from the money-panel edit, which the mirror keeps equal to the count-panel one.
    m.memberScore = RzDBEdit12->text().trimmed().toDouble();
    const QVariant birthday = RzChk_Birthday->isChecked() ? dateValue(RzDBDateTimePicker2->date()) : QVariant();
    const QString level = RzDBLookupComboBox4->currentIndex() < 0 ? m_origLevel : ComboValue(RzDBLookupComboBox4);
    // Maps column names to values. Checkboxes are written as 1 or 0, dates as midnight date-times,
    // and the state as an integer. The ID card is trimmed the same way it was for the duplicate
    // check.
    m.details = {
        {QStringLiteral("memberName"), RzDBEdit2->text()},
        {QStringLiteral("Spell"), SpellCode(RzDBEdit2->text())},
        {QStringLiteral("CardLevel"), level},
        {QStringLiteral("CurState"), ComboValue(RzDBLookupComboBox5).toInt()},
        {QStringLiteral("CardVailFlag"), RzDBCheckBox3->isChecked() ? 1 : 0},
        {QStringLiteral("CardVailDate"), dateValue(RzDBDateTimePicker4->date())},
        {QStringLiteral("CardIfUpGrade"), RzDBCheckBox4->isChecked() ? 1 : 0},
        {QStringLiteral("sex"), RzDBComboBox1->currentText()},
        {QStringLiteral("birthday"), birthday},
        {QStringLiteral("Mobile"), RzDBEdit5->text()},
        {QStringLiteral("Tel"), RzDBEdit6->text()},
        {QStringLiteral("EMail"), RzDBEdit7->text()},
        {QStringLiteral("IDCard"), RzDBEdit8->text().trimmed()},
        {QStringLiteral("Addr"), RzDBEdit9->text()},
        {QStringLiteral("RemarkInfo"), RzDBEdit10->text()},
        {QStringLiteral("MemberPhoto"), photo},
        {QStringLiteral("IntroCodeID"), RzEd_IntroName->property("introCode").toString()},
        {QStringLiteral("AddDate"), dateValue(RzDBDateTimePicker3->date())},
        {QStringLiteral("Remark"), RzDBEdit13->text()},
    };
    // If saving fails, only the copy made in this call is deleted. The old photo is untouched.
    if (!ShowOutcome(members::SaveMember(Db(), m), QStringLiteral("会员信息保存失败，没有写入任何数据："))) {
        if (!copiedPhoto.isEmpty())
            QFile::remove(copiedPhoto);
        return false;
    }
    // The old photo file is handled only after the record has been written, using the old and new
    // names, so a failed save never loses it.
    members::RemoveReplacedPhoto(picture, m_origPhoto, photo);
    return true;
}
