// The large shop as the clerk sees it: the real screens (offscreen) on a private copy of
// the large shop, one action each, then the event loop runs until every grid of the screen
// has its footer and its order. settle_ms is the time until then (first_ms in the first round,
// settle_ms the mean of the rounds after it); freeze_ms the longest stretch in which the
// window's thread answered no event (the action's own call included, every round): what the
// clerk feels as a frozen window.

#include "BenchSupport.h"

#include "core/DM.h"
#include "core/DBGridEh.h"
#include "core/DialogUnit.h"
#include "members/Ut_CZManage.h"
#include "members/Ut_HYManage.h"
#include "pos/Ut_HYCost.h"
#include "reports/Ut_ReportSpendInfo.h"

#include <QAbstractEventDispatcher>
#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// One program folder holding a copy of the large shop, with its data module, for the run.
class LargeShopProgram {
public:
    static LargeShopProgram *instance()
    {
        static std::unique_ptr<LargeShopProgram> program = [] {
            auto p = std::make_unique<LargeShopProgram>();
            return p->m_dm ? std::move(p) : nullptr;
        }();
        return program.get();
    }

    LargeShopProgram()
    {
        if (!QApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "kelvo-bench";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
            InstallFontSubstitutions();
        }
        const QString source = LargeShopDatabase();
        if (source.isEmpty() || !m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("Data"))
            || !QFile::copy(source, m_dir.path() + QStringLiteral("/Data/JQ_CardMgr.dat")))
            return;
        QFile(m_dir.path() + QStringLiteral("/Data/JQ_CardMgr.dat")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_dm = std::make_unique<Tfrm_DM>(m_dir.path() + QLatin1Char('/'));
        const db::Result admin = Db().query(QStringLiteral("select top 1 UserCode,UserName,Power,IFSys from D_UserManage order by UserCode"));
        CurUserCode = admin.value(0, 0).asString().trimmed();
        CurUserName = admin.value(0, 1).asString().trimmed();
        CurUserPower = admin.value(0, 2).asString().trimmed();
        CurUserIsSys = admin.value(0, 3).asString().trimmed();
        LoggedIn = true;
    }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/kelvo-bench-screen-XXXXXX")};
    std::unique_ptr<Tfrm_DM> m_dm;
};

bool Settled(QWidget *screen)
{
    const auto grids = screen->findChildren<DBGridEh *>();
    return std::none_of(grids.cbegin(), grids.cend(), [](DBGridEh *g) { return g->RowsPending() || g->TotalsPending() || g->SortPending(); });
}

struct Watch {
    double settleMs = 0;
    double freezeMs = 0;
};

// Runs `action` on the window's thread, then the event loop until the screen settles.
Watch Measure(QWidget *screen, const std::function<void()> &action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    screen->repaint();   // the first screenful as painted, not only as queried
    double freeze = clock.nsecsElapsed() / 1e6;
    while (!Settled(screen)) {
        const qint64 before = clock.nsecsElapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        screen->repaint();
        freeze = std::max(freeze, (clock.nsecsElapsed() - before) / 1e6);
        if (clock.elapsed() > 120000)
            break;
        QThread::usleep(500);
    }
    return {clock.nsecsElapsed() / 1e6, freeze};
}

// The first round reads what no connection has cached yet (a screen's first use after the
// program starts); the rounds after it are what the clerk meets from then on.
struct Rounds {
    double first = 0, later = 0, freeze = 0;
    int count = 0;
    void add(const Watch &w)
    {
        (count++ == 0 ? first : later) += w.settleMs;
        freeze = std::max(freeze, w.freezeMs);
    }
    void report(benchmark::State &state) const
    {
        state.counters["first_ms"] = first;
        state.counters["settle_ms"] = count > 1 ? later / (count - 1) : first;
        state.counters["freeze_ms"] = freeze;
    }
};

#define REQUIRE_PROGRAM(state)                                                     \
    if (!LargeShopProgram::instance()) {                                           \
        state.SkipWithError("large demo database unavailable (kelvo-admin)");      \
        return;                                                                    \
    }

void Screen_DeskF2(benchmark::State &state)
{
    REQUIRE_PROGRAM(state);
    TFrm_HYCost desk;
    desk.resize(1280, 800);
    desk.show();
    QCoreApplication::processEvents();
    Rounds rounds;
    for (auto _ : state) {
        const Watch w = Measure(&desk, [&desk] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
            QApplication::sendEvent(&desk, &press);
        });
        rounds.add(w);
    }
    rounds.report(state);
}

// The member list: typing a fragment, or a title click on a column.
void Screen_MemberList(benchmark::State &state, const char *typed, const char *sortColumn)
{
    REQUIRE_PROGRAM(state);
    TFrm_HYManage list;
    list.resize(1280, 800);
    list.show();
    Measure(&list, [] {});
    auto *query = list.findChild<QLineEdit *>(QStringLiteral("RzEd_Query"));
    auto *view = list.findChild<DBGridEh *>(QStringLiteral("DBGridEh1"))->View();
    int column = -1;
    for (int c = 0; sortColumn && c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(sortColumn))
            column = c;
    Rounds rounds;
    for (auto _ : state) {
        state.PauseTiming();
        query->clear();
        view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        Measure(&list, [] {});
        state.ResumeTiming();
        const Watch w = Measure(&list, [&] {
            if (column >= 0)
                view->sortByColumn(column, rounds.count % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
            else
                query->setText(QString::fromUtf8(typed));
        });
        rounds.add(w);
    }
    rounds.report(state);
}

// A query screen over the last `months` of the shop's consumptions: its period set in the
// date pickers `from`/`to`, then `button` clicked; from the click to the last footer.
template <class Screen>
void RunPeriodQuery(benchmark::State &state, int tab, int months, const QString &from, const QString &to,
                    const QString &button)
{
    REQUIRE_PROGRAM(state);
    const QString last = Db().query(QStringLiteral("select max(CostDate) from T_MemberCostInfo")).value(0, 0).asString();
    const QDate end = QDate::fromString(last.left(10), QStringLiteral("yyyy-MM-dd"));
    Screen screen;
    screen.resize(1280, 800);
    screen.show();
    Measure(&screen, [] {});
    if (auto *tabs = screen.template findChild<QTabWidget *>(QStringLiteral("RzPageControl1")))
        tabs->setCurrentIndex(tab);
    screen.template findChild<QDateEdit *>(from)->setDate(end.addMonths(-months));
    screen.template findChild<QDateEdit *>(to)->setDate(end);
    auto *query = screen.template findChild<QPushButton *>(button);
    Rounds rounds;
    for (auto _ : state) {
        const Watch w = Measure(&screen, [query] { query->click(); });
        rounds.add(w);
    }
    rounds.report(state);
}

// The consumption report: the list of single consumptions (tab 0) or the members ranked by
// them (tab 1).
void Screen_ConsumptionReport(benchmark::State &state, int tab, int months)
{
    const QString prefix = tab == 0 ? QString() : QStringLiteral("Array");
    RunPeriodQuery<TFrm_ReportSpendInfo>(state, tab, months, QStringLiteral("RzDT_%1From").arg(prefix),
                                         QStringLiteral("RzDT_%1End").arg(prefix), QStringLiteral("RzBit_%1Query").arg(prefix));
}

// The recharge records of a period.
void Screen_Recharges(benchmark::State &state, int months)
{
    RunPeriodQuery<TFrm_CZManage>(state, 0, months, QStringLiteral("RzDT_From"), QStringLiteral("RzDT_End"),
                                  QStringLiteral("RzBit_Query"));
}

} // namespace

BENCHMARK_CAPTURE(Screen_ConsumptionReport, list_month, 0, 1)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Screen_ConsumptionReport, list_year, 0, 12)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Screen_ConsumptionReport, list_all, 0, 25)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Screen_ConsumptionReport, ranking_month, 1, 1)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Screen_ConsumptionReport, ranking_year, 1, 12)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Screen_Recharges, month, 1)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Screen_Recharges, year, 12)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(Screen_DeskF2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Screen_MemberList, type_13, "13", nullptr)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Screen_MemberList, sort_balance, "", "卡内余额/次")->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Screen_MemberList, sort_name, "", "会员姓名")->Unit(benchmark::kMillisecond)->Iterations(4);
