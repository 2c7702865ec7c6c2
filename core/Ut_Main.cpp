/*
 * Runs the main window: a banner with a clock and picture buttons, a navigation frame, an MDI area
 * holding one screen at a time, and a three-panel status bar. Clicks on the navigation and banner
 * buttons both end in NavigationClick. It looks the button up in kEntries and opens its screen by
 * class name through the Screens registry, either as an MDI child or as a modal dialog.
 * StartupLogin must succeed before the reminder timer starts. The first show opens the consumption
 * screen and applies the operator's rights, and closing asks first, then shuts down the children,
 * timers and database and may compact the file.
 */
#include "Ut_Main.h"
#include "Operators.h"
#include "Clock.h"
#include "DM.h"
#include "DialogUnit.h"
#include "Login.h"
#include "Messages.h"
#include "Pictures.h"
#include "Routines.h"
#include "ScreenRegistry.h"
#include "Ut_Frame.h"
#include "WorkProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One navigation button: its object name in the frame, the screen class it opens, whether that
// screen runs modally, and the right code that decides whether it is visible.
struct Entry {
    const char *button;
    const char *screen;
    bool modal;
    const char *right;   // empty: always shown
};

// ApplyRights shows or hides only the entries with a non-empty right; the others stay visible for
// every operator.
const Entry kEntries[] = {
    {"mxButton1", "TFrm_HYCost", false, ""},
    {"mxButton2", "TFrm_HYManage", false, ""},
    {"mxButton3", "TFrm_ReportManage", false, "12"},
    {"mx_TipOff", "TFrm_TipOffSet", false, ""},
    {"mx_TipOffShow", "TFrm_TipOffDay", true, ""},
    {"mx_UserManage", "TFrm_ManageUser", false, "30"},
    {"mx_HYCardSet", "TFrm_HYCardSet", false, "16"},
    {"mx_GoodsSet", "TFrm_GoodsSet", false, "17"},
    {"mx_SysSet", "TFrm_SysParaSet", false, "18"},
    {"mx_BackUpRecoverData", "TFrm_BackUpRecover", false, ""},
    {"mx_CostManage", "TFrm_CZManage", false, "23"},
    {"mx_LogManage", "TFrm_LogManage", false, "22"},
    {"mx_ModiPassWord", "TFrm_ModiPassWord", true, ""},
};

// This is a linear search by object name; a button missing from the table yields nullptr, and
// NavigationClick then does nothing.
const Entry *entryFor(const QString &button)
{
    for (const Entry &e : kEntries)
        if (button == QLatin1String(e.button))
            return &e;
    return nullptr;
}

const char *kStatusPanel0 = "Kelvo会员管理系统V1.5  会员卡 · 消费 · 积分";

} // namespace

TFrm_Main::TFrm_Main(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFrm_Main"));
    setWindowTitle(QStringLiteral("Kelvo会员管理"));
    // Every window of the program (dialogs, message boxes) carries the program's icon.
    QApplication::setWindowIcon(Pictures::ProgramIcon());
    setWindowIcon(QApplication::windowIcon());
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    resize(1280, 800);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    BuildBanner();
    outer->addWidget(RzPanel1);

    // Below the banner sit the navigation frame, a 10-pixel strip in the background colour, and
    // the MDI area, which alone takes the spare width.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Frm_Frame1 = new TFrm_Frame(central);
    row->addWidget(Frm_Frame1);
    RzPanel_Left = new QFrame(central);
    RzPanel_Left->setObjectName(QStringLiteral("RzPanel_Left"));
    RzPanel_Left->setFixedWidth(10);
    RzPanel_Left->setStyleSheet(QStringLiteral("background: rgb(195,218,232);"));
    row->addWidget(RzPanel_Left);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_mdi->setBackground(QColor(195, 218, 232));
    row->addWidget(m_mdi, 1);
    outer->addLayout(row, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 holds the program name, panel 1 the current operator (set by ApplyRights), and panel
    // 2 stretches to show both hints and backup messages, so whichever writes last stays visible.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
        m_panels[i]->setContentsMargins(4, 0, 4, 0);
    }
    m_panels[0]->setFixedWidth(350);
    m_panels[1]->setFixedWidth(200);
    m_panels[0]->setText(QString::fromUtf8(kStatusPanel0));
    StatusBar1->addWidget(m_panels[0]);
    StatusBar1->addWidget(m_panels[1]);
    StatusBar1->addWidget(m_panels[2], 1);
    setStatusBar(StatusBar1);
    ShowStatusHint(QString());

    // Each button's object name is captured when it is connected, so a click is routed by name
    // through kEntries.
    for (QToolButton *b : Frm_Frame1->Buttons()) {
        const QString name = b->objectName();
        connect(b, &QToolButton::clicked, this, [this, name] { NavigationClick(name); });
    }

    Timer_date = new QTimer(this);
    Timer_date->setObjectName(QStringLiteral("Timer_date"));
    Timer_date->setInterval(1000);
    connect(Timer_date, &QTimer::timeout, this, [this] { UpdateClock(Clock::now()); });
    Timer_date->start();
    // The clock is filled once right away so the labels are not blank during the first second.
    UpdateClock(Clock::now());

    // Today's reminders: once, on the first tick after the login.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Stopping the timer first makes the check run once per start, and StartupLogin starts it only
    // after a successful login.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        CheckTodayReminders();
    });

    connect(Frm_Frame1, &TFrm_Frame::backupProgress, this, [this](int percent) {
        m_panels[2]->setText(QStringLiteral("正在自动备份数据……%1%").arg(percent));
    });
    connect(Frm_Frame1, &TFrm_Frame::backupFinished, this, [this](bool ok) {
        m_panels[2]->setText(ok ? QStringLiteral("自动备份完成") : QStringLiteral("自动备份失败"));
    });

    // Filtering the whole application lets eventFilter see the Enter and Leave of every widget,
    // which feeds the hint panel.
    qApp->installEventFilter(this);
    // The registry gets a callback to this window's ApplyRights; the destructor clears it so the
    // registry is not left pointing at a destroyed window.
    Screens::SetApplyRights([this] { ApplyRights(); });
}

TFrm_Main::~TFrm_Main()
{
    Screens::SetApplyRights({});
}

void TFrm_Main::BuildBanner()
{
    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    // The banner height matches the 136-pixel pictures placed in it.
    RzPanel1->setFixedHeight(136);
    Image1 = new QLabel(RzPanel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Pictures::Banner(1001, 136));
    Image3 = new QLabel(RzPanel1);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setScaledContents(true);
    Image3->setPixmap(Pictures::BannerFill(16, 136));

    RzLabel_Time = new QLabel(RzPanel1);
    RzLabel_Time->setObjectName(QStringLiteral("RzLabel_Time"));
    RzLabel_Time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RzLabel_Time->setStyleSheet(QStringLiteral("color: white; font-size: 30px; font-weight: bold; background: transparent;"));
    RzLabel_Date = new QLabel(RzPanel1);
    RzLabel_Date->setObjectName(QStringLiteral("RzLabel_Date"));
    RzLabel_Date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RzLabel_Date->setStyleSheet(QStringLiteral("color: white; font-size: 14px; background: transparent;"));

    struct Pic {
        const char *name, *hint, *glyph, *caption;
    };
    const Pic pics[] = {
        {"RzBmpBut_MemberCost", "会员消费管理", "cart", "会员消费"},
        {"RzBmpButton2", "会员信息管理", "members", "会员管理"},
        {"RzBmpButton3", "事件提醒管理", "bell", "事件提醒"},
        {"RzBmpButton4", "分类报表统计", "report", "报表统计"},
        {"RzBmpButton5", "系统参数设置", "gear", "参数设置"},
        {"RzBmpButton6", "交、接班管理", "swap", "交接班"},
        {"RzBmpButton7", "退出系统", "power", "退出系统"},
    };
    // The buttons are appended in the order of pics, and the connections below address them by
    // that index, so the two lists must stay in step.
    for (const Pic &p : pics) {
        auto *b = new PictureButton(QString::fromLatin1(p.glyph), QString::fromUtf8(p.caption), RzPanel1);
        b->setObjectName(QString::fromLatin1(p.name));
        b->setToolTip(QString::fromUtf8(p.hint));
        m_pictureButtons << b;
    }
    connect(m_pictureButtons[0], &QAbstractButton::clicked, this,
            [this] { BannerClick(QStringLiteral("M_Manage"), QStringLiteral("mxButton1"), QString()); });
    connect(m_pictureButtons[1], &QAbstractButton::clicked, this,
            [this] { BannerClick(QStringLiteral("M_Manage"), QStringLiteral("mxButton2"), QString()); });
    connect(m_pictureButtons[2], &QAbstractButton::clicked, this,
            [this] { BannerClick(QStringLiteral("M_Manage"), QStringLiteral("mx_TipOff"), QString()); });
    connect(m_pictureButtons[3], &QAbstractButton::clicked, this,
            [this] { BannerClick(QStringLiteral("M_Manage"), QStringLiteral("mxButton3"), QStringLiteral("12")); });
    connect(m_pictureButtons[4], &QAbstractButton::clicked, this,
            [this] { BannerClick(QStringLiteral("M_SysManage"), QStringLiteral("mx_SysSet"), QStringLiteral("18")); });
    // The shift-change button opens its screen modally, with no kEntries lookup and no right
    // check.
    connect(m_pictureButtons[5], &QAbstractButton::clicked, this,
            [this] { OpenModal(QStringLiteral("TFrm_TourStatistic")); });
    // close() still goes through closeEvent, which asks for confirmation.
    connect(m_pictureButtons[6], &QAbstractButton::clicked, this, [this] { close(); });

    // The banner's own resize events re-run LayoutBanner; the call below places everything for the
    // initial width.
    RzPanel1->installEventFilter(this);
    LayoutBanner();
}

void TFrm_Main::LayoutBanner()
{
    // For example, with w = 1280 Image3 fills from x 1001 with width 279 and the clock starts at x
    // 1090. The seven buttons start at 1280 - 10 - 7 × 87 = 661 and step by 87 to 1183, all at y
    // 68. Below 1001 pixels the filler width is clamped to 0.
    const int w = RzPanel1->width();
    Image1->setGeometry(0, 0, 1001, 136);
    Image3->setGeometry(1001, 0, qMax(0, w - 1001), 136);
    RzLabel_Time->setGeometry(w - 190, 6, 176, 40);
    RzLabel_Date->setGeometry(w - 190, 44, 176, 20);
    int x = w - 10 - int(m_pictureButtons.size()) * 87;
    for (PictureButton *b : m_pictureButtons) {
        b->move(x, 136 - 64 - 4);
        x += 87;
    }
}

bool TFrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RzPanel1 && event->type() == QEvent::Resize)
        LayoutBanner();
    // The application's hint line: the hint of the control under the mouse.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // Only visible widgets with a tooltip change the panel: entering shows the tooltip and
        // leaving restores the default text, while widgets without one leave the panel as it is.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->isVisible() && !w->toolTip().isEmpty())
            ShowStatusHint(event->type() == QEvent::Enter ? w->toolTip() : QString());
    }
    // Events are not consumed here, so each widget still receives its own Enter, Leave and Resize.
    return QMainWindow::eventFilter(watched, event);
}

void TFrm_Main::ShowStatusHint(const QString &hint)
{
    // A blank or whitespace-only hint falls back to the default text; the "友情提示：" prefix is always
    // there.
    m_panels[2]->setText(QStringLiteral("友情提示：")
                         + (hint.trimmed().isEmpty() ? QStringLiteral("Kelvo会员管理系统") : hint));
}

QString TFrm_Main::StatusText(int panel) const
{
    // panel must be 0, 1 or 2; the index is not checked.
    return m_panels[panel]->text();
}

void TFrm_Main::UpdateClock(const QDateTime &now)
{
    // Only hours and minutes are shown, although the timer ticks every second.
    RzLabel_Time->setText(now.toString(QStringLiteral("HH:mm")));
    RzLabel_Date->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
}

bool TFrm_Main::StartupLogin()
{
    {
        // The QPointer turns null if the dialog is deleted during its run, so the delete below is
        // then a no-op instead of a double delete.
        QPointer<TFrm_Login> login = new TFrm_Login(this);
        login->IsStartLogin = true;
        Messages::Exec(login);
        delete login;
    }
    // LoggedIn is read only after the dialog has closed; without a login the reminder timer never
    // starts.
    if (!LoggedIn)
        return false;
    Timer1->start();
    return true;
}

void TFrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show does this; later shows do nothing more.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The consumption screen opens at start-up when it is registered; its entry has no right, so
    // applying rights afterwards cannot hide it.
    if (Screens::Has(QStringLiteral("TFrm_HYCost")))
        NavigationClick(QStringLiteral("mxButton1"));
    ApplyRights();
}

void TFrm_Main::ApplyRights()
{
    // An empty right string is recognised by its first character being the terminator.
    for (const Entry &e : kEntries)
        if (*e.right)
            Frm_Frame1->Button(QString::fromLatin1(e.button))->setVisible(frm_DM->HasRight(QString::fromLatin1(e.right)));
    m_panels[1]->setText(QStringLiteral("当前操作员：") + CurUserName);
}

void TFrm_Main::NavigationClick(const QString &buttonName)
{
    const Entry *e = entryFor(buttonName);
    if (!e)
        return;
    if (e->modal)
        OpenModal(QString::fromLatin1(e->screen));
    else
        OpenChild(QString::fromLatin1(e->screen));
}

void TFrm_Main::BannerClick(const QString &group, const QString &buttonName, const QString &right)
{
    // Banners are drawn once for every operator, so the click is where the right is checked.
    if (!right.isEmpty() && !frm_DM->HasRight(right))
        return;
    // The button's group is made active before the click is routed to the screen.
    Frm_Frame1->SetActiveGroup(group);
    NavigationClick(buttonName);
}

namespace {
// A screen whose subsystem is not part of this build gets a polite notice.
bool Available(const QString &className)
{
    if (Screens::Has(className))
        return true;
    Messages::Info(QStringLiteral("该功能尚未开放"));
    return false;
}
} // namespace

void TFrm_Main::OpenChild(const QString &className)
{
    if (!Available(className))
        return;
    // Every open child is asked to close first; when one refuses, it stays in place and no new
    // screen opens.
    CloseAllChildren();
    if (!m_mdi->subWindowList().isEmpty())
        return;   // a screen refused to close
    // Painting is suspended while the new screen is built, and resumed even when Create returns
    // nothing.
    setUpdatesEnabled(false);
    if (TfrmDialog *screen = Screens::Create(className, nullptr)) {
        QMdiSubWindow *sub = AddChildWindow(screen);
        // The sub-window deletes itself on close, and finishing the screen by accept or reject
        // closes it, so a screen that ends itself also leaves the MDI area.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        connect(screen, &QDialog::finished, sub, &QWidget::close);
    }
    setUpdatesEnabled(true);
}

QMdiSubWindow *TFrm_Main::AddChildWindow(TfrmDialog *screen)
{
    // A screen is part of the main window: no title bar, frame or buttons of its own.
    QMdiSubWindow *sub = m_mdi->addSubWindow(screen, Qt::SubWindow | Qt::FramelessWindowHint);
    sub->setWindowIcon(windowIcon());
    if (screen->IsChildScreen())
        sub->showMaximized();
    else
        sub->show();
    return sub;
}

bool TFrm_Main::event(QEvent *event)
{
    // A control's hint goes to the hint panel; the other panels stay as they are.
    if (event->type() == QEvent::StatusTip) {
        // Returning true keeps QMainWindow from showing the tip as a temporary status-bar message,
        // which would hide the three panels.
        ShowStatusHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TFrm_Main::OpenModal(const QString &className)
{
    if (!Available(className))
        return;
    // Unlike OpenChild, the modal screen gets this window as its parent; the QPointer and delete
    // work as in StartupLogin.
    QPointer<TfrmDialog> screen = Screens::Create(className, this);
    if (!screen)
        return;
    Messages::Exec(screen);
    delete screen;
}

void TFrm_Main::CloseAllChildren()
{
    const QList<QMdiSubWindow *> children = m_mdi->subWindowList();
    // Going in reverse closes the most recently added window first. Windows that close are
    // removed, and those that refuse stay in the list for OpenChild to notice.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QMdiSubWindow *sub = *it;
        if (sub->close())
            m_mdi->removeSubWindow(sub);
        update();
    }
}

void TFrm_Main::CheckTodayReminders()
{
    // All three conditions must hold: the setting is "1", the reminder screen is registered, and
    // the registry reports something due.
    if (SysSet.IfUse_RemindWin == QLatin1String("1") && Screens::Has(QStringLiteral("TFrm_TipOffDay"))
        && Screens::RemindersDue())
        OpenModal(QStringLiteral("TFrm_TipOffDay"));
}

void TFrm_Main::closeEvent(QCloseEvent *event)
{
    // When the program is already terminating, the window closes without asking and without the
    // shutdown steps below.
    if (Messages::Terminating()) {
        event->accept();
        return;
    }
    if (!Messages::Ask(QStringLiteral("你确定要离开系统吗?"))) {
        event->ignore();
        return;
    }
    // The order matters. Children close while the database is still open, the timers stop so no
    // reminder or automatic backup starts, and the exit is recorded through Db() before the
    // connection is closed.
    CloseAllChildren();
    Timer1->stop();
    Frm_Frame1->BackupTimer()->stop();
    operators::RecordExit(Db(), CurUserCode);
    frm_DM->CloseConnection();
    // Compaction of a large file takes seconds: only when it gains something, and with
    // a dialog that says what is happening.
    if (frm_DM->DatabaseWorthCompacting()) {
        WorkProgress work(this, QStringLiteral("正在压缩数据库，请稍候……"));
        const QString file = frm_DM->DatabaseFile();
        const QString password = DatabasePassword();
        // The compaction's result is handed to frm_DM->NoteCompaction, and the window closes
        // whatever that result was.
        frm_DM->NoteCompaction(
            work.Run([&](const db::Progress &progress) { return db::CompactFile(file, password, progress); }));
    }
    event->accept();
}
