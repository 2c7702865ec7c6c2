/*
 * Clears old records kind by kind. ClearData lists the six kinds as steps in a fixed order, each
 * with its label, whether it was ticked, and a function returning the affected rows. Each ticked
 * step runs in its own transaction and is added to done when it commits. The first DbError records
 * that kind and its text and stops the loop. bounds turns an inclusive day range into half-open
 * text bounds.
 */
#include "DataClearing.h"
#include "books/Books.h"
#include "core/DM.h"

#include <QStringList>
#include <functional>

namespace maintenance {

namespace {

// Bounds of a day range on the stored text yyyy-MM-dd HH:mm:ss: [from, day after to).
QVariantList bounds(const DateRange &r)
{
    // For a last day D the upper bound is the day after D, so every stored time on D, written as
    // "D HH:mm:ss", sorts below it.
    return {r.from.toString(Qt::ISODate), r.to.addDays(1).toString(Qt::ISODate)};
}

} // namespace

DateRange DefaultClearRange(const QDate &today)
{
    // Both ends move back by whole months, for example 24 and 12 months before today.
    return {today.addMonths(-24), today.addMonths(-12)};
}

QString ClearResult::Report() const
{
    QStringList lines;
    lines << (ok() ? QStringLiteral("清除成功!") : QStringLiteral("清除失败：%1\n%2").arg(failedKind, error));
    // Shown only when nothing was ticked, because a failure also leaves done empty when the first
    // kind fails.
    if (done.isEmpty() && ok())
        lines << QStringLiteral("没有选择要清除的数据。");
    for (const ClearedKind &k : done)
        lines << QStringLiteral("%1：%2 条").arg(k.what).arg(k.rows);
    return lines.join(QLatin1Char('\n'));
}

ClearResult ClearData(db::Database &db, const ClearRequest &q)
{
    struct Step {
        bool ticked;
        QString what;
        std::function<int()> run;   // rows affected
    };
    const QList<Step> steps = {
        {q.costInfo, QStringLiteral("会员消费记录"),
         [&] {
             // Goods lines go first, so none is ever left without its consumption.
             const QVariantList b = bounds(q.costRange);
             // Called with the same bounds, inside the same transaction as the deletes.
             books::CarryForward(db, books::Cleared::Consumptions, b[0].toString(), b[1].toString());
             db.exec(QStringLiteral("Delete from T_GoodsCostDetailInfo where costDate>=? and costDate<?"), b);
             // Only this delete's count is reported; the goods lines removed above are not
             // counted.
             return db.exec(QStringLiteral("Delete from T_MemberCostInfo where costDate>=? and costDate<?"), b);
         }},
        {q.exGoods, QStringLiteral("会员商品兑换记录"),
         [&] {
             const QVariantList b = bounds(q.exRange);
             books::CarryForward(db, books::Cleared::Exchanges, b[0].toString(), b[1].toString());
             return db.exec(QStringLiteral("Delete from T_ScoreExGoods where ExDate>=? and ExDate<?"), b);
         }},
        {q.score, QStringLiteral("会员积分和累积金额清零"),
         [&] {
             books::RecordScoresZeroed(db, CurUserCode);
             // No date range here: every member is zeroed.
             return db.exec(QStringLiteral("Update T_MemberInfo set memberScore=0,HisSumMoney=0"));
         }},
        {q.goodsValues, QStringLiteral("商品价格与库存清零"),
         [&] {
             books::RecordStocksZeroed(db, CurUserCode);
             return db.exec(QStringLiteral("Update D_GoodsStore set SalePrice=0,BuyPrice=0,GoodsCount=0,GoodsDisc=0"));
         }},
        {q.goods, QStringLiteral("商品"),
         [&] {
             books::ForgetAccount(db, books::Account::Goods);
             return db.exec(QStringLiteral("Delete From D_GoodsStore"));
         }},
        {q.log, QStringLiteral("日志记录"),
         [&] { return db.exec(QStringLiteral("Delete From T_SysLog where OperDate>=? and OperDate<?"), bounds(q.logRange)); }},
    };
    ClearResult result;
    for (const Step &s : steps) {
        if (!s.ticked)
            continue;
        try {
            db::Transaction tx(db);
            // A DbError from any statement of the step skips commit and lands in the catch.
            const int rows = s.run();
            tx.commit();
            result.done << ClearedKind{s.what, rows};
        } catch (const db::DbError &e) {
            result.failedKind = s.what;
            result.error = e.text();
            // Later ticked kinds are not run; earlier ones stay committed.
            break;
        }
    }
    return result;
}

} // namespace maintenance
