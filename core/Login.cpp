/*
 * Runs the frameless operator login. showEvent reloads the operator list, resets the failure count
 * and centres the window. The event filter turns Enter in the password into a focus move, swallows
 * spaces and lets the background picture drag the window. The login click checks the operator and
 * password, counts wrong passwords (the third ends the program), makes the operator current,
 * records the login and accepts. Cancel or Escape at start-up without a login ends the program.
 */
#include "Login.h"
#include "Operators.h"
#include "DM.h"
#include "Messages.h"
#include "Pictures.h"
#include "Routines.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

// With no frame there is no title bar, so moving the window is done in eventFilter through the
// background label.
TFrm_Login::TFrm_Login(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrm_Login"));
    setWindowTitle(QStringLiteral("系统登录"));
    setFixedSize(468, 297);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 468, 297);
    Image2->setScaledContents(true);
    Image2->setPixmap(Pictures::LoginBackground(468, 297));
    // The picture covers the whole window, so a press anywhere outside the controls reaches the
    // filter and starts a drag.
    Image2->installEventFilter(this);

    auto label = [this](const char *name, const QString &text, int y) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(110, y, 70, 24);
        l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        return l;
    };
    Label2 = label("Label2", QStringLiteral("姓  名："), 130);
    Label3 = label("Label3", QStringLiteral("口  令："), 170);

    RzCmb_WorkID = new QComboBox(this);
    RzCmb_WorkID->setObjectName(QStringLiteral("RzCmb_WorkID"));
    RzCmb_WorkID->setEditable(false);
    RzCmb_WorkID->setGeometry(180, 130, 170, 24);

    ed_Password = new QLineEdit(this);
    ed_Password->setObjectName(QStringLiteral("ed_Password"));
    ed_Password->setEchoMode(QLineEdit::Password);
    ed_Password->setGeometry(180, 170, 170, 24);
    // Filtering the edit lets Enter and space be handled before the line edit sees them.
    ed_Password->installEventFilter(this);

    RzBit_Login = new QPushButton(QStringLiteral("登录"), this);
    RzBit_Login->setObjectName(QStringLiteral("RzBit_Login"));
    RzBit_Login->setGeometry(180, 222, 75, 28);
    RzBit_Cancel = new QPushButton(QStringLiteral("取消"), this);
    RzBit_Cancel->setObjectName(QStringLiteral("RzBit_Cancel"));
    RzBit_Cancel->setGeometry(275, 222, 75, 28);
    // No default button: Enter in the password only moves the focus to "登录".
    for (QPushButton *b : {RzBit_Login, RzBit_Cancel}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }

    // Picking an operator sends the focus to the password.
    connect(RzCmb_WorkID, &QComboBox::activated, this, [this] { ed_Password->setFocus(); });
    connect(RzBit_Login, &QPushButton::clicked, this, &TFrm_Login::RzBit_LoginClick);
    connect(RzBit_Cancel, &QPushButton::clicked, this, &TFrm_Login::RzBit_CancelClick);
}

void TFrm_Login::showEvent(QShowEvent *event)
{
    // Resetting here makes the three-attempt limit count per showing, including each shift change.
    FailedLogins = 0;
    const QString button = QStringLiteral(
        "QPushButton { background: rgb(250,210,89); border: 1px solid rgb(250,210,89); padding: 3px; }"
        "QPushButton:hover { background: rgb(255,225,130); }"
        "QPushButton:focus { outline: none; }");
    RzBit_Login->setStyleSheet(button);
    RzBit_Cancel->setStyleSheet(button);
    const QString field = QStringLiteral("background: rgb(163,189,202); border: 1px solid rgb(120,150,170);");
    RzCmb_WorkID->setStyleSheet(QStringLiteral("QComboBox { %1 }").arg(field));
    ed_Password->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(field));

    // The list is read again on every showing, so operators added since the last one appear.
    FillCombo(ConnectionString, QStringLiteral("select UserCode,username from D_UserManage order by IFSys Desc,UserCode"),
              RzCmb_WorkID);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w))
            main->setWindowTitle(QStringLiteral("Kelvo会员管理系统V1.5"));
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    // The focus is set after the base showEvent so that it lands on the password.
    ed_Password->setFocus();
}

bool TFrm_Login::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ed_Password && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            RzBit_Login->setFocus();
            return true;
        }
        if (key->text() == QLatin1String(" "))
            return true;   // stored passwords are trimmed: a blank could never match
    }
    if (watched == Image2) {
        // The window has no frame to move it by.
        if (event->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(event);
            if (m->button() == Qt::LeftButton) {
                m_dragging = true;
                // The offset between the cursor and the window's corner keeps the window from
                // jumping to the cursor on the first move.
                m_dragOffset = m->globalPosition().toPoint() - frameGeometry().topLeft();
            }
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Login::RzBit_LoginClick()
{
    operators::SignIn result;
    // A database error leaves the dialog open with the entries as typed; nothing is shown from
    // here.
    try {
        result = operators::CheckSignIn(Db(), ComboValue(RzCmb_WorkID), ed_Password->text());
    } catch (const db::DbError &) {
        return;   // the dialog stays open
    }
    // An unknown operator returns without a message.
    if (result.status == operators::SignIn::UnknownOperator)
        return;
    if (result.status == operators::SignIn::WrongPassword) {
        Messages::Show(QStringLiteral("输入口令错误"), QStringLiteral("警告"), Messages::Icon::Information);
        ed_Password->setFocus();
        // The third wrong password in one showing ends the program.
        if (++FailedLogins >= 3) {
            Messages::Show(QStringLiteral("你已经多次输错口令，系统将自动关闭"), QStringLiteral("警告"),
                           Messages::Icon::Error);
            Messages::Terminate();
        }
        return;
    }
    // The operator becomes current before RecordLogin, which is passed CurUserCode.
    operators::BecomeCurrent(result.op);
    // A file that stopped taking writes after start-up would lose every sale without a
    // word: say so once, at the login.
    if (!operators::RecordLogin(Db(), CurUserCode, IsStartLogin))
        Messages::Error(QStringLiteral("登录记录无法写入数据库，数据库文件可能已变为只读或磁盘已满。\n"
                                       "此时保存的数据都会丢失，请先排除问题。"));
    accept();
}

void TFrm_Login::RzBit_CancelClick()
{
    // QDialog::reject is called directly, skipping the override, which would otherwise call
    // Terminate a second time.
    if (IsStartLogin) {
        Messages::Terminate();
        QDialog::reject();
        return;
    }
    reject();
}

void TFrm_Login::reject()
{
    // Escape, Alt+F4 or "取消": at start-up without a login the program ends.
    if (IsStartLogin && !LoggedIn)
        Messages::Terminate();
    QDialog::reject();
}
