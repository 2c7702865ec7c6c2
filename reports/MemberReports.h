#pragma once
// The statements of the recharge and the score exchange reports.

#include <QDate>
#include <QString>

QString RechargeSql();
// Recharges of the date range (both days included), of one operator unless "9999".
QString RechargeCondition(const QDate &from, const QDate &to, const QString &operatorCode);

QString ExchangeSql();
// Exchanges of the date range; a search text finds card number, name or pinyin initials literally.
QString ExchangeCondition(const QDate &from, const QDate &to, const QString &search);
