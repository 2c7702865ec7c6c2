#include "Register.h"
#include "Ut_ReportManage.h"
#include "Ut_ReportSet.h"

#include "core/DBGridEh.h"
#include "core/Messages.h"
#include "core/ScreenRegistry.h"
#include "platform/report/PreviewWindow.h"

void RegisterReportScreens()
{
    report::PreviewHooks hooks;
    hooks.exec = [](QDialog *dialog) { return Messages::Exec(dialog); };
    hooks.notice = [](const QString &text) { Messages::Info(text); };
    report::SetPreviewHooks(hooks);

    Screens::Register(QStringLiteral("TFrm_ReportManage"), [](QWidget *parent) { return new TFrm_ReportManage(parent); });
    Screens::Register(
        QStringLiteral("TFrm_ReportSet"), [](QWidget *parent) { return new TFrm_ReportSet(parent); },
        [](TfrmDialog *screen) {
            auto *d = static_cast<TFrm_ReportSet *>(screen);
            d->SetDefinition({QStringLiteral("T_MemberInfo"), QStringLiteral("T_MemberInfo"), QStringLiteral("a"),
                              QString(), QStringLiteral("会 员 基 本 信 息"),
                              QStringLiteral("会员卡类型：-所有类型-    会员卡级别:-所有级别-        办卡时间 从：2026-01-01到2026-12-31")});
        });
}
