// What a clerk types into a search box is looked for literally: every character the
// LIKE reads specially, and the quotes, through the statement of every search screen,
// run by the Jet layer on the delivered database.

#include "support/TestEnv.h"

#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "goods/GoodsRules.h"
#include "members/Ut_BackMemberCode.h"
#include "members/Ut_HYManage.h"
#include "pos/Ut_BackCodeName.h"
#include "pos/Ut_CostCardMoney.h"
#include "pos/Ut_SocreExGoods.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <functional>

namespace {

// Each special character sits in the middle of one member's, one goods' and one
// gift's name; the control row has an ordinary letter there.
const char *const kSpecial[] = {"%", "_", "[", "]", "*", "?", "#", "'", "\""};
const char kControl[] = "X";

QString NameWith(const QString &c)
{
    return QStringLiteral("甲") + c + QStringLiteral("乙");
}

QString CodeOf(int i)
{
    return QStringLiteral("SCH%1").arg(i, 2, 10, QLatin1Char('0'));
}

using Search = std::function<QStringList(const QString &text)>;

QStringList Codes(const db::Result &r, const QString &column)
{
    QStringList codes;
    for (int row = 0; row < r.rowCount(); ++row)
        codes << r.value(row, column).asString();
    codes.sort();
    return codes;
}

// What the grid lists, lazily loaded or not.
QStringList GridCodes(DBGridEh *grid, const QString &column)
{
    QStringList codes;
    for (int row = 0; row < grid->RowCount(); ++row)
        codes << grid->Value(row, column).asString();
    codes.sort();
    return codes;
}

// Sets the search text as typed, so the screen's own change handler runs its statement.
void Type(QLineEdit *edit, const QString &text)
{
    edit->clear();
    edit->setText(text);
}

class SearchTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs(QStringLiteral("admin"));
        QStringList names;
        for (const char *c : kSpecial)
            names << NameWith(QString::fromUtf8(c));
        names << NameWith(QString::fromLatin1(kControl));
        for (int i = 0; i < names.size(); ++i) {
            db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,Spell,Mobile,IDCard,memberKind,CurState)"
                                     " values(?,?,'JY','','',1,1)"),
                      {CodeOf(i), names[i]});
            db().exec(QStringLiteral("insert into D_GoodsStore(GoodsID,GoodsName,GoodsSimple,GoodsCount) values(?,?,'JY',5)"),
                      {CodeOf(i), names[i]});
            db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore)"
                                     " values(?,?,'JY',5,10)"),
                      {CodeOf(i), names[i]});
        }
    }

    // Every search screen's statement, by the screen's name.
    QList<QPair<QString, Search>> Searches()
    {
        QList<QPair<QString, Search>> s;
        s.append({QStringLiteral("desk member search"), [this](const QString &text) {
                      const members::SearchCondition match = members::MemberSearch(text, kDeskSearch);
                      const QVariantList &params = match.params;
                      const QString sql = QStringLiteral("select a.CodeID from T_MemberInfo a where 1=1")
                                        + match.sql;
                      return Codes(db().query(sql, params), QStringLiteral("CodeID"));
                  }});
        s.append({QStringLiteral("member list"), [this](const QString &text) {
                      const TFrm_HYManage::ListQuery q = TFrm_HYManage::BuildListQuery(text, QStringLiteral("9999"));
                      return Codes(db().query(q.sql, q.params), QStringLiteral("CodeID"));
                  }});
        s.append({QStringLiteral("goods catalogue"), [this](const QString &text) {
                      const BoundSql q = GoodsListSql(QStringLiteral("9999"), text);
                      return Codes(db().query(q.sql, q.params), QStringLiteral("GoodsID"));
                  }});
        s.append({QStringLiteral("desk lookup dialog"), [](const QString &text) {
                      TFrm_BackCodeName dlg;
                      Type(dlg.Lab_Query, text);
                      return GridCodes(dlg.DBGridEh1, QStringLiteral("CodeID"));
                  }});
        s.append({QStringLiteral("member lookup dialog"), [](const QString &text) {
                      TFrm_BackMemberCode dlg;
                      Type(dlg.Lab_Query, text);
                      return GridCodes(dlg.DBGridEh1, QStringLiteral("CodeID"));
                  }});
        s.append({QStringLiteral("sale goods search"), [](const QString &text) {
                      TFrm_CostCardMoney sale;
                      Type(sale.RzEd_QueryBH, text);
                      return GridCodes(sale.DBGridEh1, QStringLiteral("GoodsID"));
                  }});
        s.append({QStringLiteral("score exchange gift search"), [](const QString &text) {
                      TFrm_SocreExGoods exchange;
                      Type(exchange.Lab_Query, text);
                      return GridCodes(exchange.DBGridEh1, QStringLiteral("Code"));
                  }});
        return s;
    }
};

TEST_F(SearchTest, SpecialCharactersAreFoundLiterallyByEverySearch)
{
    const auto searches = Searches();
    for (int i = 0; i < int(std::size(kSpecial)); ++i) {
        const QString c = QString::fromUtf8(kSpecial[i]);
        for (const auto &[screen, search] : searches) {
            SCOPED_TRACE(screen.toStdString() + " / " + c.toStdString());
            // The character alone, and between its neighbours (where a wildcard would
            // also match the control row).
            EXPECT_EQ(search(c).join(u' '), CodeOf(i));
            EXPECT_EQ(search(NameWith(c)).join(u' '), CodeOf(i));
        }
    }
}

TEST_F(SearchTest, OrdinaryTextStillFindsEveryMatch)
{
    QStringList all;
    for (int i = 0; i <= int(std::size(kSpecial)); ++i)
        all << CodeOf(i);
    for (const auto &[screen, search] : Searches()) {
        SCOPED_TRACE(screen.toStdString());
        EXPECT_EQ(search(QStringLiteral("甲")).join(u' '), all.join(u' '));
        EXPECT_EQ(search(QStringLiteral("jy")).size(), all.size());
    }
}

} // namespace

namespace {

// The members' search key against the fragment test of each column it stands for, on
// random members written, changed and deleted by ordinary statements (the triggers keep
// the key), on the file and on the server.
class MemberSearchKey : public KelvoTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        m_backend = GetParam();
        KelvoTest::SetUp();
    }

    // The search as a union of one fragment test per chosen column.
    QStringList ByColumns(const QString &text, int columns)
    {
        static const std::pair<int, const char *> names[] = {{members::ByCard, "CodeID"},
                                                             {members::ByMobile, "Mobile"},
                                                             {members::ByName, "memberName"},
                                                             {members::ByIdCard, "IDCard"},
                                                             {members::BySpell, "Spell"}};
        QStringList terms;
        QVariantList params;
        for (const auto &[column, name] : names)
            if (columns & column) {
                terms << QStringLiteral("select ID from T_MemberInfo where %1 like ?").arg(QLatin1String(name));
                params << LikeContains(text);
            }
        return Codes(db().query(QStringLiteral("select a.CodeID from T_MemberInfo a where a.ID in (")
                                    + terms.join(QStringLiteral(" union ")) + QLatin1Char(')'),
                                params),
                     QStringLiteral("CodeID"));
    }

    QStringList ByKey(const QString &text, int columns)
    {
        const members::SearchCondition c = members::MemberSearch(text, columns);
        return Codes(db().query(QStringLiteral("select a.CodeID from T_MemberInfo a where 1=1") + c.sql, c.params),
                     QStringLiteral("CodeID"));
    }
};

TEST_P(MemberSearchKey, FindsWhatTheColumnsFind)
{
    QRandomGenerator rng(29);
    const QString alphabet = QStringLiteral("aAbBzZ王张李13890_%[]*?#'\n. äÄ");
    auto word = [&](int most) {
        QString w;
        for (int n = int(rng.bounded(most + 1)); n > 0; --n)
            w += alphabet[int(rng.bounded(alphabet.size()))];
        return w;
    };
    auto maybe = [&](const QString &w) { return rng.bounded(8) == 0 ? QVariant() : QVariant(w); };
    QStringList texts;
    db::Transaction tx(db());
    for (int i = 0; i < 300; ++i) {
        const QVariantList v = {QStringLiteral("R%1%2").arg(i, 3, 10, QLatin1Char('0')).arg(word(4)), maybe(word(8)),
                                maybe(word(8)), maybe(word(8)), maybe(word(8))};
        db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,Mobile,memberName,IDCard,Spell,memberKind,CurState)"
                                 " values(?,?,?,?,?,1,1)"),
                  v);
        for (const QVariant &t : v)
            texts << t.toString();
    }
    // Changes and deletions through the columns the key stands for, and others.
    db().exec(QStringLiteral("update T_MemberInfo set memberName='改名Zz' where CodeID like 'R0[0-4]%'"));
    db().exec(QStringLiteral("update T_MemberInfo set Mobile=Null, Addr='x' where CodeID like 'R1[5-9]%'"));
    db().exec(QStringLiteral("delete from T_MemberInfo where CodeID like 'R2[0-3]%'"));
    tx.commit();
    texts << QStringLiteral("改名Zz") << QStringLiteral("R02") << QStringLiteral("R21");

    QStringList fragments = {QStringLiteral("王"), QStringLiteral("zz"), QStringLiteral("Ä"), QStringLiteral("\n"),
                             QStringLiteral("1389"), QStringLiteral("[")};
    for (int i = 0; i < 60; ++i) {
        const QString t = texts[int(rng.bounded(texts.size()))];
        if (t.isEmpty())
            continue;
        const int from = int(rng.bounded(t.size()));
        QString f = t.mid(from, 1 + int(rng.bounded(4)));
        if (rng.bounded(2))
            f = f.toUpper();
        fragments << f;
    }
    for (int i = 0; i < 20; ++i)
        fragments << word(3);
    // Fragments of one and two characters (which the server finds by another index than
    // longer ones): every character, and pairs of neighbours and of strangers.
    for (const QChar c : alphabet)
        fragments << QString(c);
    fragments << QStringLiteral("王张") << QStringLiteral("13") << QStringLiteral("90") << QStringLiteral("Zz")
              << QStringLiteral("改名") << QStringLiteral("名z") << QStringLiteral("R0") << QStringLiteral("\n王");
    for (int i = 0; i < 30; ++i) {
        const QString t = texts[int(rng.bounded(texts.size()))];
        if (t.size() >= 2)
            fragments << t.mid(int(rng.bounded(t.size() - 1)), 2);
        fragments << word(2);
    }
    const int sets[] = {members::ByCard | members::ByMobile | members::ByName | members::ByIdCard | members::BySpell,
                        members::ByCard | members::ByMobile | members::ByName | members::BySpell,
                        members::ByCard | members::ByName | members::BySpell, members::ByMobile};
    std::vector<QStringList> expected;
    int found = 0;
    for (const QString &f : std::as_const(fragments))
        for (const int columns : sets) {
            expected.push_back(f.isEmpty() ? QStringList() : ByColumns(f, columns));
            found += int(expected.back().size());
        }
    EXPECT_GT(found, 100);   // the fragments do find members
    // On the server the key's indexes are taken too, as they are on a shop's many members.
    const int rounds = m_backend == Backend::Server ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        if (round == 1)
            db().execScript(QStringLiteral("SET enable_seqscan = off"));
        size_t at = 0;
        for (const QString &f : std::as_const(fragments))
            for (const int columns : sets) {
                if (!f.isEmpty()) {
                    EXPECT_EQ(ByKey(f, columns), expected[at])
                        << "fragment [" << f.toStdString() << "] columns " << columns << " round " << round;
                }
                ++at;
            }
    }
}

// The server's plan of a key search: a fragment of three characters or more takes the
// trigram index, a shorter one (CJK, digits, letters, LIKE's own characters, which the
// search takes literally) the index of characters and pairs, unless most keys hold it (a
// digit every mobile has): then the key table is read. None computes the characters of
// every key.
TEST_P(MemberSearchKey, ShortAndLongFragmentsTakeTheirIndex)
{
    if (m_backend != Backend::Server)
        GTEST_SKIP() << "the file reads its key table";
    db().execScript(QStringLiteral("SET enable_seqscan = off"));
    // The plan's lines, and whether it computes the characters of each key it reads.
    auto planOf = [&](const char *fragment, bool &gramsPerRow) {
        const members::SearchCondition m = members::MemberSearch(QString::fromUtf8(fragment), kDeskSearch);
        const QString sql = db().translate(QStringLiteral("select a.CodeID from T_MemberInfo a where 1=1") + m.sql);
        QStringList plan;
        gramsPerRow = false;
        const db::Result r = db().queryNative(QStringLiteral("EXPLAIN ") + sql, m.params);
        for (int i = 0; i < r.rowCount(); ++i) {
            plan << r.value(i, 0).asString();
            gramsPerRow = gramsPerRow || (plan.last().contains(QLatin1String("Filter:"))
                                          && plan.last().contains(QLatin1String("jet_text_grams")));
        }
        return plan.join(QLatin1Char('\n'));
    };
    const struct {
        const char *fragment, *index;
    } cases[] = {
        {"王", "ix_membersearch_grams"}, {"王张", "ix_membersearch_grams"}, {"1", "ix_membersearch_grams"},
        {"8a", "ix_membersearch_grams"}, {"a_b", "ix_membersearch_trgm"}, {"1389", "ix_membersearch_trgm"},
        {"张三丰", "ix_membersearch_trgm"}, {"_", "ix_membersearch_grams"}, {"%[", "ix_membersearch_grams"},
    };
    for (const auto &c : cases) {
        bool gramsPerRow = false;
        const QString plan = planOf(c.fragment, gramsPerRow);
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << c.fragment << "\n" << plan.toStdString();
        EXPECT_FALSE(gramsPerRow) << c.fragment << "\n" << plan.toStdString();
    }

    // Once the statistics say that most keys hold a character, a search for it reads the
    // key table and leaves the index of characters (and each key's characters) alone.
    {
        db::Transaction tx(db());
        for (int i = 0; i < 120; ++i)
            db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,Mobile,memberKind,CurState) values(?,?,1,1)"),
                      {QStringLiteral("P%1").arg(i), QStringLiteral("1370%1").arg(i * 7919 % 100000, 7, 10, QLatin1Char('0'))});
        tx.commit();
    }
    db().execScript(QStringLiteral("ANALYZE t_membersearch"));
    for (const char *common : {"7", "13", "37", "1"}) {
        bool gramsPerRow = false;
        const QString plan = planOf(common, gramsPerRow);
        EXPECT_FALSE(plan.contains(QLatin1String("jet_text_grams"))) << common << "\n" << plan.toStdString();
    }
    bool gramsPerRow = false;
    const QString plan = planOf("王", gramsPerRow);
    EXPECT_TRUE(plan.contains(QLatin1String("jet_text_grams"))) << plan.toStdString();
    EXPECT_FALSE(gramsPerRow) << plan.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, MemberSearchKey, ::testing::Values(Backend::File, Backend::Server), BackendName);

} // namespace
