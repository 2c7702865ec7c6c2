#pragma once
// The import dialog of the member list and the goods screen: choose a spreadsheet, see
// what would be added and every refused row with its column and reason, then import
// (all rows, or the good rows when the operator chooses to skip the refused ones). It
// also writes the sample file ("导出模板"). Long reading and importing show a progress
// with 取消; nothing is added until the import is confirmed and finishes.

#include "DialogUnit.h"
#include "ImportRows.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;

// What the dialog imports: the subsystem's operation and its sample rows.
struct ImportKind {
    QString title;             // "导入会员"
    QString noun;              // "会员"
    QString templateName;      // suggested name of the sample file
    QList<QStringList> templateRows;
    std::function<importing::Report(const sheet::Table &, const importing::Request &, const importing::Progress &)> run;
};

class TFrm_ImportSheet : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_ImportSheet(ImportKind kind, QWidget *parent = nullptr);

    QLineEdit *RzEd_File = nullptr;
    QPushButton *RzBit_Open = nullptr;
    QPushButton *RzBit_Template = nullptr;
    QLabel *RzLab_Summary = nullptr;
    QTableWidget *Grid_Preview = nullptr;
    QTableWidget *Grid_Problems = nullptr;
    QPushButton *RzBit_Apply = nullptr;
    QPushButton *RzBit_SkipBad = nullptr;

    // Reads a file and shows its dry run; false when it could not be read.
    bool LoadFile(const QString &path);
    bool WriteTemplate(const QString &path);
    // Imports the file read last; skipBad adds the good rows only (asked first).
    void Apply(bool skipBad);

    bool Imported = false;
    const std::optional<importing::Report> &LastReport() const { return m_report; }

public slots:
    void RzBit_OpenClick();
    void RzBit_TemplateClick();

private:
    void Show(const importing::Report &report);
    importing::Report Run(const importing::Request &request, const QString &label);

    ImportKind m_kind;
    std::optional<sheet::Table> m_table;
    QString m_path;
    std::optional<importing::Report> m_report;
};
