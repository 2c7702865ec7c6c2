/*
 * Builds the two halves of the recharge and score exchange list statements. Each Sql function
 * returns the select and from part, joining member rows, and the matching Condition returns the
 * where clause that links rows to members by card code and bounds the date. The caller appends the
 * condition to the select.
 */
#include "MemberReports.h"

#include "GoodsReports.h"
#include "core/Routines.h"

QString RechargeSql()
{
    return QStringLiteral("select a.CardID,a.PayMoney,a.PayDate,a.CheapMoney,(select CardKind from D_MemberCardKind e where  "
                          "b.memberKind=e.CardId) as cardKind,(select UserName from D_MemberLevel d where d.ID=b.CardLevel) "
                          "as CardLevel,b.membername,a.UserMan from T_CardPutMoney a ,T_MemberInfo b  ");
}

QString RechargeCondition(const QDate &from, const QDate &to, const QString &operatorCode)
{
    // An empty operator code or "9999" adds no operator filter; any other code is quoted into the
    // statement as text.
    QString c = QStringLiteral(" where a.cardID=b.CodeID  ") + DateRangeCondition(QStringLiteral("a.PayDate"), from, to);
    if (!operatorCode.isEmpty() && operatorCode != QLatin1String("9999"))
        c += QStringLiteral(" and a.UserMan='%1'").arg(QuotedSql(operatorCode));
    return c;
}

QString ExchangeSql()
{
    return QStringLiteral("select a.CardID, a.goodsid,a.ExCount,a.Score,a.ExDate,(select GoodsName from D_ExchangeGoods e "
                          "where e.Code=a.GoodsID) as GoodsName,b.membername,a.UserMan from T_ScoreExGoods a ,T_MemberInfo b  ");
}

QString ExchangeCondition(const QDate &from, const QDate &to, const QString &search)
{
    QString c = QStringLiteral(" where a.CardID=b.CodeID ") + DateRangeCondition(QStringLiteral("a.ExDate"), from, to);
    const QString t = search.trimmed();
    if (!t.isEmpty()) {
        // The search is turned into a contains pattern and escaped once, and the one quoted
        // literal is reused for card code, name and Spell.
        const QString like = QStringLiteral("'") + QuotedSql(LikeContains(t)) + QStringLiteral("'");
        c += QStringLiteral(" and (b.codeID like %1 or b.memberName like %1 or b.Spell  like %1) ").arg(like);
    }
    return c;
}
