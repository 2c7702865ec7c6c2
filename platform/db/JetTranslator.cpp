/*
 * Translates one Jet SQL statement into SQLite text or, with Dialect::Postgres, into PostgreSQL
 * text. Translator tokenizes in its constructor, and statement() then parses by recursive descent
 * in Jet's operator precedence. Clauses are written out as text while they are parsed, but
 * expressions become Node trees that render() turns into SQL. Rendering applies the dialect's
 * rewrites: date ranges, Yes/No tests, COLLATE NOCASE and calls to jet_* functions. Nesting and
 * node() bound the recursion and throw through syntaxError. Each translate call builds a fresh
 * Translator, and the second one also returns usesNow, selectsAll and spellings gathered while
 * parsing.
 */
#include "JetTranslator.h"
#include "Database.h"
#include "JetLexer.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <memory>
#include <vector>

namespace db::jet {

// Statement parser -> expression tree -> SQLite text.

namespace {

// Words the statement grammar reserves: never taken as names or aliases unbracketed.
const QSet<QString> &reservedWords()
{
    // Entries are lower case; isReserved lowers the token before looking it up. Bracketed names
    // are never reserved, so [Order] stays a name.
    static const QSet<QString> words = {
        "select", "from", "where", "group", "by", "having", "order", "union", "all", "distinct",
        "distinctrow", "top", "percent", "as", "on", "join", "inner", "left", "right", "outer",
        "full", "insert", "into", "values", "update", "set", "delete", "and", "or", "not", "xor",
        "eqv", "imp", "like", "in", "is", "null", "between", "exists", "mod", "asc", "desc"};
    return words;
}

// SQLite keywords: a name spelt like one is written in brackets.
const QSet<QString> &sqliteKeywords()
{
    // Looked up in lower case by sqlName; a column called Order comes out as [Order].
    static const QSet<QString> words = {
        "abort", "action", "add", "after", "all", "alter", "analyze", "and", "as", "asc",
        "attach", "autoincrement", "before", "begin", "between", "by", "cascade", "case", "cast",
        "check", "collate", "column", "commit", "conflict", "constraint", "create", "cross",
        "current_date", "current_time", "current_timestamp", "database", "default", "deferrable",
        "deferred", "delete", "desc", "detach", "distinct", "drop", "each", "else", "end",
        "escape", "except", "exclusive", "exists", "explain", "fail", "for", "foreign", "from",
        "full", "glob", "group", "having", "if", "ignore", "immediate", "in", "index", "indexed",
        "initially", "inner", "insert", "instead", "intersect", "into", "is", "isnull", "join",
        "key", "left", "like", "limit", "match", "natural", "no", "not", "notnull", "null", "of",
        "offset", "on", "or", "order", "outer", "plan", "pragma", "primary", "query", "raise",
        "recursive", "references", "regexp", "reindex", "release", "rename", "replace",
        "restrict", "right", "rollback", "row", "savepoint", "select", "set", "table", "temp",
        "temporary", "then", "to", "transaction", "trigger", "union", "unique", "update", "using",
        "vacuum", "values", "view", "virtual", "when", "where", "with", "without"};
    return words;
}

// Embedded quotes are doubled, so O'Brien becomes 'O''Brien'.
QString sqlString(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// PostgreSQL folds unquoted names to lower case; a name that needs quotes is quoted in
// lower case too, so that Jet's case-blind names still meet.
QString pgName(const QString &name, bool bracketed)
{
    static const QSet<QString> keywords = {
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "both", "case", "cast",
        "check", "collate", "column", "constraint", "create", "current_catalog", "current_date", "current_role",
        "current_time", "current_timestamp", "current_user", "default", "deferrable", "desc", "distinct", "do",
        "else", "end", "except", "false", "fetch", "for", "foreign", "from", "grant", "group", "having", "in",
        "initially", "intersect", "into", "lateral", "leading", "limit", "localtime", "localtimestamp", "not",
        "null", "offset", "on", "only", "or", "order", "placing", "primary", "references", "returning", "select",
        "session_user", "some", "symmetric", "table", "then", "to", "trailing", "true", "union", "unique", "user",
        "using", "variadic", "when", "where", "window", "with", "authorization", "binary", "collation",
        "concurrently", "cross", "current_schema", "freeze", "full", "ilike", "inner", "is", "isnull", "join",
        "left", "like", "natural", "notnull", "outer", "overlaps", "right", "similar", "tablesample", "verbose"};
    const QString lower = name.toLower();
    // Only lower-case ASCII letters, digits and '_', not starting with a digit, stay unquoted.
    // Spaces or non-ASCII letters force quotes, so [Order Date] becomes "order date" and Amount
    // becomes amount.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!bracketed && !keywords.contains(lower) && plain.match(lower).hasMatch())
        return lower;
    QString q = lower;
    // Double quotes inside the name are doubled within the quoted form.
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Keeps the name's own case. It brackets a name that was bracketed in the statement or that spells
// an SQLite keyword; any other name is returned unchanged.
QString sqlName(const QString &name, bool bracketed)
{
    // Brackets rather than double quotes: SQLite reads an unknown "name" as a text
    // constant, but an unknown [name] is an error.
    if (bracketed || sqliteKeywords().contains(name.toLower()))
        return QLatin1Char('[') + name + QLatin1Char(']');
    return name;
}

// ---- expression tree --------------------------------------------------------

struct Node;
using NodeP = std::shared_ptr<Node>;

// One expression node; kind decides which of text, kids, negated and column matter. Nodes are
// shared through NodeP, and they are only read after parsing, except that negated is set right
// after creation.
struct Node {
    enum Kind { Number, String, Null, Bool, Param, Column, Call, Unary, Binary, Between, In, IsNull, Like, Exists, Subquery, Raw };
    Kind kind = Raw;
    QString text;               // literal SQL, operator, function name, column SQL
    std::vector<NodeP> kids;
    bool negated = false;       // NOT BETWEEN / NOT IN / IS NOT NULL / NOT LIKE
    QString column;             // Column: the bare column name; String: the unquoted value
    int depth = 1;              // levels of the tree below and including this node
};

// depth becomes one more than the deepest child, so a leaf is 1 and a + b is 2.
NodeP makeNode(Node::Kind k, QString text = {}, std::vector<NodeP> kids = {})
{
    auto n = std::make_shared<Node>();
    n->kind = k;
    n->text = std::move(text);
    n->kids = std::move(kids);
    for (const NodeP &k : n->kids)
        n->depth = std::max(n->depth, k->depth + 1);
    return n;
}

// The six comparison operators. Only these go through emitBinary's comparison rewrites and count
// as boolean in condition().
bool isComparison(const QString &op)
{
    return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
           || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=");
}

// Mirrors an operator for swapped operands: a < b is b > a. = and <> stay as they are.
QString flipComparison(const QString &op)
{
    if (op == QLatin1String("<"))
        return QStringLiteral(">");
    if (op == QLatin1String(">"))
        return QStringLiteral("<");
    if (op == QLatin1String("<="))
        return QStringLiteral(">=");
    if (op == QLatin1String(">="))
        return QStringLiteral("<=");
    return op;
}

// Holds the parse position, so one instance translates one statement once.
class Translator {
public:
    // m_sql is a reference, so the text passed in must outlive the Translator; translate keeps its
    // argument alive for the call. tokenize throws on bad text before parsing starts.
    Translator(const QString &sql, Dialect dialect)
        : m_sql(sql), m_toks(tokenize(sql)), m_pg(dialect == Dialect::Postgres)
    {
        // Counts the ? marks up front so that pgCall can number the clock parameter after all of
        // them: with two ? marks the clock is $3.
        for (const Token &t : m_toks)
            if (t.kind == Tok::Param)
                ++m_paramCount;
    }

    // Output names as the statement wrote them, by the lower-case name the server gives.
    QHash<QString, QString> spellings;
    // Set by pgCall when now() or date() is rendered on the server, and passed out through
    // Translation.usesNow. The statement then refers to one parameter beyond its ? marks.
    bool usesNow = false;
    // Set by any * or table.* in a select list, including those of sub-selects and UNION parts.
    bool selectsAll = false;

    // Dispatches on the first word. One trailing ';' is allowed, and anything else left before End
    // fails the whole statement.
    QString statement()
    {
        QString out;
        if (isWord("select"))
            out = selectCompound();
        else if (isWord("insert"))
            out = insertStatement();
        else if (isWord("update"))
            out = updateStatement();
        else if (isWord("delete"))
            out = deleteStatement();
        else
            fail(QStringLiteral("不支持的语句类型"));
        if (isSymbol(";"))
            advance();
        if (cur().kind != Tok::End)
            fail(QStringLiteral("语句结尾有无法识别的内容"));
        return out;
    }

private:
    const QString &m_sql;
    std::vector<Token> m_toks;
    // Index into m_toks; it never passes the final End token.
    size_t m_i = 0;
    // Live count of Nesting guards on the stack.
    int m_nesting = 0;
    const bool m_pg;
    int m_paramCount = 0;
    // Numbers parameters $1, $2, ... on the server in the order they appear.
    int m_paramNo = 0;
    // Numbers the names given to unnamed derived tables on the server: derived1, derived2, ...
    int m_derivedNo = 0;

    // tokenize always ends with one End token, so m_i is always a valid index.
    const Token &cur() const { return m_toks[m_i]; }
    // Lookahead past the end is clamped to the End token instead of reading out of range.
    const Token &peek(int k = 1) const { return m_toks[std::min(m_i + k, m_toks.size() - 1)]; }
    // Never steps past End, so a parser loop that reaches End fails on its next expectation
    // instead of running off the vector.
    void advance()
    {
        if (m_i + 1 < m_toks.size())
            ++m_i;
    }
    // Reports the position of the current token, where parsing stopped.
    [[noreturn]] void fail(const QString &what) const { syntaxError(what, m_sql, cur().pos); }

    // Every node is made here, so that no tree outgrows the recursion that renders it.
    NodeP node(Node::Kind k, QString text = {}, std::vector<NodeP> kids = {}) const
    {
        // depth is checked as each node is built, so a statement that would nest deeper than
        // kMaxExpressionDepth is refused before render() recurses into it.
        NodeP n = makeNode(k, std::move(text), std::move(kids));
        if (n->depth > kMaxExpressionDepth)
            fail(QStringLiteral("表达式过长(超过 %1 层)").arg(kMaxExpressionDepth));
        return n;
    }

    // Counts one level of the parser's recursion while it lives: brackets, sub-selects,
    // NOT and signs in a row. Past the limit the statement is refused before the stack
    // runs out.
    class Nesting {
    public:
        explicit Nesting(Translator &t) : m_t(t)
        {
            // The count is restored before failing, because a constructor that throws never
            // reaches its destructor.
            if (++m_t.m_nesting > kMaxNesting) {
                --m_t.m_nesting;
                m_t.fail(QStringLiteral("语句嵌套过深(超过 %1 层)").arg(kMaxNesting));
            }
        }
        ~Nesting() { --m_t.m_nesting; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Translator &m_t;
    };

    // Matches only Word tokens, case-insensitively; a bracketed [select] never counts as a
    // keyword.
    static bool wordIs(const Token &t, const char *w)
    {
        return t.kind == Tok::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isWord(const char *w) const { return wordIs(cur(), w); }
    bool isSymbol(const char *s) const { return cur().kind == Tok::Symbol && cur().text == QLatin1String(s); }
    void expectWord(const char *w)
    {
        if (!isWord(w))
            fail(QStringLiteral("此处应为 %1").arg(QString::fromLatin1(w).toUpper()));
        advance();
    }
    void expectSymbol(const char *s)
    {
        if (!isSymbol(s))
            fail(QStringLiteral("此处应为 %1").arg(QLatin1String(s)));
        advance();
    }
    bool isReserved(const Token &t) const
    {
        return t.kind == Tok::Word && reservedWords().contains(t.text.toLower());
    }
    // A bracketed token is always a name; a word is one unless it is reserved.
    bool isName(const Token &t) const { return t.kind == Tok::Bracket || (t.kind == Tok::Word && !isReserved(t)); }

    // Quotes the name for the dialect: [Order] comes out as [Order] for SQLite and as "order" for
    // the server.
    QString name()
    {
        if (!isName(cur()))
            fail(QStringLiteral("此处应为名称"));
        const QString s = m_pg ? pgName(cur().text, cur().kind == Tok::Bracket)
                               : sqlName(cur().text, cur().kind == Tok::Bracket);
        advance();
        return s;
    }

    // An output name: quoted on the server so that it keeps its spelling in the result.
    QString outputName(const QString &written)
    {
        // On SQLite an output name is always bracketed, so an alias such as Expr1000 or 'Total'
        // needs no further checks.
        if (!m_pg)
            return sqlName(written, true);
        // Keyed by lower case, because that is how the server reports the column; a later alias
        // with the same lower-case form replaces the earlier spelling.
        spellings.insert(written.toLower(), written);
        return pgName(written, true);
    }

    // ---- statements ---------------------------------------------------------

    QString selectCompound()
    {
        // TOP in any part of a UNION is refused. A single SELECT with TOP never enters the loop,
        // so it keeps its LIMIT.
        bool hasTop = false;
        QString out = selectCore(hasTop);
        while (isWord("union")) {
            advance();
            QString op = QStringLiteral(" UNION ");
            if (isWord("all")) {
                advance();
                op = QStringLiteral(" UNION ALL ");
            }
            bool top2 = false;
            out += op + selectCore(top2);
            if (hasTop || top2)
                fail(QStringLiteral("UNION 中的 TOP 无法转换"));
        }
        return out;
    }

    // Reads the clauses in their fixed order (select list, FROM, WHERE, GROUP BY, HAVING, ORDER
    // BY) and appends TOP's LIMIT last, as SQLite requires: "SELECT TOP 5 a FROM t ORDER BY a"
    // becomes "SELECT a FROM t ORDER BY a LIMIT 5".
    QString selectCore(bool &hasTop)
    {
        expectWord("select");
        QString out = QStringLiteral("SELECT ");
        if (isWord("distinct")) {
            advance();
            out += QStringLiteral("DISTINCT ");
        } else if (isWord("all")) {
            advance();
        } else if (isWord("distinctrow")) {
            fail(QStringLiteral("DISTINCTROW 无法转换"));
        }
        QString limit;
        if (isWord("top")) {
            advance();
            // Only an integer literal is accepted; "TOP 2.5" or "TOP ?" fails.
            if (cur().kind != Tok::Number || cur().text.contains(QLatin1Char('.')))
                fail(QStringLiteral("TOP 后应为整数"));
            limit = cur().text;
            advance();
            if (isWord("percent"))
                fail(QStringLiteral("TOP n PERCENT 无法转换"));
            hasTop = true;
        }
        // Each SELECT, sub-selects included, numbers its unnamed expressions from Expr1000.
        int exprNo = 1000;
        QStringList items;
        for (;;) {
            items << selectItem(exprNo);
            if (!isSymbol(","))
                break;
            advance();
        }
        out += items.join(QStringLiteral(", "));
        if (isWord("into"))
            fail(QStringLiteral("SELECT ... INTO 无法转换"));
        if (isWord("from")) {
            advance();
            out += QStringLiteral(" FROM ") + fromList();
        }
        if (isWord("where")) {
            advance();
            // WHERE and HAVING go through condition() so that the server gets a boolean there;
            // ORDER BY and GROUP BY keys are rendered as plain values.
            out += QStringLiteral(" WHERE ") + condition(expr());
        }
        if (isWord("group")) {
            advance();
            expectWord("by");
            out += QStringLiteral(" GROUP BY ") + exprList();
        }
        if (isWord("having")) {
            advance();
            out += QStringLiteral(" HAVING ") + condition(expr());
        }
        if (isWord("order")) {
            advance();
            expectWord("by");
            QStringList keys;
            for (;;) {
                QString k = render(expr());
                // ASC is dropped because it is the default order.
                if (isWord("asc")) {
                    advance();
                } else if (isWord("desc")) {
                    advance();
                    k += QStringLiteral(" DESC");
                }
                keys << k;
                if (!isSymbol(","))
                    break;
                advance();
            }
            out += QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
        }
        if (!limit.isEmpty())
            out += QStringLiteral(" LIMIT ") + limit;
        return out;
    }

    QString selectItem(int &exprNo)
    {
        if (isSymbol("*")) {
            advance();
            selectsAll = true;
            return QStringLiteral("*");
        }
        // Matches T.* or T!*, which needs the name, the separator and then '*'. name() quotes the
        // table, the two advance() calls skip the separator and '*', and the output always uses
        // '.'.
        if (isName(cur()) && peek().kind == Tok::Symbol && (peek().text == QLatin1String(".") || peek().text == QLatin1String("!"))
            && peek(2).kind == Tok::Symbol && peek(2).text == QLatin1String("*")) {
            const QString t = name();
            advance();
            advance();
            selectsAll = true;
            return t + QStringLiteral(".*");
        }
        const NodeP e = expr();
        QString out = render(e);
        // An explicit AS or a following bare name gives the alias. A plain column with no alias
        // keeps its own name, and any other expression gets the next Expr number.
        if (isWord("as")) {
            advance();
            out += QStringLiteral(" AS ") + aliasName();
        } else if (isName(cur())) {
            out += QStringLiteral(" AS ") + aliasName();
        } else if (e->kind != Node::Column) {
            // Jet names an unnamed expression Expr1000, Expr1001, ...
            const QString alias = QStringLiteral("Expr%1").arg(exprNo++);
            // On the server the generated alias goes through outputName, so it is quoted and its
            // spelling is recorded.
            out += QStringLiteral(" AS ") + (m_pg ? outputName(alias) : alias);
        }
        return out;
    }

    QString aliasName()
    {
        // A text literal alias ('Total') is allowed. On the server a name alias also goes through
        // outputName, so its case survives the server's folding. On SQLite a name alias goes
        // through name().
        if (cur().kind == Tok::String || (m_pg && isName(cur()))) {
            const QString s = outputName(cur().text);
            advance();
            return s;
        }
        return name();
    }

    QString fromList()
    {
        QStringList parts;
        for (;;) {
            parts << joinedTables();
            if (!isSymbol(","))
                break;
            advance();
        }
        return parts.join(QStringLiteral(", "));
    }

    // A bare JOIN is INNER, LEFT may be followed by OUTER, and every join needs ON. In the bare
    // JOIN branch nothing is consumed, so expectWord("join") takes the word.
    QString joinedTables()
    {
        QString out = tableItem();
        for (;;) {
            QString kind;
            if (isWord("inner")) {
                advance();
                kind = QStringLiteral(" INNER JOIN ");
            } else if (isWord("left")) {
                advance();
                if (isWord("outer"))
                    advance();
                kind = QStringLiteral(" LEFT JOIN ");
            } else if (isWord("right") || isWord("full")) {
                fail(QStringLiteral("RIGHT/FULL JOIN 无法转换"));
            } else if (isWord("join")) {
                kind = QStringLiteral(" INNER JOIN ");
            } else {
                break;
            }
            expectWord("join");
            out += kind + tableItem();
            expectWord("on");
            out += QStringLiteral(" ON ") + condition(expr());
        }
        return out;
    }

    QString tableItem()
    {
        QString out;
        bool derived = false;
        // A bracket holds either a sub-select, which becomes a derived table, or a nested join
        // chain. The Nesting guard counts the bracket level.
        if (isSymbol("(")) {
            advance();
            const Nesting nested(*this);
            derived = isWord("select");
            if (derived)
                out = QLatin1Char('(') + selectCompound() + QLatin1Char(')');
            else
                out = QLatin1Char('(') + joinedTables() + QLatin1Char(')');
            expectSymbol(")");
        } else {
            out = name();
        }
        if (isWord("as")) {
            advance();
            out += QStringLiteral(" AS ") + name();
        } else if (isName(cur())) {
            out += QStringLiteral(" AS ") + name();
        } else if (m_pg && derived) {
            out += QStringLiteral(" AS derived%1").arg(++m_derivedNo);   // the server wants a name
        }
        return out;
    }

    QString exprList()
    {
        QStringList parts;
        for (;;) {
            parts << render(expr());
            if (!isSymbol(","))
                break;
            advance();
        }
        return parts.join(QStringLiteral(", "));
    }

    QString insertStatement()
    {
        expectWord("insert");
        expectWord("into");
        // The column list and VALUES entries are passed through without any check that their
        // counts match.
        QString out = QStringLiteral("INSERT INTO ") + name();
        if (isSymbol("(")) {
            advance();
            QStringList cols;
            for (;;) {
                cols << name();
                if (!isSymbol(","))
                    break;
                advance();
            }
            expectSymbol(")");
            out += QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (isWord("values")) {
            advance();
            expectSymbol("(");
            // VALUES items are rendered as plain values, not through condition().
            out += QStringLiteral(" VALUES(") + exprList() + QLatin1Char(')');
            expectSymbol(")");
        } else if (isWord("select")) {
            out += QLatin1Char(' ') + selectCompound();
        } else {
            fail(QStringLiteral("此处应为 VALUES 或 SELECT"));
        }
        return out;
    }

    QString updateStatement()
    {
        expectWord("update");
        // Only a single table is accepted: an alias or a join after it means SET is not next, and
        // the statement fails.
        const QString table = name();
        if (!isWord("set"))
            fail(QStringLiteral("多表或带别名的 UPDATE 无法转换"));
        advance();
        QStringList sets;
        for (;;) {
            QString col = name();
            // A qualified column, T.col or T!col, is allowed only when T is the updated table.
            // Both sides come from name(), so their quoted forms compare case-insensitively, and
            // "UPDATE T SET T.a = 1" becomes "UPDATE T SET a = 1".
            if (isSymbol(".") || isSymbol("!")) {
                if (col.compare(table, Qt::CaseInsensitive) != 0)
                    fail(QStringLiteral("UPDATE 的字段属于其他表"));
                advance();
                col = name();
            }
            expectSymbol("=");
            sets << col + QStringLiteral(" = ") + render(expr());
            if (!isSymbol(","))
                break;
            advance();
        }
        QString out = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        if (isWord("where")) {
            advance();
            out += QStringLiteral(" WHERE ") + condition(expr());
        }
        return out;
    }

    QString deleteStatement()
    {
        expectWord("delete");
        // DELETE * FROM T and DELETE T.* FROM T both become DELETE FROM T. The table named before
        // .* is read but not compared with the FROM table.
        if (isSymbol("*")) {
            advance();
        } else if (isName(cur()) && !isWord("from")) {
            name();   // DELETE T.* FROM T
            expectSymbol(".");
            expectSymbol("*");
        }
        expectWord("from");
        QString out = QStringLiteral("DELETE FROM ") + name();
        // An alias after the table, with or without AS, is refused.
        if (isName(cur()) || isWord("as"))
            fail(QStringLiteral("带别名的 DELETE 无法转换"));
        if (isWord("where")) {
            advance();
            out += QStringLiteral(" WHERE ") + condition(expr());
        }
        return out;
    }

    // ---- expressions (Jet precedence, lowest first) ------------------------------

    NodeP expr()
    {
        // Every bracketed expression, call argument and IN item passes through here, so this guard
        // bounds the parser's recursion along with the others.
        const Nesting nested(*this);
        NodeP l = andExpr();
        // OR is left-associative: a OR b OR c builds ((a OR b) OR c). XOR, EQV and IMP are
        // recognised only to be refused with their own message.
        while (isWord("or") || isWord("xor") || isWord("eqv") || isWord("imp")) {
            if (!isWord("or"))
                fail(QStringLiteral("%1 运算无法转换").arg(cur().text.toUpper()));
            advance();
            l = node(Node::Binary, QStringLiteral("OR"), {l, andExpr()});
        }
        return l;
    }

    NodeP andExpr()
    {
        NodeP l = notExpr();
        while (isWord("and")) {
            advance();
            l = node(Node::Binary, QStringLiteral("AND"), {l, notExpr()});
        }
        return l;
    }

    // NOT binds looser than comparisons, so "NOT a = b" is NOT (a = b). A run of NOTs recurses,
    // and each level is counted.
    NodeP notExpr()
    {
        if (isWord("not")) {
            advance();
            const Nesting nested(*this);
            return node(Node::Unary, QStringLiteral("NOT"), {notExpr()});
        }
        return comparison();
    }

    // Takes at most one operator of this level, so "a = b = c" leaves "= c" unconsumed for the
    // caller to reject.
    NodeP comparison()
    {
        NodeP l = concat();
        if (cur().kind == Tok::Symbol && isComparison(cur().text)) {
            const QString op = cur().text;
            advance();
            return node(Node::Binary, op, {l, concat()});
        }
        if (isWord("is")) {
            advance();
            auto n = node(Node::IsNull, {}, {l});
            if (isWord("not")) {
                advance();
                n->negated = true;
            }
            expectWord("null");
            return n;
        }
        bool neg = false;
        // Two-token lookahead, so "a NOT LIKE b" becomes one negated Like node while a NOT
        // elsewhere is left to notExpr.
        if (isWord("not") && (wordIs(peek(), "like") || wordIs(peek(), "between") || wordIs(peek(), "in"))) {
            advance();
            neg = true;
        }
        if (isWord("like")) {
            advance();
            auto n = node(Node::Like, {}, {l, concat()});
            n->negated = neg;
            return n;
        }
        // The bounds are parsed at concat() level, so the AND between them is not mistaken for a
        // logical AND.
        if (isWord("between")) {
            advance();
            NodeP lo = concat();
            expectWord("and");
            auto n = node(Node::Between, {}, {l, lo, concat()});
            n->negated = neg;
            return n;
        }
        if (isWord("in")) {
            advance();
            expectSymbol("(");
            std::vector<NodeP> kids{l};
            // IN takes either one sub-select or a list of full expressions.
            if (isWord("select")) {
                kids.push_back(node(Node::Subquery, selectCompound()));
            } else {
                for (;;) {
                    kids.push_back(expr());
                    if (!isSymbol(","))
                        break;
                    advance();
                }
            }
            expectSymbol(")");
            auto n = node(Node::In, {}, std::move(kids));
            n->negated = neg;
            return n;
        }
        if (neg)
            fail(QStringLiteral("NOT 的用法无法转换"));
        return l;
    }

    // & binds loosest of the arithmetic levels, so a & b + c is a & (b + c).
    NodeP concat()
    {
        NodeP l = additive();
        while (isSymbol("&")) {
            advance();
            l = node(Node::Binary, QStringLiteral("&"), {l, additive()});
        }
        return l;
    }

    NodeP additive()
    {
        NodeP l = modulo();
        while (isSymbol("+") || isSymbol("-")) {
            const QString op = cur().text;
            advance();
            l = node(Node::Binary, op, {l, modulo()});
        }
        return l;
    }

    NodeP modulo()
    {
        NodeP l = intDivision();
        while (isWord("mod")) {
            advance();
            l = node(Node::Binary, QStringLiteral("MOD"), {l, intDivision()});
        }
        return l;
    }

    NodeP intDivision()
    {
        NodeP l = multiplicative();
        while (isSymbol("\\")) {
            advance();
            l = node(Node::Binary, QStringLiteral("\\"), {l, multiplicative()});
        }
        return l;
    }

    NodeP multiplicative()
    {
        NodeP l = unary();
        while (isSymbol("*") || isSymbol("/")) {
            const QString op = cur().text;
            advance();
            l = node(Node::Binary, op, {l, unary()});
        }
        return l;
    }

    // Unary signs bind looser than ^, so -2^2 is -(2^2) = -4. A leading + adds no node, and each
    // sign in a row counts one Nesting level.
    NodeP unary()
    {
        if (isSymbol("-") || isSymbol("+")) {
            const bool minus = isSymbol("-");
            advance();
            const Nesting nested(*this);
            NodeP operand = unary();
            return minus ? node(Node::Unary, QStringLiteral("-"), {operand}) : operand;
        }
        return power();
    }

    // ^ is left-associative: 2^3^2 is (2^3)^2 = 64.
    NodeP power()
    {
        NodeP l = primary();
        while (isSymbol("^")) {
            advance();
            l = node(Node::Binary, QStringLiteral("^"), {l, powerOperand()});
        }
        return l;
    }

    // The exponent may carry its own minus, as in 2^-1, but not a '+'.
    NodeP powerOperand()
    {
        if (isSymbol("-")) {
            advance();
            const Nesting nested(*this);
            return node(Node::Unary, QStringLiteral("-"), {powerOperand()});
        }
        return primary();
    }

    NodeP primary()
    {
        const Token &t = cur();
        switch (t.kind) {
        case Tok::Number: {
            auto n = node(Node::Number, t.text);
            advance();
            return n;
        }
        // text holds the quoted SQL and column holds the raw value; dayLiteral, momentLiteral and
        // dateFormatOfColumn read the raw form.
        case Tok::String: {
            auto n = node(Node::String, sqlString(t.text));
            n->column = t.text;
            advance();
            return n;
        }
        // A #date# literal becomes the same text node as a quoted string holding its stored form,
        // so the date rewrites apply to both.
        case Tok::Date: {
            auto n = node(Node::String, sqlString(t.text));
            n->column = t.text;
            advance();
            return n;
        }
        case Tok::Param:
            advance();
            // SQLite keeps '?', and the server gets $1, $2, ... in the order they appear.
            return node(Node::Param, m_pg ? QStringLiteral("$%1").arg(++m_paramNo) : QStringLiteral("?"));
        case Tok::Symbol:
            // A bracket holds either a sub-select or an expression, whose bracket level the
            // Nesting in expr() counts. Any other symbol here cannot start an expression.
            if (t.text == QLatin1String("(")) {
                advance();
                NodeP n;
                if (isWord("select"))
                    n = node(Node::Subquery, selectCompound());
                else
                    n = expr();
                expectSymbol(")");
                return n;
            }
            fail(QStringLiteral("此处应为表达式"));
        case Tok::Bracket:
        case Tok::Word:
            break;
        case Tok::End:
            fail(QStringLiteral("语句不完整"));
        }
        // Null and EXISTS come first; EXISTS must be followed by a bracketed SELECT.
        if (t.kind == Tok::Word) {
            if (isWord("null")) {
                advance();
                return node(Node::Null, QStringLiteral("NULL"));
            }
            if (isWord("exists")) {
                advance();
                expectSymbol("(");
                if (!isWord("select"))
                    fail(QStringLiteral("EXISTS 后应为子查询"));
                auto n = node(Node::Exists, selectCompound());
                expectSymbol(")");
                return n;
            }
            const bool followed = peek().kind == Tok::Symbol
                                  && (peek().text == QLatin1String("(") || peek().text == QLatin1String(".")
                                      || peek().text == QLatin1String("!"));
            // True, Yes, False and No become -1 and 0 only when they stand alone. Followed by '(',
            // '.' or '!', they are read as a function or table name.
            if (!followed) {
                const QString w = t.text.toLower();
                if (w == QLatin1String("true") || w == QLatin1String("yes")) {
                    advance();
                    return node(Node::Bool, QStringLiteral("-1"));
                }
                if (w == QLatin1String("false") || w == QLatin1String("no")) {
                    advance();
                    return node(Node::Bool, QStringLiteral("0"));
                }
            }
            if (isReserved(t))
                fail(QStringLiteral("此处应为表达式"));
            // Any other word followed by '(' is a function call.
            if (peek().kind == Tok::Symbol && peek().text == QLatin1String("("))
                return call();
        }
        // Column reference: name[.name[.name]]
        QString col = name();
        QString last = col;
        // '.' and '!' both join parts and are written as '.'. The loop stops before a separator
        // that is not followed by a name. Orders!Amount gives the text Orders.Amount and the
        // column Amount.
        while ((isSymbol(".") || isSymbol("!")) && isName(peek())) {
            advance();
            last = name();
            col += QLatin1Char('.') + last;
        }
        auto n = node(Node::Column, col);
        n->column = last;
        return n;
    }

    // The name is lowered for the lookup in mapFunction, and its position is kept for error
    // messages. '*' is taken only as the whole argument list, and DISTINCT only before the first
    // argument.
    NodeP call()
    {
        const QString fname = cur().text.toLower();
        const int pos = cur().pos;
        advance();
        expectSymbol("(");
        std::vector<NodeP> args;
        bool star = false, distinct = false;
        if (isSymbol("*")) {
            advance();
            star = true;
        } else if (!isSymbol(")")) {
            if (isWord("distinct")) {
                advance();
                distinct = true;
            }
            for (;;) {
                args.push_back(expr());
                if (!isSymbol(","))
                    break;
                advance();
            }
        }
        expectSymbol(")");
        return mapFunction(fname, std::move(args), star, distinct, pos);
    }

    NodeP mapFunction(const QString &f, std::vector<NodeP> args, bool star, bool distinct, int pos)
    {
        const int n = int(args.size());
        // Checks the argument count and refuses '*' and DISTINCT, except that count may take
        // DISTINCT.
        auto arity = [&](int lo, int hi) {
            if (n < lo || n > hi || star || (distinct && f != QLatin1String("count")))
                syntaxError(QStringLiteral("函数 %1 的参数不对").arg(f), m_sql, pos);
        };
        auto callNode = [&](const QString &sqliteName) {
            auto c = node(Node::Call, sqliteName, std::move(args));
            // negated is reused as the DISTINCT flag on Call nodes; emitCall and pgCall read it
            // that way.
            c->negated = distinct;
            return c;
        };
        if (f == QLatin1String("count")) {
            if (star) {
                if (n)
                    syntaxError(QStringLiteral("函数 count 的参数不对"), m_sql, pos);
                // count(*) becomes a Raw node written out as it stands in both dialects.
                return node(Node::Raw, QStringLiteral("count(*)"));
            }
            if (n != 1)
                syntaxError(QStringLiteral("函数 count 的参数不对"), m_sql, pos);
            return callNode(QStringLiteral("count"));
        }
        if (star)
            syntaxError(QStringLiteral("函数 %1 的参数不对").arg(f), m_sql, pos);
        struct Map {
            const char *jet;
            const char *sqlite;
            int lo, hi;
        };
        // Jet name, emitted name, and fewest and most arguments. len becomes length, mid becomes
        // substr, cint shares jet_clng, and date becomes jet_date. On the server pgCall adds jet_
        // to any name that lacks it.
        static const Map direct[] = {
            {"sum", "sum", 1, 1},           {"avg", "avg", 1, 1},           {"min", "min", 1, 1},
            {"max", "max", 1, 1},           {"abs", "abs", 1, 1},           {"cdbl", "cdbl", 1, 1},
            {"format", "format", 1, 2},     {"now", "now", 0, 0},           {"date", "jet_date", 0, 0},
            {"datediff", "datediff", 3, 3}, {"dateadd", "dateadd", 3, 3},   {"weekday", "weekday", 1, 2},
            {"day", "day", 1, 1},           {"month", "month", 1, 1},       {"year", "year", 1, 1},
            {"hour", "hour", 1, 1},         {"minute", "minute", 1, 1},     {"second", "second", 1, 1},
            {"instr", "instr", 2, 3},       {"len", "length", 1, 1},        {"trim", "trim", 1, 1},
            {"ltrim", "ltrim", 1, 1},       {"rtrim", "rtrim", 1, 1},       {"ucase", "jet_ucase", 1, 1},
            {"lcase", "jet_lcase", 1, 1},   {"mid", "substr", 2, 3},        {"right", "jet_right", 2, 2},
            {"cstr", "jet_cstr", 1, 1},     {"clng", "jet_clng", 1, 1},     {"cint", "jet_clng", 1, 1},
            {"round", "jet_round", 1, 2},
        };
        for (const Map &m : direct) {
            if (f == QLatin1String(m.jet)) {
                arity(m.lo, m.hi);
                return callNode(QLatin1String(m.sqlite));
            }
        }
        if (f == QLatin1String("iif")) {
            arity(3, 3);
            // The '#' prefix marks IIf for emitCall, pgIif and textual; it cannot collide with an
            // entry of the table, since none of them contains '#'.
            return node(Node::Call, QStringLiteral("#iif"), std::move(args));
        }
        if (f == QLatin1String("isnull")) {
            arity(1, 1);
            // IsNull(x) becomes the same node as "x IS NULL".
            return node(Node::IsNull, {}, std::move(args));
        }
        if (f == QLatin1String("left")) {
            arity(2, 2);
            // Left(s, n) becomes substr(s, 1, n): the starting position 1 is inserted as the
            // second argument.
            args.insert(args.begin() + 1, node(Node::Number, QStringLiteral("1")));
            return callNode(QStringLiteral("substr"));
        }
        syntaxError(QStringLiteral("不支持的函数 %1").arg(f), m_sql, pos);
    }

    // ---- emitting SQLite text ------------------------------------------------

    static bool isColumn(const NodeP &n) { return n->kind == Node::Column; }

    // Neither side a column: the comparison would use BINARY; Jet compares text
    // case-insensitively. (On the server the text columns ignore case themselves.)
    QString collated(const NodeP &l, const std::vector<NodeP> &others, const QString &lsql) const
    {
        // On the server, text columns and comparisons already ignore case, so nothing is added.
        if (m_pg)
            return lsql;
        // When either side is a column, number, Null or Yes/No literal, no collation is added:
        // columns carry NOCASE themselves, and for the others it makes no difference. 'abc' =
        // 'ABC' becomes ('abc' COLLATE NOCASE = 'ABC').
        auto plain = [](const NodeP &x) {
            return isColumn(x) || x->kind == Node::Number || x->kind == Node::Null || x->kind == Node::Bool;
        };
        if (plain(l))
            return lsql;
        for (const NodeP &o : others)
            if (plain(o))
                return lsql;
        return lsql + QStringLiteral(" COLLATE NOCASE");
    }

    // format(column, 'yyyy-MM-dd') or format(column, 'yyyy-MM-dd HH:MM:SS'): 1 or 2, else 0.
    static int dateFormatOfColumn(const NodeP &n)
    {
        if (n->kind != Node::Call || n->text != QLatin1String("format") || n->kids.size() != 2)
            return 0;
        if (!isColumn(n->kids[0]) || n->kids[1]->kind != Node::String)
            return 0;
        // The raw pattern text is used. The day pattern matches in any case, while the moment
        // pattern must be one of the listed spellings.
        const QString p = n->kids[1]->column;
        if (p.compare(QLatin1String("yyyy-MM-dd"), Qt::CaseInsensitive) == 0)
            return 1;
        if (p == QLatin1String("yyyy-MM-dd HH:MM:SS") || p == QLatin1String("yyyy-MM-dd HH:mm:ss")
            || p == QLatin1String("yyyy-mm-dd hh:mm:ss") || p == QLatin1String("yyyy-mm-dd hh:nn:ss")
            || p == QLatin1String("yyyy-MM-dd HH:nn:ss"))
            return 2;
        return 0;
    }

    static QDate dayLiteral(const NodeP &n)
    {
        // Exactly ten characters in yyyy-MM-dd. A day that does not exist gives an invalid QDate,
        // so the rewrite is skipped.
        if (n->kind != Node::String || n->column.size() != 10)
            return {};
        return QDate::fromString(n->column, QStringLiteral("yyyy-MM-dd"));
    }

    static bool momentLiteral(const NodeP &n)
    {
        // Exactly nineteen characters that parse as yyyy-MM-dd HH:mm:ss.
        return n->kind == Node::String && n->column.size() == 19
               && QDateTime::fromString(n->column, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
    }

    // A literal the server reads as a moment: yyyy-MM-dd with an optional time.
    static bool momentText(const NodeP &n)
    {
        return dayLiteral(n).isValid() || momentLiteral(n);
    }

    static QString dayText(const QDate &d) { return sqlString(d.toString(QStringLiteral("yyyy-MM-dd"))); }

    // The stored date text sorts like its format(...,'yyyy-MM-dd'); comparing the column
    // itself lets SQLite use its index. Empty when the rewrite does not apply.
    static QString dateRange(const NodeP &l, const QString &opIn, const NodeP &r)
    {
        NodeP f = l, lit = r;
        QString op = opIn;
        // Puts the format() call on the left, flipping the operator when the two sides are
        // swapped; when neither side is one, kind is 0 and nothing is rewritten.
        if (!dateFormatOfColumn(f)) {
            std::swap(f, lit);
            op = flipComparison(op);
        }
        const int kind = dateFormatOfColumn(f);
        if (!kind)
            return {};
        const QString col = f->kids[0]->text;
        if (kind == 2) {
            // A moment format is compared directly against a moment literal. <> is not rewritten
            // here, nor for the day format below.
            if (!momentLiteral(lit) || op == QLatin1String("<>"))
                return {};
            return QStringLiteral("(%1 %2 %3)").arg(col, op, lit->text);
        }
        const QDate d = dayLiteral(lit);
        if (!d.isValid())
            return {};
        // With d the literal day and next the day after, = becomes col >= d AND col < next.
        // Likewise > becomes col >= next, <= becomes col < next, and < becomes col < d. The stored
        // time of day therefore never splits a day.
        const QString from = dayText(d), next = dayText(d.addDays(1));
        if (op == QLatin1String(">="))
            return QStringLiteral("(%1 >= %2)").arg(col, from);
        if (op == QLatin1String(">"))
            return QStringLiteral("(%1 >= %2)").arg(col, next);
        if (op == QLatin1String("<="))
            return QStringLiteral("(%1 < %2)").arg(col, next);
        if (op == QLatin1String("<"))
            return QStringLiteral("(%1 < %2)").arg(col, from);
        if (op == QLatin1String("="))
            return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(col, from, next);
        return {};
    }

    // A truth value where Jet takes any number (non-zero is true); the server wants a
    // boolean there.
    QString condition(const NodeP &n)
    {
        if (!m_pg)
            return render(n);
        switch (n->kind) {
        case Node::IsNull:
        case Node::Like:
        case Node::Between:
        case Node::In:
        case Node::Exists:
            return render(n);
        case Node::Unary:
            if (n->text == QLatin1String("NOT"))
                return render(n);
            break;
        case Node::Binary:
            if (isComparison(n->text) || n->text == QLatin1String("AND") || n->text == QLatin1String("OR"))
                return render(n);
            break;
        default:
            break;
        }
        // A plain value used as a truth test is compared with 0 on the server: WHERE Active
        // becomes (Active <> 0), as Jet treats any non-zero value as true.
        return QStringLiteral("(%1 <> 0)").arg(render(n));
    }

    QString render(const NodeP &n)
    {
        switch (n->kind) {
        case Node::Number:
        case Node::String:
        case Node::Null:
        case Node::Bool:
        case Node::Param:
        case Node::Column:
        case Node::Raw:
            return n->text;
        case Node::Subquery:
            // A sub-select node holds only its SELECT text; the brackets are added when it is
            // written out.
            return QLatin1Char('(') + n->text + QLatin1Char(')');
        case Node::Exists:
            return QStringLiteral("EXISTS (") + n->text + QLatin1Char(')');
        case Node::IsNull:
            return QStringLiteral("(%1 IS %2NULL)").arg(render(n->kids[0]), n->negated ? QStringLiteral("NOT ") : QString());
        case Node::Like:
            // On the server both operands go as text to jet_like, or to jet_like_lower when the
            // value is the lower-cased search column. On SQLite "value LIKE pattern" is the
            // operator that SQLite routes to the registered like(pattern, value).
            if (m_pg)
                return QStringLiteral("(%1%2(%3, %4))")
                    .arg(n->negated ? QStringLiteral("NOT ") : QString(),
                         lowerCasedColumn(n->kids[0]) ? QStringLiteral("jet_like_lower") : QStringLiteral("jet_like"),
                         asText(n->kids[0]), asText(n->kids[1]));
            // like(pattern, value) is Jet's LIKE, registered on the connection.
            return QStringLiteral("(%1%2 LIKE %3)")
                .arg(n->negated ? QStringLiteral("NOT ") : QString(), render(n->kids[0]), render(n->kids[1]));
        case Node::Between: {
            // BETWEEN on format(column, 'yyyy-MM-dd') becomes a >= and a <= range on the column.
            // If either bound is not a valid day literal, the plain BETWEEN below is used.
            if (dateFormatOfColumn(n->kids[0]) == 1) {
                const QString lo = dateRange(n->kids[0], QStringLiteral(">="), n->kids[1]);
                const QString hi = dateRange(n->kids[0], QStringLiteral("<="), n->kids[2]);
                if (!lo.isEmpty() && !hi.isEmpty())
                    return QStringLiteral("(%1(%2 AND %3))").arg(n->negated ? QStringLiteral("NOT ") : QString(), lo, hi);
            }
            return QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
                .arg(collated(n->kids[0], {n->kids[1], n->kids[2]}, render(n->kids[0])),
                     n->negated ? QStringLiteral("NOT ") : QString(), render(n->kids[1]), render(n->kids[2]));
        }
        case Node::In: {
            QStringList list;
            std::vector<NodeP> rest(n->kids.begin() + 1, n->kids.end());
            // A sub-select is written out without its own brackets, because the IN ( ) around the
            // list supplies them.
            for (const NodeP &k : rest)
                list << (k->kind == Node::Subquery ? k->text : render(k));
            const bool sub = rest.size() == 1 && rest[0]->kind == Node::Subquery;
            // Against a sub-select no collation is added; against a list, collated() looks at
            // every item.
            const QString left = sub ? render(n->kids[0]) : collated(n->kids[0], rest, render(n->kids[0]));
            return QStringLiteral("(%1 %2IN (%3))")
                .arg(left, n->negated ? QStringLiteral("NOT ") : QString(), list.join(QStringLiteral(", ")));
        }
        case Node::Unary:
            if (n->text == QLatin1String("NOT"))
                return QStringLiteral("(NOT %1)").arg(condition(n->kids[0]));
            return QStringLiteral("(- %1)").arg(render(n->kids[0]));
        case Node::Call:
            return emitCall(n);
        case Node::Binary:
            return emitBinary(n);
        }
        return {};
    }

    // An argument of the server's Jet functions, which take texts and read them as Jet does.
    QString asText(const NodeP &n) { return QStringLiteral("(%1)::text").arg(render(n)); }

    // Emitted names of functions that give numbers. They are used only for the server's = and <>
    // against a column.
    static bool numericCall(const NodeP &n)
    {
        static const QSet<QString> numberCalls = {"day", "month", "year", "hour", "minute", "second",
                                                  "weekday", "datediff", "instr", "length"};
        return n->kind == Node::Call && numberCalls.contains(n->text);
    }

    // Whether an expression surely gives a text (a literal, format(), "&", ...).
    static bool textual(const NodeP &n)
    {
        static const QSet<QString> textCalls = {"format", "jet_cstr", "jet_ucase", "jet_lcase", "trim", "ltrim",
                                                "rtrim", "substr", "jet_right"};
        switch (n->kind) {
        case Node::String:
            return true;
        case Node::Call:
            // An IIf counts as text when either branch does.
            if (n->text == QLatin1String("#iif"))
                return textual(n->kids[1]) || textual(n->kids[2]);
            return textCalls.contains(n->text);
        case Node::Binary:
            return n->text == QLatin1String("&");
        default:
            return false;
        }
    }

    // The server's CASE wants one type for both branches: a text against anything else
    // but Null makes both texts.
    QString pgIif(const NodeP &n)
    {
        const NodeP &a = n->kids[1], &b = n->kids[2];
        // Null fits either type, so it never forces a cast. IIf(x, 'a', 1) writes both branches as
        // text, while IIf(x, 'a', Null) leaves them as they are.
        const bool mixed = a->kind != Node::Null && b->kind != Node::Null && textual(a) != textual(b);
        return QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)")
            .arg(condition(n->kids[0]), mixed ? asText(a) : render(a), mixed ? asText(b) : render(b));
    }

    QString pgCall(const NodeP &n)
    {
        static const QSet<QString> native = {"sum", "avg", "min", "max", "count", "abs"};
        const QString distinct = n->negated ? QStringLiteral("DISTINCT ") : QString();
        QStringList args;
        // Aggregates and abs are the server's own functions, so the name and DISTINCT are kept.
        if (native.contains(n->text)) {
            for (const NodeP &k : n->kids)
                args << render(k);
            return n->text + QLatin1Char('(') + distinct + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // The program's clock rides along as one more parameter.
        const QString now = QStringLiteral("CAST($%1 AS timestamp(0))").arg(m_paramCount + 1);
        // Each now() refers to the same extra parameter after all the ? marks: with two ? marks it
        // is $3.
        if (n->text == QLatin1String("now")) {
            usesNow = true;
            return now;
        }
        if (n->text == QLatin1String("jet_date")) {
            usesNow = true;
            // date() is the clock truncated to midnight.
            return QStringLiteral("date_trunc('day', %1)").arg(now);
        }
        // round's places go with its number: both typed, or both texts.
        const bool rounding = n->text == QLatin1String("jet_round");
        // When the number is typed, a literal places argument goes unchanged and any other places
        // argument goes through jet_cdbl. When the number is not typed, both go as text.
        const bool typedNumber = rounding && typedArgument(n->text, 0, n->kids[0]);
        for (size_t i = 0; i < n->kids.size(); ++i) {
            if (rounding && i == 1)
                args << (!typedNumber ? asText(n->kids[i])
                         : n->kids[i]->kind == Node::Number ? render(n->kids[i])
                                                           : QStringLiteral("jet_cdbl(%1)").arg(asText(n->kids[i])));
            else
                args << (typedArgument(n->text, int(i), n->kids[i]) ? render(n->kids[i]) : asText(n->kids[i]));
        }
        // Every other function gets a jet_ prefix unless it already has one: datediff becomes
        // jet_datediff, while jet_cstr stays jet_cstr.
        const QString fn = n->text.startsWith(QLatin1String("jet_")) ? n->text : QStringLiteral("jet_") + n->text;
        return fn + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // Arguments whose type the server knows (a column, the clock, an aggregate, arithmetic)
    // go to the typed versions of format, round and the date functions as they are: a
    // moment or a number is then not written out as text and read back per row.
    static bool typedArgument(const QString &fn, int index, const NodeP &arg)
    {
        static const QSet<QString> firstTyped = {"format", "weekday", "day", "month", "year", "hour",
                                                 "minute", "second", "jet_round", "jet_clng", "cdbl"};
        // For round, clng and cdbl, a numeric literal is typed as well.
        const bool numbers = fn == QLatin1String("jet_round") || fn == QLatin1String("jet_clng") || fn == QLatin1String("cdbl");
        // Only these argument positions have typed versions: the first of the listed functions,
        // the second and third of datediff, and the third of dateadd. Every other position goes as
        // text.
        const bool place = (firstTyped.contains(fn) && index == 0) || (fn == QLatin1String("datediff") && index > 0)
                           || (fn == QLatin1String("dateadd") && index == 2);
        if (!place)
            return false;
        static const QSet<QString> typedCalls = {"now", "jet_date", "sum", "avg", "min", "max", "count"};
        switch (arg->kind) {
        case Node::Column:
            return true;
        case Node::Call:
            return typedCalls.contains(arg->text);
        case Node::Binary:
            // Among operators only -, * and / count, since + and & may give text.
            return arg->text == QLatin1String("-") || arg->text == QLatin1String("*") || arg->text == QLatin1String("/");
        case Node::Number:
            return numbers;
        default:
            return false;
        }
    }

    // A column the schema keeps lower-cased (the members' search key).
    static bool lowerCasedColumn(const NodeP &n)
    {
        // Quotes are stripped because server names may arrive quoted. Only the last part of the
        // column is compared, case-insensitively, with searchkey.
        return n->kind == Node::Column
               && QString(n->column).remove(QLatin1Char('"')).compare(QLatin1String("searchkey"), Qt::CaseInsensitive) == 0;
    }

    QString emitCall(const NodeP &n)
    {
        // On the server both IIf and the other calls go through their own writers.
        if (m_pg && n->text == QLatin1String("#iif"))
            return pgIif(n);
        if (m_pg)
            return pgCall(n);
        QStringList args;
        for (const NodeP &k : n->kids)
            args << render(k);
        // On SQLite, IIf's test is written as it is, without condition(), because SQLite takes any
        // number as a truth value.
        if (n->text == QLatin1String("#iif"))
            return QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0], args[1], args[2]);
        return n->text + QLatin1Char('(') + (n->negated ? QStringLiteral("DISTINCT ") : QString())
               + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    QString emitBinary(const NodeP &n)
    {
        const QString &op = n->text;
        const NodeP &l = n->kids[0];
        const NodeP &r = n->kids[1];
        if (isComparison(op)) {
            const QString range = dateRange(l, op, r);
            if (!range.isEmpty())
                return range;
            // Yes/No: any non-zero value is True, so compare with 0.
            if ((l->kind == Node::Bool || r->kind == Node::Bool) && (op == QLatin1String("=") || op == QLatin1String("<>"))) {
                const NodeP &b = l->kind == Node::Bool ? l : r;
                const NodeP &v = l->kind == Node::Bool ? r : l;
                const bool wantTrue = (b->text == QLatin1String("-1")) == (op == QLatin1String("="));
                return QStringLiteral("(%1 %2 0)").arg(render(v), wantTrue ? QStringLiteral("<>") : QStringLiteral("="));
            }
            // A column ordered against a text that is no moment ("birthday>='1'"): the server
            // would read the text as the column's type; jet_compare orders as the file does.
            if (m_pg && op != QLatin1String("=") && op != QLatin1String("<>")) {
                const bool colLeft = isColumn(l) && r->kind == Node::String && !momentText(r);
                const bool colRight = isColumn(r) && l->kind == Node::String && !momentText(l);
                // The column comes first in jet_compare. When it stands on the right it is swapped
                // to the front and the operator is flipped: '1' < Birthday becomes
                // jet_compare(Birthday, '1'::text) > 0.
                if (colLeft)
                    return QStringLiteral("(jet_compare(%1, %2::text) %3 0)").arg(render(l), render(r), op);
                if (colRight)
                    return QStringLiteral("(jet_compare(%1, %2::text) %3 0)").arg(render(r), render(l), flipComparison(op));
            }
            // A number of a date function against a column, which may be text: the
            // file compares them as texts, so does the server.
            if (m_pg && (op == QLatin1String("=") || op == QLatin1String("<>"))
                && ((numericCall(l) && isColumn(r)) || (numericCall(r) && isColumn(l))))
                return QStringLiteral("(%1 %2 %3)").arg(asText(l), op, asText(r));
            // Any other comparison: the left side is collated when neither side is plain.
            return QStringLiteral("(%1 %2 %3)").arg(collated(l, {r}, render(l)), op, render(r));
        }
        if (m_pg)
            return pgArithmetic(op, l, r);
        const QString a = render(l), b = render(r);
        if (op == QLatin1String("AND") || op == QLatin1String("OR"))
            return QStringLiteral("(%1 %2 %3)").arg(a, op, b);
        // Two number literals are added and two text literals concatenated directly. Anything else
        // goes to jet_add, which chooses by the values at run time: 1 + 2 becomes (1 + 2), 'a' +
        // 'b' becomes ('a' || 'b'), and Price + 1 becomes jet_add(Price, 1).
        if (op == QLatin1String("+")) {
            if (l->kind == Node::Number && r->kind == Node::Number)
                return QStringLiteral("(%1 + %2)").arg(a, b);
            if (l->kind == Node::String && r->kind == Node::String)
                return QStringLiteral("(%1 || %2)").arg(a, b);
            return QStringLiteral("jet_add(%1, %2)").arg(a, b);
        }
        if (op == QLatin1String("-") || op == QLatin1String("*"))
            return QStringLiteral("(%1 %2 %3)").arg(a, op, b);
        if (op == QLatin1String("/"))
            return QStringLiteral("(%1 * 1.0 / %2)").arg(a, b);
        if (op == QLatin1String("&"))
            return QStringLiteral("jet_concat(%1, %2)").arg(a, b);
        if (op == QLatin1String("MOD"))
            return QStringLiteral("jet_mod(%1, %2)").arg(a, b);
        if (op == QLatin1String("\\"))
            return QStringLiteral("jet_intdiv(%1, %2)").arg(a, b);
        if (op == QLatin1String("^"))
            return QStringLiteral("jet_pow(%1, %2)").arg(a, b);
        // Only an operator not handled above reaches this point.
        fail(QStringLiteral("运算符 %1 无法转换").arg(op));
    }

    // On the server jet_add has one version per pair of operand types (numbers, texts,
    // moments); a literal text or Null is typed so that the choice is never ambiguous.
    QString typedOperand(const NodeP &n)
    {
        if (n->kind == Node::String || n->kind == Node::Null)
            return QStringLiteral("%1::text").arg(render(n));
        return render(n);
    }

    QString pgArithmetic(const QString &op, const NodeP &l, const NodeP &r)
    {
        if (op == QLatin1String("AND") || op == QLatin1String("OR"))
            return QStringLiteral("(%1 %2 %3)").arg(condition(l), op, condition(r));
        const QString a = render(l), b = render(r);
        if (op == QLatin1String("+")) {
            if (l->kind == Node::Number && r->kind == Node::Number)
                return QStringLiteral("(%1 + %2)").arg(a, b);
            if (l->kind == Node::String && r->kind == Node::String)
                return QStringLiteral("(%1 || %2)").arg(a, b);
            return QStringLiteral("jet_add(%1, %2)").arg(typedOperand(l), typedOperand(r));
        }
        if (op == QLatin1String("-") || op == QLatin1String("*"))
            return QStringLiteral("(%1 %2 %3)").arg(a, op, b);
        if (op == QLatin1String("/"))
            return QStringLiteral("(%1 * 1.0 / NULLIF(%2, 0))").arg(a, b);
        static const QHash<QString, QString> calls = {{"&", "jet_concat"}, {"MOD", "jet_mod"},
                                                      {"\\", "jet_intdiv"}, {"^", "jet_pow"}};
        if (calls.contains(op))
            return QStringLiteral("%1(%2, %3)").arg(calls.value(op), asText(l), asText(r));
        fail(QStringLiteral("运算符 %1 无法转换").arg(op));
    }
};

} // namespace

// Only the SQLite text; the flags gathered while parsing are dropped.
QString translate(const QString &jetSql)
{
    Translator t(jetSql, Dialect::Sqlite);
    return t.statement();
}

Translation translate(const QString &jetSql, Dialect dialect)
{
    Translator t(jetSql, dialect);
    Translation out;
    // The flags are copied only after statement() has run, so they cover the whole statement,
    // sub-selects included.
    out.sql = t.statement();
    out.usesNow = t.usesNow;
    out.selectsAll = t.selectsAll;
    out.spellings = t.spellings;
    return out;
}

} // namespace db::jet
