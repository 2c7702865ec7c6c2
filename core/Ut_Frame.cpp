/*
 * Builds the main window's navigation bar, three collapsible NavGroup sections of buttons inside a
 * scroll area, and a one-second timer for the daily automatic backup. The frame watches viewport
 * resizes, each group's openChanged signal and every item button being shown or hidden, and
 * re-runs FitGroups, which switches all groups between large and compact buttons together. Each
 * tick passes the clock to CheckAutoBackup; at the configured hour the timer stops, the backup
 * runs on its own QThread, progress and result come back as signals on the frame's thread, and the
 * timer restarts when the thread finishes.
 */
#include "Ut_Frame.h"
#include "Clock.h"
#include "DM.h"
#include "Pictures.h"
#include "platform/db/LiveBackup.h"

#include <QCoreApplication>
#include <QThread>

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These heights are both applied to the widgets and summed in ShownHeight, so they must stay in
// step: an open group of 5 visible buttons measures 26 + 12 + 5 × (50 + 2) = 298 large, or 26 + 12
// + 5 × (30 + 2) = 198 compact.
constexpr int kHeaderHeight = 26;
constexpr int kButtonHeight = 50;
constexpr int kCompactHeight = 30;
constexpr int kButtonSpacing = 2;
constexpr int kContentMargins = 12;
} // namespace

NavGroup::NavGroup(const QString &name, const QString &caption, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(name + QStringLiteral("_Header"));
    m_caption = caption;
    m_header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_header);
    m_content = new QWidget(this);
    m_content->setObjectName(name + QStringLiteral("_Items"));
    m_buttons = new QVBoxLayout(m_content);
    m_buttons->setContentsMargins(4, kContentMargins / 2, 4, kContentMargins / 2);
    m_buttons->setSpacing(kButtonSpacing);
    layout->addWidget(m_content);
    connect(m_header, &QToolButton::clicked, this, [this] { emit headerClicked(this); });
    SetActive(false);
    SetOpen(true);
}

QToolButton *NavGroup::AddButton(const QString &name, const QString &caption, const QString &hint, const QString &glyph)
{
    auto *b = new QToolButton(m_content);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setIcon(Pictures::BarIcon(glyph));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFixedHeight(kButtonHeight);
    b->setCursor(Qt::PointingHandCursor);
    m_buttons->addWidget(b);
    return b;
}

void NavGroup::SetCompact(bool compact)
{
    // findChildren is recursive, but the content widget holds only the item buttons, so the header
    // is never restyled here.
    for (QToolButton *b : m_content->findChildren<QToolButton *>()) {
        b->setToolButtonStyle(compact ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
        b->setFixedHeight(compact ? kCompactHeight : kButtonHeight);
    }
}

int NavGroup::ShownHeight(bool compact) const
{
    int h = kHeaderHeight;
    if (!IsOpen())
        return h;
    int n = 0;
    for (QToolButton *b : m_content->findChildren<QToolButton *>())
        if (!b->isHidden())
            ++n;
    return h + kContentMargins + n * ((compact ? kCompactHeight : kButtonHeight) + kButtonSpacing);
}

bool NavGroup::IsOpen() const
{
    // isHidden reflects an explicit hide, so the answer is right even before the window is shown,
    // when isVisible would still be false.
    return !m_content->isHidden();
}

void NavGroup::SetOpen(bool open)
{
    m_content->setVisible(open);
    m_header->setText((open ? QStringLiteral("▼ ") : QStringLiteral("▶ ")) + m_caption);
    emit openChanged();
}

void NavGroup::SetActive(bool active)
{
    m_active = active;
    m_header->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid rgb(138,164,191); color: %1; font-weight: %2; text-align: left; padding-left: 6px;"
        " background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 rgb(234,245,247), stop:1 rgb(84,149,191)); }")
                                .arg(active ? QStringLiteral("rgb(10,36,106)") : QStringLiteral("rgb(30,30,30)"),
                                     active ? QStringLiteral("bold") : QStringLiteral("normal")));
}

TFrm_Frame::TFrm_Frame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frm_Frame1"));
    setFixedWidth(168);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mxOutlookBarPro1 = new QWidget;
    mxOutlookBarPro1->setObjectName(QStringLiteral("mxOutlookBarPro1"));
    // Only auto-raised buttons get the flat look, which matches the item buttons made by AddButton
    // but not the group headers.
    mxOutlookBarPro1->setStyleSheet(QStringLiteral(
        "#mxOutlookBarPro1 { background: white; }"
        "#mxOutlookBarPro1 QToolButton[autoRaise=\"true\"] { color: rgb(10,36,106); border: none; }"
        "#mxOutlookBarPro1 QToolButton[autoRaise=\"true\"]:hover { background: rgb(234,245,247);"
        " border: 1px solid rgb(138,164,191); }"));
    auto *bar = new QVBoxLayout(mxOutlookBarPro1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(1);
    scroll->setWidget(mxOutlookBarPro1);
    layout->addWidget(scroll);

    struct Item {
        const char *name, *caption, *hint, *glyph;
    };
    struct GroupDef {
        const char *name, *caption;
        QList<Item> items;
    };
    const QList<GroupDef> groups{
        {"M_Manage",
         "日常管理",
         {{"mxButton1", "会员消费", "会员日常消费管理", "cart"},
          {"mxButton2", "会员管理", "会员基本信息管理", "members"},
          {"mxButton3", "统计报表", "日常报表统计", "report"},
          {"mx_TipOff", "提醒设置", "各种提醒设置管理", "bell"},
          {"mx_TipOffShow", "提醒窗口", "当日提醒信息显示", "bellList"}}},
        {"M_SysManage",
         "系统管理",
         {{"mx_UserManage", "用户管理", "操作员管理", "user"},
          {"mx_HYCardSet", "会员卡设置", "会员卡类型管理", "card"},
          {"mx_GoodsSet", "商品设置", "商品信息管理", "goods"},
          {"mx_SysSet", "参数设置", "参数设置", "gear"},
          {"mx_BackUpRecoverData", "数据管理", "数据备份、清除管理", "data"}}},
        {"M_Other",
         "其它功能",
         {{"mx_CostManage", "充值管理", "充值管理", "money"},
          {"mx_LogManage", "日志管理", "日志管理", "log"},
          {"mx_ModiPassWord", "修改密码", "", "key"}}},
    };
    for (const GroupDef &g : groups) {
        auto *group = new NavGroup(QString::fromLatin1(g.name), QString::fromUtf8(g.caption),
                                   mxOutlookBarPro1);
        for (const Item &i : g.items)
            group->AddButton(QString::fromLatin1(i.name), QString::fromUtf8(i.caption), QString::fromUtf8(i.hint),
                             QString::fromLatin1(i.glyph));
        bar->addWidget(group);
        m_groups << group;
        connect(group, &NavGroup::openChanged, this, &TFrm_Frame::FitGroups);
        connect(group, &NavGroup::headerClicked, this, [this](NavGroup *clicked) {
            for (NavGroup *other : m_groups)
                other->SetActive(other == clicked);
            clicked->SetOpen(!clicked->IsOpen());
        });
    }
    bar->addStretch();

    // The indices assume the three groups defined above; the first starts active but closed, and
    // only the last starts open.
    m_groups[0]->SetActive(true);
    m_groups[0]->SetOpen(false);
    m_groups[1]->SetOpen(false);
    m_groups[2]->SetOpen(true);
    m_viewport = scroll->viewport();
    m_viewport->installEventFilter(this);
    // A button hidden by the operator's rights changes the height too.
    for (QToolButton *b : Buttons())
        b->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrm_Frame::Timer1Timer);
    Timer1->start();
}

bool TFrm_Frame::eventFilter(QObject *watched, QEvent *event)
{
    // For buttons, ShowToParent and HideToParent arrive when one is explicitly shown or hidden,
    // for example by rights, which changes the count ShownHeight uses.
    if ((watched == m_viewport && event->type() == QEvent::Resize)
        || (watched != m_viewport && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)))
        FitGroups();
    return QFrame::eventFilter(watched, event);
}

void TFrm_Frame::FitGroups()
{
    // Every open group shows all its buttons: large icons when they fit, small beside
    // the captions when they would not.
    if (!m_viewport)
        return;
    // Always measured at the large size, so the choice does not depend on the current mode and
    // cannot flip back and forth; the 1 per group is the bar's spacing. Example with a 400-pixel
    // viewport: two closed groups (27 each) and one open group of 3 buttons (195) total 249 and
    // stay large; opening a 5-button group makes it 521, so every group goes compact.
    int large = 0;
    for (NavGroup *g : m_groups)
        large += g->ShownHeight(false) + 1;
    const bool compact = large > m_viewport->height();
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (NavGroup *g : m_groups)
        g->SetCompact(compact);
}

NavGroup *TFrm_Frame::Group(const QString &name) const
{
    for (NavGroup *g : m_groups)
        if (g->objectName() == name)
            return g;
    return nullptr;
}

QToolButton *TFrm_Frame::Button(const QString &name) const
{
    return mxOutlookBarPro1->findChild<QToolButton *>(name);
}

QList<QToolButton *> TFrm_Frame::Buttons() const
{
    QList<QToolButton *> list;
    // Headers are children of their NavGroup, item buttons of its content widget, so this keeps
    // only the item buttons.
    for (QToolButton *b : mxOutlookBarPro1->findChildren<QToolButton *>())
        if (!qobject_cast<NavGroup *>(b->parentWidget()))
            list << b;
    return list;
}

void TFrm_Frame::SetActiveGroup(const QString &name)
{
    for (NavGroup *g : m_groups) {
        g->SetActive(g->objectName() == name);
        if (g->objectName() == name)
            g->SetOpen(true);
    }
}

void TFrm_Frame::Timer1Timer()
{
    CheckAutoBackup(Clock::now());
}

void TFrm_Frame::CheckAutoBackup(const QDateTime &now)
{
    // The previous tick is recorded before any early return, so the skipped-second test below
    // always compares against the real previous tick.
    const QDateTime last = m_lastCheck;
    m_lastCheck = now;
    if (SysSet.IfAutoBack != QLatin1String("1"))
        return;
    bool ok = false;
    // An hour that is not a number or lies outside 0 to 23 disables the backup.
    const int hour = SysSet.IfAutoback_Clock.trimmed().toInt(&ok);
    if (!ok || hour < 0 || hour > 23)
        return;
    const QDateTime due(now.date(), QTime(hour, 0, 0));
    // The first second of the hour; or, when the timer skipped that second (a busy
    // moment), the tick right after it.
    const bool exactSecond = due <= now && now < due.addSecs(1);
    // The 60-second bound keeps a long gap, such as a suspended machine, from starting a late
    // backup. Example for hour 2: ticks at 01:59:59.6 and 02:00:01.1 both miss the exact second,
    // but the later one sees last < 02:00:00 <= now within 60 seconds and starts the backup.
    const bool skipped = last.isValid() && last < due && due <= now && last.secsTo(now) <= 60;
    if (!exactSecond && !skipped)
        return;
    if (exactSecond && last.isValid() && last >= due)
        return;   // a second tick within the same second

    // Stopped so that no tick can start a second backup while this one runs; the finished handler
    // restarts it.
    Timer1->stop();
    const QString dir = AppPath + QStringLiteral("backupData");
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".dat");
    // A large file takes minutes: the backup runs on a thread and a connection of its
    // own, so the counter goes on working (and writing) meanwhile.
    emit backupProgress(0);
    // Resetting deletes the previous thread object, if any. The worker stores its result in the
    // atomic m_backupOk; the progress callback runs on the worker, so each percent is queued back
    // to emit backupProgress on the frame's thread.
    m_backup.reset(QThread::create([this, target] {
        m_backupOk = BackupDatabase(target, [this](int percent) {
            QMetaObject::invokeMethod(this, [this, percent] { emit backupProgress(percent); }, Qt::QueuedConnection);
        });
    }));
    // The receiver lives on the frame's thread, so this handler runs there and reads m_backupOk
    // after the worker has written it.
    connect(m_backup.get(), &QThread::finished, this, [this] {
        emit backupFinished(m_backupOk);
        Timer1->start();
    });
    m_backup->start();
}

bool TFrm_Frame::BackupRunning() const
{
    return m_backup && m_backup->isRunning();
}

void TFrm_Frame::WaitForBackup()
{
    if (!m_backup)
        return;
    // After the worker ends, the queued progress and finished calls are delivered here, so
    // backupFinished has been emitted by the time this returns.
    m_backup->wait();
    QCoreApplication::sendPostedEvents(this);
    QCoreApplication::sendPostedEvents(m_backup.get());
    QCoreApplication::processEvents();
}

TFrm_Frame::~TFrm_Frame()
{
    // Waiting keeps the worker, which captures this, from outliving the frame, and keeps the
    // QThread from being destroyed while it still runs.
    if (m_backup)
        m_backup->wait();
}

bool BackupDatabase(const QString &target, const db::Progress &progress)
{
    // With no data module, or when OnServer() is true, nothing is copied and false is returned.
    if (!frm_DM || frm_DM->OnServer())
        return false;
    return db::BackupFile(frm_DM->Db(), target, DatabasePassword(), progress).ok;
}
