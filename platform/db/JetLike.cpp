/*
 * Compiles a UTF-8 LIKE pattern into a list of elements and matches values against it, ignoring
 * case. compileLike decodes the pattern into code points, folds literal letters, merges runs of %
 * or * into one Any, and turns [...] into folded ranges. prepareContains then marks a "%literal%"
 * pattern for a plain byte search. likeMatches takes that byte search when it is set; otherwise it
 * folds the decoded value and runs matchElements. fnLike is the two-argument SQLite function
 * behind it: it gets the compiled pattern through cachedArg and returns 1, 0, Null or the
 * pattern's error.
 */
#include "JetLike.h"
#include "JetValues.h"

#include <QChar>
#include <cstdint>

namespace db::jet {

namespace {

// ASCII A-Z is lowered by adding 32, so 'Q' (81) becomes 'q' (113). Other code points go through
// Qt's Unicode case folding, so the pattern and the value always fold the same way.
char32_t fold(char32_t c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Decodes one UTF-8 sequence and moves p past it. The lead byte sets the count of continuation
// bytes, and the mask 0x3F >> extra keeps its payload bits: 0xC3 0xA9 gives extra 1, cp 0x03, then
// (0x03 << 6) | 0x29 = 0xE9. Decoding stops early at end or at a byte that is not a continuation
// and returns the partial value. A stray continuation byte yields its own low six bits.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = c & (0x3F >> extra);
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

// True when the byte comparison with ASCII-only folding is enough for c: it is ASCII, or upper
// case, lower case and case folding all leave it unchanged, as with Chinese characters.
bool caselessBeyondAscii(char32_t c)
{
    return c < 128 || (QChar::toUpper(c) == c && QChar::toLower(c) == c && QChar::toCaseFolded(c) == c);
}

// Needs at least three elements, Any at both ends and only Literals between. Because compileLike
// has already merged adjacent Anys, "%%" is a single element and is skipped here. The literals are
// already folded, so "%AB%" gives the needle "ab". Any class, One or inner Any leaves the pattern
// on the general path.
void prepareContains(LikePattern &lp)
{
    const auto &e = lp.elements;
    if (e.size() < 3 || e.front().kind != LikeElement::Any || e.back().kind != LikeElement::Any)
        return;
    QString literal;
    for (size_t i = 1; i + 1 < e.size(); ++i) {
        if (e[i].kind != LikeElement::Literal || !caselessBeyondAscii(e[i].ch))
            return;
        literal += QString::fromUcs4(&e[i].ch, 1);
    }
    lp.needle = literal.toUtf8().toStdString();
    lp.contains = true;
}

inline unsigned char asciiFold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Tries each start position in turn and folds only the value's bytes, because the needle is
// already folded. Bytes beyond ASCII must match exactly, which is correct only because
// prepareContains accepted caseless characters alone.
bool containsFolded(const unsigned char *v, size_t n, const std::string &needle)
{
    const size_t m = needle.size();
    if (m > n)
        return false;
    const auto *nd = reinterpret_cast<const unsigned char *>(needle.data());
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && asciiFold(v[i + k]) == nd[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

} // namespace

LikePattern compileLike(const QByteArray &utf8Pattern)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8Pattern.constData());
    const auto *end = p + utf8Pattern.size();
    LikePattern lp;
    // All code points are decoded first so that class parsing can look ahead to '!', '-' and ']'.
    std::vector<char32_t> cps;
    while (p < end)
        cps.push_back(nextCodePoint(p, end));
    for (size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        LikeElement e;
        if (c == '%' || c == '*') {
            // A run of wildcards keeps a single Any, so "a%%*b" compiles to Literal a, Any,
            // Literal b.
            if (!lp.elements.empty() && lp.elements.back().kind == LikeElement::Any)
                continue;
            e.kind = LikeElement::Any;
        } else if (c == '_' || c == '?') {
            e.kind = LikeElement::One;
        } else if (c == '[') {
            size_t j = i + 1;
            e.kind = LikeElement::Class;
            if (j < cps.size() && cps[j] == '!') {
                e.negated = true;
                ++j;
            }
            const size_t first = j;
            // "[]" is empty; a ']' right after '[' or '[!' closes the class.
            while (j < cps.size() && cps[j] != ']') {
                // Both ends are folded. "[a-c]" gives the range (a, c), and a reversed "[z-a]" is
                // swapped to (a, z). A '-' just before ']' is not a range: in "[a-]", 'a' and '-'
                // each become a one-character range.
                char32_t lo = fold(cps[j]), hi = lo;
                if (j + 2 < cps.size() && cps[j + 1] == '-' && cps[j + 2] != ']') {
                    hi = fold(cps[j + 2]);
                    j += 2;
                }
                if (hi < lo)
                    std::swap(lo, hi);
                e.ranges.push_back({lo, hi});
                ++j;
            }
            // With no closing ']', the pattern is returned at once with error set and
            // prepareContains is skipped, so fnLike fails the statement.
            if (j >= cps.size()) {
                lp.error = QStringLiteral("like: 模式中的 [ 没有对应的 ]");
                return lp;
            }
            // i now points at ']', so the loop's ++i moves past the class.
            i = j;
            // "[!]" is not skipped: it keeps a negated class with no ranges, which matches any one
            // character.
            if (j == first && !e.negated)
                continue;   // "[]" matches the empty text
            if (!e.negated && e.ranges.size() == 1 && e.ranges[0].first == e.ranges[0].second) {
                // "[%]", an escaped character, is that character.
                e.kind = LikeElement::Literal;
                e.ch = e.ranges[0].first;
                e.ranges.clear();
            }
        } else {
            // Literals are stored folded so that they meet the folded value in likeMatches.
            e.ch = fold(c);
        }
        lp.elements.push_back(std::move(e));
    }
    prepareContains(lp);
    return lp;
}


namespace {

// A greedy matcher with one backtrack point: the latest Any (starP) and the text position it last
// began at (starT). On a mismatch the Any swallows one more character and matching resumes after
// it. For "a%c" against "abc": a matches, % is recorded at t=1, c fails on b, retry at t=2, c
// matches. Trailing Anys are skipped, and the whole pattern must be consumed.
bool matchElements(const std::vector<LikeElement> &pat, const std::vector<char32_t> &s)
{
    size_t p = 0, t = 0, starP = SIZE_MAX, starT = 0;
    const size_t m = pat.size(), n = s.size();
    while (t < n) {
        if (p < m && pat[p].kind != LikeElement::Any && pat[p].matches(s[t])) {
            ++p;
            ++t;
        } else if (p < m && pat[p].kind == LikeElement::Any) {
            starP = p++;
            starT = t;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < m && pat[p].kind == LikeElement::Any)
        ++p;
    return p == m;
}

// like(pattern, value): SQLite calls it for "value LIKE pattern".
void fnLike(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Null on either side gives Null, whatever the pattern.
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    std::unique_ptr<LikePattern> local;
    const LikePattern *pat = cachedArg(ctx, 0, local, [&] {
        return compileLike(QByteArray::fromRawData(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                                   sqlite3_value_bytes(argv[0])));
    });
    if (!pat->error.isEmpty())
        return resultError(ctx, pat->error);
    // sqlite3_value_text may return a null pointer; likeMatches reads that as "".
    const auto *v = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, likeMatches(*pat, v, sqlite3_value_bytes(argv[1])) ? 1 : 0);
}

} // namespace

bool likeMatches(const LikePattern &pattern, const char *utf8Value, int size)
{
    // The caller passes size as the byte length; for an empty value the loops below do nothing.
    const auto *v = reinterpret_cast<const unsigned char *>(utf8Value ? utf8Value : "");
    if (pattern.contains)
        return containsFolded(v, size_t(size), pattern.needle);
    // A thread_local buffer is reused across calls, so a value is decoded and folded without a
    // fresh allocation per row; the result must not be kept beyond this call.
    thread_local std::vector<char32_t> text;
    text.clear();
    const auto *end = v + size;
    while (v < end)
        text.push_back(fold(nextCodePoint(v, end)));
    return matchElements(pattern.elements, text);
}

void registerLikeFunction(sqlite3 *db)
{
    static const Function fns[] = {{"like", 2, fnLike}};
    registerTable(db, fns);
}

} // namespace db::jet
