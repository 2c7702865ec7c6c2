#pragma once
// Report field settings: the operator chooses which columns of a report definition
// print, their width and alignment, sees the data, and previews the report built from
// the chosen columns.

#include "ReportFields.h"
#include "core/DialogUnit.h"

#include <memory>

class DBGridEh;
class QPushButton;
class QTableWidget;
class PlaceDelegate;

namespace report {
class PreparedReport;
}

class TFrm_ReportSet : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_ReportSet(QWidget *parent = nullptr);

    // Set by the calling screen before the dialog is shown.
    QString ReportKey;
    QString FromText;
    QString AliasText;
    QString TailText;
    QString ReportTitle;
    QString SubTitle;
    void SetDefinition(const ReportDefinition &definition);

    DBGridEh *DBGridEh3 = nullptr;       // available columns
    QTableWidget *DBGridEh2 = nullptr;   // selected columns, width and placement editable
    DBGridEh *DBGridEh1 = nullptr;       // the report data
    QPushButton *RzBit_GoRight = nullptr;
    QPushButton *RzBit_GoLeft = nullptr;
    QPushButton *RzBit_Preview = nullptr;

    void FormShow();
    void LoadFieldLists();
    void RzBit_GoRightClick();
    void RzBit_GoLeftClick();
    void RzBit_PreviewClick();
    // The report as the preview would show it, prepared (two passes done).
    std::shared_ptr<report::PreparedReport> BuildReport();
    // The statement the data grid and the report read.
    QString InfoSql() const { return m_infoSql; }
    // Its result columns, as the grid and the report show them.
    QStringList InfoColumns() const;
    // Whether the grid holds every row read once, which the preview prints.
    bool HoldsAllRows() const { return m_held; }
    // How many rows are held at most (20,000; tests lower it to reach a long report).
    static void SetHeldRowsForTests(int rows);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PostSelectedRow();
    void ItemChanged(int row);

    PlaceDelegate *m_placeDelegate = nullptr;
    bool m_held = false;   // the grid holds every row of m_infoSql (read once)
    QString m_infoSql;
    QList<ReportColumn> m_previewColumns;
    bool m_infoOpen = false;
    int m_dirtyRow = -1;   // selected-list row edited and not yet stored
    bool m_loading = false;
};

// The "报表设置" button of a report screen: with no rows on the screen it only says so;
// otherwise the dialog opens modally on the definition built from the filters as they
// are now.
void OpenReportSet(QWidget *parent, bool hasRows, const ReportDefinition &definition);
