/*
 * The member desk: the operator types a name, phone or card number, the matching member's card
 * fills the panel, and the consumption history with the goods lines of its selected row fills the
 * two lists. ReadCard fetches the card, its discount text, the head of the history and the first
 * row's goods lines in one batch; ShowCard and ShowHistory spread that over the screen. ShowCard
 * caches the card's code, kind, balance, score, level and password in members, and the buttons,
 * F-keys and context menu read that cache to open the consumption, return and score-exchange
 * dialogs or to reverse a consumption. After a dialog saves, the card and, where needed, the
 * history are read again.
 */
#include "Ut_HYCost.h"
#include "DeskChecks.h"
#include "core/Money.h"
#include "PosUi.h"
#include "Reversal.h"
#include "SaleRules.h"
#include "Ut_BackCodeName.h"
#include "Ut_CostCardCount.h"
#include "Ut_CostCardMoney.h"
#include "Ut_CostCardMoney_Exit.h"
#include "Ut_SocreExGoods.h"

#include "core/CardKind.h"
#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"
#include "members/MemberSearch.h"
#include "members/Ut_PutOutPassWord.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Card code of the customer without a card: F2 loads it, and ShowCard keeps score exchange off for
// it.
const QString kNoCard = QStringLiteral("0000");
// Card id the history list is opened with when no member is chosen, on first show and on clear.
const QString kNoCardId = QStringLiteral("空ID");
} // namespace

TFrm_HYCost::TFrm_HYCost(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_HYCost"));
    SetChildScreen(true);
    SetTitle(QStringLiteral("会员消费(按F2可以直接调出无卡用户消费)"));
    Panel2->hide();
    BuildLayout();
    // The filter sits on the application, not the dialog, so a key press aimed at any child
    // control reaches eventFilter first; the destructor removes it so the application stops
    // calling this object once it is gone.
    qApp->installEventFilter(this);
}

TFrm_HYCost::~TFrm_HYCost()
{
    qApp->removeEventFilter(this);
}

// Builds the search bar, the card panel and the two lists, then wires every signal; all the widget
// members used elsewhere are created here, so it has to run before any other method touches them.
void TFrm_HYCost::BuildLayout()
{
    auto *root = new QVBoxLayout(Body());
    root->setContentsMargins(6, 6, 6, 6);

    // Search bar.
    auto *bar = new QHBoxLayout;
    bar->addWidget(PosUi::Label(Body(), QStringLiteral("输入会员卡号或者姓名：")));
    RzEd_Query = PosUi::Edit(Body(), "RzEd_Query");
    RzEd_Query->setToolTip(
        QStringLiteral("输入内容按回车(包括姓名、手机、卡号、身份证号、姓名简拼等)，即可弹出会员相应信息"));
    RzEd_Query->setMinimumWidth(220);
    PosUi::UpperCaseInput(RzEd_Query);
    bar->addWidget(RzEd_Query);
    RzBit_Query = PosUi::Button(Body(), "RzBit_Query", QStringLiteral("查询"), QStringLiteral("查询会员信息"));
    RzBit_Add = PosUi::Button(Body(), "RzBit_Add", QStringLiteral("会员消费(F3)"), QStringLiteral("增加会员消费"));
    RzBit_ExChangeGoods = PosUi::Button(Body(), "RzBit_ExChangeGoods", QStringLiteral("积分兑换(F5)"),
                                        QStringLiteral("积分兑换商品"));
    RzBit_ExitGoods = PosUi::Button(Body(), "RzBit_ExitGoods", QStringLiteral("会员退货(F4)"),
                                    QStringLiteral("选择某一天的消费记录，再退货"));
    RzBit_Clear = PosUi::Button(Body(), "RzBit_Clear", QStringLiteral("清空信息(F6)"), QStringLiteral("清空当前会员信息"));
    for (QPushButton *b : {RzBit_Query, RzBit_Add, RzBit_ExChangeGoods, RzBit_ExitGoods, RzBit_Clear})
        bar->addWidget(b);
    bar->addStretch();
    root->addLayout(bar);

    // Card panel.
    auto *card = new QGroupBox(Body());
    card->setObjectName(QStringLiteral("RzGroupBox1"));
    auto *grid = new QGridLayout(card);
    auto ro = [&](const char *name) { return PosUi::Edit(card, name, true); };
    RzEd_CardName = ro("RzEd_CardName");
    RzEd_CardID = ro("RzEd_CardID");
    RzEd_CardKind = ro("RzEd_CardKind");
    RzEd_CardLevel = ro("RzEd_CardLevel");
    RzEd_CardMoney = ro("RzEd_CardMoney");
    RzEd_CardSum = ro("RzEd_CardSum");
    RzEd_State = ro("RzEd_State");
    RzEd_Address = ro("RzEd_Address");
    RzEd_Card = ro("RzEd_Card");
    RzEd_Tel = ro("RzEd_Tel");
    RzEd_Mobile = ro("RzEd_Mobile");
    RzEd_Score = ro("RzEd_Score");
    RzEd_Memo = ro("RzEd_Memo");
    RzMemo_Less = new QPlainTextEdit(card);
    RzMemo_Less->setObjectName(QStringLiteral("RzMemo_Less"));
    RzMemo_Less->setReadOnly(true);
    RzMemo_Less->setFixedHeight(40);
    RzMemo_Less->setStyleSheet(QStringLiteral("color: red;"));
    RzLab_Money = PosUi::Label(card, QStringLiteral("当前余额："), "RzLab_Money");
    RzLabel6 = PosUi::Label(card, QStringLiteral("累计消费："), "RzLabel6");

    // Each logical column takes two grid columns: the label right-aligned at 2*col and the field
    // at 2*col+1 over span columns. E.g. put(3, 1, ..., RzEd_Card, 3) puts the label in column 2
    // and the field in columns 3 to 5, while span 5 from col 0 fills columns 1 to 5.
    auto put = [&](int row, int col, QWidget *label, QWidget *field, int span = 1) {
        grid->addWidget(label, row, col * 2, Qt::AlignRight);
        grid->addWidget(field, row, col * 2 + 1, 1, span);
    };
    put(0, 0, PosUi::Label(card, QStringLiteral("姓名：")), RzEd_CardName);
    put(0, 1, PosUi::Label(card, QStringLiteral("卡号：")), RzEd_CardID);
    put(0, 2, PosUi::Label(card, QStringLiteral("卡的类型：")), RzEd_CardKind);
    put(1, 0, PosUi::Label(card, QStringLiteral("卡的级别：")), RzEd_CardLevel);
    put(1, 1, RzLab_Money, RzEd_CardMoney);
    put(1, 2, RzLabel6, RzEd_CardSum);
    put(2, 0, PosUi::Label(card, QStringLiteral("卡的状态：")), RzEd_State);
    put(2, 1, PosUi::Label(card, QStringLiteral("可用积分：")), RzEd_Score);
    put(2, 2, PosUi::Label(card, QStringLiteral("手机：")), RzEd_Mobile);
    put(3, 0, PosUi::Label(card, QStringLiteral("固定电话：")), RzEd_Tel);
    put(3, 1, PosUi::Label(card, QStringLiteral("身份证号：")), RzEd_Card, 3);
    put(4, 0, PosUi::Label(card, QStringLiteral("地址：")), RzEd_Address, 5);
    put(5, 0, PosUi::Label(card, QStringLiteral("备注：")), RzEd_Memo, 5);
    put(6, 0, PosUi::Label(card, QStringLiteral("提醒：")), RzMemo_Less, 5);

    auto *photoBox = new QVBoxLayout;
    photoBox->addWidget(PosUi::Label(card, QStringLiteral("==会员照片==")), 0, Qt::AlignHCenter);
    Image3 = PosUi::Label(card, QString(), "Image3");
    Image3->setFixedSize(110, 130);
    Image3->setFrameShape(QFrame::Box);
    Image3->setAlignment(Qt::AlignCenter);
    photoBox->addWidget(Image3);
    RzLab_NoUse = PosUi::Label(card, QStringLiteral("会员卡挂失或者到期"), "RzLab_NoUse");
    RzLab_NoUse->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    RzLab_NoUse->hide();
    photoBox->addWidget(RzLab_NoUse);
    photoBox->addStretch();
    // The photo box sits in grid column 6 and spans rows 0 to 6, beside every row of fields.
    grid->addLayout(photoBox, 0, 6, 7, 1);
    root->addWidget(card);

    // Lists.
    auto *split = new QSplitter(Qt::Horizontal, Body());
    split->setObjectName(QStringLiteral("RzSplitter1"));
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(PosUi::Label(left, QStringLiteral("会员消费列表")));
    DBGridEh1 = new DBGridEh(left);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击列表，可以弹出备注！"));
    DBGridEh1->SetColumns({
        {QStringLiteral("CostDate"), QStringLiteral("消费日期"), 140, QStringLiteral("yyyy-MM-dd HH:mm:ss")},
        {QStringLiteral("CostMoney"), QStringLiteral("消费金额"), 80, QStringLiteral("0.00"), GridColumn::Sum,
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("CostScore"), QStringLiteral("此次积分"), 70, QStringLiteral("0"), GridColumn::Sum,
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("CostMemo"), QStringLiteral("备注"), 200},
    });
    DBGridEh1->SetFooterCaption(QStringLiteral("合计"));
    // Rows whose ifExitGoods is 1 get a light green background; the c >= 0 test keeps a result
    // without that column from being read at a missing index.
    DBGridEh1->SetRowColour([](const db::Result &r, int row) {
        const int c = r.columnIndex(QStringLiteral("ifExitGoods"));
        return c >= 0 && r.value(row, c).asInt() == 1 ? QColor(192, 220, 192) : QColor();
    });
    ll->addWidget(DBGridEh1);
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(PosUi::Label(right, QStringLiteral("消费商品详细列表")));
    DBGridEh2 = new DBGridEh(right);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->SetColumns({
        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 140},
        {QStringLiteral("GoodsPrice"), QStringLiteral("商品单价"), 80, QStringLiteral("0.00"), GridColumn::NoFooter,
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("GoodsCount"), QStringLiteral("商品数量"), 70, QStringLiteral("0.000"), GridColumn::NoFooter,
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("SumPrice"), QStringLiteral("合计金额"), 90, QStringLiteral("0.00"), GridColumn::Sum,
         Qt::AlignRight | Qt::AlignVCenter},
    });
    DBGridEh2->SetFooterCaption(QStringLiteral("合计"));
    // Long goods names and remarks take the room the figures leave.
    DBGridEh2->SetStretchColumn(QStringLiteral("GoodsName"));
    DBGridEh1->SetStretchColumn(QStringLiteral("CostMemo"));
    rl->addWidget(DBGridEh2);
    // Each list starts at the width of its columns; room to spare goes half and half.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // Stretch 1 gives the splitter all the height the search bar and the card panel leave.
    root->addWidget(split, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    NP_DeleteCost = PopupMenu1->addAction(QStringLiteral("删除当前消费"));
    NP_DeleteCost->setObjectName(QStringLiteral("NP_DeleteCost"));
    DBGridEh1->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->View()->viewport()->mapToGlobal(p)); });
    connect(NP_DeleteCost, &QAction::triggered, this, &TFrm_HYCost::NP_DeleteCostClick);

    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_HYCost::RzBit_QueryClick);
    PosUi::OnEnter(RzEd_Query, [this] { RzBit_QueryClick(); });
    connect(RzBit_Add, &QPushButton::clicked, this, &TFrm_HYCost::RzBit_AddClick);
    connect(RzBit_ExitGoods, &QPushButton::clicked, this, &TFrm_HYCost::RzBit_ExitGoodsClick);
    connect(RzBit_ExChangeGoods, &QPushButton::clicked, this, &TFrm_HYCost::RzBit_ExChangeGoodsClick);
    connect(RzBit_Clear, &QPushButton::clicked, this, &TFrm_HYCost::RzBit_ClearClick);
    // Moving in the history reloads the goods list for the new row and rechecks whether a return
    // is allowed.
    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, &TFrm_HYCost::HistoryRowChanged);
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, &TFrm_HYCost::HistoryDoubleClicked);
}

void TFrm_HYCost::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    // Only the first show sets the buttons from the rights and resets the lists; later shows keep
    // whatever member is on screen.
    if (m_rightsApplied)
        return;
    m_rightsApplied = true;
    ApplyRightsToButtons();
    LoadHistory(kNoCardId);
    ShowPhoto(QString());
    RzEd_Query->setFocus();
}

// Each control follows its own right code; ShowCard and UpdateExitGoodsState consult the same
// codes again when they turn controls back on.
void TFrm_HYCost::ApplyRightsToButtons()
{
    RzBit_Add->setEnabled(frm_DM->HasRight(QStringLiteral("08")));
    NP_DeleteCost->setEnabled(frm_DM->HasRight(QStringLiteral("09")));
    RzBit_ExitGoods->setEnabled(frm_DM->HasRight(QStringLiteral("10")));
    RzBit_ExChangeGoods->setEnabled(frm_DM->HasRight(QStringLiteral("11")));
}

bool TFrm_HYCost::eventFilter(QObject *watched, QEvent *event)
{
    // The desk sees its keys before its controls do.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w != this && !isAncestorOf(w))
        return false;
    // While another window is modal, keys go to it, so an F-key cannot open a second dialog over
    // an open one.
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != window())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    switch (key) {
    case Qt::Key_F2:
        LoadNoCardCustomer();
        return true;
    case Qt::Key_F3:
        // F3 to F5 are taken even when their button is off, so the key never reaches the focused
        // control; they do nothing then.
        if (RzBit_Add->isEnabled())
            RzBit_AddClick();
        return true;
    case Qt::Key_F4:
        if (RzBit_ExitGoods->isEnabled())
            RzBit_ExitGoodsClick();
        return true;
    case Qt::Key_F5:
        if (RzBit_ExChangeGoods->isEnabled())
            RzBit_ExChangeGoodsClick();
        return true;
    case Qt::Key_F6:
        RzBit_ClearClick();
        return true;
    case Qt::Key_Escape:
        // The desk is a whole screen: Esc steps back to the search (then empties it),
        // never closes the desk.
        if (RzEd_Query->hasFocus() || focusWidget() == RzEd_Query)
            RzEd_Query->clear();
        RzEd_Query->setFocus();
        return true;
    default:
        return false;
    }
}

void TFrm_HYCost::LoadNoCardCustomer()
{
    LoadCardAndHistory(kNoCard);
}

void TFrm_HYCost::RzBit_QueryClick()
{
    // The member search turns the typed text into a condition fragment with parameters; "where
    // 1=1" lets that fragment be appended as it is.
    const members::SearchCondition match = members::MemberSearch(RzEd_Query->text(), kDeskSearch);
    const QString sql = QStringLiteral("select a.CodeID from T_MemberInfo a where 1=1") + match.sql
                      + QStringLiteral(" order by a.ID");
    db::Result r;
    QString code;
    try {
        // A card number typed whole is that card, whatever else contains the digits.
        code = members::ExactCard(Db(), RzEd_Query->text());
        // The broad search runs only when the text is not a whole card number, so a typed card
        // number loads that card even if other members' phone or ID numbers contain the same
        // digits.
        if (code.isEmpty())
            r = Db().query(sql, match.params);
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
        return;
    }
    // Several matches open the chooser 40 px below the memo field; one match is taken as it is;
    // none leaves the current card on screen. The QPointer is tested after Exec because the dialog
    // may be gone by then.
    if (code.isEmpty() && r.rowCount() > 1) {
        QPointer<TFrm_BackCodeName> dlg = new TFrm_BackCodeName(this);
        dlg->SearchText = RzEd_Query->text();
        const QPoint below = RzEd_Memo->mapToGlobal(QPoint(0, RzEd_Memo->height() + 40));
        dlg->Left = below.x();
        dlg->Top = below.y();
        Messages::Exec(dlg);
        if (dlg && dlg->Selected)
            code = dlg->SelCodeID;
        delete dlg;
    } else if (code.isEmpty() && r.rowCount() == 1) {
        code = r.value(0, 0).asString();
    }
    if (code.isEmpty())
        return;
    LoadCardAndHistory(code);
}

// One row per CodeID; null score, total score, history sum and balance come back as 0, so the
// asFloat reads in ShowCard never meet a null. State, kind and level names come from sub-selects.
QString TFrm_HYCost::CardSql()
{
    return QStringLiteral(
        "select CodeID,memberName,AddDate,sex,birthday,Password,memberKind,MemberPhoto,CardIfUpGrade,Remarkinfo,"
        "CurState,Tel,Mobile,IDCard,Addr,CardVailFlag,format(CardVailDate,'yyyy-MM-dd') as cardVaildDate,"
        "CDBL(IIf(isnull(memberScore),0,memberScore)) as memberScore,ID,CurState,CheapMode,cardLevel, "
        "CDBL(IIf(isnull(SumScore),0,SumScore)) as SumScore,"
        "(select stateName from D_MemberCardstate c where  a.CurState=c.stateId) as stateName,"
        "(select CardKind from D_MemberCardKind b where  a.memberKind=b.CardId) as cardKind,"
        "(select UserName from D_MemberLevel d where d.ID=a.CardLevel) as CardLevel1,"
        "iif(isnull(HisSumMoney),0,hisSumMoney) as hisSumMoney,IIF(isnull(CurMoney),0,curMoney) as curMoney  "
        "from T_MemberInfo a where 1=1  and CodeID=?");
}

// Newest first, and CostID breaks ties between equal dates, so the order is total; ReadCard
// depends on that to match its first row with the goods lines it reads.
QString TFrm_HYCost::HistorySql()
{
    return QStringLiteral(
        "select CostID,CardID,CostMoney,iif(isnull(CostScore),0,CostScore) as CostScore,"
        "CostDate,CostMemo,IfMoney,SumMoney,ifExitGoods,XJJN   from T_MemberCostInfo "
        "where CardID=? order by CostDate desc, CostID desc");
}

// ReadCard rewrites the text "a.CostID=?" in this statement, so that text must stay as it is.
QString TFrm_HYCost::GoodsLinesSql()
{
    return QStringLiteral(
        "select CardID,(select GoodsName from D_GoodsStore b where a.GoodsId=b.GoodsID) "
        "as GoodsName, GoodsPrice,GoodsDisc,GoodsCount,GoodsDiscPrice,SumPrice  "
        "from T_GoodsCostDetailInfo a  where a.CostID=?");
}

TFrm_HYCost::CardRead TFrm_HYCost::ReadCard(db::Database &d, const QString &code, bool withHistory)
{
    // Result indexes follow this order: 0 card, 1 discount text, then 2 history head and 3 first
    // goods lines when withHistory is set. The discount text is the no-discount word for rate 1,
    // otherwise the rate with two decimals, e.g. 0.9 gives "0.90".
    QVector<db::Database::Select> reads = {
        {CardSql(), {code}},
        {QStringLiteral("select IIF(rate=1,'不打',format(rate,'0.00')) from  D_MemberLevel "
                        "where ID=(select Trim(cardLevel) from T_MemberInfo where CodeID=?)"),
         {code}},
    };
    if (withHistory) {
        // The history's order is total (CostID breaks ties), so its first row is the one
        // whose goods lines the sub-select finds.
        QString head = HistorySql();
        // The leading "select " (7 characters) becomes "select top N " with N = kHistoryHead + 1;
        // were kHistoryHead 20, at most 21 rows would be read.
        head.replace(0, 7, QStringLiteral("select top %1 ").arg(kHistoryHead + 1));
        QString lines = GoodsLinesSql();
        // The goods lines' CostID comes from a sub-select that picks the newest consumption in the
        // history's order, so all four reads need only the card code as parameter.
        lines.replace(QStringLiteral("a.CostID=?"),
                      QStringLiteral("a.CostID=(select top 1 CostID from T_MemberCostInfo where CardID=? "
                                     "order by CostDate desc, CostID desc)"));
        reads.append({head, {code}});
        reads.append({lines, {code}});
    }
    const QVector<db::Result> r = d.queryAll(reads);
    CardRead read;
    read.card = r[0];
    read.rateText = ResultLines(r[1]);
    if (withHistory) {
        read.history = r[2];
        read.firstLines = r[3];
    }
    return read;
}

void TFrm_HYCost::LoadCard(const QString &code)
{
    // The card id field shows the code even when the read fails.
    RzEd_CardID->setText(code);
    CardRead read;
    try {
        // Card only: the history list is left as it is, for callers that refresh it separately.
        read = ReadCard(Db(), code, false);
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
        return;
    }
    ShowCard(code, read);
}

void TFrm_HYCost::LoadCardAndHistory(const QString &code)
{
    RzEd_CardID->setText(code);
    CardRead read;
    try {
        read = ReadCard(Db(), code, true);
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
        // The history still loads through its own query, so the list matches the code shown in the
        // card id field.
        LoadHistory(code);
        return;
    }
    ShowCard(code, read);
    ShowHistory(code, &read);
}

void TFrm_HYCost::ShowCard(const QString &code, const CardRead &read)
{
    const db::Result &r = read.card;
    // An unknown code returns before any state changes, so m_code and the cached values still
    // describe the earlier card.
    if (r.isEmpty())
        return;
    auto f = [&](const char *c) { return r.value(0, QString::fromLatin1(c)); };
    m_code = code;
    m_loaded = true;
    m_level = f("cardLevel").asString().trimmed();
    m_rateText = read.rateText;
    RzEd_CardName->setText(f("memberName").asString());
    RzEd_CardKind->setText(f("cardKind").asString());
    RzEd_CardLevel->setText(f("CardLevel1").asString());
    RzEd_Tel->setText(f("Tel").asString());
    RzEd_Mobile->setText(f("Mobile").asString());
    RzEd_Card->setText(f("IDCard").asString());
    RzEd_Address->setText(f("Addr").asString());
    RzEd_Memo->setText(f("Remarkinfo").asString());
    m_password = f("Password").asString().trimmed();
    m_balance = f("curMoney").asFloat();
    // The score is cut to a whole number by the cast; e.g. 12.7 shows as 12.
    m_score = qint64(f("memberScore").asFloat());
    m_sumScore = qint64(f("SumScore").asFloat());
    m_canUpgrade = f("CardIfUpGrade").asBool();
    m_kind = f("memberKind").asString().trimmed();
    const std::optional<cards::CardKind> kind = cards::KindOf(m_kind);

    const double his = f("hisSumMoney").asFloat();
    RzMemo_Less->clear();
    // An unknown kind gives an empty optional, which is not CountCard, so such a card is shown as
    // a money card.
    if (kind != cards::CountCard) {
        RzEd_CardMoney->setText(money::FormatMoney(m_balance));
        RzEd_CardSum->setText(money::FormatMoney(his));
        RzLab_Money->setText(QStringLiteral("当前余额："));
        RzLabel6->setText(QStringLiteral("累计消费："));
        RzMemo_Less->setPlainText(
            SaleRules::LowBalanceNotice(kind, SysSet.IfUse_Balance == QLatin1String("1"), m_balance, SysSet.LessMoney));
    } else {
        // A count card's balance and total are uses, shown without decimals; the return button is
        // turned off for it.
        RzEd_CardMoney->setText(QString::number(m_balance, 'f', 0));
        RzEd_CardSum->setText(QString::number(his, 'f', 0));
        RzLab_Money->setText(QStringLiteral("剩余次数："));
        RzLabel6->setText(QStringLiteral("累计次数："));
        RzBit_ExitGoods->setEnabled(false);
    }

    const QString today = Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
    // Blocking depends on the card state, the validity flag and the validity date compared with
    // today's date as text.
    m_blocked = SaleRules::CardBlocked(f("CurState").asString(), f("CardVailFlag").asBool(),
                                       f("cardVaildDate").asString(), today);
    if (m_blocked) {
        RzBit_Add->setEnabled(false);
        RzBit_ExitGoods->setEnabled(false);
        RzBit_ExChangeGoods->setEnabled(false);
        RzLab_NoUse->show();
    } else {
        RzLab_NoUse->hide();
        RzBit_Add->setEnabled(frm_DM->HasRight(QStringLiteral("08")));
        // Return is turned back on only when it is off, the right is held and the card is not a
        // count card, undoing what an earlier blocked or count card switched off.
        if (!RzBit_ExitGoods->isEnabled() && frm_DM->HasRight(QStringLiteral("10")) && kind != cards::CountCard)
            RzBit_ExitGoods->setEnabled(true);
        if (code == kNoCard)
            RzBit_ExChangeGoods->setEnabled(false);
        else if (!RzBit_ExChangeGoods->isEnabled() && frm_DM->HasRight(QStringLiteral("11")))
            RzBit_ExChangeGoods->setEnabled(true);
    }
    RzEd_Score->setText(QString::number(m_score));
    RzEd_State->setText(f("stateName").asString());
    ShowPhoto(f("MemberPhoto").asString().trimmed());
    // The search shows the card on screen, selected, so the next card typed replaces it.
    RzEd_Query->setText(m_code);
    RzEd_Query->selectAll();
    RzEd_Query->setFocus();
}

void TFrm_HYCost::ShowPhoto(const QString &file)
{
    // No file name means default.jpg in AppPath; others are looked up under its Picture folder.
    const QString path = file.isEmpty() ? AppPath + QStringLiteral("default.jpg")
                                        : AppPath + QStringLiteral("Picture/") + file;
    QPixmap pix;
    if (QFile::exists(path) && pix.load(path))
        Image3->setPixmap(pix.scaled(Image3->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Image3->clear();
}

void TFrm_HYCost::LoadHistory(const QString &code)
{
    ShowHistory(code, nullptr);
}

void TFrm_HYCost::ShowHistory(const QString &code, const CardRead *read)
{
    // Remembered so that the dialogs' ReloadDeskHistory and later refreshes reopen the same
    // member's list.
    m_historyCode = code;
    // A count card's consumptions are uses, whole numbers; other cards spend money.
    DBGridEh1->SetColumnFormat(QStringLiteral("CostMoney"),
                               m_kind == QLatin1String("3") ? QStringLiteral("0") : QStringLiteral("0.00"));
    {
        // Blocking signals keeps the reload from firing HistoryRowChanged, which would query goods
        // lines the card read may already hold.
        const QSignalBlocker block(DBGridEh1);
        // A short history is shown as read; a long one is read as the list scrolls.
        if (read && read->wholeHistory())
            DBGridEh1->SetResult(read->history);
        else
            DBGridEh1->OpenQuery(HistorySql(), {code});
        DBGridEh1->SetCurrentRow(0);
    }
    // The lines read with the card belong to the history's first row; the list shows
    // another first when the operator sorted it by a title.
    if (read && DBGridEh1->HasRows() && read->history.rowCount() > 0
        && DBGridEh1->Value(QStringLiteral("CostID")).asString() == read->history.value(0, QStringLiteral("CostID")).asString()) {
        // The preloaded lines match the current row, so no second query is needed.
        DBGridEh2->SetResult(read->firstLines);
        UpdateExitGoodsState();
        return;
    }
    // No read, an empty history or a different first row: the lines are queried for the current
    // row.
    HistoryRowChanged();
}

void TFrm_HYCost::HistoryRowChanged()
{
    db::Result lines;
    if (DBGridEh1->HasRows()) {
        try {
            // A failed query is passed over and leaves the goods list empty, as does a history
            // without rows.
            lines = Db().query(GoodsLinesSql(), {DBGridEh1->Value(QStringLiteral("CostID")).asString()});
        } catch (const db::DbError &) {
        }
    }
    DBGridEh2->SetResult(lines);
    UpdateExitGoodsState();
}

bool TFrm_HYCost::IsReturnRecord() const
{
    // Only stored-value returns carry the mark; a discount-card return shows by its
    // negative amount. Returning a return would book a sale.
    return DBGridEh1->Value(QStringLiteral("ifExitGoods")).asInt() == 1
           || DBGridEh1->Value(QStringLiteral("CostMoney")).asFloat() < 0;
}

void TFrm_HYCost::UpdateExitGoodsState()
{
    if (DBGridEh1->HasRows() && IsReturnRecord()) {
        RzBit_ExitGoods->setEnabled(false);
        return;
    }
    // With no card loaded only the right counts; once one is, a blocked card or a count card keeps
    // return off. A return row already turned it off above.
    const bool cardAllows = !m_loaded || (!m_blocked && cards::KindOf(m_kind) != cards::CountCard);
    RzBit_ExitGoods->setEnabled(frm_DM->HasRight(QStringLiteral("10")) && cardAllows);
}

void TFrm_HYCost::HistoryDoubleClicked(int row)
{
    const QString memo = DBGridEh1->Value(row, QStringLiteral("CostMemo")).asString();
    // Rows with an empty memo show nothing.
    if (!memo.isEmpty())
        Messages::Show(memo, QApplication::applicationDisplayName(), Messages::Icon::None);
}

bool TFrm_HYCost::CheckCardChosen()
{
    // The card id field is the mark of a chosen member; the load methods set it and
    // RzBit_ClearClick empties it.
    if (!RzEd_CardID->text().isEmpty())
        return true;
    Messages::Info(QStringLiteral("请选择会员！"));
    RzEd_Query->setFocus();
    return false;
}

void TFrm_HYCost::RzBit_AddClick()
{
    if (!CheckCardChosen())
        return;
    // The password is asked only when the setting IfInputPW is "1" and the card has a password.
    if (SysSet.IfInputPW == QLatin1String("1") && !m_password.isEmpty()
        && !TFrm_PutOutPassWord::Ask(m_password, this))
        return;
    bool saved = false;
    if (cards::KindOf(m_kind) != cards::CountCard) {
        QPointer<TFrm_CostCardMoney> dlg = new TFrm_CostCardMoney(this);
        dlg->CardCode = m_code;
        // The no-discount word becomes rate "1" for the dialog; any other text is passed on as
        // read.
        dlg->MemberRate = m_rateText == QStringLiteral("不打") ? QStringLiteral("1") : m_rateText;
        dlg->Balance = m_balance;
        dlg->MemberKind = m_kind;
        dlg->SumScoreBefore = double(m_sumScore);
        dlg->CanUpgrade = m_canUpgrade;
        dlg->LevelID = m_level;
        // The dialog gets a way to reload the desk's history itself; here the desk reloads only
        // the card.
        dlg->ReloadDeskHistory = [this] { LoadHistory(m_historyCode); };
        dlg->RzEd_CardID->setText(RzEd_CardID->text());
        dlg->RzEd_CardName->setText(RzEd_CardName->text());
        dlg->RzEd_CardMoney->setText(RzEd_CardMoney->text());
        dlg->RzEd_CardLevel->setText(RzEd_CardLevel->text());
        dlg->RzEd_CardSum->setText(RzEd_CardSum->text());
        Messages::Exec(dlg);
        // The dialog may be destroyed during Exec; the QPointer then reads as null, and deleting
        // null does nothing.
        saved = dlg && dlg->Saved;
        delete dlg;
    } else {
        QPointer<TFrm_CostCardCount> dlg = new TFrm_CostCardCount(this);
        dlg->CardCode = m_code;
        dlg->Balance = m_balance;
        dlg->ReloadDeskHistory = [this] { LoadHistory(m_historyCode); };
        dlg->RzEd_CardID->setText(RzEd_CardID->text());
        dlg->RzEd_CardName->setText(RzEd_CardName->text());
        dlg->RzEd_CardMoney->setText(RzEd_CardMoney->text());
        dlg->RzEd_CardSum->setText(RzEd_CardSum->text());
        Messages::Exec(dlg);
        saved = dlg && dlg->Saved;
        delete dlg;
    }
    if (saved)
        LoadCard(m_code);
}

void TFrm_HYCost::RzBit_ExitGoodsClick()
{
    if (!CheckCardChosen())
        return;
    if (!DBGridEh1->HasRows()) {
        Messages::Info(QStringLiteral("此会员没有消费，不能退货！"));
        return;
    }
    // A return row is left alone: returning a return would book a sale.
    if (IsReturnRecord())
        return;
    QPointer<TFrm_CostCardMoney_Exit> dlg = new TFrm_CostCardMoney_Exit(this);
    dlg->CardCode = m_code;
    dlg->MemberKind = m_kind;
    dlg->RzEd_CardID->setText(RzEd_CardID->text());
    dlg->RzEd_CardName->setText(RzEd_CardName->text());
    dlg->RzEd_CardMoney->setText(RzEd_CardMoney->text());
    dlg->RzEd_CardLevel->setText(RzEd_CardLevel->text());
    dlg->RzEd_CardSum->setText(RzEd_CardSum->text());
    dlg->RzEd_CostDate->setText(
        FormatFieldText(DBGridEh1->Value(QStringLiteral("CostDate")), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The dialog lists the lines of this consumption, the history's current row.
    dlg->SaleCostID = DBGridEh1->Value(QStringLiteral("CostID")).asString();
    Messages::Exec(dlg);
    const bool saved = dlg && dlg->Saved;
    delete dlg;
    if (saved) {
        LoadCard(m_code);
        LoadHistory(m_historyCode);
    }
}

void TFrm_HYCost::RzBit_ExChangeGoodsClick()
{
    if (!CheckCardChosen())
        return;
    QPointer<TFrm_SocreExGoods> dlg = new TFrm_SocreExGoods(this);
    dlg->CardCode = m_code;
    dlg->MemberScore = m_score;
    dlg->RzEd_CardID->setText(RzEd_CardID->text());
    dlg->RzEd_CardName->setText(RzEd_CardName->text());
    // The dialog's money field shows the score, the currency of an exchange.
    dlg->RzEd_CardMoney->setText(QString::number(m_score));
    Messages::Exec(dlg);
    delete dlg;
    // The card is read again whatever the dialog did, so the score shown is always fresh
    // afterwards.
    LoadCard(m_code);
}

void TFrm_HYCost::RzBit_ClearClick()
{
    // The history is reset first; every QLineEdit under Body is then emptied, the card id
    // included, so CheckCardChosen refuses until another member is loaded.
    LoadHistory(kNoCardId);
    for (QLineEdit *e : Body()->findChildren<QLineEdit *>())
        e->clear();
    ShowPhoto(QString());
    RzMemo_Less->clear();
    RzLab_NoUse->hide();
}

void TFrm_HYCost::NP_DeleteCostClick()
{
    if (!DBGridEh1->HasRows() || DBGridEh1->CurrentRow() < 0)
        return;
    const QString costId = DBGridEh1->Value(QStringLiteral("CostID")).asString();
    // A deletion that would be refused is refused before the question.
    QString refusal;
    try {
        // A refusal found here is shown without asking; a failed check is passed over, since the
        // deletion reports its own error.
        refusal = DeskChecks::DeletionRefusal(Db(), costId);
    } catch (const db::DbError &) {
        // The deletion itself reports what went wrong.
    }
    if (!refusal.isEmpty()) {
        Messages::Info(refusal);
        return;
    }
    if (!Messages::AskToDelete(Reversal::kQuestion, this))
        return;
    Reversal::Result r = Reversal::Run(Db(), costId);
    // A refusal for a score shortfall asks the operator once more with its message, and a yes runs
    // the reversal again with its third argument true.
    if (r.status == PosOutcome::Refused && r.scoreShortfall > 0) {
        if (!Messages::AskToDelete(r.message, this))
            return;
        r = Reversal::Run(Db(), costId, true);
    }
    if (!r.ok()) {
        PosUi::ShowOutcome(r);
        return;
    }
    // The card and the history are read again so the balance and the list no longer show the
    // removed consumption.
    LoadCard(m_code);
    LoadHistory(m_historyCode);
}
