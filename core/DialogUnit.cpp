/*
 * Provides the base dialog TfrmDialog and helpers that keep operator input within limits. The
 * constructor builds a title band, a stretching body for subclasses and a bottom bar whose Exit
 * button closes the dialog. On the first show, ApplyColourScheme walks every child widget. It
 * disables read-only edits, installs the paste-length and control-character guards, stops push
 * buttons from acting as default buttons and widens combo boxes to fit their items. Each guard
 * marks its widget with a dynamic property, so repeated calls add no second filter or connection.
 */
#include "DialogUnit.h"
#include "DM.h"
#include "Messages.h"
#include "Routines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <algorithm>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const char *kFormColour = "rgb(195,218,232)";
// ApplyColourScheme installs the paste guard only on edits whose maxLength is below this value,
// meaning a limit was actually set.
constexpr int kUnlimitedLength = 32767;   // QLineEdit's default maximum

// Event filter, parented to its line edit so it is deleted with it. It checks each kind of paste
// (shortcut, middle click, drop, context menu) against maxLength, because QLineEdit would
// otherwise cut pasted text short without saying so.
class PasteLengthGuard : public QObject {
public:
    // The "paste" entry of an edit's standard menu: Qt names it by its own translated text.
    static QAction *StandardPasteAction(const QMenu *menu)
    {
        // The entry is found by its translated text, with any shortcut after a tab removed. When
        // no entry matches, the menu keeps its own paste action unchecked.
        const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction *a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == paste)
                return a;
        return nullptr;
    }

    explicit PasteLengthGuard(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Returning true eats the key press, so nothing is pasted. When the text fits, false
            // lets the edit paste as usual.
            if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
                return Refused(QApplication::clipboard()->text(QClipboard::Clipboard));
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
                && QApplication::clipboard()->supportsSelection())
                return Refused(QApplication::clipboard()->text(QClipboard::Selection));
            break;
        case QEvent::Drop: {
            const QMimeData *mime = static_cast<QDropEvent *>(event)->mimeData();
            // A drop is eaten only when it carries text that would not fit. Non-text drops pass
            // through.
            return mime && mime->hasText() && Refused(mime->text());
        }
        case QEvent::ContextMenu:
            // The context menu event is always eaten and replaced by the guarded menu below.
            ContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            break;
        }
        return false;
    }

private:
    // True (the paste is eaten) when the text would not fit; the operator is told.
    bool Refused(const QString &pasted) const
    {
        if (m_edit->isReadOnly())
            return false;
        // The selection is replaced by the paste. Example: maxLength 10, text of 8 characters with
        // 2 selected, paste of 5 gives 8 - 2 + 5 = 11, so the whole paste is refused, not cut
        // short.
        const qsizetype after = m_edit->text().size() - m_edit->selectedText().size() + pasted.size();
        if (after <= m_edit->maxLength())
            return false;
        Messages::Warn(PasteTooLongText(m_edit->maxLength()));
        return true;
    }

    // The edit's own menu, whose "paste" goes through the same check.
    void ContextMenu(const QPoint &at)
    {
        QPointer<QMenu> menu = m_edit->createStandardContextMenu();
        if (QAction *paste = StandardPasteAction(menu)) {
            // Disconnecting the standard entry makes the guarded lambda the only handler of its
            // trigger.
            paste->disconnect();
            connect(paste, &QAction::triggered, m_edit, [edit = m_edit, this] {
                if (!Refused(QApplication::clipboard()->text(QClipboard::Clipboard)))
                    edit->paste();
            });
        }
        // QPointer turns into null if the menu is destroyed during exec, so the delete below then
        // does nothing.
        menu->exec(at);
        delete menu;
    }

    QLineEdit *m_edit;
};
} // namespace

QString PasteTooLongText(int maxLength)
{
    return QStringLiteral("粘贴的内容太长，此项最多只能输入%1个字符！").arg(maxLength);
}

void GuardPastedLength(QLineEdit *edit)
{
    // The property makes repeated calls harmless: each edit gets at most one guard.
    if (edit->property("pasteGuarded").toBool())
        return;
    edit->setProperty("pasteGuarded", true);
    edit->installEventFilter(new PasteLengthGuard(edit));
}

QString ControlCharactersRemovedText()
{
    return QStringLiteral("输入的内容中含有不可见的控制字符(例如 NUL)，这些字符不能使用，已被删除。");
}

QString WithoutControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Each character is tested on its own with the database's rule, so only the offending
    // characters are dropped and the rest keep their order.
    for (const QChar c : text)
        if (!db::HasControlCharacters(QString(c)))
            out += c;
    return out;
}

void GuardControlCharacters(QWidget *edit)
{
    if (edit->property("controlGuarded").toBool())
        return;
    edit->setProperty("controlGuarded", true);
    // What the operator types or pastes: the characters go at once, and the operator is
    // told; the operations refuse them anyway, so nothing with them is stored or searched.
    if (auto *line = qobject_cast<QLineEdit *>(edit)) {
        // textEdited fires only for operator edits, not for setText, so the cleanup below does not
        // trigger itself again.
        QObject::connect(line, &QLineEdit::textEdited, line, [line](const QString &text) {
            if (!db::HasControlCharacters(text))
                return;
            line->setText(WithoutControlCharacters(text));
            Messages::Warn(ControlCharactersRemovedText());
        });
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(edit)) {
        // textChanged also fires on setPlainText, but the second call finds no control characters
        // and returns. The cursor is moved to the end because setPlainText resets it.
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
            if (memo->isReadOnly() || !db::HasControlCharacters(memo->toPlainText()))
                return;
            memo->setPlainText(WithoutControlCharacters(memo->toPlainText()));
            memo->moveCursor(QTextCursor::End);
            Messages::Warn(ControlCharactersRemovedText());
        });
    }
}

QString CapNumericText(const QString &text)
{
    bool ok = false;
    // Empty text is read as "0", which parses and is returned unchanged. Non-numbers are returned
    // unchanged. Example: "150000" becomes "100000", while "99999.9" stays.
    const double v = (text.isEmpty() ? QStringLiteral("0") : text).toDouble(&ok);
    if (ok && v >= 100000)
        return QStringLiteral("100000");
    return text;
}

TfrmDialog::TfrmDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("对话框"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Fixed band and bar heights (47 and 43 pixels) with the body at stretch 1 give all extra
    // height to the body.
    Panel1->setFixedHeight(47);
    Image_bG = new QLabel(Panel1);
    Image_bG->setObjectName(QStringLiteral("Image_bG"));
    Image_bG->setScaledContents(true);
    // The band and image labels are created with object names that the stylesheet and subclasses
    // can find.
    Image_bG->hide();   // the band paints its own gradient
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(12, 0, 12, 0);
    Label1 = new QLabel(QStringLiteral("对话框模版"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont tf(QStringLiteral("宋体"));
    tf.setPixelSize(14);
    tf.setBold(true);
    Label1->setFont(tf);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    top->addWidget(Label1);
    top->addStretch();
    top->addWidget(Image1);
    m_outer->addWidget(Panel1);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("Body"));
    m_outer->addWidget(m_body, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(43);
    Panel2->setFrameShape(QFrame::NoFrame);
    auto *bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(8, 6, 12, 6);
    bottom->addStretch();
    RzBtn_Exit = new QPushButton(QStringLiteral("退出"), Panel2);
    RzBtn_Exit->setObjectName(QStringLiteral("RzBtn_Exit"));
    RzBtn_Exit->setToolTip(QStringLiteral("退出当前窗口"));
    RzBtn_Exit->setStatusTip(QStringLiteral("退出当前窗口"));
    RzBtn_Exit->setMinimumSize(80, 28);
    bottom->addWidget(RzBtn_Exit);
    m_outer->addWidget(Panel2);
    connect(RzBtn_Exit, &QPushButton::clicked, this, &QWidget::close);

    // %1 is replaced by kFormColour throughout the sheet.
    setStyleSheet(QStringLiteral(
        "TfrmDialog { background: %1; }"
        "#Panel1 { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 rgb(84,149,191), stop:1 rgb(234,245,247)); }"
        "#Panel2 { background: %1; border-top: 1px solid rgb(138,164,191); }"
        "#Label1 { color: rgb(10,36,106); background: transparent; }"
        "QGroupBox, QFrame#Body { background: %1; }"
        "QPushButton { background: rgb(166,202,240); border: 1px solid rgb(138,164,191); padding: 3px 10px; }"
        "QPushButton:hover { background: rgb(196,222,250); }"
        "QPushButton:disabled { color: gray; }"
        "QLineEdit, QComboBox, QDateEdit, QDateTimeEdit, QSpinBox, QDoubleSpinBox, QPlainTextEdit"
        " { border: 1px solid rgb(138,164,191); background: white; }"
        // A disabled edit (a built-in row, a switched-off option) is greyed; a read-only
        // display edit, which the scheme also disables, keeps white.
        "QLineEdit:disabled, QComboBox:disabled, QDateEdit:disabled, QDateTimeEdit:disabled, QSpinBox:disabled"
        " { background: rgb(236,236,236); color: rgb(150,150,150); border-color: rgb(190,190,190); }"
        "QLineEdit:read-only { background: white; color: rgb(60,60,60); border-color: rgb(138,164,191); }"
        // The drop-down's entries, the chosen one highlighted (the white background above
        // would otherwise swallow it).
        "QComboBox::item { background: white; color: black; }"
        "QComboBox::item:selected { background: rgb(51,120,200); color: white; }"
        "QHeaderView::section { background: %1; height: 15px; border: 1px solid rgb(138,164,191); }")
                      .arg(QLatin1String(kFormColour)));
}

void TfrmDialog::SetTitle(const QString &title)
{
    Label1->setText(title);
    setWindowTitle(title);
}

QString TfrmDialog::ManualFileName()
{
    return QStringLiteral("会员管理系统使用手册.htm");
}

void TfrmDialog::AttachNumeric(QLineEdit *edit, int mode, int decimals)
{
    InstallKeyFilter(edit, mode, decimals);
    // Every text change goes through TextInputChange, which caps the value at 100000.
    connect(edit, &QLineEdit::textChanged, this, &TfrmDialog::TextInputChange);
}

void TfrmDialog::FillWhenLeftEmpty(QLineEdit *edit, const QString &text)
{
    // Whitespace-only text also counts as empty and is replaced when editing finishes.
    connect(edit, &QLineEdit::editingFinished, this, [edit, text] {
        if (edit->text().trimmed().isEmpty())
            edit->setText(text);
    });
}

QPushButton *TfrmDialog::AddBottomButton(const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption, Panel2);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setMinimumSize(80, 28);
    // The cast relies on Panel2 keeping the QHBoxLayout from the constructor. Inserting at Exit's
    // index keeps Exit as the rightmost button.
    auto *layout = static_cast<QHBoxLayout *>(Panel2->layout());
    layout->insertWidget(layout->indexOf(RzBtn_Exit), b);
    return b;
}

QLineEdit *NewLineEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // A maxLength of zero or less keeps Qt's default, so ApplyColourScheme installs no paste guard
    // on that edit.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

void TfrmDialog::TextInputChange()
{
    // Only a QLineEdit sender is handled. A direct call without a sender does nothing.
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (!edit)
        return;
    const QString capped = CapNumericText(edit->text());
    // setText runs only when the cap changed something, so the textChanged it emits finds the text
    // already capped and stops.
    if (capped != edit->text())
        edit->setText(capped);
}

void TfrmDialog::ApplyColourScheme()
{
    // Read-only edits are shown disabled, as the rest of the program expects.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (e->isReadOnly() && !qobject_cast<QComboBox *>(e->parentWidget())
            && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            e->setEnabled(false);
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        if (e->maxLength() < kUnlimitedLength)
            GuardPastedLength(e);
        GuardControlCharacters(e);
    }
    for (QPlainTextEdit *e : findChildren<QPlainTextEdit *>())
        GuardControlCharacters(e);
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if (auto *p = qobject_cast<QPushButton *>(b)) {
            // With no auto-default or default button, Enter reaches keyPressEvent, which moves
            // focus forward instead of pressing a button.
            p->setAutoDefault(false);
            p->setDefault(false);
            // A small "…" button keeps its caption: no side padding to eat it.
            if (p->text().size() <= 2 && p->maximumWidth() <= 40)
                p->setStyleSheet(QStringLiteral("padding: 1px 0px;"));
        }
    for (QComboBox *c : findChildren<QComboBox *>())
        FitComboToItems(c);
}

void FitComboToItems(QComboBox *combo)
{
    if (combo->property("fitsItems").toBool())
        return;
    combo->setProperty("fitsItems", true);
    // The box is never squeezed below its longest item (a layout short of room would
    // cut "12个月以上" to "12个月以丄"); boxes given a fixed width keep it.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QSizePolicy policy = combo->sizePolicy();
    // Preferred becomes Minimum and Expanding becomes MinimumExpanding, so the content-based size
    // hint acts as a floor. Fixed and other policies are left alone.
    if (policy.horizontalPolicy() == QSizePolicy::Preferred)
        policy.setHorizontalPolicy(QSizePolicy::Minimum);
    else if (policy.horizontalPolicy() == QSizePolicy::Expanding)
        policy.setHorizontalPolicy(QSizePolicy::MinimumExpanding);
    combo->setSizePolicy(policy);
    // The drop-down list is as wide as its longest entry, however narrow the box.
    const auto fitList = [combo] {
        int widest = 0;
        const QFontMetrics fm(combo->view()->font());
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
        // List width is the widest item text, plus both frame edges, the scroll bar width and 16
        // pixels of margin.
        combo->view()->setMinimumWidth(widest + 2 * combo->view()->frameWidth()
                                       + combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);
    };
    fitList();
    QAbstractItemModel *model = combo->model();
    // The width is recomputed on inserts, resets and data changes of the model set when this
    // function runs.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, fitList);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, fitList);
    QObject::connect(model, &QAbstractItemModel::dataChanged, combo, fitList);
}

void TfrmDialog::showEvent(QShowEvent *event)
{
    // The scheme runs once, on the first show, so it also covers widgets that subclass
    // constructors added after the base constructor. Children added after that first show are not
    // processed.
    if (!m_schemeApplied) {
        m_schemeApplied = true;
        ApplyColourScheme();
    }
    QDialog::showEvent(event);
}

void TfrmDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        // The manual is looked up in the program folder held by AppPath.
        Messages::OpenDocument(AppPath + ManualFileName());
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget *w = focusWidget();
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            b->click();
            return;
        }
        // Multi-line editors and tables keep Enter for themselves; the dialog swallows it without
        // moving focus.
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QTableView *>(w))
            return;
        // In any other widget Enter acts like Tab and moves to the next child in focus order.
        focusNextChild();
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}

void InstallFontSubstitutions()
{
    const QStringList cjk{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                          QStringLiteral("WenQuanYi Zen Hei")};
    // Each named family falls back to the CJK families in list order when it is not installed, so
    // the 宋体 fonts set by TfrmDialog still show Chinese text.
    for (const char *name : {"宋体", "SimSun", "黑体", "SimHei", "楷体", "MS Sans Serif", "Tahoma"})
        QFont::insertSubstitutions(QString::fromUtf8(name), cjk);
}

QPushButton *NamedButton(QWidget *parent, const char *name, const QString &text, const QString &hint, QSize minimum)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // An empty hint leaves both the tooltip and the status tip unset.
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setStatusTip(hint);
    }
    b->setMinimumSize(minimum);
    return b;
}
