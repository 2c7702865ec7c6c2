/*
 * Supplies the fixture the member tests share: an admin session opened on top of the base
 * environment, helpers that seed members and card history with direct SQL, and helpers that read
 * single numbers back. MemberRow's defaults give kind 2, style 02, level 01, state 1, no upgrade
 * and zero balance and score. A test therefore names only the fields its case depends on.
 */
#pragma once
// Shared set-up of the member tests: an administrator logged in and members put
// straight into the database.

#include "support/TestEnv.h"

#include "core/DBGridEh.h"

#include <QString>

struct MemberRow {
    QString card;
    QString name = QStringLiteral("测试");
    int kind = 2;
    QString style = QStringLiteral("02");
    QString level = QStringLiteral("01");
    double money = 0;
    double score = 0;
    int sumScore = 0;
    QString password = {};
    bool upgrade = false;
    int state = 1;
    QString photo = {};
};

class MembersTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        // Every member test runs as admin, which RechargeTest checks is recorded as the payment's
        // UserMan.
        LoginAs(QStringLiteral("admin"));
    }

    void AddMember(const MemberRow &m)
    {
        // Spell, HisSumMoney, sex and AddDate get fixed values. The password goes in exactly as
        // given, and the upgrade flag is stored as 1 or 0.
        db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,Spell,memberKind,CheapMode,CardLevel,CurMoney,"
                                 "memberScore,SumScore,PassWord,CardIfUpGrade,CurState,MemberPhoto,HisSumMoney,sex,AddDate) "
                                 "values(?,?,'',?,?,?,?,?,?,?,?,?,?,0,'男','2026-01-02 00:00:00')"),
                  {m.card, m.name, m.kind, m.style, m.level, m.money, m.score, m.sumScore, m.password,
                   m.upgrade ? 1 : 0, m.state, m.photo});
    }

    // One row of every kind of history of a card.
    void AddHistory(const QString &card)
    {
        // The cost row and the goods-detail row share one CostID, which ties the detail to that
        // sale.
        db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,PayDate,UserMan) values(?,100,100,'2026-01-03 10:00:00','admin')", {card});
        db().exec("insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostDate) values('20260103100000',?,10,'2026-01-03 10:00:00')", {card});
        db().exec("insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,SumPrice) values('20260103100000',?,'G1',10)", {card});
        db().exec("insert into T_ScoreExGoods(CardID,GoodsID,ExCount,Score) values(?,'L1',1,5)", {card});
        db().exec("insert into T_TipOffSet(AddDate,CardID,TipOFFMode,TipOffContent,TipOffState) values('2026-01-03 10:00:00',?,1,'回访',1)", {card});
    }

    double Number(const QString &sql, const QVariantList &params = {})
    {
        const db::Result r = db().query(sql, params);
        // An empty result yields -1, keeping "no row" apart from a real 0.
        return r.isEmpty() ? -1 : r.value(0, 0).asFloat();
    }

    int Count(const QString &table, const QString &card)
    {
        // The table name is spliced into the text, while the card stays a bound parameter.
        return int(Number(QStringLiteral("select count(*) from %1 where CardID=?").arg(table), {card}));
    }

    bool Logged(const QString &text)
    {
        // Matches the whole log text exactly; partial text needs a LIKE query.
        return Number(QStringLiteral("select count(*) from T_SysLog where OperInfo=?"), {text}) > 0;
    }

    static int RowOf(DBGridEh *grid, const QString &field, const QString &value)
    {
        // Cells are trimmed before comparing, so padded values still match; -1 means the card is
        // not in the grid.
        for (int row = 0; row < grid->RowCount(); ++row)
            if (grid->Value(row, field).asString().trimmed() == value)
                return row;
        return -1;
    }
};
