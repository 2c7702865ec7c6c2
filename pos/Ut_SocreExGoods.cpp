/*
 * A score exchange screen. The caller sets CardCode and MemberScore. On first show the screen
 * lists the card's past exchanges, the exchange goods filtered by Lab_Query, and the pending list
 * held by ExchangeCart in the database. Adding, re-counting and removing pieces first adjust
 * m_available locally, then change the cart, then reload its grid. OK sends the cart's lines to
 * Exchange::Run under m_opKey, and on success adopts the returned score as the new balance. The
 * cart is emptied on construction, after a successful exchange and when the dialog closes.
 */
#include "Ut_SocreExGoods.h"
#include "Exchange.h"
#include "SaleCart.h"
#include "core/Money.h"
#include "PosUi.h"
#include "SaleRules.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

TFrm_SocreExGoods::TFrm_SocreExGoods(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SocreExGoods"));
    SetTitle(QStringLiteral("积分兑换商品"));
    setWindowTitle(QString());
    resize(820, 600);
    // An exchange starts empty, whatever an earlier run left behind.
    EmptyList();

    auto *root = new QVBoxLayout(Body());
    auto *card = new QGroupBox(QStringLiteral("会员卡信息"), Body());
    auto *ch = new QHBoxLayout(card);
    RzEd_CardID = PosUi::Edit(card, "RzEd_CardID", true);
    RzEd_CardName = PosUi::Edit(card, "RzEd_CardName", true);
    RzEd_CardMoney = PosUi::Edit(card, "RzEd_CardMoney", true);
    RzLab_Money = PosUi::Label(card, QStringLiteral("可用积分："), "RzLab_Money");
    ch->addWidget(PosUi::Label(card, QStringLiteral("卡号：")));
    ch->addWidget(RzEd_CardID);
    ch->addWidget(PosUi::Label(card, QStringLiteral("姓名：")));
    ch->addWidget(RzEd_CardName);
    ch->addWidget(RzLab_Money);
    ch->addWidget(RzEd_CardMoney);
    root->addWidget(card);

    auto *past = new QGroupBox(QStringLiteral("已兑换的商品"), Body());
    auto *pv = new QVBoxLayout(past);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh2 = new DBGridEh(past);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->SetColumns({
        {QStringLiteral("GoodsName"), QStringLiteral("兑换商品名称"), 160},
        {QStringLiteral("ExCount"), QStringLiteral("兑换数量"), 70, QString(), GridColumn::NoFooter, right},
        {QStringLiteral("Score"), QStringLiteral("所需兑换积分"), 90, QString(), GridColumn::NoFooter, right},
        {QStringLiteral("ExDate"), QStringLiteral("兑换日期"), 140, QStringLiteral("yyyy-MM-dd HH:mm:ss")},
    });
    pv->addWidget(DBGridEh2);
    root->addWidget(past, 2);

    auto *lower = new QGroupBox(Body());
    auto *lv = new QVBoxLayout(lower);
    auto *captions = new QHBoxLayout;
    captions->addWidget(PosUi::Label(lower, QStringLiteral("兑换清单")));
    captions->addStretch();
    captions->addWidget(PosUi::Label(lower, QStringLiteral("已选择的兑换商品")));
    lv->addLayout(captions);
    auto *filter = new QHBoxLayout;
    filter->addWidget(PosUi::Label(lower, QStringLiteral("商品编号或者名称")));
    Lab_Query = PosUi::Edit(lower, "Lab_Query");
    PosUi::UpperCaseInput(Lab_Query);
    filter->addWidget(Lab_Query);
    filter->addStretch();
    filter->addWidget(PosUi::Label(lower, QStringLiteral("兑换数量")));
    Lab_ExCount = PosUi::Edit(lower, "Lab_ExCount", false, 7);
    Lab_ExCount->setText(QStringLiteral("1"));
    Lab_ExCount->setMaximumWidth(70);
    AttachNumeric(Lab_ExCount, 2, 0);
    filter->addWidget(Lab_ExCount);
    RzBit_Modi = PosUi::Button(lower, "RzBit_Modi", QStringLiteral("修改"), QStringLiteral("修改兑换商品数量"));
    filter->addWidget(RzBit_Modi);
    lv->addLayout(filter);

    auto *split = new QSplitter(Qt::Horizontal, lower);
    DBGridEh1 = new DBGridEh(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetColumns({
        {QStringLiteral("Code"), QStringLiteral("编号"), 70},
        {QStringLiteral("GoodsName"), QStringLiteral("兑换商品"), 140},
        {QStringLiteral("GoodsCount"), QStringLiteral("库存量"), 60, QString(), GridColumn::NoFooter, right},
        {QStringLiteral("ExScore"), QStringLiteral("所需积分"), 70, QString(), GridColumn::NoFooter, right},
    });
    // The move buttons sit in their own column that travels with the splitter.
    auto *mid = new QWidget(split);
    auto *mv = new QVBoxLayout(mid);
    RzBit_Right = PosUi::Button(mid, "RzBit_Right", QStringLiteral(">>"), QStringLiteral("增加兑换商品"));
    RzBit_Left = PosUi::Button(mid, "RzBit_Left", QStringLiteral("<<"), QStringLiteral("删除选择的兑换商品"));
    mv->addStretch();
    mv->addWidget(RzBit_Right);
    mv->addWidget(RzBit_Left);
    mv->addStretch();
    mid->setFixedWidth(60);
    DBGridEh3 = new DBGridEh(split);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->SetColumns({
        {QStringLiteral("GoodsName"), QStringLiteral("兑换商品名称"), 140},
        {QStringLiteral("ExCount"), QStringLiteral("兑换数量"), 70, QString(), GridColumn::NoFooter, right},
        {QStringLiteral("Score"), QStringLiteral("所需积分"), 70, QString(), GridColumn::NoFooter, right},
    });
    lv->addWidget(split, 1);
    root->addWidget(lower, 3);

    RzBit_OK = PosUi::Button(Panel2, "RzBit_OK", QStringLiteral("确定兑换"), QStringLiteral("确定兑换商品"));
    qobject_cast<QHBoxLayout *>(Panel2->layout())->insertWidget(1, RzBit_OK);

    connect(Lab_Query, &QLineEdit::textChanged, this, &TFrm_SocreExGoods::Lab_QueryChange);
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, [this] { RzBit_RightClick(); });
    connect(DBGridEh3, &DBGridEh::rowDoubleClicked, this, [this] { RzBit_LeftClick(); });
    connect(RzBit_Right, &QPushButton::clicked, this, &TFrm_SocreExGoods::RzBit_RightClick);
    connect(RzBit_Left, &QPushButton::clicked, this, &TFrm_SocreExGoods::RzBit_LeftClick);
    connect(RzBit_Modi, &QPushButton::clicked, this, &TFrm_SocreExGoods::RzBit_ModiClick);
    connect(RzBit_OK, &QPushButton::clicked, this, &TFrm_SocreExGoods::RzBit_OKClick);
}

void TFrm_SocreExGoods::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    // Guards against a second show re-reading MemberScore and reloading, which would discard the
    // adjustments made since. MemberScore and CardCode must be set before the first show.
    if (m_started)
        return;
    m_started = true;
    m_score = MemberScore;
    LoadPastExchanges();
    Lab_QueryChange();
    ReloadList();
    // Available starts as the member's score less whatever the cart already lists.
    SetAvailable(m_score - qint64(ListScore()));
}

double TFrm_SocreExGoods::ListScore() const
{
    // A database error counts as an empty list, so the full score shows as available.
    try {
        return ExchangeCart(Db()).Total();
    } catch (const db::DbError &) {
        return 0;
    }
}

void TFrm_SocreExGoods::SetAvailable(qint64 v)
{
    m_available = v;
    RzEd_CardMoney->setText(QString::number(v));
}

void TFrm_SocreExGoods::LoadPastExchanges()
{
    db::Result r;
    try {
        r = Db().query(QStringLiteral("select (select GoodsName from D_ExchangeGoods b where a.GoodsID=b.Code) as GoodsName,  "
                                      "ExCount,Score,ExDate from T_ScoreExGoods a where CardID=?"),
                       {CardCode});
    } catch (const db::DbError &) {
    }
    // If the query failed, the grid gets a default-constructed result.
    DBGridEh2->SetResult(r);
}

void TFrm_SocreExGoods::Lab_QueryChange()
{
    // IIf/isnull gives goods without an exchange score a cost of 0. The 1=1 lets the optional
    // filter be appended with a plain "and".
    QString sql = QStringLiteral("select Code,GoodsName,GoodsSimple,GoodsCount,IIf(isnull(ExScore),0,ExScore) as ExScore  "
                                 "from D_ExchangeGoods where 1=1 ");
    QVariantList params;
    if (!Lab_Query->text().isEmpty()) {
        sql += QStringLiteral(" and (Code like ? or GoodsName like ? or GoodsSimple like ?)");
        // One pattern is bound to all three placeholders. Lab_Query is forced to upper case as it
        // is typed.
        const QString p = LikeContains(Lab_Query->text());
        params = {p, p, p};
    }
    db::Result r;
    try {
        r = Db().query(sql + QStringLiteral(" order by Code"), params);
    } catch (const db::DbError &) {
    }
    DBGridEh1->SetResult(r);
}

void TFrm_SocreExGoods::ReloadList()
{
    PosUi::ShowRows(DBGridEh3, [] { return ExchangeCart(Db()).Rows(); });
}

void TFrm_SocreExGoods::RzBit_RightClick()
{
    // Nothing is added without a current catalogue row.
    if (DBGridEh1->RowCount() == 0 || DBGridEh1->CurrentRow() < 0)
        return;
    // The score is truncated to whole points, e.g. 12.9 becomes 12.
    const qint64 e = qint64(DBGridEh1->Value(QStringLiteral("ExScore")).asFloat());
    // m_available already excludes the listed pieces, so this checks the cost of one more piece
    // against what is left.
    if (m_available < e) {
        Messages::Info(Exchange::kNotEnough);
        return;
    }
    // This runs before AddPiece, because ListScore reads the cart. Example: score 500, cart 120
    // and e 80 leave 300 available.
    SetAvailable(m_score - e - qint64(ListScore()));
    try {
        ExchangeCart(Db()).AddPiece(DBGridEh1->Value(QStringLiteral("Code")).asString(), double(e));
    } catch (const db::DbError &) {
    }
    ReloadList();
}

void TFrm_SocreExGoods::RzBit_ModiClick()
{
    if (DBGridEh3->RowCount() == 0 || DBGridEh3->CurrentRow() < 0)
        return;
    // Nothing changes unless PositiveQuantity yields a value.
    const std::optional<double> pieces = PosUi::PositiveQuantity(Lab_ExCount, Exchange::kBadPieces, true);
    if (!pieces)
        return;
    // The count is truncated to whole pieces.
    const qint64 n = qint64(*pieces);
    const qint64 one = qint64(DBGridEh3->Value(QStringLiteral("OneScore")).asFloat());
    // d is what SaleRules::ExchangePointsChange makes of the unit score, the new count and the
    // line's current count. It is checked against, then taken off, m_available.
    const qint64 d = SaleRules::ExchangePointsChange(one, n, qint64(DBGridEh3->Value(QStringLiteral("ExCount")).asFloat()));
    if (m_available < d) {
        Messages::Info(Exchange::kNotEnough);
        return;
    }
    SetAvailable(m_available - d);
    try {
        ExchangeCart(Db()).SetPieces(DBGridEh3->Value(QStringLiteral("GoodsID")).asString(), double(n), double(one));
    } catch (const db::DbError &) {
    }
    ReloadList();
}

void TFrm_SocreExGoods::RzBit_LeftClick()
{
    if (DBGridEh3->RowCount() == 0 || DBGridEh3->CurrentRow() < 0)
        return;
    // Removing a line gives back its whole Score, not one piece's worth.
    SetAvailable(m_available + qint64(DBGridEh3->Value(QStringLiteral("Score")).asFloat()));
    try {
        ExchangeCart(Db()).Remove(DBGridEh3->Value(QStringLiteral("GoodsID")).asString());
    } catch (const db::DbError &) {
    }
    ReloadList();
}

void TFrm_SocreExGoods::RzBit_OKClick()
{
    // An empty cart does nothing, and asks nothing.
    if (DBGridEh3->RowCount() == 0)
        return;
    if (!Messages::Ask(QStringLiteral("你确定要兑换当前商品吗?")))
        return;
    // The request carries m_opKey, so a retry after an unknown outcome is sent under the same key.
    Exchange::Request request{CardCode, {}, m_opKey};
    try {
        request.lines = ExchangeCart(Db()).Lines();
    } catch (const db::DbError &) {
    }
    // When the outcome is Unknown, the lines read before Run are put back in the cart, so OK can
    // resend the same list.
    const Exchange::Result r = Exchange::Run(Db(), request);
    if (r.status == PosOutcome::Unknown) {
        try {
            ExchangeCart(Db()).Restore(request.lines);
        } catch (const db::DbError &) {
        }
        ReloadList();
    }
    if (!r.ok()) {
        PosUi::ShowOutcome(r);
        return;
    }
    // A fresh key is taken only after success, so the next exchange counts as a new operation.
    m_opKey = NewOperationKey();
    EmptyList();
    // The score left reported by the exchange replaces the local one, truncated to whole points.
    m_score = qint64(r.scoreLeft);
    SetAvailable(m_score);
    Lab_QueryChange();
    LoadPastExchanges();
    ReloadList();
}

void TFrm_SocreExGoods::EmptyList()
{
    try {
        ExchangeCart(Db()).Empty();
    } catch (const db::DbError &) {
    }
}

// Every way out of the dialog, accepted or not, empties the cart so no pending lines remain.
void TFrm_SocreExGoods::done(int r)
{
    EmptyList();
    TfrmDialog::done(r);
}
