/*
 * Builds printer bytes for the sale receipt and the count-card receipt with receipt::Builder. Both
 * receipts follow the same order: the head, then an identity block with serial, card and name,
 * then their own body, a date line and the foot. The sale receipt's closing lines depend on the
 * PayPath of the sale.
 */
#include "Receipts.h"
#include "core/Money.h"

namespace Receipts {

namespace {

void Identity(receipt::Builder &b, const QString &costId, const QString &card, const QString &name)
{
    b.Text(QStringLiteral("流水号：") + costId).Lf();
    b.Text(QStringLiteral("  卡号：") + card + QStringLiteral("     姓名：") + name).Lf();
    b.Separator().Lf();
}

} // namespace

QByteArray SaleReceipt(const receipt::Frame &frame, const Sale &sale, const QDateTime &printedAt)
{
    using SaleRules::PayPath;
    receipt::Builder b(frame);
    b.Head();
    Identity(b, sale.costId, sale.cardCode, sale.memberName);
    b.Text(QStringLiteral("编号  名称  单价  数量    金额")).Lf();
    for (const SaleLine &l : sale.lines) {
        // Each goods takes two printed lines. The first holds the code and the trimmed name in a
        // 16-wide cell. The second, indented 6, holds price, quantity and amount in 7-wide cells.
        b.Text(l.goodsId).Blanks(2).Cell(l.goodsName.trimmed(), 16).CrLf();
        b.Blanks(6).Cell(money::FormatMoney(l.discPrice), 7, true).Blanks(1);
        b.Cell(money::FormatQuantity(l.count), 7, true).Blanks(2);
        b.Cell(money::FormatMoney(l.sumPrice), 7, true).Lf();
    }
    b.DateLine(printedAt);

    b.Text(QStringLiteral("应收金额：")).Blanks(14).Text(sale.amount).CrLf();
    // A lambda shared by the cash-only, mixed and no-card branches, so the cash and change line is
    // identical in all three.
    const auto cashLine = [&] {
        b.Text(QStringLiteral("现金:") + sale.cashReceived).Blanks(8).Text(QStringLiteral("找零:") + sale.change).CrLf();
    };
    switch (sale.path) {
    case PayPath::CashOnly:
        cashLine();
        b.Text(QStringLiteral("<现金方式> ")).CrLf();
        break;
    case PayPath::BalancePlusCash:
        b.Text(QStringLiteral("储值卡：") + sale.cardPart).CrLf();
        cashLine();
        b.Text(QStringLiteral("<储值卡+现金方式> ")).CrLf();
        break;
    case PayPath::CardPayment:
    case PayPath::PlainSale:
        // Card code "0000" is the member without a card. Its card-payment or plain sale is printed
        // with the cash line instead of as a card payment.
        if (sale.cardCode == QLatin1String("0000")) {
            cashLine();
            b.Text(QStringLiteral("<无卡用户>")).CrLf();
        } else {
            b.Text(QStringLiteral("<会员卡付帐>")).CrLf();
        }
        break;
    }
    b.Separator().CrLf();
    b.Foot();
    return b.Bytes();
}

QByteArray CountReceipt(const receipt::Frame &frame, const Count &count, const QDateTime &printedAt)
{
    receipt::Builder b(frame);
    b.Head();
    Identity(b, count.costId, count.cardCode, count.name);
    b.Text(QStringLiteral("会员卡类型：计次卡")).CrLf();
    // count.uses is printed as given, followed by the unit text.
    b.Text(QStringLiteral("消费次数：") + count.uses + QStringLiteral("次")).CrLf();
    b.Text(QStringLiteral("备注：") + count.remark).Lf();
    b.DateLine(printedAt);
    b.Foot();
    return b.Bytes();
}

} // namespace Receipts
