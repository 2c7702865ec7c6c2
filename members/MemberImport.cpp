/*
 * Imports members from a spreadsheet table in one transaction with two passes. The header is
 * matched against MemberImportColumns. Each non-blank row is then checked against the lookup
 * tables, the stored card numbers and earlier rows. Problems are collected, and rows that pass
 * become NewMember records plus up to kPreviewRows preview lines. Without request.apply the work
 * ends there as a preview. When applying, each accepted member is inserted with a hashed password
 * and its opening balance and score recorded in the books, then one log line is written. Progress
 * is reported every kStep rows across both passes and can cancel.
 */
#include "MemberImport.h"

#include "CardRules.h"
#include "books/Books.h"
#include "core/CardKind.h"
#include "core/Clock.h"
#include "core/DM.h"
#include "core/Money.h"
#include "core/OperationLog.h"
#include "core/Routines.h"
#include "platform/crypto/PasswordHash.h"

#include <QFileInfo>
#include <QSet>

namespace members {

using importing::Column;
using importing::Fold;
using importing::Report;
using importing::RowCheck;

namespace {

// Builds a column spec from its key and the header titles accepted for it, converting the titles
// from UTF-8.
Column Col(const char *key, std::initializer_list<const char *> titles, bool required = false)
{
    Column c;
    c.key = QString::fromLatin1(key);
    for (const char *t : titles)
        c.titles << QString::fromUtf8(t);
    c.required = required;
    return c;
}

// A coded value of a lookup table, found by its code or its name.
struct Lookup {
    QHash<QString, QString> code;   // folded code or name -> code
    QHash<QString, QString> name;   // code -> name
    // A code always maps to itself and overwrites any earlier key. A name is added only when
    // non-empty and not already a key, so a name that collides with an earlier code or name keeps
    // pointing at the earlier entry.
    void add(const QString &c, const QString &n)
    {
        code.insert(Fold(c.trimmed()), c);
        if (!n.trimmed().isEmpty() && !code.contains(Fold(n.trimmed())))
            code.insert(Fold(n.trimmed()), c);
        name.insert(c, n);
    }
    std::optional<QString> find(const QString &text) const
    {
        // The text is folded like the keys, so a code or a name matches in whatever way Fold
        // normalises; unknown text gives nullopt.
        const auto it = code.constFind(Fold(text));
        if (it == code.constEnd())
            return std::nullopt;
        return *it;
    }
};

// The query's column 0 is taken as the code and column 1 as the name.
Lookup ReadLookup(db::Database &db, const QString &sql)
{
    Lookup l;
    const db::Result r = db.query(sql);
    for (int i = 0; i < r.rowCount(); ++i)
        l.add(r.value(i, 0).asString(), r.value(i, 1).asString());
    return l;
}

struct Styles {
    Lookup lookup;
    QHash<QString, QString> kind;   // CheapID -> CheapKind ("01" money, "02" uses)
    // Picks the smallest CheapID of the given kind by string comparison, so "10" comes before "9";
    // the result is empty when no style has that kind.
    QString firstOf(const QString &cheapKind) const
    {
        QString best;
        for (auto it = kind.constBegin(); it != kind.constEnd(); ++it)
            if (it.value() == cheapKind && (best.isEmpty() || it.key() < best))
                best = it.key();
        return best;
    }
};

// One checked row: the insert's values in kInsert's column order, plus the card, balance and score
// that RecordCard needs once the row is inserted.
struct NewMember {
    QVariantList values;
    QString card;
    double balance = 0;
    double score = 0;
};

// NewMember::values must follow this column order; PassWord is the sixth column, at index
// kPasswordValue.
const QString kInsert = QStringLiteral(
    "Insert into T_MemberInfo(CodeID,memberName,Spell,memberKind,CardLevel,PassWord,CheapMode,memberScore,CurState,"
    "CurMoney,HisSumMoney,CardVailFlag,CardVailDate,CardIfUpGrade,sex,birthday,Mobile,Tel,EMail,IDCard,Addr,AddDate,"
    "RegDate,RemarkInfo,UserMan,SumScore) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// Progress is reported once every 500 non-blank rows in each pass.
constexpr int kStep = 500;
// Where the password stands among the insert's values: stored as its hash, made only when applied.
constexpr int kPasswordValue = 5;

} // namespace

// Built once on first use; card and name are the only required columns.
const QList<Column> &MemberImportColumns()
{
    static const QList<Column> columns{
        Col("card", {"会员卡号", "卡号"}, true),
        Col("name", {"会员姓名", "姓名"}, true),
        Col("kind", {"会员卡类型", "卡的类型", "卡类型"}),
        Col("level", {"会员卡级别", "卡的级别", "级别"}),
        Col("style", {"优惠方式"}),
        Col("score", {"会员积分", "积分"}),
        Col("balance", {"卡内余额/次", "所剩金额/次数", "卡内余额", "余额"}),
        Col("hisSum", {"累计消费", "累计金额/次数"}),
        Col("sumScore", {"累计积分"}),
        Col("state", {"状态", "卡的当前状态"}),
        Col("sex", {"性别"}),
        Col("birthday", {"出生年月", "出生日期", "生日"}),
        Col("addDate", {"加入时间", "入会日期"}),
        Col("mobile", {"手机号", "手机"}),
        Col("tel", {"电话", "固定电话"}),
        Col("email", {"邮件", "电子邮件"}),
        Col("idCard", {"身份证号码", "身份证号"}),
        Col("addr", {"联系地址", "地址"}),
        Col("remark", {"备注"}),
        Col("password", {"会员密码", "密码"}),
        Col("validDate", {"有效期", "卡有效期"}),
    };
    return columns;
}

// A header row and two sample rows; every header title here is one of the titles accepted in
// MemberImportColumns.
QList<QStringList> MemberImportTemplate()
{
    return {
        {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("会员卡类型"), QStringLiteral("会员卡级别"),
         QStringLiteral("优惠方式"), QStringLiteral("会员积分"), QStringLiteral("卡内余额/次"), QStringLiteral("状态"),
         QStringLiteral("性别"), QStringLiteral("出生年月"), QStringLiteral("加入时间"), QStringLiteral("手机号"),
         QStringLiteral("联系地址"), QStringLiteral("备注")},
        {QStringLiteral("100001"), QStringLiteral("张三"), QStringLiteral("储值卡"), QStringLiteral("普通会员"),
         QStringLiteral("无优惠"), QStringLiteral("120"), QStringLiteral("356.50"), QStringLiteral("正常"),
         QStringLiteral("男"), QStringLiteral("1985-06-01"), QStringLiteral("2023-03-15"), QStringLiteral("13800000001"),
         QStringLiteral("人民路1号"), QStringLiteral("从纸质登记本转入")},
        {QStringLiteral("100002"), QStringLiteral("李四"), QStringLiteral("计次卡"), QStringLiteral("银卡会员"),
         QStringLiteral("100元10次"), QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("正常"),
         QStringLiteral("女"), QString(), QStringLiteral("2024-01-20"), QStringLiteral("13800000002"), QString(),
         QString()},
    };
}

Report ImportMembers(db::Database &db, const sheet::Table &table, const importing::Request &request,
                     const importing::Progress &progress)
{
    Report report;
    QString headerError;
    // Without a matching header, the database is not read and the report carries FindHeader's
    // message as a refusal.
    const std::optional<importing::Header> header = importing::FindHeader(table, MemberImportColumns(), &headerError);
    if (!header) {
        report.outcome = Outcome::Refusal(headerError);
        return report;
    }
    report.ignoredColumns = header->ignored;
    report.previewTitles = {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("会员卡类型"),
                            QStringLiteral("会员卡级别"), QStringLiteral("优惠方式"), QStringLiteral("会员积分"),
                            QStringLiteral("卡内余额/次"), QStringLiteral("状态")};
    qint64 dataRows = 0;
    for (int r = header->row + 1; r < table.rows.size(); ++r)
        if (!importing::IsBlank(table.rows[r]))
            ++dataRows;
    // Each data row counts once for checking and, when applying, once more for inserting; 1200
    // rows applied give a total of 2400, so the checking pass ends at 1200.
    const qint64 total = request.apply ? dataRows * 2 : dataRows;

    // The outcome the lambda returns, including a cancel or a refusal, becomes the report's
    // outcome.
    report.outcome = Atomically(db, [&]() -> Outcome {
        // Everything the rows are checked against is read in this transaction.
        const Lookup kinds = ReadLookup(db, QStringLiteral("select CardId,CardKind from D_MemberCardKind"));
        const Lookup levels = ReadLookup(db, QStringLiteral("select ID,UserName from D_MemberLevel"));
        const Lookup states = ReadLookup(db, QStringLiteral("select StateID,StateName from D_MemberCardState"));
        Styles styles;
        {
            const db::Result r = db.query(QStringLiteral("select CheapID,CheapName,CheapKind from D_CardCheapStyle"));
            for (int i = 0; i < r.rowCount(); ++i) {
                styles.lookup.add(r.value(i, 0).asString(), r.value(i, 1).asString());
                // CheapKind is trimmed, so a padded "01 " still compares equal to "01" below.
                styles.kind.insert(r.value(i, 0).asString(), r.value(i, 2).asString().trimmed());
            }
        }
        QString defaultLevel;
        {
            // This is the level for rows that give none: the first by SysSet, then by ID; it stays
            // empty when no level exists.
            const db::Result r = db.query(QStringLiteral("select ID from D_MemberLevel order by SysSet,ID"));
            if (!r.isEmpty())
                defaultLevel = r.value(0, 0).asString();
        }
        QStringList stored;
        {
            const db::Result r = db.query(QStringLiteral("select CodeID from T_MemberInfo"));
            for (int i = 0; i < r.rowCount(); ++i)
                stored << r.value(i, 0).asString();
        }
        // The checker starts from every stored card number, so a row repeating one of them, or a
        // number remembered from an earlier row, can be refused.
        importing::KeyCheck cardNumbers(stored, QStringLiteral("会员卡号"));
        const QDateTime now = Clock::now();

        QList<NewMember> accepted;
        qint64 done = 0;
        for (int r = header->row + 1; r < table.rows.size(); ++r) {
            const QStringList &cells = table.rows[r];
            if (importing::IsBlank(cells))
                continue;
            ++report.rows;
            // done counts only non-blank rows, so with kStep 500 the callback runs at rows 500,
            // 1000 and so on; returning false cancels.
            if (progress && (++done % kStep) == 0 && !progress(done, total)) {
                report.cancelled = true;
                return importing::Cancelled();
            }
            // r + 1 is handed over as the row's one-based number in the sheet; refusals go into
            // report.problems.
            RowCheck row(*header, cells, r + 1, report.problems);

            const QString card = cardNumbers.check(row, QStringLiteral("card"), 20);
            const QString name = row.limited(QStringLiteral("name"), 20);
            if (row.text(QStringLiteral("name")).isEmpty())
                row.refuse(QStringLiteral("name"), QStringLiteral("会员姓名不能为空"));

            // Kind defaults to stored value. A typed kind must match a code or name in
            // D_MemberCardKind, and that code must also be one KindOf knows.
            int kind = cards::StoredValueCard;
            if (const QString k = row.text(QStringLiteral("kind")); !k.isEmpty()) {
                const std::optional<QString> code = kinds.find(k);
                const std::optional<cards::CardKind> known = code ? cards::KindOf(*code) : std::nullopt;
                if (known)
                    kind = *known;
                else
                    row.refuse(QStringLiteral("kind"), QStringLiteral("会员卡类型只能是1、2、3（折扣卡、储值卡、计次卡）"));
            }
            QString level = defaultLevel;
            if (const QString l = row.text(QStringLiteral("level")); !l.isEmpty()) {
                if (const auto code = levels.find(l))
                    level = *code;
                else
                    row.refuse(QStringLiteral("level"), QStringLiteral("没有这个会员卡级别"));
            }
            QString style;
            if (const QString s = row.text(QStringLiteral("style")); !s.isEmpty()) {
                if (const auto code = styles.lookup.find(s)) {
                    style = *code;
                    const QString styleKind = styles.kind.value(style);
                    // Stored-value cards need a money style ("01") and count cards a uses style
                    // ("02"). A discount card accepts any listed style.
                    if (kind == cards::StoredValueCard && styleKind != QLatin1String("01"))
                        row.refuse(QStringLiteral("style"), QStringLiteral("储值卡只能用存款优惠的优惠方式"));
                    else if (kind == cards::CountCard && styleKind != QLatin1String("02"))
                        row.refuse(QStringLiteral("style"), QStringLiteral("计次卡只能用计次消费的优惠方式"));
                } else {
                    row.refuse(QStringLiteral("style"), QStringLiteral("没有这个优惠方式"));
                }
            } else if (kind == cards::CountCard) {
                // A count card without a style gets the lowest-coded uses style, or is refused
                // when none exists.
                style = styles.firstOf(QStringLiteral("02"));
                if (style.isEmpty())
                    row.refuse(QStringLiteral("kind"), QStringLiteral("没有计次消费的优惠方式，请先在“会员卡类型设置”中添加"));
            } else {
                // Other cards without a style get style "0" when it is listed, else the lowest
                // money style; this may still be empty.
                style = styles.kind.contains(QStringLiteral("0")) ? QStringLiteral("0")
                                                                   : styles.firstOf(QStringLiteral("01"));
            }

            // Count cards hold whole uses, so their balance and total allow no decimals; scores
            // always allow two.
            const int useDecimals = kind == cards::CountCard ? 0 : 2;
            const std::optional<double> score = row.amount(QStringLiteral("score"), 2);
            const std::optional<double> balance = row.amount(QStringLiteral("balance"), useDecimals);
            const std::optional<double> hisSum = row.amount(QStringLiteral("hisSum"), useDecimals);
            const std::optional<double> sumScore =
                row.amount(QStringLiteral("sumScore"), 2, score.value_or(0));
            // A discount card may only give an empty or zero balance.
            if (balance && *balance != 0 && kind == cards::DiscountCard)
                row.refuse(QStringLiteral("balance"), QStringLiteral("折扣卡没有卡内余额"));

            int state = 1;
            if (const QString s = row.text(QStringLiteral("state")); !s.isEmpty()) {
                // toInt turns a non-numeric state code into 0.
                if (const auto code = states.find(s))
                    state = code->toInt();
                else
                    row.refuse(QStringLiteral("state"), QStringLiteral("状态只能是正常、锁定或挂失"));
            }
            const QString sex = row.text(QStringLiteral("sex"));
            if (!sex.isEmpty() && sex != QStringLiteral("男") && sex != QStringLiteral("女"))
                row.refuse(QStringLiteral("sex"), QStringLiteral("性别只能是男或女"));
            const std::optional<QVariant> birthday = row.date(QStringLiteral("birthday"));
            const std::optional<QVariant> addDate = row.date(QStringLiteral("addDate"));
            const std::optional<QVariant> validDate = row.date(QStringLiteral("validDate"));
            const QString mobile = row.limited(QStringLiteral("mobile"), 20);
            const QString tel = row.limited(QStringLiteral("tel"), 20);
            const QString email = row.limited(QStringLiteral("email"), 40);
            const QString idCard = row.limited(QStringLiteral("idCard"), 18);
            if (!idCard.isEmpty())
                if (const QString why = CheckIdCard(idCard); why != QLatin1String("OK"))
                    row.refuse(QStringLiteral("idCard"), why);
            const QString addr = row.limited(QStringLiteral("addr"), 50);
            const QString remark = row.limited(QStringLiteral("remark"), 100);
            const QString password = row.limited(QStringLiteral("password"), 20);

            // The card number is remembered even when the row is refused, so a later row with the
            // same number is still caught.
            cardNumbers.remember(card, r + 1);
            if (!row.ok()) {
                ++report.badRows;
                continue;
            }
            NewMember m;
            m.card = card;
            // A count card's balance is kept as whole uses; money balances and the score are
            // rounded to cents.
            m.balance = kind == cards::CountCard ? *balance : money::RoundCents(*balance);
            m.score = money::RoundCents(*score);
            // The optionals are read only after row.ok(). An invalid validity date sets
            // CardVailFlag to 0 and is stored as given.
            const bool valid = validDate->isValid();
            // CardIfUpGrade is always 0. AddDate falls back to now, RegDate is now, UserMan is cut
            // to 6 characters and the total score is rounded to a whole number.
            m.values = {card,
                        name,
                        SpellCode(name).left(20),
                        kind,
                        level,
                        password,
                        style,
                        m.score,
                        state,
                        m.balance,
                        kind == cards::CountCard ? *hisSum : money::RoundCents(*hisSum),
                        valid ? 1 : 0,
                        *validDate,
                        0,
                        sex,
                        *birthday,
                        mobile,
                        tel,
                        email,
                        idCard,
                        addr,
                        addDate->isValid() ? *addDate : QVariant(now),
                        QVariant(now),
                        remark,
                        CurUserCode.left(6),
                        qRound64(*sumScore)};
            // Kind and state numbers are turned back into names through the lookups, so the
            // preview shows names rather than codes.
            if (report.preview.size() < importing::kPreviewRows)
                report.preview << QStringList{card,
                                              name,
                                              kinds.name.value(QString::number(kind)),
                                              levels.name.value(level),
                                              styles.lookup.name.value(style),
                                              money::PlainNumber(m.score),
                                              cards::MoneyOrUsesText(m.balance, kind),
                                              states.name.value(QString::number(state))};
            accepted << m;
        }
        // Accepted rows are counted on a preview too.
        report.accepted = accepted.size();
        // A preview returns here, before anything is written or any password hashed.
        if (!request.apply)
            return {};
        // Any bad row blocks the whole import unless the request allows skipping bad rows.
        if (report.badRows > 0 && !request.skipBadRows)
            return importing::RefusedForProblems(report.badRows);
        if (accepted.isEmpty())
            return Outcome::Refusal(QStringLiteral("文件中没有可以导入的会员。"));

        const QString source = QFileInfo(request.source).fileName();
        // Only the file name, without its path, goes into the shared opening entry, whose text is
        // cut to 100 characters.
        const books::Entry opening = oplog::Entry(books::kOpening, {}, {}, (QStringLiteral("导入 ") + source).left(100));
        for (const NewMember &m : accepted) {
            // done carries on from the checking pass, so progress keeps rising toward total.
            if (progress && (++done % kStep) == 0 && !progress(done, total)) {
                report.cancelled = true;
                return importing::Cancelled();
            }
            QVariantList values = m.values;
            // The trimmed password is hashed only here, so a preview never hashes; an empty
            // password is hashed like any other.
            values[kPasswordValue] = crypto::HashPassword(values[kPasswordValue].toString().trimmed());
            db.exec(kInsert, values);
            // Each card's opening balance and score are recorded under the one shared opening
            // entry.
            books::RecordCard(db, m.card, m.balance, m.score, opening);
        }
        oplog::Write(db, QStringLiteral("导入会员：%1 个（文件：%2）").arg(accepted.size()).arg(source));
        report.added = accepted.size();
        return {};
    });
    // A run counts as applied only when applying and the outcome was stored; otherwise added
    // returns to 0, even if some inserts ran before a cancel or failure.
    report.applied = request.apply && report.outcome.stored();
    if (!report.applied)
        report.added = 0;
    return report;
}

} // namespace members
