/*
 * Settings screen for the single system settings row, plus one flag kept in the INI file. The
 * constructor builds three groups of fields and fills the printer list. It then calls LoadRow, and
 * only after that connects every field's change signal to MarkEdited and three checkboxes to
 * UpdateEnabling. m_loading stops LoadRow's own updates from counting as edits, and m_editing is
 * passed to parameters::Save as rowEdited. Saving gathers every widget into one parameters::Input.
 * Closing the screen reloads the settings through frm_DM so the rest of the program sees what was
 * saved.
 */
#include "Ut_SysParaSet.h"
#include "DM.h"
#include "Parameters.h"
#include "Messages.h"
#include "Pictures.h"
#include "Routines.h"
#include "platform/print/RawPrinter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrm_SysParaSet::TFrm_SysParaSet(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SysParaSet"));
    SetChildScreen(true);
    SetTitle(QStringLiteral("系统参数设置管理"));
    Image1->setPixmap(Pictures::Glyph(QStringLiteral("gear"), 36, QColor(10, 36, 106)));
    RzBtn_Exit->hide();

    RzBitBtn1 = AddBottomButton(QStringLiteral("RzBitBtn1"), QStringLiteral("保存"), QStringLiteral("保存系统设置"));
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFrm_SysParaSet::RzBitBtn1Click);

    auto *bodyLayout = new QVBoxLayout(Body());
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    auto *panel = new QFrame(Body());
    panel->setObjectName(QStringLiteral("RzPanel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    // Aligned to the top left, the panel keeps its natural size; the stretch added after the
    // groups takes up any spare height.
    bodyLayout->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
    // Two groups side by side and the receipt group under them: the screen fits the
    // main window's client area at 1280x800 with the bottom band in view.
    auto *panelLayout = new QGridLayout(panel);
    panelLayout->setContentsMargins(16, 12, 16, 12);
    panelLayout->setSpacing(12);

    // Widgets are created with the dialog as parent; adding them to a group's layout reparents
    // them into that group.
    auto check = [this](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    // Builds the three numeric settings (points rate, referral reward, low-balance amount). Each
    // is a narrow field limited to 7 characters.
    auto numberEdit = [this](const char *name) {
        QLineEdit *e = NewLineEdit(this, QString::fromLatin1(name), 7);
        e->setFixedWidth(80);
        InstallKeyFilter(e, 2, 0);
        // An emptied number becomes "1" when the operator leaves it.
        FillWhenLeftEmpty(e, QStringLiteral("1"));
        return e;
    };
    auto textEdit = [this](const char *name) {
        QLineEdit *e = NewLineEdit(this, QString::fromLatin1(name));
        e->setMinimumWidth(360);
        return e;
    };
    // Wraps a field between two captions in one row widget, for example "每消费 [RzDBEdit1] 元 积一分".
    // The trailing stretch keeps the row packed to the left.
    auto inline_ = [](QWidget *parent, const QString &before, QWidget *field, const QString &after) {
        auto *row = new QWidget(parent);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(before, row));
        field->setParent(row);
        h->addWidget(field);
        h->addWidget(new QLabel(after, row));
        h->addStretch();
        return row;
    };

    // 消费积分设置
    auto *g1 = new QGroupBox(QStringLiteral("消费积分设置"), panel);
    g1->setObjectName(QStringLiteral("RzGroupBox1"));
    auto *l1 = new QGridLayout(g1);
    RzDBEdit1 = numberEdit("RzDBEdit1");
    RzDBCheckBox1 = check("RzDBCheckBox1", QStringLiteral("是否启用消费商品积分"));
    RzDBEdit4 = numberEdit("RzDBEdit4");
    RzDBCheckBox5 = check("RzDBCheckBox5", QStringLiteral("当库存商品小于零时是否允许销售"));
    RzDBCheckBox6 = check("RzDBCheckBox6", QStringLiteral("会员消费时是否允许修改消费金额"));
    RzDBCheckBox7 = check("RzDBCheckBox7", QStringLiteral("当结帐时是否显示找零窗口"));
    RzChk_InputPW = check("RzChk_InputPW", QStringLiteral("会员消费时是否需要输入密码"));
    // Each group is a two-column grid, so the checkboxes sit beside or under the inline rows.
    l1->addWidget(inline_(g1, QStringLiteral("每消费"), RzDBEdit1, QStringLiteral("元 积一分")), 0, 0);
    l1->addWidget(RzDBCheckBox1, 0, 1);
    l1->addWidget(inline_(g1, QStringLiteral("每推荐一名会员一次奖励"), RzDBEdit4, QStringLiteral("积分")), 1, 0);
    l1->addWidget(RzDBCheckBox5, 1, 1);
    l1->addWidget(RzDBCheckBox6, 2, 0);
    l1->addWidget(RzDBCheckBox7, 2, 1);
    l1->addWidget(RzChk_InputPW, 3, 0);
    panelLayout->addWidget(g1, 0, 0);

    // 提醒设置
    auto *g2 = new QGroupBox(QStringLiteral("提醒设置"), panel);
    g2->setObjectName(QStringLiteral("RzGroupBox2"));
    auto *l2 = new QGridLayout(g2);
    RzDBCheckBox2 = check("RzDBCheckBox2", QStringLiteral("是否启用生日提醒"));
    RzDBSpinEdit1 = new QSpinBox(this);
    RzDBSpinEdit1->setObjectName(QStringLiteral("RzDBSpinEdit1"));
    // QSpinBox clamps setValue to this range, so a stored KeepDay outside 0 to 365 shows as the
    // nearest bound.
    RzDBSpinEdit1->setRange(0, 365);
    RzDBSpinEdit1->setFixedWidth(80);
    RzDBCheckBox3 = check("RzDBCheckBox3", QStringLiteral("余额不足是否提醒"));
    RzDBEdit2 = numberEdit("RzDBEdit2");
    RzDBCheckBox4 = check("RzDBCheckBox4", QStringLiteral("是否显示提醒窗口"));
    l2->addWidget(RzDBCheckBox2, 0, 0);
    l2->addWidget(inline_(g2, QStringLiteral("生日前"), RzDBSpinEdit1, QStringLiteral("天提醒")), 0, 1);
    l2->addWidget(RzDBCheckBox3, 1, 0);
    l2->addWidget(inline_(g2, QStringLiteral("余额少于"), RzDBEdit2, QStringLiteral("元时提醒")), 1, 1);
    l2->addWidget(RzDBCheckBox4, 2, 0);
    l2->setRowStretch(3, 1);
    panelLayout->addWidget(g2, 0, 1);

    // 打印小票设置
    auto *g3 = new QGroupBox(QStringLiteral("打印小票设置"), panel);
    g3->setObjectName(QStringLiteral("RzGroupBox3"));
    auto *l3 = new QGridLayout(g3);
    RzDBEdit5 = textEdit("RzDBEdit5");
    RzDBEdit6 = textEdit("RzDBEdit6");
    RzDBEdit7 = textEdit("RzDBEdit7");
    RzDBEdit8 = textEdit("RzDBEdit8");
    RzDBCheckBox8 = check("RzDBCheckBox8", QStringLiteral("是否打印小票"));
    RzDBCheckBox9 = check("RzDBCheckBox9", QStringLiteral("是否打印操作员"));
    RzComb_Print = new QComboBox(this);
    RzComb_Print->setObjectName(QStringLiteral("RzComb_Print"));
    RzComb_Print->setMinimumWidth(360);
    int row = 0;
    // Each pair becomes a caption and field on the next grid row. The captions are UTF-8 literals,
    // hence fromUtf8. After the loop, row is 5, so the two print checkboxes land under the fields
    // in column 1.
    for (auto [caption, field] : {std::pair<const char *, QWidget *>{"单位名称", RzDBEdit5},
                                  {"打印脚注1", RzDBEdit6},
                                  {"打印脚注2", RzDBEdit7},
                                  {"打印脚注3", RzDBEdit8},
                                  {"选择打印机", RzComb_Print}}) {
        l3->addWidget(new QLabel(QString::fromUtf8(caption), g3), row, 0, Qt::AlignRight);
        l3->addWidget(field, row, 1);
        ++row;
    }
    auto *checks = new QWidget(g3);
    auto *ch = new QHBoxLayout(checks);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(RzDBCheckBox8);
    ch->addWidget(RzDBCheckBox9);
    ch->addStretch();
    l3->addWidget(checks, row, 1);
    // The receipt group sits on row 1 and spans both columns under the two upper groups.
    panelLayout->addWidget(g3, 1, 0, 1, 2);
    bodyLayout->addStretch();

    // Opening: printers, the row, the printer setting, the INI key.
    for (const QString &name : print::printerNames())
        RzComb_Print->addItem(name, name);
    // The printer names must be in the combo before LoadRow, so the saved printer can be selected
    // from them.
    LoadRow();

    // These connections are made after LoadRow, so the initial fill never reaches MarkEdited.
    // m_loading guards any later reload as well.
    for (QLineEdit *e : {RzDBEdit1, RzDBEdit4, RzDBEdit2, RzDBEdit5, RzDBEdit6, RzDBEdit7, RzDBEdit8})
        connect(e, &QLineEdit::textChanged, this, &TFrm_SysParaSet::MarkEdited);
    for (QCheckBox *c : {RzDBCheckBox1, RzDBCheckBox2, RzDBCheckBox3, RzDBCheckBox4, RzDBCheckBox5, RzDBCheckBox6,
                         RzDBCheckBox7, RzDBCheckBox8, RzDBCheckBox9})
        connect(c, &QCheckBox::toggled, this, &TFrm_SysParaSet::MarkEdited);
    connect(RzDBSpinEdit1, &QSpinBox::valueChanged, this, &TFrm_SysParaSet::MarkEdited);
    connect(RzComb_Print, &QComboBox::currentIndexChanged, this, &TFrm_SysParaSet::MarkEdited);
    // Only these three checkboxes gate a value field; the other flags stand alone.
    for (QCheckBox *c : {RzDBCheckBox1, RzDBCheckBox2, RzDBCheckBox3})
        connect(c, &QCheckBox::toggled, this, &TFrm_SysParaSet::UpdateEnabling);
}

// Fills every widget from the first row of T_SysSet and from the INI key, then refreshes which
// fields are enabled.
void TFrm_SysParaSet::LoadRow()
{
    m_loading = true;
    db::Result r;
    // On a database error the message is shown and r stays empty. Every field then loads blank or
    // unchecked, the spin box loads 0, and m_editing ends false.
    try {
        r = Db().query(QStringLiteral("select * from T_SysSet"));
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
    }
    // Reads row 0 only. With no row, every column reads as an empty string.
    auto text = [&](const char *column) {
        return r.isEmpty() ? QString() : r.value(0, QString::fromLatin1(column)).asString();
    };
    // A flag counts as set only when the column text is exactly "True"; any other text, or an
    // empty value, leaves the box unchecked.
    auto flag = [&](const char *column) { return text(column) == QLatin1String("True"); };
    RzDBEdit1->setText(text("CostStand"));
    RzDBCheckBox1->setChecked(flag("IfUse_CostSocre"));
    RzDBEdit4->setText(text("GetScore"));
    RzDBCheckBox5->setChecked(flag("IfUse_LessZero"));
    RzDBCheckBox6->setChecked(flag("IfUse_ModiMoney"));
    RzDBCheckBox7->setChecked(flag("IfUse_Show"));
    RzDBCheckBox2->setChecked(flag("IfUse_Birthday"));
    // toInt yields 0 for empty or non-numeric text, so a missing KeepDay shows 0.
    RzDBSpinEdit1->setValue(text("KeepDay").toInt());
    RzDBCheckBox3->setChecked(flag("IfUse_Balance"));
    RzDBEdit2->setText(text("LessMoney"));
    RzDBCheckBox4->setChecked(flag("IfUse_RemindWin"));
    RzDBEdit5->setText(text("UnitName"));
    RzDBEdit6->setText(text("FootNote1"));
    RzDBEdit7->setText(text("FootNote2"));
    RzDBEdit8->setText(text("FootNote3"));
    RzDBCheckBox8->setChecked(flag("IfUse_PrintPicket"));
    RzDBCheckBox9->setChecked(flag("IfUse_Oper"));
    // This column has no widget. It is held here so that saving writes back the value it was read
    // with.
    m_autoMoveUp = flag("IfUse_AutoMoveUp");
    // The printer comes from the loaded SysSet rather than from this query. If that name is not
    // among the installed printers, the combo shows no selection.
    if (!SelectComboValue(RzComb_Print, SysSet.PrintName))
        RzComb_Print->setCurrentIndex(-1);
    // The INI value defaults to "0", and the box is checked only for exactly "1".
    RzChk_InputPW->setChecked(
        IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfInputPW"), QStringLiteral("0"), Tfrm_DM::ConfigFile())
        == QLatin1String("1"));
    UpdateEnabling();
    // A shown row counts as changed: "保存" always writes what the screen shows.
    m_editing = !r.isEmpty();
    // Cleared last, so the change signals raised by the setText and setChecked calls above never
    // set m_editing.
    m_loading = false;
}

// Each of the three checkboxes enables its own value field. A disabled field is still read and
// saved with whatever text it holds.
void TFrm_SysParaSet::UpdateEnabling()
{
    RzDBEdit1->setEnabled(RzDBCheckBox1->isChecked());
    RzDBSpinEdit1->setEnabled(RzDBCheckBox2->isChecked());
    RzDBEdit2->setEnabled(RzDBCheckBox3->isChecked());
}

// Once loading is over, any change to a connected field marks the row as edited until a successful
// save.
void TFrm_SysParaSet::MarkEdited()
{
    if (!m_loading)
        m_editing = true;
}

// Copies every widget, plus m_autoMoveUp and the edited flag, into one Input. The numeric fields
// go as raw text and are checked by parameters::Save.
void TFrm_SysParaSet::RzBitBtn1Click()
{
    parameters::Input in;
    in.rowEdited = m_editing;
    in.birthday = RzDBCheckBox2->isChecked();
    in.keepDay = RzDBSpinEdit1->value();
    in.balance = RzDBCheckBox3->isChecked();
    in.lessMoney = RzDBEdit2->text();
    in.remindWin = RzDBCheckBox4->isChecked();
    in.costScore = RzDBCheckBox1->isChecked();
    in.costStand = RzDBEdit1->text();
    in.getScore = RzDBEdit4->text();
    in.autoMoveUp = m_autoMoveUp;
    in.lessZero = RzDBCheckBox5->isChecked();
    in.modiMoney = RzDBCheckBox6->isChecked();
    in.showChange = RzDBCheckBox7->isChecked();
    in.unitName = RzDBEdit5->text();
    in.printPicket = RzDBCheckBox8->isChecked();
    in.printOperator = RzDBCheckBox9->isChecked();
    in.footNote1 = RzDBEdit6->text();
    in.footNote2 = RzDBEdit7->text();
    in.footNote3 = RzDBEdit8->text();
    // The combo's current value is saved, even when it shows no selection because the stored
    // printer was not found.
    in.printName = ComboValue(RzComb_Print);
    in.inputPassword = RzChk_InputPW->isChecked();
    const parameters::Result r = parameters::Save(Db(), in, Tfrm_DM::ConfigFile());
    // On a refusal, the message is shown and focus goes to the field named in r.field. Any field
    // other than CostStand or GetScore focuses the low-balance amount. m_editing is left as it
    // was, so the next save sends the same flag.
    if (r.outcome.status == Outcome::Refused) {
        Messages::Info(r.outcome.message);
        QWidget *focus = r.field == parameters::Result::CostStand ? RzDBEdit1
                         : r.field == parameters::Result::GetScore ? RzDBEdit4
                                                                   : RzDBEdit2;
        focus->setFocus();
        return;
    }
    // On a failure, the save's own message is appended to the error text, and m_editing stays set.
    if (r.outcome.status == Outcome::Failed) {
        Messages::Error(QStringLiteral("系统参数保存失败：") + r.outcome.message);
        return;
    }
    // Only a successful save clears the edited flag.
    m_editing = false;
    Messages::Info(QStringLiteral("系统参数设置成功！"));
}

// The base class runs first, because it may refuse the close.
void TFrm_SysParaSet::closeEvent(QCloseEvent *event)
{
    TfrmDialog::closeEvent(event);
    // The settings are reloaded only when the close was accepted, the data module exists and the
    // connection is open. A reload error is shown, but the screen still closes.
    if (!event->isAccepted() || !frm_DM || !Db().isOpen())
        return;
    try {
        frm_DM->LoadSysSet();
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
    }
}
