/*
 * Lets the operator import a spreadsheet or CSV file in two passes: LoadFile reads it into m_table
 * behind a cancellable progress dialog, then Run hands the table to the kind's run routine with a
 * request that only checks, and Show fills the summary, preview and problem grids from the report.
 * Apply runs the same routine again with the first flag set, optionally skipping bad rows, and
 * closes the dialog once rows were added. The import buttons stay disabled until a report allows
 * them, and Apply does nothing without both a table and a report.
 */
#include "Ut_ImportSheet.h"

#include "Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Caps the problem grid only; the report still carries every problem and the bad-row count.
constexpr int kShownProblems = 1000;

// A progress dialog with 取消 that appears when the work lasts more than a moment; its
// callback keeps the window painted between chunks of the work.
class Progress {
public:
    Progress(QWidget *parent, const QString &label)
        : m_dialog(label, QStringLiteral("取消"), 0, 1000, parent)
    {
        m_dialog.setObjectName(QStringLiteral("ImportProgress"));
        m_dialog.setWindowTitle(QStringLiteral("提示"));
        m_dialog.setWindowModality(Qt::WindowModal);
        // The dialog appears only after 400 ms of work; with auto reset and auto close off, once
        // shown it stays until the Progress object is destroyed.
        m_dialog.setMinimumDuration(400);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
    }
    bool step(qint64 done, qint64 total)
    {
        // Progress becomes per mille, capped at 999 so the maximum of 1000 is never reached: 250
        // done of 1000 gives 250, and a zero total gives 0. The product is taken in 64 bits.
        m_dialog.setValue(total > 0 ? int(qMin<qint64>(done * 1000 / total, 999)) : 0);
        QApplication::processEvents();
        // Returning false after 取消 tells the reading or import routine to stop.
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

// Tables are read-only and select whole rows; the last column stretches to the width.
QTableWidget *NewTable(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->setColumnCount(int(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

TFrm_ImportSheet::TFrm_ImportSheet(ImportKind kind, QWidget *parent) : TfrmDialog(parent), m_kind(std::move(kind))
{
    setObjectName(QStringLiteral("TFrm_ImportSheet"));
    SetTitle(m_kind.title);
    setWindowTitle(m_kind.title);

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("文件："), Body()));
    RzEd_File = NewLineEdit(Body(), QStringLiteral("RzEd_File"));
    RzEd_File->setReadOnly(true);
    RzEd_File->setPlaceholderText(QStringLiteral("Excel工作簿（.xlsx）或CSV文件，第一行（或表头下）为列名"));
    top->addWidget(RzEd_File, 1);
    RzBit_Open = NamedButton(Body(), "RzBit_Open", QStringLiteral("选择文件"), QStringLiteral("选择要导入的表格文件"));
    RzBit_Template = NamedButton(Body(), "RzBit_Template", QStringLiteral("导出模板"),
                                 QStringLiteral("保存一个可以填写后导入的示例文件"));
    top->addWidget(RzBit_Open);
    top->addWidget(RzBit_Template);
    lay->addLayout(top);

    RzLab_Summary = new QLabel(QStringLiteral("请选择要导入的文件。选择文件后先检查，确认后才会添加数据。"), Body());
    RzLab_Summary->setObjectName(QStringLiteral("RzLab_Summary"));
    RzLab_Summary->setWordWrap(true);
    RzLab_Summary->setMinimumHeight(RzLab_Summary->fontMetrics().lineSpacing() * 3 + 4);
    RzLab_Summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lay->addWidget(RzLab_Summary);

    auto *previewBox = new QGroupBox(QStringLiteral("将要添加的数据（最多显示前%1行）").arg(importing::kPreviewRows), Body());
    auto *pv = new QVBoxLayout(previewBox);
    Grid_Preview = NewTable(previewBox, "Grid_Preview", {});
    pv->addWidget(Grid_Preview);
    lay->addWidget(previewBox, 3);

    auto *problemBox = new QGroupBox(QStringLiteral("不能导入的行"), Body());
    auto *bv = new QVBoxLayout(problemBox);
    Grid_Problems = NewTable(problemBox, "Grid_Problems",
                             {QStringLiteral("行号"), QStringLiteral("列"), QStringLiteral("原因"), QStringLiteral("内容")});
    Grid_Problems->setColumnWidth(0, 60);
    Grid_Problems->setColumnWidth(1, 110);
    Grid_Problems->setColumnWidth(2, 320);
    bv->addWidget(Grid_Problems);
    lay->addWidget(problemBox, 2);

    RzBit_Apply = AddBottomButton(QStringLiteral("RzBit_Apply"), QStringLiteral("导入"),
                                  QStringLiteral("把检查通过的全部数据添加到数据库"));
    RzBit_SkipBad = AddBottomButton(QStringLiteral("RzBit_SkipBad"), QStringLiteral("跳过错误行导入"),
                                    QStringLiteral("只添加正确的行，不能导入的行不添加"));
    // Both start disabled; only Show enables them, from a report.
    RzBit_Apply->setEnabled(false);
    RzBit_SkipBad->setEnabled(false);

    connect(RzBit_Open, &QPushButton::clicked, this, &TFrm_ImportSheet::RzBit_OpenClick);
    connect(RzBit_Template, &QPushButton::clicked, this, &TFrm_ImportSheet::RzBit_TemplateClick);
    connect(RzBit_Apply, &QPushButton::clicked, this, [this] { Apply(false); });
    connect(RzBit_SkipBad, &QPushButton::clicked, this, [this] { Apply(true); });
    resize(960, 640);
}

void TFrm_ImportSheet::RzBit_OpenClick()
{
    QFileDialog dlg(this, QStringLiteral("选择要导入的文件"));
    dlg.setObjectName(QStringLiteral("QFileDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({QStringLiteral("表格文件 (*.xlsx *.csv *.txt)"), QStringLiteral("所有文件 (*)")});
    // A cancelled dialog or no chosen file leaves the current table and report untouched.
    if (Messages::Exec(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    LoadFile(dlg.selectedFiles().first());
}

void TFrm_ImportSheet::RzBit_TemplateClick()
{
    QFileDialog dlg(this, QStringLiteral("导出模板"));
    dlg.setObjectName(QStringLiteral("QFileDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("CSV 文件 (*.csv)")});
    dlg.selectFile(m_kind.templateName);
    if (Messages::Exec(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString path = dlg.selectedFiles().first();
    // Without a suffix the chosen filter decides: "members" saved under the CSV filter becomes
    // "members.csv", under the Excel filter "members.xlsx".
    if (QFileInfo(path).suffix().isEmpty())
        path += dlg.selectedNameFilter().contains(QLatin1String("csv")) ? QStringLiteral(".csv")
                                                                         : QStringLiteral(".xlsx");
    if (WriteTemplate(path))
        Messages::Info(QStringLiteral("模板已保存到：") + path);
}

bool TFrm_ImportSheet::WriteTemplate(const QString &path)
{
    QString error;
    // On failure the routine's error text is shown and false returned; on success the caller
    // reports the path.
    if (sheet::WriteFile(path, m_kind.templateRows, &error))
        return true;
    Messages::Error(error);
    return false;
}

bool TFrm_ImportSheet::LoadFile(const QString &path)
{
    // Everything from an earlier file is dropped first, so a failed read leaves nothing that Apply
    // could use.
    m_table.reset();
    m_report.reset();
    RzBit_Apply->setEnabled(false);
    RzBit_SkipBad->setEnabled(false);
    RzEd_File->setText(path);
    sheet::ReadResult read;
    {
        Progress progress(this, QStringLiteral("正在读取文件..."));
        read = sheet::ReadFile(path, [&](qint64 done, qint64 total) { return progress.step(done, total); });
    }
    if (!read.table) {
        // A cancelled read only updates the summary; a failed one also shows the error.
        RzLab_Summary->setText(read.cancelled ? QStringLiteral("已取消读取文件。") : read.error);
        if (!read.cancelled)
            Messages::Error(read.error);
        return false;
    }
    m_table = std::move(read.table);
    m_path = path;
    // The first flag false makes this a check, as opposed to Apply's run with true.
    Show(Run({false, false, path}, QStringLiteral("正在检查数据...")));
    return true;
}

importing::Report TFrm_ImportSheet::Run(const importing::Request &request, const QString &label)
{
    Progress progress(this, label);
    // Callers see to m_table being set: LoadFile sets it just before, and Apply returns early
    // without it.
    return m_kind.run(*m_table, request, [&](qint64 done, qint64 total) { return progress.step(done, total); });
}

void TFrm_ImportSheet::Show(const importing::Report &r)
{
    m_report = r;
    QString summary;
    // A cancelled run, an outcome other than Stored and a stored check each get their own first
    // line; encoding, unknown columns and a note on bad rows are appended.
    if (r.cancelled)
        summary = QStringLiteral("已取消，没有添加任何数据。");
    else if (r.outcome.status != Outcome::Stored)
        summary = r.outcome.message;
    else
        summary = r.summary() + QStringLiteral("。");
    if (m_table && !m_table->encoding.isEmpty())
        summary += QStringLiteral("（文件编码：%1）").arg(m_table->encoding);
    if (!r.ignoredColumns.isEmpty())
        summary += QStringLiteral("\n这些列不认识，不导入：") + r.ignoredColumns.join(QStringLiteral("、"));
    if (r.outcome.stored() && r.badRows > 0)
        summary += QStringLiteral("\n有错误的行不会添加：请改正文件后重新选择，或选择“跳过错误行导入”。");
    RzLab_Summary->setText(summary);

    // clear removes items and header labels; column count, titles and rows are then set afresh
    // from the report.
    Grid_Preview->clear();
    Grid_Preview->setColumnCount(int(r.previewTitles.size()));
    Grid_Preview->setHorizontalHeaderLabels(r.previewTitles);
    Grid_Preview->setRowCount(int(r.preview.size()));
    for (int i = 0; i < r.preview.size(); ++i)
        for (int c = 0; c < r.preview[i].size(); ++c)
            Grid_Preview->setItem(i, c, new QTableWidgetItem(r.preview[i][c]));

    // A report with 5000 problems fills only the first 1000 grid rows.
    const int shown = int(qMin<qsizetype>(r.problems.size(), kShownProblems));
    Grid_Problems->setRowCount(shown);
    for (int i = 0; i < shown; ++i) {
        const importing::Problem &p = r.problems[i];
        Grid_Problems->setItem(i, 0, new QTableWidgetItem(QString::number(p.row)));
        Grid_Problems->setItem(i, 1, new QTableWidgetItem(p.column));
        Grid_Problems->setItem(i, 2, new QTableWidgetItem(p.reason));
        Grid_Problems->setItem(i, 3, new QTableWidgetItem(p.value));
    }
    // A check, or an import refused for its rows: the operator may import or skip.
    const bool checked = !r.applied && !r.cancelled && (r.outcome.stored() || r.badRows > 0);
    RzBit_Apply->setEnabled(checked && r.badRows == 0 && r.accepted > 0);
    RzBit_SkipBad->setEnabled(checked && r.badRows > 0 && r.accepted > 0);
}

void TFrm_ImportSheet::Apply(bool skipBad)
{
    if (!m_table || !m_report)
        return;
    // The question defaults to No, so pressing Enter does not import with rows skipped.
    if (skipBad
        && !Messages::Ask(QStringLiteral("有 %1 行错误，这些行将被跳过，只导入 %2 行正确的数据。确定要导入吗？")
                              .arg(m_report->badRows)
                              .arg(m_report->accepted),
                          Messages::Icon::Question, QMessageBox::No, this))
        return;
    const importing::Report r = Run({true, skipBad, m_path}, QStringLiteral("正在导入..."));
    // Only an applied import sets Imported and closes the dialog with accept.
    if (r.applied) {
        Imported = true;
        m_report = r;
        Messages::Info(QStringLiteral("导入完成，添加了 %1 个%2。").arg(r.added).arg(m_kind.noun));
        accept();
        return;
    }
    // The rows may have changed since the check (another counter): show them again. A
    // cancelled or failed import leaves the check as it was.
    if (r.outcome.status == Outcome::Refused && !r.cancelled && r.rows > 0)
        Show(r);
    ShowOutcome(r.outcome, QStringLiteral("导入没有完成："));
}
