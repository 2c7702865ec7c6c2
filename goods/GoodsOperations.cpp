/*
 * Writes the goods, category and gift tables. Each public operation first checks its input, then
 * does its reads and writes inside one Atomically call, so a check against stored rows and the
 * writes it guards share a transaction. Typed texts are vetted by NumberRefusal and GoodsRefusal,
 * then turned into numbers by EditNumber and rounded by the money helpers. Every change of stock
 * (a movement, new goods or a gift count) is also written to the ledger through
 * books::RecordStock. Renames and deletes carry the ledger holder along with RenameHolder or
 * ForgetHolder.
 */
#include "GoodsOperations.h"
#include "core/DM.h"
#include "core/Money.h"
#include "core/OperationLog.h"
#include "core/Routines.h"

namespace goods {

namespace {

bool Exists(db::Database &db, const QString &sql, const QString &value)
{
    // True when the lookup returns at least one row; callers pass a select bound to a single code.
    return !db.query(sql, {value}).isEmpty();
}

// The one statement that records a stock movement (stock-in of new goods included).
void InsertMovement(db::Database &db, const QString &goodsId, double quantity, StockKind kind, const QString &remark)
{
    // CurUserCode is written as OperMan and the database's now() as CreateDate; the quantity is
    // stored as given, so callers round it first.
    db.exec(QStringLiteral("Insert into T_GoodsBuySale(GoodsID,GoodsCount,Kind,Remark,CreateDate,OperMan)"
                           "  values(?,?,?,?,now(),?)"),
            {goodsId, quantity, int(kind), remark, CurUserCode});
}

// Why a price or quantity text cannot be stored: negative, not plain digits with an
// optional point ("nan", "inf", "1e-5" are refused), or too many decimals.
QString NumberRefusal(const QString &text, int decimals, const QString &label)
{
    const QString t = text.trimmed();
    // An empty text is never refused here; callers read it as 0.
    if (t.isEmpty())
        return {};
    // A leading minus is stripped before the digit check, so "-3" reaches the negative test and
    // "-abc" is refused as not a number; "-0" and "-0.00" pass because their value is zero.
    const bool negative = t.startsWith(QLatin1Char('-'));
    // This first pass allows 15 decimals only to tell a number from other text, so "1.234" checked
    // for two decimals gets the decimals refusal below rather than "必须是数字".
    if (!money::DecimalText(negative ? t.mid(1) : t, 15))
        return label + QStringLiteral("必须是数字！");
    if (negative && t.mid(1).toDouble() != 0)
        return label + QStringLiteral("不能为负数！");
    if (!money::DecimalText(negative ? t.mid(1) : t, decimals))
        return label + QStringLiteral("最多只能有%1位小数！").arg(decimals);
    return {};
}

QString GoodsRefusal(const GoodsRecord &g, bool withQuantity)
{
    // "9999" is the value the editor's category combo gives its "all categories" entry, so leaving
    // that entry selected counts as no category.
    if (g.kindId.isEmpty() || g.kindId == QLatin1String("9999") || g.goodsId.isEmpty() || g.name.isEmpty())
        return QStringLiteral("\"商品种类、商品编号、商品名称都不能为空，请输入！\"");
    if (!LowestDiscountInRange(g.lowestDiscount))
        return QStringLiteral("最低折扣率只能在0到1之间!请检查...");
    // The buy price is checked before the sale price and only the first bad one is reported; both
    // allow two decimals.
    for (const auto &[text, label] : {std::pair{g.buyPrice, QStringLiteral("进货价格")},
                                      std::pair{g.salePrice, QStringLiteral("出售价格")}})
        if (const QString why = NumberRefusal(text, 2, label); !why.isEmpty())
            return why;
    // Only new goods carry a quantity; a modify keeps the stored stock and skips it.
    if (withQuantity)
        return NumberRefusal(g.quantity, 3, QStringLiteral("商品数量"));
    return {};
}

QVariantList Columns(const GoodsRecord &g)
{
    // The order matches the first seven columns of both the insert and the update: GoodsID,
    // GoodsName, goodsKind, GoodsSimple (SpellCode of the name), GoodsUnit, BuyPrice, SalePrice;
    // callers append the rest.
    return {g.goodsId,
            g.name,
            g.kindId,
            SpellCode(g.name),
            g.unit,
            money::RoundCents(EditNumber(g.buyPrice)),
            money::RoundCents(EditNumber(g.salePrice))};
}

} // namespace

Outcome BookStockMovement(db::Database &db, const StockMovement &m)
{
    const QString q = m.quantity.trimmed();
    if (const QString why = NumberRefusal(q, 3, QStringLiteral("数量")); !why.isEmpty())
        return Outcome::Refusal(why);
    // An empty text becomes 0 and is refused below as a zero movement; any other text has already
    // passed NumberRefusal and is parsed with at most three decimals.
    const std::optional<double> typed = q.isEmpty() ? 0.0 : money::DecimalText(q, 3);
    if (!typed)
        return Outcome::Refusal(QStringLiteral("数量必须是数字！"));
    // Rounded to three decimals before the zero test, e.g. "0.000" becomes 0 and a stock-in is
    // refused with "进货为0没有意义".
    const double quantity = money::RoundQuantity(*typed);
    if (quantity <= 0)
        return Outcome::Refusal((m.kind == StockIn ? QStringLiteral("进") : QStringLiteral("退"))
                                + QStringLiteral("货为0没有意义，不能保存！"));
    return Atomically(db, [&]() -> Outcome {
        // The stored row is read inside the transaction, so the return check below sees the stock
        // as it is now, not as shown when the dialog opened.
        const db::Result r =
            db.query(QStringLiteral("select GoodsCount,GoodsID from D_GoodsStore where GoodsID=?"), {m.goodsId});
        if (r.isEmpty())
            return Outcome::Refusal(QStringLiteral("商品[%1]不存在").arg(m.goodsId));
        // Later writes use the code as stored in the row rather than the one passed in.
        const QString goodsId = r.value(0, 1).asString();
        // Repeats the dialog's check against the stored count, e.g. returning 5 when only 3 are
        // stored is refused here even if the dialog showed 10.
        if (const QString why = StockMovementRefusal(m.kind, money::PlainNumber(r.value(0, 0).asFloat()), q);
            !why.isEmpty())
            return Outcome::Refusal(why);
        // The movement, stock update, ledger row and log line are written in this order, all in
        // one transaction.
        InsertMovement(db, goodsId, quantity, m.kind, m.remark);
        // round(...,3) keeps the stored stock at three decimals across repeated additions and
        // subtractions.
        db.exec(m.kind == StockIn ? QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount+?,3) where GoodsID=?")
                                  : QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount-?,3) where GoodsID=?"),
                {quantity, goodsId});
        // The ledger gets the signed change: +quantity for a stock-in, -quantity for a return.
        books::RecordStock(db, books::Account::Goods, goodsId, m.kind == StockIn ? quantity : -quantity,
                           oplog::Entry(m.kind == StockIn ? books::kStockIn : books::kStockOut, {}, {}, m.remark));
        oplog::Write(db, StockMovementLogText(m.goodsName, m.kind, money::PlainNumber(quantity)));
        return {};
    });
}

Outcome CreateGoods(db::Database &db, const GoodsRecord &g)
{
    // Validation needs no database, so it runs before a transaction opens.
    if (const QString why = GoodsRefusal(g, true); !why.isEmpty())
        return Outcome::Refusal(why);
    return Atomically(db, [&]() -> Outcome {
        if (Exists(db, QStringLiteral("select GoodsID from D_GoodsStore where GoodsID=?"), g.goodsId))
            return Outcome::Refusal(QStringLiteral("此编号已经存在!"));
        // An empty quantity counts as 0; a zero opening stock still gets its movement and ledger
        // row.
        const double quantity = money::RoundQuantity(EditNumber(g.quantity));
        // The movement is written before the goods row, with the code as entered and an empty
        // remark.
        InsertMovement(db, g.goodsId, quantity, StockIn, QString());
        db.exec(QStringLiteral("Insert into D_GoodsStore(GoodsID,GoodsName,goodsKind,GoodsSimple,GoodsUnit,BuyPrice,"
                               "SalePrice,GoodsCount,GoodsDisc) values(?,?,?,?,?,?,?,?,?)"),
                Columns(g) << quantity << money::RoundCents(EditNumber(g.lowestDiscount)));
        // The opening stock is booked as kNewStock, so the ledger sum for this code starts equal
        // to GoodsCount.
        books::RecordStock(db, books::Account::Goods, g.goodsId, quantity, oplog::Entry(books::kNewStock));
        return {};
    });
}

Outcome ModifyGoods(db::Database &db, const QString &oldGoodsId, const GoodsRecord &g)
{
    if (const QString why = GoodsRefusal(g, false); !why.isEmpty())
        return Outcome::Refusal(why);
    return Atomically(db, [&]() -> Outcome {
        // A change only in letter case skips the duplicate check, e.g. "ab01" to "AB01" is
        // accepted without a lookup.
        if (g.goodsId.compare(oldGoodsId, Qt::CaseInsensitive) != 0
            && Exists(db, QStringLiteral("select GoodsID from D_GoodsStore where GoodsID=?"), g.goodsId))
            return Outcome::Refusal(QStringLiteral("此编号已经存在!"));
        // GoodsCount is not in the column list, so the stored stock is untouched, and the where
        // clause uses the old code. The exec result is the number of changed rows; anything but
        // one gives the not-found refusal.
        if (db.exec(QStringLiteral("update  D_GoodsStore set GoodsID=?,GoodsName=?,goodsKind=?,GoodsSimple=?,GoodsUnit=?,"
                                   "BuyPrice=?,SalePrice=?,GoodsDisc=? where GoodsID=?"),
                    Columns(g) << money::RoundCents(EditNumber(g.lowestDiscount)) << oldGoodsId)
            != 1)
            return Outcome::Refusal(QStringLiteral("商品[%1]不存在").arg(oldGoodsId));
        // Ledger rows follow the new code; with an unchanged code old and new are equal.
        books::RenameHolder(db, books::Account::Goods, oldGoodsId, g.goodsId);
        return {};
    });
}

Outcome DeleteGoods(db::Database &db, const QString &goodsId)
{
    return Atomically(db, [&]() -> Outcome {
        // The row count is not checked, so a code with no row still ends in success.
        db.exec(QStringLiteral("delete from D_GoodsStore where GoodsID=?"), {goodsId});
        // The goods' ledger rows are dropped together with the goods row.
        books::ForgetHolder(db, books::Account::Goods, goodsId);
        return {};
    });
}

Outcome SaveCategory(db::Database &db, const QString &storedKindId, const QString &kindId, const QString &name)
{
    if (kindId.isEmpty())
        return Outcome::Refusal(QStringLiteral("\"种类编号\"不能为空！"));
    if (name.isEmpty())
        return Outcome::Refusal(QStringLiteral("\"商品类别\"不能为空！"));
    const bool adding = storedKindId.isEmpty();
    // Adding always counts as a code change so the duplicate check runs; an edit that only changes
    // case or the name skips it.
    const bool codeChanged = adding || kindId.compare(storedKindId, Qt::CaseInsensitive) != 0;
    return Atomically(db, [&]() -> Outcome {
        if (codeChanged && Exists(db, QStringLiteral("Select KindID from D_GoodsKind where KindID=?"), kindId))
            return Outcome::Refusal(QStringLiteral("你输入的商品种类编号已经存在，请再输入一个！"));
        if (adding) {
            // SysSet 0 marks a category made by the user; the settings screen locks rows whose
            // SysSet is 1.
            db.exec(QStringLiteral("Insert into D_GoodsKind(KindID,KindName,SysSet) values(?,?,0)"), {kindId, name});
            return {};
        }
        db.exec(QStringLiteral("update D_GoodsKind set KindID=?,KindName=? where KindID=?"), {kindId, name, storedKindId});
        // Goods follow the new category code so none is left pointing at the old one.
        if (codeChanged)
            db.exec(QStringLiteral("update D_GoodsStore set goodsKind=? where goodsKind=?"), {kindId, storedKindId});
        return {};
    });
}

Outcome DeleteCategory(db::Database &db, const QString &kindId)
{
    return Atomically(db, [&]() -> Outcome {
        // Rechecked inside the transaction although the screen checks first, so goods added in
        // between still block the delete.
        if (Exists(db, QStringLiteral("Select goodsKind from D_GoodsStore where goodsKind=?"), kindId))
            return Outcome::Refusal(QStringLiteral("商品类别不能删除！商品库存中有此类别的商品！"));
        db.exec(QStringLiteral("delete from D_GoodsKind where KindID=?"), {kindId});
        return {};
    });
}

Outcome SaveGift(db::Database &db, const QString &storedCode, const Gift &gift)
{
    // All four fields are required here, unlike goods prices, where empty means 0.
    if (gift.code.isEmpty() || gift.name.isEmpty() || gift.count.trimmed().isEmpty() || gift.score.trimmed().isEmpty())
        return Outcome::Refusal(QStringLiteral("兑换编号、商品名称、现有数量、所需积分 都不能为空！"));
    // Count and score allow no decimals, e.g. "2.5" is refused with "最多只能有0位小数".
    for (const auto &[text, label] : {std::pair{gift.count, QStringLiteral("现有数量")},
                                      std::pair{gift.score, QStringLiteral("所需积分")}})
        if (const QString why = NumberRefusal(text, 0, label); !why.isEmpty())
            return Outcome::Refusal(why);
    const bool adding = storedCode.isEmpty();
    return Atomically(db, [&]() -> Outcome {
        if ((adding || gift.code.compare(storedCode, Qt::CaseInsensitive) != 0)
            && Exists(db, QStringLiteral("Select Code from D_ExchangeGoods where code=?"), gift.code))
            return Outcome::Refusal(QStringLiteral("你输入的兑换编号已经存在，请再输入一个！"));
        // Count and score are stored as numbers from EditNumber; GoodsSimple is derived from the
        // name.
        const QVariantList values{gift.code, gift.name, SpellCode(gift.name), EditNumber(gift.count), EditNumber(gift.score)};
        const double count = EditNumber(gift.count);
        if (adding) {
            db.exec(QStringLiteral("Insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) values(?,?,?,?,?)"),
                    values);
            // A new gift's count becomes its opening ledger row.
            books::RecordStock(db, books::Account::Gift, gift.code, count, oplog::Entry(books::kNewStock));
            return {};
        }
        // The old count is read before the update, with a null count taken as 0, so the difference
        // can be booked.
        const db::Result before =
            db.query(QStringLiteral("select iif(isnull(GoodsCount),0,GoodsCount) from D_ExchangeGoods where Code=?"),
                     {storedCode});
        if (before.isEmpty())
            return Outcome::Refusal(QStringLiteral("兑换商品[%1]不存在").arg(storedCode));
        db.exec(QStringLiteral("update D_ExchangeGoods set Code=?,GoodsName=?,GoodsSimple=?,GoodsCount=?,ExScore=? where Code=?"),
                values + QVariantList{storedCode});
        // The rename comes before the change is recorded, so the edit row lands under the new code
        // next to the older rows.
        books::RenameHolder(db, books::Account::Gift, storedCode, gift.code);
        // Only the difference is booked, e.g. stored 10 and typed 7 gives -3 as kStockEdit; an
        // unchanged count adds no row.
        if (const double change = count - before.value(0, 0).asFloat(); change != 0)
            books::RecordStock(db, books::Account::Gift, gift.code, change, oplog::Entry(books::kStockEdit));
        return {};
    });
}

Outcome DeleteGift(db::Database &db, const QString &code)
{
    return Atomically(db, [&]() -> Outcome {
        // No existence check is made; the ledger holder is forgotten along with the row.
        db.exec(QStringLiteral("delete from D_ExchangeGoods where Code=?"), {code});
        books::ForgetHolder(db, books::Account::Gift, code);
        return {};
    });
}

} // namespace goods
