// The consumption desk on the large shop: the member search by a name fragment, loading
// a card with its history and goods lines, and a 20-line checkout. Each through the Jet
// layer with the desk's own statements, and hand-written for SQLite.

#include "BenchSupport.h"

#include "BuildConfig.h"
#include "core/DM.h"

#include "books/Books.h"
#include "core/Money.h"
#include "pos/Checkout.h"
#include "pos/SaleRules.h"
#include "pos/Ut_BackCodeName.h"
#include "pos/Ut_HYCost.h"

#include <QVariantList>

namespace {

// A member from the middle of the list, and the consumption whose goods lines the desk shows first.
struct BusyCard {
    QString code;
    QString firstCostId;
};

BusyCard FindBusyCard(db::Database &shop)
{
    static BusyCard card;
    if (card.code.isEmpty()) {
        card.code = shop.query(QStringLiteral("select CodeID from T_MemberInfo where ID=5000")).value(0, 0).asString();
        card.firstCostId =
            shop.query(QStringLiteral("select top 1 CostID from T_MemberCostInfo where CardID=? order by CostDate desc"),
                       {card.code})
                .value(0, 0)
                .asString();
    }
    return card;
}

// ---- desk search ------------------------------------------------------------------------

void Jet_PosSearch(benchmark::State &state, const char *text, ShopSource source)
{
    REQUIRE_SHOP(state, source);
    const members::SearchCondition match = members::MemberSearch(QString::fromUtf8(text), kDeskSearch);
    const QVariantList &params = match.params;
    const QString sql = QStringLiteral("select a.CodeID from T_MemberInfo a where 1=1")
                      + match.sql + QStringLiteral(" order by a.ID");
    int rows = 0;
    for (auto _ : state) {
        rows = shop->query(sql, params).rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void Raw_PosSearch(benchmark::State &state, const char *text)
{
    REQUIRE_LARGE_SHOP(state);
    const QByteArray sql = QStringLiteral(
                               "SELECT CodeID FROM T_MemberInfo WHERE CodeID LIKE '%%1%' OR Mobile LIKE '%%1%' "
                               "OR memberName LIKE '%%1%' OR IDCard LIKE '%%1%' OR Spell LIKE '%%1%' ORDER BY ID")
                               .arg(QString::fromUtf8(text))
                               .toUtf8();
    int rows = 0;
    for (auto _ : state) {
        rows = RunRawSqlite(sql.constData());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

// ---- loading a card ---------------------------------------------------------------------

void Jet_PosLoadCard(benchmark::State &state, ShopSource source)
{
    REQUIRE_SHOP(state, source);
    const BusyCard card = FindBusyCard(*shop);
    int rows = 0;
    for (auto _ : state) {
        const TFrm_HYCost::CardRead read = TFrm_HYCost::ReadCard(*shop, card.code, true);
        rows = read.history.rowCount() + read.firstLines.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void Raw_PosLoadCard(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    const BusyCard card = FindBusyCard(*shop);
    const QByteArray cardSql =
        QStringLiteral(
            "SELECT CodeID,memberName,AddDate,sex,birthday,PassWord,memberKind,MemberPhoto,CardIfUpGrade,RemarkInfo,"
            "CurState,Tel,Mobile,IDCard,Addr,CardVailFlag,substr(CardVailDate,1,10) AS cardVaildDate,"
            "CAST(IFNULL(memberScore,0) AS REAL) AS memberScore,ID,CurState,CheapMode,CardLevel,"
            "CAST(IFNULL(SumScore,0) AS REAL) AS SumScore,"
            "(SELECT StateName FROM D_MemberCardState c WHERE a.CurState=c.StateID) AS stateName,"
            "(SELECT CardKind FROM D_MemberCardKind b WHERE a.memberKind=b.CardId) AS cardKind,"
            "(SELECT UserName FROM D_MemberLevel d WHERE d.ID=a.CardLevel) AS CardLevel1,"
            "IFNULL(HisSumMoney,0),IFNULL(CurMoney,0) FROM T_MemberInfo a WHERE CodeID='%1'")
            .arg(card.code)
            .toUtf8();
    const QByteArray rateSql = QByteArrayLiteral(
        "SELECT CASE WHEN rate=1 THEN '不打' ELSE printf('%.2f',rate) END FROM D_MemberLevel "
        "WHERE ID=(SELECT CardLevel FROM T_MemberInfo WHERE CodeID='") + card.code.toUtf8() + "')";
    const QByteArray historySql = QStringLiteral("SELECT CostID,CardID,CostMoney,IFNULL(CostScore,0),CostDate,CostMemo,"
                                                 "IfMoney,SumMoney,IfExitGoods,XJJN FROM T_MemberCostInfo "
                                                 "WHERE CardID='%1' ORDER BY CostDate DESC")
                                      .arg(card.code)
                                      .toUtf8();
    const QByteArray linesSql =
        QStringLiteral("SELECT CardID,(SELECT GoodsName FROM D_GoodsStore b WHERE a.GoodsId=b.GoodsID),GoodsPrice,"
                       "GoodsDisc,GoodsCount,GoodsDiscPrice,SumPrice FROM T_GoodsCostDetailInfo a WHERE a.CostID='%1'")
            .arg(card.firstCostId)
            .toUtf8();
    int rows = 0;
    for (auto _ : state) {
        RunRawSqlite(cardSql.constData());
        RunRawSqlite(rateSql.constData());
        rows = RunRawSqlite(historySql.constData()) + RunRawSqlite(linesSql.constData());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

// ---- a 20-line checkout -----------------------------------------------------------------
// The sale screen's checkout (plain sale of a discount card), rolled back after each
// round so the file stays as generated.

// A discount card from the middle of the list, not the one whose loading is measured
// (committed checkouts add to its history): its checkout is the plain sale.
QString DiscountCard(db::Database &shop)
{
    static QString code;
    if (code.isEmpty())
        code = shop.query(QStringLiteral("select top 1 CodeID from T_MemberInfo where memberKind=1 and ID>=6000 order by ID"))
                   .value(0, 0)
                   .asString();
    return code;
}

// One piece of each of twenty goods at their stored prices and the rate 0.9, as the sale
// screen hands them to the checkout (which refuses a line whose price is not the stored one).
Checkout::Request TwentyLineSale(db::Database &shop)
{
    Checkout::Request sale;
    sale.card = DiscountCard(shop);
    for (const QString &g : TwentyGoods(shop)) {
        const double price =
            shop.query(QStringLiteral("select iif(isnull(SalePrice),0,SalePrice) from D_GoodsStore where GoodsID=?"), {g})
                .value(0, 0)
                .asFloat();
        const SaleRules::LineAmounts a = SaleRules::ComputeLine(price, 0.9, 1.0);
        sale.lines.append({0, g, g, price, 1.0, 0.9, a.discPrice, a.sumPrice});
        sale.amount += a.sumPrice;
    }
    sale.amount = money::RoundCents(sale.amount);
    sale.costStand = 10;
    return sale;
}

void Jet_PosCheckout20(benchmark::State &state, ShopSource source)
{
    REQUIRE_SHOP(state, source);
    const Checkout::Request sale = TwentyLineSale(*shop);
    for (auto _ : state) {
        shop->begin();
        const Checkout::Result r = Checkout::Run(*shop, sale);
        shop->rollback();
        if (!r.ok()) {
            state.SkipWithError(r.message.toUtf8().constData());
            break;
        }
    }
}

// The same checkout committed, as the counter commits it: on a private copy of the file
// (durable, as the program opens it), and on the server database itself.
void Jet_PosCheckout20Committed(benchmark::State &state, ShopSource source)
{
    REQUIRE_SHOP(state, source);
    static ShopCopy copy;
    db::Database file;
    db::Database *d = shop;
    if (source == LargeShop) {
        if (!copy.ok()) {
            state.SkipWithError("cannot copy the large shop");
            return;
        }
        file.open(copy.file(), QStringLiteral(KELVO_DB_PASSWORD));
        d = &file;
    }
    CurUserCode = QStringLiteral("admin");
    const Checkout::Request sale = TwentyLineSale(*shop);
    for (auto _ : state) {
        const Checkout::Result r = Checkout::Run(*d, sale);
        if (!r.ok()) {
            state.SkipWithError(r.message.toUtf8().constData());
            break;
        }
    }
}

// The ledger's part of the 20-line checkout: its 21 rows (20 goods, 1 card) alone.
void Jet_PosCheckout20LedgerRows(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    const QString card = DiscountCard(*shop);
    const QStringList goods = TwentyGoods(*shop);
    const books::Entry entry{books::kCheckout, QStringLiteral("29991231235959"), {}, {}, QStringLiteral("admin")};
    for (auto _ : state) {
        shop->begin();
        for (const QString &g : goods)
            books::RecordStock(*shop, books::Account::Goods, g, -1, entry);
        books::RecordCard(*shop, card, 0, 18, entry);
        shop->rollback();
    }
}

void Raw_PosCheckout20(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    const BusyCard card = FindBusyCard(*shop);
    QString script = QStringLiteral("BEGIN IMMEDIATE;");
    for (const QString &g : TwentyGoods(*shop))
        script += QStringLiteral("UPDATE D_GoodsStore SET GoodsCount=GoodsCount-1 WHERE GoodsID='%1';"
                                 "INSERT INTO T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsPrice,GoodsDisc,GoodsCount,"
                                 "GoodsDiscPrice,SumPrice,CostDate,UserMan) VALUES('29991231235959','%2','%1',10,0.9,1,9,9,"
                                 "datetime('now','localtime'),'admin');")
                      .arg(g, card.code);
    script += QStringLiteral("INSERT INTO T_MemberCostInfo(CostID,CardID,CostMoney,CostScore,CostDate,IfMoney,CostMemo,"
                             "UserMan) VALUES('29991231235959','%1',180,18,datetime('now','localtime'),0,'','admin');"
                             "UPDATE T_MemberInfo SET memberScore=memberScore+18,SumScore=SumScore+18,"
                             "HisSumMoney=HisSumMoney+180 WHERE CodeID='%1';"
                             "SELECT ID FROM D_MemberLevel WHERE ScoreUp<=1018 AND ScoreDown>=1018;"
                             "UPDATE T_MemberInfo SET CardLevel='02' WHERE CodeID='%1';"
                             "INSERT INTO T_SysLog(OperDate,UserMan,OperInfo) VALUES(datetime('now','localtime'),'admin',"
                             "'x');ROLLBACK;")
                  .arg(card.code);
    const QByteArray sql = script.toUtf8();
    for (auto _ : state)
        ExecRawSqlite(sql.constData());
}

} // namespace

BENCHMARK_CAPTURE(Raw_PosSearch, name, "王")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(Raw_PosSearch, mobile, "1388")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Raw_PosLoadCard)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(Raw_PosCheckout20)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(Jet_PosCheckout20LedgerRows)->Unit(benchmark::kMillisecond);

// Card load and checkout on the file (Jet_) and the same desk work on the PostgreSQL
// server (Server_<name>), for the file-and-server table printed after the run.
namespace {
// Fixed counts of rounds, the same on both engines, so that a slow server run stays short.
const bool kShopRuns = [] {
    benchmark::RegisterBenchmark("Jet_PosSearch/name", Jet_PosSearch, "王", LargeShop)
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("Server_PosSearch/name", Jet_PosSearch, "王", LargeShopServer)
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("Jet_PosSearch/spell", Jet_PosSearch, "wf", LargeShop)
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("Server_PosSearch/spell", Jet_PosSearch, "wf", LargeShopServer)
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    // A character nearly every key holds: read from the key table on both engines.
    benchmark::RegisterBenchmark("Jet_PosSearch/digit", Jet_PosSearch, "1", LargeShop)
        ->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("Server_PosSearch/digit", Jet_PosSearch, "1", LargeShopServer)
        ->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("Jet_PosSearch/mobile", Jet_PosSearch, "1388", LargeShop)
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("Server_PosSearch/mobile", Jet_PosSearch, "1388", LargeShopServer)
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("Jet_PosLoadCard", Jet_PosLoadCard, LargeShop)->Unit(benchmark::kMillisecond)->Iterations(500);
    benchmark::RegisterBenchmark("Server_PosLoadCard", Jet_PosLoadCard, LargeShopServer)
        ->Unit(benchmark::kMillisecond)->Iterations(500);
    benchmark::RegisterBenchmark("Jet_PosCheckout20", Jet_PosCheckout20, LargeShop)->Unit(benchmark::kMillisecond)->Iterations(100);
    benchmark::RegisterBenchmark("Server_PosCheckout20", Jet_PosCheckout20, LargeShopServer)
        ->Unit(benchmark::kMillisecond)->Iterations(100);
    benchmark::RegisterBenchmark("Jet_PosCheckout20Committed", Jet_PosCheckout20Committed, LargeShop)
        ->Unit(benchmark::kMillisecond)->Iterations(100);
    benchmark::RegisterBenchmark("Server_PosCheckout20Committed", Jet_PosCheckout20Committed, LargeShopServer)
        ->Unit(benchmark::kMillisecond)->Iterations(100);
    return true;
}();
} // namespace
