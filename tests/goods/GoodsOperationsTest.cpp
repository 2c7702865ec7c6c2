// The goods operations called straight, without a window.

#include "support/TestEnv.h"

#include "goods/GoodsOperations.h"

namespace {

// Logs in as admin and seeds two categories, three goods and one gift. Category 03 has no goods so
// it can be deleted, and G003 holds a stock with three decimals.
class GoodsOperationsTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        db().execScript(QStringLiteral(
            "INSERT INTO D_GoodsKind (KindID, KindName, SysSet) VALUES ('01','食品',0), ('03','空类别',0);"
            "INSERT INTO D_GoodsStore (GoodsID, GoodsName, GoodsKind, GoodsSimple, GoodsUnit, BuyPrice, SalePrice, GoodsCount, GoodsDisc) VALUES"
            " ('G001','面包','01','MB','个',2,3.5,10,0.8),"
            " ('G002','牛奶','01','NN','盒',1.5,2.5,0,0),"
            " ('G003','米','01','M','斤',1,2,1234.567,0);"
            "INSERT INTO D_ExchangeGoods (Code, GoodsName, GoodsSimple, GoodsCount, ExScore) VALUES ('E01','雨伞','YS',5,100);"));
    }

    // Returns the first value as a double, or -1 when there is no row. So `Stock` of a missing
    // goods reads -1.
    double Number(const QString &sql)
    {
        const db::Result r = db().query(sql);
        return r.isEmpty() ? -1 : r.value(0, 0).asFloat();
    }
    double Stock(const QString &id) { return Number("select GoodsCount from D_GoodsStore where GoodsID='" + id + "'"); }
    int Movements(const QString &id) { return int(Number("select count(*) from T_GoodsBuySale where GoodsID='" + id + "'")); }
    int LogLines() { return int(Number("select count(*) from T_SysLog")); }
};

TEST_F(GoodsOperationsTest, StockMovementCases)
{
    // An empty refusal means the movement was booked. `stockAfter` is -1 for a goods that does not
    // exist.
    const struct {
        const char *goods, *name;
        StockKind kind;
        const char *quantity;
        const char *refusal;   // "" when booked
        double stockAfter;
        const char *log;
    } cases[] = {
        {"G001", "面包", StockReturn, "10", "", 0, "商品:面包  <退货> 数量：10"},
        {"G001", "面包", StockReturn, "1", "库存已经小于等于零，不能退货！", 0, ""},
        {"G001", "面包", StockIn, "2.5", "", 2.5, "商品:面包  <进货> 数量：2.5"},
        {"G001", "面包", StockReturn, "3", "退货不能大于库存！", 2.5, ""},
        {"G001", "面包", StockIn, "0", "进货为0没有意义，不能保存！", 2.5, ""},
        {"G001", "面包", StockIn, "", "进货为0没有意义，不能保存！", 2.5, ""},
        {"G001", "面包", StockReturn, "0", "退货为0没有意义，不能保存！", 2.5, ""},
        {"G001", "面包", StockIn, "-5", "数量不能为负数！", 2.5, ""},
        {"G001", "面包", StockIn, "abc", "数量必须是数字！", 2.5, ""},
        {"G001", "面包", StockIn, "1.2345", "数量最多只能有3位小数！", 2.5, ""},
        // Texts a number reader takes but a clerk never types.
        {"G001", "面包", StockIn, "nan", "数量必须是数字！", 2.5, ""},
        {"G001", "面包", StockIn, "inf", "数量必须是数字！", 2.5, ""},
        {"G001", "面包", StockReturn, "1e-5", "数量必须是数字！", 2.5, ""},
        {"G001", "面包", StockIn, "1e3", "数量必须是数字！", 2.5, ""},
        // three decimals stay exact
        {"G003", "米", StockIn, "0.001", "", 1234.568, "商品:米  <进货> 数量：0.001"},
        {"G003", "米", StockReturn, "0.1", "", 1234.468, "商品:米  <退货> 数量：0.1"},
        {"NOPE", "无", StockIn, "1", "商品[NOPE]不存在", -1, ""},
    };
    // The cases run in order on the same stock. G001 goes from 10 to 0 by the return, then to 2.5
    // by the purchase, and every later refusal leaves it at 2.5.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.goods) + " " + c.quantity);
        // The counts are read before each call, so a booked movement must add exactly one movement
        // row and one log line, and a refusal must add none.
        const int movements = Movements(c.goods), logs = LogLines();
        const Outcome o = goods::BookStockMovement(db(), {c.goods, QString::fromUtf8(c.name), c.kind, c.quantity, "备注"});
        EXPECT_EQ(o.message, QString::fromUtf8(c.refusal));
        // The comparison is exact, so 1234.567 + 0.001 must come out exactly 1234.568, and then
        // 1234.468 after returning 0.1.
        EXPECT_EQ(Stock(c.goods), c.stockAfter);
        EXPECT_EQ(Movements(c.goods), movements + (o.stored() ? 1 : 0));
        EXPECT_EQ(LogLines(), logs + (o.stored() ? 1 : 0));
        if (o.stored()) {
            // The log text must match in full, including the double space and the angle-bracketed
            // kind.
            EXPECT_EQ(Number("select count(*) from T_SysLog where OperInfo='" + QString::fromUtf8(c.log) + "'"), 1);
        }
    }
    // The return of 10 is stored with Kind 2 and a positive quantity. The opening stock below uses
    // Kind 1.
    EXPECT_EQ(Number("select count(*) from T_GoodsBuySale where GoodsID='G001' and Kind=2 and GoodsCount=10"), 1);
}

TEST_F(GoodsOperationsTest, CreatingGoodsRecordsTheOpeningStock)
{
    const goods::GoodsRecord fresh{"G009", "饼干", "01", "包", "1.5", "2.8", "12.125", "0.9"};
    ASSERT_TRUE(goods::CreateGoods(db(), fresh).stored());
    EXPECT_EQ(Stock("G009"), 12.125);
    // Creating a goods with a quantity also books that quantity as a Kind 1 movement.
    EXPECT_EQ(Number("select GoodsCount from T_GoodsBuySale where GoodsID='G009' and Kind=1"), 12.125);
    // GoodsSimple is not passed in the record. It is filled from the name, and 饼干 gives BG.
    EXPECT_EQ(Scalar("select GoodsSimple from D_GoodsStore where GoodsID='G009'"), "BG");

    // The refused records hit, in turn, a duplicate code, an unknown category (reported with the
    // empty-fields message), a discount above 1, a negative buying price, a selling price with 3
    // decimals, and a negative quantity.
    const struct {
        goods::GoodsRecord record;
        const char *refusal;
    } refused[] = {
        {{"G001", "面包2", "01", "个", "1", "2", "0", "0"}, "此编号已经存在!"},
        {{"G010", "饼干", "9999", "包", "1", "2", "0", "0"}, "\"商品种类、商品编号、商品名称都不能为空，请输入！\""},
        {{"G010", "饼干", "01", "包", "1", "2", "0", "1.5"}, "最低折扣率只能在0到1之间!请检查..."},
        {{"G010", "饼干", "01", "包", "-1", "2", "0", "0"}, "进货价格不能为负数！"},
        {{"G010", "饼干", "01", "包", "1", "2.555", "0", "0"}, "出售价格最多只能有2位小数！"},
        {{"G010", "饼干", "01", "包", "1", "2", "-3", "0"}, "商品数量不能为负数！"},
    };
    for (const auto &c : refused) {
        const Outcome o = goods::CreateGoods(db(), c.record);
        EXPECT_EQ(o.message, QString::fromUtf8(c.refusal));
        // A refused record must leave no movement behind.
        EXPECT_EQ(Movements("G010"), 0);
    }
    // The duplicate-code refusal must not overwrite the existing G001.
    EXPECT_EQ(Scalar("select GoodsName from D_GoodsStore where GoodsID='G001'"), "面包");
}

TEST_F(GoodsOperationsTest, ModifyingGoodsKeepsTheStockExactly)
{
    // The quantity text handed in is ignored: stock moves only through movements and sales.
    ASSERT_TRUE(goods::ModifyGoods(db(), "G003", {"G003X", "大米", "01", "斤", "1.2", "2.4", "1234.56", "0"}).stored());
    EXPECT_EQ(Stock("G003X"), 1234.567);
    EXPECT_EQ(Scalar("select GoodsName from D_GoodsStore where GoodsID='G003X'"), "大米");
    // Renaming to a code that another goods holds is refused.
    EXPECT_EQ(goods::ModifyGoods(db(), "G002", {"G001", "牛奶", "01", "盒", "1", "2", "", "0"}).message, "此编号已经存在!");
    // A code that differs from the record's own code only in letter case is not refused as taken.
    EXPECT_TRUE(goods::ModifyGoods(db(), "G002", {"g002", "牛奶", "01", "盒", "1", "2", "", "0"}).stored());
}

TEST_F(GoodsOperationsTest, CategoriesAndGifts)
{
    // An empty first argument creates a new category, and code 01 already exists.
    EXPECT_EQ(goods::SaveCategory(db(), "", "01", "重复").message, "你输入的商品种类编号已经存在，请再输入一个！");
    EXPECT_EQ(goods::SaveCategory(db(), "", "", "无编号").message, "\"种类编号\"不能为空！");
    // Saving 01 under its own code is an edit, not a clash with itself.
    ASSERT_TRUE(goods::SaveCategory(db(), "01", "01", "食品类").stored());   // same code: not taken
    ASSERT_TRUE(goods::SaveCategory(db(), "01", "11", "食品类").stored());
    // Renaming category 01 to 11 carries all three seeded goods over to the new code.
    EXPECT_EQ(Number("select count(*) from D_GoodsStore where goodsKind='11'"), 3);
    // A category that still has goods in stock cannot be deleted.
    EXPECT_EQ(goods::DeleteCategory(db(), "11").message, "商品类别不能删除！商品库存中有此类别的商品！");
    EXPECT_TRUE(goods::DeleteCategory(db(), "03").stored());
    EXPECT_EQ(Number("select count(*) from D_GoodsKind where KindID='03'"), 0);

    // E01 is the seeded gift, so creating it again is refused.
    EXPECT_EQ(goods::SaveGift(db(), "", {"E01", "伞", "1", "10"}).message, "你输入的兑换编号已经存在，请再输入一个！");
    EXPECT_EQ(goods::SaveGift(db(), "", {"E02", "杯子", "", "10"}).message, "兑换编号、商品名称、现有数量、所需积分 都不能为空！");
    EXPECT_EQ(goods::SaveGift(db(), "", {"E02", "杯子", "-1", "10"}).message, "现有数量不能为负数！");
    ASSERT_TRUE(goods::SaveGift(db(), "", {"E02", "杯子", "3", "50"}).stored());
    // As with goods, the short code comes from the name: 杯子 gives BZ.
    EXPECT_EQ(Scalar("select GoodsSimple from D_ExchangeGoods where Code='E02'"), "BZ");
    ASSERT_TRUE(goods::DeleteGift(db(), "E02").stored());
    ASSERT_TRUE(goods::DeleteGoods(db(), "G002").stored());
    // Deleting G002 removes its row, so `Number` finds nothing and returns -1.
    EXPECT_EQ(Stock("G002"), -1);
}

} // namespace
