/*
 * Routes every message box, modal dialog, program end and document opening through an optional
 * test Handler. Without a handler it uses QMessageBox, QDialog::exec, std::exit and
 * QDesktopServices. Every shorthand funnels into Show(const Box &), so a handler sees each box
 * exactly as requested.
 */
#include "Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <cstdlib>

namespace Messages {

namespace {
// Not owned; SetHandler sets it and nullptr restores the real boxes.
Handler *g_handler = nullptr;
// Set only on the path without a handler, so while a handler is installed Terminating stays false.
bool g_terminating = false;

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::None: break;
    }
    // Icon::None falls through to NoIcon.
    return QMessageBox::NoIcon;
}
} // namespace

void SetHandler(Handler *handler)
{
    g_handler = handler;
}

int Show(const Box &request)
{
    if (g_handler)
        return g_handler->show(request);
    QMessageBox box(boxIcon(request.icon), request.caption, request.text, request.buttons,
                    request.parent ? request.parent : QApplication::activeWindow());
    // Only the buttons the box actually has are relabelled with Chinese captions.
    const std::pair<QMessageBox::StandardButton, QString> texts[] = {
        {QMessageBox::Yes, QStringLiteral("是(&Y)")},
        {QMessageBox::No, QStringLiteral("否(&N)")},
        {QMessageBox::Ok, QStringLiteral("确定")},
    };
    for (const auto &[button, text] : texts)
        if (QAbstractButton *b = box.button(button))
            b->setText(text);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // exec returns the StandardButton that was clicked, which Ask compares with Yes.
    return box.exec();
}

int Show(const QString &text, const QString &caption, Icon icon, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    return Show(Box{text, caption, icon, buttons, defaultButton, parent});
}

void Info(const QString &text)
{
    Show(text, QStringLiteral("提示"), Icon::Information);
}

void Warn(const QString &text)
{
    Show(text, QStringLiteral("警告"), Icon::Warning);
}

void Error(const QString &text)
{
    Show(text, QStringLiteral("错误"), Icon::Error);
}

bool Ask(const QString &text, Icon icon, QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    return Show(text, QStringLiteral("提示"), icon, QMessageBox::Yes | QMessageBox::No, defaultButton, parent)
           == QMessageBox::Yes;
}

bool AskToDelete(const QString &text, QWidget *parent, Icon icon)
{
    // No is the default, so Enter keeps what is there.
    return Ask(text, icon, QMessageBox::No, parent);
}

int Exec(QDialog *dialog)
{
    if (g_handler)
        return g_handler->exec(dialog);
    return dialog->exec();
}

bool Terminating()
{
    return g_terminating;
}

void Terminate(int exitCode)
{
    if (g_handler) {
        g_handler->terminate(exitCode);
        return;
    }
    // The flag is set before the windows close, so their close handlers can see Terminating and
    // skip their questions; std::exit then ends the process without returning.
    g_terminating = true;
    QApplication::closeAllWindows();
    std::exit(exitCode);
}

void OpenDocument(const QString &path)
{
    if (g_handler) {
        g_handler->openDocument(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace Messages
