/*
 * Builds the backup, restore and data-clearing dialog and sends each button's work to the
 * maintenance and data-module routines. The constructor lays out three tab pages and wires the
 * controls. The one-time setup on first show hides the pages whose rights the operator lacks. It
 * also fills the clearing date ranges, removes leftovers in the backup folder, compacts the open
 * database and loads the auto-backup settings. Backup, restore and compaction run through a
 * WorkProgress for as long as it is alive. The result is reported only after that object is gone,
 * either as a message box or as the clearing report.
 */
#include "Ut_BackUpRecover.h"
#include "BackupRestore.h"
#include "core/Clock.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Parameters.h"
#include "core/Pictures.h"
#include "core/Routines.h"
#include "core/WorkProgress.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each helper creates the widget with the given page or host as its parent and sets its object
// name from the Latin-1 name. Widgets created this way keep the member names used across the form.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint = {})
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setMinimumSize(90, 28);
    return b;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Pickers start disabled, matching their option checkbox, which starts unticked. addOption keeps
// the two in step from then on.
QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setEnabled(false);
    return d;
}

// Read-only, so a path can only come from a file dialog or from FormShow, never from typing.
QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    QLineEdit *e = NewLineEdit(parent, QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setMinimumWidth(380);
    return e;
}

// A clearing option with its range: the pickers are usable only while it is ticked.
void addOption(QGridLayout *grid, int row, QCheckBox *option, QDateEdit *from = nullptr, QDateEdit *to = nullptr)
{
    QWidget *parent = grid->parentWidget();
    grid->addWidget(option, row, 0);
    if (!from)
        return;
    grid->addWidget(new QLabel(QStringLiteral("从："), parent), row, 1);
    grid->addWidget(from, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("到"), parent), row, 3);
    grid->addWidget(to, row, 4);
    QObject::connect(option, &QCheckBox::toggled, from, &QWidget::setEnabled);
    QObject::connect(option, &QCheckBox::toggled, to, &QWidget::setEnabled);
}

} // namespace

TFrm_BackUpRecover::TFrm_BackUpRecover(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_BackUpRecover"));
    SetTitle(QStringLiteral("数据备份、恢复与数据清除管理"));
    SetChildScreen(true);
    Image1->setPixmap(Pictures::Glyph(QStringLiteral("gear"), 36, QColor(10, 36, 106)));
    Panel2->hide();

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(12, 12, 12, 12);
    RzPageControl1 = new QTabWidget(Body());
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setMaximumSize(760, 420);
    lay->addWidget(RzPageControl1, 0, Qt::AlignLeft | Qt::AlignTop);

    // 数据备份
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *backup = new QGridLayout(TabSheet1);
    backup->setContentsMargins(24, 24, 24, 24);
    backup->setVerticalSpacing(18);
    RzChk_AutoBack = check(TabSheet1, "RzChk_AutoBack", QStringLiteral("自动备份"));
    RzAuto_Clock = new QSpinBox(TabSheet1);
    RzAuto_Clock->setObjectName(QStringLiteral("RzAuto_Clock"));
    // The hour of the day for the automatic backup, 0 to 23.
    RzAuto_Clock->setRange(0, 23);
    RzAuto_Clock->setFixedWidth(72);
    auto *clockRow = new QHBoxLayout;
    clockRow->addWidget(RzChk_AutoBack);
    clockRow->addSpacing(16);
    clockRow->addWidget(new QLabel(QStringLiteral("每天"), TabSheet1));
    clockRow->addWidget(RzAuto_Clock);
    clockRow->addWidget(new QLabel(QStringLiteral("点进行自动备份"), TabSheet1));
    clockRow->addStretch();
    backup->addLayout(clockRow, 0, 0, 1, 3);
    RzEd_BackUpPath = readOnlyEdit(TabSheet1, "RzEd_BackUpPath");
    RzBit_OpenPath = button(TabSheet1, "RzBit_OpenPath", QStringLiteral("浏览"), QStringLiteral("选择备份路径"));
    backup->addWidget(new QLabel(QStringLiteral("备份路径："), TabSheet1), 1, 0);
    backup->addWidget(RzEd_BackUpPath, 1, 1);
    backup->addWidget(RzBit_OpenPath, 1, 2);
    RzBit_BackUP = button(TabSheet1, "RzBit_BackUP", QStringLiteral("备份数据"), QStringLiteral("开始备份数据"));
    backup->addWidget(RzBit_BackUP, 2, 1, Qt::AlignLeft);
    backup->setRowStretch(3, 1);
    RzPageControl1->addTab(TabSheet1, QStringLiteral("数据备份"));

    // 数据恢复
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *restore = new QGridLayout(TabSheet2);
    restore->setContentsMargins(24, 24, 24, 24);
    restore->setVerticalSpacing(18);
    RzEd_Recover = readOnlyEdit(TabSheet2, "RzEd_Recover");
    RzBit_OpenFile = button(TabSheet2, "RzBit_OpenFile", QStringLiteral("浏览"), QStringLiteral("选择恢复文件"));
    RzBit_Recover = button(TabSheet2, "RzBit_Recover", QStringLiteral("恢复数据"));
    restore->addWidget(new QLabel(QStringLiteral("恢复文件："), TabSheet2), 0, 0);
    restore->addWidget(RzEd_Recover, 0, 1);
    restore->addWidget(RzBit_OpenFile, 0, 2);
    restore->addWidget(RzBit_Recover, 1, 1, Qt::AlignLeft);
    restore->setRowStretch(2, 1);
    RzPageControl1->addTab(TabSheet2, QStringLiteral("数据恢复"));

    // 清除数据库
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto *clear = new QVBoxLayout(TabSheet3);
    clear->setContentsMargins(24, 16, 24, 16);
    auto *notice = new QLabel(QStringLiteral("系统默认删除为前一年的数据，可以根据实际需要选择清除某一时间段内的数据。\n"
                                             "注意：数据删除后，将不能在恢复！"),
                              TabSheet3);
    notice->setObjectName(QStringLiteral("RzLabel1"));
    notice->setStyleSheet(QStringLiteral("color: red;"));
    clear->addWidget(notice);
    auto *gridHost = new QWidget(TabSheet3);
    auto *grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 8, 0, 8);
    clear->addWidget(gridHost);
    RzChk_ClearCostInfo = check(gridHost, "RzChk_ClearCostInfo", QStringLiteral("清除会员消费记录"));
    RzDT_From = dateEdit(gridHost, "RzDT_From");
    RzDT_End = dateEdit(gridHost, "RzDT_End");
    RzChk_ClearExGoods = check(gridHost, "RzChk_ClearExGoods", QStringLiteral("清除会员商品兑换记录"));
    RzDT_From2 = dateEdit(gridHost, "RzDT_From2");
    RzDT_End2 = dateEdit(gridHost, "RzDT_End2");
    RzChk_ClearScore = check(gridHost, "RzChk_ClearScore", QStringLiteral("清除会员积分和累积金额为0"));
    RzChk_ClearGoods = check(gridHost, "RzChk_ClearGoods", QStringLiteral("清除商品，保留商品基本信息"));
    RzChk_ClearGoodsInfo = check(gridHost, "RzChk_ClearGoodsInfo", QStringLiteral("清除商品"));
    RzChk_ClearLog = check(gridHost, "RzChk_ClearLog", QStringLiteral("清除日志记录"));
    RzDT_From3 = dateEdit(gridHost, "RzDT_From3");
    RzDT_End3 = dateEdit(gridHost, "RzDT_End3");
    addOption(grid, 0, RzChk_ClearCostInfo, RzDT_From, RzDT_End);
    addOption(grid, 1, RzChk_ClearExGoods, RzDT_From2, RzDT_End2);
    addOption(grid, 2, RzChk_ClearScore);
    addOption(grid, 3, RzChk_ClearGoods);
    addOption(grid, 4, RzChk_ClearGoodsInfo);
    addOption(grid, 5, RzChk_ClearLog, RzDT_From3, RzDT_End3);
    // The stretch on column 5 keeps columns 0–4 packed to the left however wide the page is.
    grid->setColumnStretch(5, 1);
    RzBit_Clear = button(TabSheet3, "RzBit_Clear", QStringLiteral("开始消除"), QStringLiteral("确定清除选择数据"));
    clear->addWidget(RzBit_Clear, 0, Qt::AlignLeft);
    clear->addStretch();
    RzPageControl1->addTab(TabSheet3, QStringLiteral("清除数据库"));

    // Only flips the spin box on a change of tick. FormShow therefore also sets its enabled state
    // directly.
    connect(RzChk_AutoBack, &QCheckBox::toggled, RzAuto_Clock, &QWidget::setEnabled);
    connect(RzBit_BackUP, &QPushButton::clicked, this, &TFrm_BackUpRecover::RzBit_BackUPClick);
    connect(RzBit_OpenPath, &QPushButton::clicked, this, &TFrm_BackUpRecover::RzBit_OpenPathClick);
    connect(RzBit_OpenFile, &QPushButton::clicked, this, &TFrm_BackUpRecover::RzBit_OpenFileClick);
    connect(RzBit_Recover, &QPushButton::clicked, this, &TFrm_BackUpRecover::RzBit_RecoverClick);
    connect(RzBit_Clear, &QPushButton::clicked, this, &TFrm_BackUpRecover::RzBit_ClearClick);
}

void TFrm_BackUpRecover::showEvent(QShowEvent *event)
{
    // The base runs first. The m_shown guard makes FormShow run on the first show only, so later
    // re-shows keep the user's edits and do not compact again.
    TfrmDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TFrm_BackUpRecover::PageShown(QWidget *page) const
{
    // A page is offered when its tab is visible. FormShow decides that from the operator's rights.
    return RzPageControl1->isTabVisible(RzPageControl1->indexOf(page));
}

void TFrm_BackUpRecover::FormShow()
{
    const bool backup = frm_DM->HasRight(QStringLiteral("19"));
    const bool restore = frm_DM->HasRight(QStringLiteral("20"));
    const bool clear = frm_DM->HasRight(QStringLiteral("21"));
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(TabSheet1), backup);
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(TabSheet2), restore);
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(TabSheet3), clear);
    // Dates are filled only when the clearing page is shown. All three ranges get the same default
    // range, computed from today's date.
    if (clear) {
        const maintenance::DateRange r = maintenance::DefaultClearRange(Clock::now().date());
        for (QDateEdit *from : {RzDT_From, RzDT_From2, RzDT_From3})
            from->setDate(r.from);
        for (QDateEdit *to : {RzDT_End, RzDT_End2, RzDT_End3})
            to->setDate(r.to);
    }
    // Picks the first offered page in tab order. If the operator holds none of the three rights,
    // TabSheet3 is still made current, though hidden.
    RzPageControl1->setCurrentWidget(backup ? TabSheet1 : restore ? TabSheet2 : TabSheet3);
    if (backup)
        RzEd_BackUpPath->setText(AppPath + QStringLiteral("backupData"));

    // Runs on the first show whatever the operator's rights are, and before compaction.
    maintenance::RemoveLeftovers(AppPath + QStringLiteral("backupData"));
    {
        // The compaction is handed a runner that executes its file work under this progress. The
        // braces end the progress before the settings are read.
        WorkProgress work(this, QStringLiteral("正在压缩数据库，请稍候……"));
        maintenance::CompactOpenDatabase(*frm_DM, [&](const maintenance::FileWork &compact) { return work.Run(compact); });
    }

    // Only the exact text "1" turns auto backup on. A missing key reads as "0".
    const bool autoBack = IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfAutoBack"), QStringLiteral("0"),
                                  Tfrm_DM::ConfigFile())
                          == QLatin1String("1");
    RzChk_AutoBack->setChecked(autoBack);
    // Set explicitly, because setChecked(false) on an unticked box emits no toggled signal.
    RzAuto_Clock->setEnabled(autoBack);
    // The hour is read only when auto backup is on, defaulting to 15 when the key is missing.
    // QSpinBox::setValue clamps a stored value outside 0–23 into that range.
    if (autoBack)
        RzAuto_Clock->setValue(IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfAutoback_Clock"),
                                       QStringLiteral("15"), Tfrm_DM::ConfigFile())
                                   .toInt());
}

void TFrm_BackUpRecover::RzBit_BackUPClick()
{
    // Auto-backup settings are saved before the backup runs and reloaded into the data module. The
    // hour is passed as the spin box's displayed text.
    parameters::SaveAutoBackup(RzChk_AutoBack->isChecked(), RzAuto_Clock->text(), Tfrm_DM::ConfigFile());
    frm_DM->LoadAutoBackupSettings();

    db::MaintenanceResult r;
    {
        WorkProgress work(this, QStringLiteral("正在备份数据，请稍候……"));
        // Folder and time are read once, before the work starts, so the whole backup is named and
        // stamped with a single moment.
        const QString folder = RzEd_BackUpPath->text();
        const QDateTime moment = Clock::now();
        r = work.Run([&](const db::Progress &progress) { return maintenance::MakeBackup(*frm_DM, folder, moment, progress); });
    }
    // The progress has gone out of scope by here, so the result message appears after it.
    if (r.ok)
        Messages::Info(QStringLiteral("备份成功!!"));
    else
        Messages::Error(QStringLiteral("备份失败!\n") + r.error);
}

void TFrm_BackUpRecover::RzBit_OpenPathClick()
{
    // The dialog opens at the current path. Cancelling returns an empty string, which keeps the
    // old path. cleanPath normalises separators and removes redundant "." and ".." parts.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("选择备份路径"), RzEd_BackUpPath->text());
    if (!dir.isEmpty())
        RzEd_BackUpPath->setText(QDir::cleanPath(dir));
}

void TFrm_BackUpRecover::RzBit_OpenFileClick()
{
    // Browsing starts in the backupData folder under AppPath and lists only .dat files.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择恢复文件"),
                                                      AppPath + QStringLiteral("backupData"),
                                                      QStringLiteral("数据文件 (*.dat)"));
    if (!file.isEmpty())
        RzEd_Recover->setText(file);
}

void TFrm_BackUpRecover::RzBit_RecoverClick()
{
    // The confirmation, which defaults to No, comes before the empty-path check. An operator who
    // confirms with no file chosen gets the "choose a file" message afterwards.
    if (Messages::Show(QStringLiteral("你确定要恢复当前数据吗？请慎重！！！"), QStringLiteral("警告"),
                       Messages::Icon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (RzEd_Recover->text().trimmed().isEmpty()) {
        Messages::Info(QStringLiteral("请选择要恢复的数据!"));
        return;
    }
    db::MaintenanceResult r;
    {
        WorkProgress work(this, QStringLiteral("正在恢复数据，请稍候……"));
        // The trimmed path is restored. RestoreBackup receives a runner that executes its file
        // work under the progress shown here.
        r = maintenance::RestoreBackup(*frm_DM, RzEd_Recover->text().trimmed(), Clock::now(),
                                       [&](const maintenance::FileWork &restore) { return work.Run(restore); });
    }
    if (r.ok)
        Messages::Show(QStringLiteral("恢复成功!"), QStringLiteral("提法"), Messages::Icon::Information);
    else
        Messages::Error(QStringLiteral("恢复失败!\n") + r.error);
}

maintenance::ClearRequest TFrm_BackUpRecover::ClearRequest() const
{
    // Each range is copied whether or not its option is ticked. The ticked flags are carried
    // beside the ranges in the request.
    maintenance::ClearRequest q;
    q.costInfo = RzChk_ClearCostInfo->isChecked();
    q.costRange = {RzDT_From->date(), RzDT_End->date()};
    q.exGoods = RzChk_ClearExGoods->isChecked();
    q.exRange = {RzDT_From2->date(), RzDT_End2->date()};
    q.score = RzChk_ClearScore->isChecked();
    q.goodsValues = RzChk_ClearGoods->isChecked();
    q.goods = RzChk_ClearGoodsInfo->isChecked();
    q.log = RzChk_ClearLog->isChecked();
    q.logRange = {RzDT_From3->date(), RzDT_End3->date()};
    return q;
}

void TFrm_BackUpRecover::RzBit_ClearClick()
{
    // Asks with No as the default. Nothing is cleared unless the operator answers yes.
    if (!Messages::Ask(QStringLiteral("你确定要清除你选择的数据库记录吗？"), Messages::Icon::Information, QMessageBox::No))
        return;
    // The clearing runs on Db(), with the request built from the current state of the controls.
    const maintenance::ClearResult r = maintenance::ClearData(Db(), ClearRequest());
    // The report text is shown both on success and on failure; only the message kind differs.
    if (r.ok())
        Messages::Info(r.Report());
    else
        Messages::Error(r.Report());
}
