/*
 * Builds the report menu: a 3-by-3 table of entries becomes a centred grid of large buttons, with
 * empty slots skipped. Each button opens the report screen named in its entry. Screens are looked
 * up in the screen registry, so a name with no registered screen only shows a 'not yet open'
 * message.
 */
#include "Ut_ReportManage.h"

#include "core/Messages.h"
#include "core/ScreenRegistry.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
struct Entry {
    const char *name;
    const char *caption;
    const char *hint;
    const char *screen;
};
// The table is row-major, and the null entries leave the corners of the middle row empty. The
// seven non-null entries must stay in the same order as the member pointers in targets.
const Entry kEntries[3][3] = {
    {{"RzBmpButton1", "会员基本信息", "会员基本信息的统计报表", "TFrm_ReportMemberInfo"},
     {"RzBmpButton2", "会员消费信息", "会员消费的统计报表", "TFrm_ReportSpendInfo"},
     {"RzBmpButton3", "会员充值信息", "会员充值的统计报表", "TFrm_ReportCostInfo"}},
    {{nullptr, nullptr, nullptr, nullptr},
     {"RzBMP_ZHTJ", "综合统计", "统计一段时间内会员的消费情况", "TFrm_CollectSum"},
     {nullptr, nullptr, nullptr, nullptr}},
    {{"RzBmpButton4", "兑换商品统计", "会员兑换商品统计报表", "TFrm_ReportExGoods"},
     {"RzBmpButton5", "库存商品统计", "库存商品统计（包括商品库存、进退货统计）报表", "TFrm_ReportScoreGoods"},
     {"RzBmpButton6", "消费商品统计", "会员消费商品统计报表", "TFrm_ReportSpendGoods"}},
};
} // namespace

TFrm_ReportManage::TFrm_ReportManage(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ReportManage"));
    SetTitle(QStringLiteral("处理各种信息报表"));
    SetChildScreen(true);
    Panel2->hide();

    auto *outer = new QVBoxLayout(Body());
    outer->addStretch();
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(60);
    grid->setVerticalSpacing(40);
    // This list is filled in the order the loop meets non-null entries, so its order and count
    // must match kEntries.
    QPushButton **targets[] = {&RzBmpButton1, &RzBmpButton2, &RzBmpButton3, &RzBMP_ZHTJ,
                             &RzBmpButton4, &RzBmpButton5, &RzBmpButton6};
    int next = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Entry &e = kEntries[r][c];
            if (!e.name)
                continue;
            auto *b = new QPushButton(QString::fromUtf8(e.caption), Body());
            b->setObjectName(QString::fromLatin1(e.name));
            b->setToolTip(QString::fromUtf8(e.hint));
            b->setFixedSize(180, 110);
            b->setStyleSheet(QStringLiteral(
                "QPushButton { color: white; font-family: 宋体; font-weight: bold; font-size: 16px;"
                " border-radius: 10px; border: 2px solid rgb(40,80,140);"
                " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(92,146,214), stop:1 rgb(36,86,160)); }"
                "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                " stop:0 rgb(118,170,232), stop:1 rgb(52,108,186)); }"));
            const QString screen = QString::fromLatin1(e.screen);
            // The screen name is captured by value, so each button keeps its own name.
            connect(b, &QPushButton::clicked, this, [this, screen] { OpenReport(screen); });
            grid->addWidget(b, r, c, Qt::AlignCenter);
            *targets[next++] = b;
        }
    }
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addLayout(grid);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
}

void TFrm_ReportManage::OpenReport(const QString &className)
{
    if (!Screens::Has(className)) {
        Messages::Info(QStringLiteral("该功能尚未开放"));
        return;
    }
    // The screen is parented to the menu and also owned by the unique_ptr, which deletes it once
    // the modal run returns.
    std::unique_ptr<TfrmDialog> screen(Screens::Create(className, this));
    Messages::Exec(screen.get());
}
