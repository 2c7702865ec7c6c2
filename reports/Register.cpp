/*
 * Registers the report screens in the screen table, each with a constructor and mostly an action
 * that moves its start date a year back and runs its query. Report preview dialogs and notices are
 * routed through Messages. WriteReportSamples drives the same screens without user input: it
 * builds reports, exports each to PDF, renders the pages to PNG with pdftoppm and returns the
 * files made, plus a grab of the preview window.
 */
#include "Register.h"
#include "GoodsReportPage.h"
#include "Ut_ReportCostInfo.h"
#include "Ut_ReportManage.h"
#include "Ut_ReportMemberInfo.h"
#include "Ut_ReportScoreGoods.h"
#include "Ut_ReportSet.h"
#include "Ut_ReportSpendInfo.h"
#include "Ut_TourStatistic.h"

#include "core/DBGridEh.h"
#include "core/Messages.h"
#include "core/ScreenRegistry.h"
#include "platform/report/Export.h"
#include "platform/report/PreviewWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdio>

namespace {

// The sample definition is shared by the sample writer and the TFrm_ReportSet screen action; its
// second title is fixed text, not derived from any filter.
const ReportDefinition kMemberSample{QStringLiteral("T_MemberInfo"), QStringLiteral("T_MemberInfo"), QStringLiteral("a"),
                                     QString(), QStringLiteral("会 员 基 本 信 息"),
                                     QStringLiteral("会员卡类型：-所有类型-    会员卡级别:-所有级别-        "
                                                    "办卡时间 从：2026-01-01到2026-12-31")};

// The first pages of a prepared report as PNG files named after the template.
QStringList writePages(const report::PreparedReport &prepared, const QString &dir, const QString &name, int pages)
{
    // The PDF is only a step towards the PNGs: it is written under the template name and removed
    // once pdftoppm has finished, whether or not rendering succeeded.
    const QString pdf = QDir(dir).filePath(name + QStringLiteral(".pdf"));
    QString error;
    if (!report::ExportPdf(prepared, pdf, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return {};
    }
    QProcess render;
    // pdftoppm renders at 96 dpi, stops after page `pages` (-l), and writes PNG files named
    // name-N.png in dir.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-l"),
                                              QString::number(pages), QStringLiteral("-png"), pdf,
                                              QDir(dir).filePath(name)});
    render.waitForFinished(-1);
    QFile::remove(pdf);
    if (render.exitStatus() != QProcess::NormalExit || render.exitCode() != 0) {
        std::fprintf(stderr, "pdftoppm failed for %s\n", qPrintable(name));
        return {};
    }
    QStringList files;
    // Every file in dir matching name-*.png is returned, sorted by name, so PNGs already present
    // under that name are listed too.
    for (const QString &f : QDir(dir).entryList({name + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        files << QDir(dir).filePath(f);
    return files;
}

} // namespace

QStringList WriteReportSamples(const QString &dir)
{
    TFrm_ReportSet set;
    set.SetDefinition(kMemberSample);
    // The definition is set before FormShow, and BuildReport runs after both, so the report
    // reflects the sample definition.
    set.FormShow();
    const auto member = set.BuildReport();
    // Only the first two pages of the member list are rendered.
    QStringList files = writePages(*member, dir, QStringLiteral("frxReport1"), 2);

    // The preview window as the operator sees it.
    {
        // The preview is given the same built report that was just exported; a find is run on a
        // sample text before the window is grabbed at 1280 by 800.
        report::PreviewWindow preview(member);
        preview.resize(1280, 800);
        preview.find(QStringLiteral("金卡"));
        const QString file = QDir(dir).filePath(QStringLiteral("ReportPreview.png"));
        if (preview.grab().save(file))
            files << file;
    }
    // The fixed reports: this month's recharges and consumption, the members without
    // recent consumption, and the three pages of the comprehensive summary over a year.
    TFrm_ReportMemberInfo members;
    // Each fixed report is built only after its screen's query handler has run with the settings
    // chosen just before it.
    members.RzBitBtn2Click();
    files << writePages(*members.MonthlyReport(), dir, QStringLiteral("frxRep_Spend_Monthly"), 1);
    TFrm_ReportSpendInfo spend;
    spend.RzCmb_Month->setCurrentIndex(3);
    spend.RzBit_NotCostClick();
    files << writePages(*spend.NotConsumedReport(), dir, QStringLiteral("frxRep_Spend_NotConsumed"), 1);
    TFrm_CollectSum summary;
    summary.RZ_3->setChecked(true);
    summary.DT_FromDate->setDate(QDate::currentDate().addYears(-1));
    summary.RzBit_QueryClick();
    // The three template names pair in order with pages 0 to 2 of the page control. The page is
    // made current before each BuildReport, and each result is rendered one page long.
    const char *names[] = {"frxRep_CostInfo", "frxRep_Spend", "frxRep_SUMTJ"};
    for (int page = 0; page < 3; ++page) {
        summary.RzPageControl1->setCurrentIndex(page);
        files << writePages(*summary.BuildReport(), dir, QString::fromLatin1(names[page]), 1);
    }
    return files;
}

void RegisterReportScreens()
{
    report::PreviewHooks hooks;
    // Preview dialogs run, and notices show, through Messages rather than directly, so they follow
    // the program's message handling.
    hooks.exec = [](QDialog *dialog) { return Messages::Exec(dialog); };
    hooks.notice = [](const QString &text) { Messages::Info(text); };
    report::SetPreviewHooks(hooks);

    Screens::Register(QStringLiteral("TFrm_ReportManage"), [](QWidget *parent) { return new TFrm_ReportManage(parent); });
    // The goods reports open on the demo data of the last year.
    auto queryAll = [](TfrmDialog *screen) {
        for (GoodsReportPage *page : screen->findChildren<GoodsReportPage *>()) {
            if (page->From)
                page->From->setDate(QDate::currentDate().addYears(-1));
            page->Open(false);
        }
    };
    auto lastYear = [](TfrmDialog *screen) {
        // The cast is unchecked, so this action may only be registered for screens deriving from
        // DatedListReport, as the cost info and exchange goods screens are here.
        auto *s = static_cast<DatedListReport *>(screen);
        s->RzDT_From->setDate(QDate::currentDate().addYears(-1));
        s->RzBit_QueryClick();
    };
    Screens::Register(QStringLiteral("TFrm_ReportCostInfo"),
                      [](QWidget *parent) { return new TFrm_ReportCostInfo(parent); }, lastYear);
    Screens::Register(QStringLiteral("TFrm_ReportExGoods"),
                      [](QWidget *parent) { return new TFrm_ReportExGoods(parent); }, lastYear);
    Screens::Register(QStringLiteral("TFrm_ReportScoreGoods"),
                      [](QWidget *parent) { return new TFrm_ReportScoreGoods(parent); }, queryAll);
    Screens::Register(QStringLiteral("TFrm_ReportSpendGoods"),
                      [](QWidget *parent) { return new TFrm_ReportSpendGoods(parent); }, queryAll);
    Screens::Register(
        QStringLiteral("TFrm_ReportMemberInfo"), [](QWidget *parent) { return new TFrm_ReportMemberInfo(parent); },
        [](TfrmDialog *screen) {
            auto *s = static_cast<TFrm_ReportMemberInfo *>(screen);
            s->RzCmb_NR->setCurrentIndex(2);   // by birth year: the most bars
            // The chart query runs before page 1 is made current.
            s->RzBit_ChatQueryClick();
            s->RzPageControl1->setCurrentIndex(1);
        });
    Screens::Register(
        QStringLiteral("TFrm_ReportSpendInfo"), [](QWidget *parent) { return new TFrm_ReportSpendInfo(parent); },
        [](TfrmDialog *screen) {
            auto *s = static_cast<TFrm_ReportSpendInfo *>(screen);
            s->RzDT_From->setDate(QDate::currentDate().addYears(-1));
            s->RzBit_QueryClick();
        });
    Screens::Register(
        QStringLiteral("TFrm_TourStatistic"), [](QWidget *parent) { return new TFrm_TourStatistic(parent); },
        [](TfrmDialog *screen) {
            auto *s = static_cast<TFrm_TourStatistic *>(screen);
            s->DT_FromDate->setDate(QDate::currentDate().addYears(-1));
            s->RzBit_QueryClick();
        });
    Screens::Register(
        QStringLiteral("TFrm_CollectSum"), [](QWidget *parent) { return new TFrm_CollectSum(parent); },
        [](TfrmDialog *screen) {
            auto *s = static_cast<TFrm_CollectSum *>(screen);
            s->RZ_3->setChecked(true);
            s->DT_FromDate->setDate(QDate::currentDate().addYears(-1));
            s->RzBit_QueryClick();
            // After the query, the page with index 2 is left current.
            s->RzPageControl1->setCurrentIndex(2);
        });
    Screens::Register(
        QStringLiteral("TFrm_ReportSet"), [](QWidget *parent) { return new TFrm_ReportSet(parent); },
        [](TfrmDialog *screen) {
            auto *d = static_cast<TFrm_ReportSet *>(screen);
            // The settings screen only receives the sample definition; no query runs.
            d->SetDefinition(kMemberSample);
        });
}
