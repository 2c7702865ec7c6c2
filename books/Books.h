#pragma once
// The ledger (T_Ledger): one row for every change of a card's balance (money or uses)
// and score, and of a goods' or gift's stock, written in the transaction of the change
// with the values it left. The stored balances must always equal their ledger sums;
// CheckBooks proves it.

#include "platform/db/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace books {

enum class Account { Card = 1, Goods = 2, Gift = 3 };

// What the ledger calls each change (shown to the staff as it stands).
inline const QString kOpening = QStringLiteral("期初");
inline const QString kIssue = QStringLiteral("开卡");
inline const QString kRecharge = QStringLiteral("充值");
inline const QString kRechargeCorrection = QStringLiteral("充值调整");
inline const QString kConversion = QStringLiteral("折扣卡转换");
inline const QString kCheckout = QStringLiteral("消费");
inline const QString kCountUse = QStringLiteral("计次消费");
inline const QString kReturn = QStringLiteral("退货");
inline const QString kReversal = QStringLiteral("删除消费");
inline const QString kExchange = QStringLiteral("积分兑换");
inline const QString kTransferOut = QStringLiteral("转出");
inline const QString kTransferIn = QStringLiteral("转入");
inline const QString kReferral = QStringLiteral("介绍积分");
inline const QString kScoreEdit = QStringLiteral("修改积分");
inline const QString kZeroed = QStringLiteral("清零");
inline const QString kCarriedForward = QStringLiteral("结转");
inline const QString kNewStock = QStringLiteral("新增");
inline const QString kStockIn = QStringLiteral("进货");
inline const QString kStockOut = QStringLiteral("退货出库");
inline const QString kStockEdit = QStringLiteral("修改数量");

// The change a row records besides its amounts.
struct Entry {
    QString operation;
    QString costId;      // the consumption or return it belongs to
    QVariant refId;      // the recharge row (T_CardPutMoney.ID)
    QString remark;      // e.g. the other card of a transfer
    QString user;        // operator code
};

// Call after the update of the card: amount is the change of CurMoney (money or uses),
// score the change of memberScore; the values after are read from the row itself.
void RecordCard(db::Database &db, const QString &card, double amount, double score, const Entry &entry);
// Same for a goods' (D_GoodsStore) or a gift's (D_ExchangeGoods) stock.
void RecordStock(db::Database &db, Account account, const QString &holder, double quantity, const Entry &entry);

// A renamed card, goods or gift keeps its ledger; a deleted one takes it along.
void RenameHolder(db::Database &db, Account account, const QString &from, const QString &to);
void ForgetHolder(db::Database &db, Account account, const QString &holder);
void ForgetAccount(db::Database &db, Account account);

// Call before setting every card's score, or every goods' stock, to zero.
void RecordScoresZeroed(db::Database &db, const QString &user);
void RecordStocksZeroed(db::Database &db, const QString &user);

// Clearing history: the ledger rows of the removed consumptions and returns (or of the
// removed exchanges) in [from, to) fold into one row per holder, so the sums still hold.
enum class Cleared { Consumptions, Exchanges };
int CarryForward(db::Database &db, Cleared what, const QString &from, const QString &to);

// One opening row, from the stored values, for every card, goods and gift that has no
// ledger yet (an older file, the delivered file). Records dated before a holder's
// opening row are not asked for ledger rows.
void OpenBooks(db::Database &db);

struct Difference {
    QString subject;   // "card 1001", "goods G01", "recharge 12 (1001)" ...
    QString what;      // "balance", "score", "stock", ..., "no ledger rows"
    QString expected;  // from the ledger; empty for a record without ledger rows
    QString found;     // stored
    QString text() const;
};

// Every difference between the stored values and the ledger, every consumption, return,
// goods line and recharge without its ledger rows, and every day (month) whose report
// summary differs from the consumptions and goods lines it sums ("summary <day> ...":
// expected from the records, found in the summary). Empty when the books balance.
QList<Difference> CheckBooks(db::Database &db);

} // namespace books
