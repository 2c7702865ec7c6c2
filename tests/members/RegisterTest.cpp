/*
 * Checks the member screen registry. After RegisterMemberScreens, each listed name creates a
 * screen whose object name matches it; the screen runs its demo setup if it has one, then is shown
 * and rendered. The test also checks which screens are MDI children and the capture dialog's
 * message when no camera is present.
 */
#include "MembersFixture.h"

#include "core/DialogUnit.h"
#include "core/ScreenRegistry.h"
#include "members/Register.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <memory>

TEST_F(MembersTest, EveryScreenIsRegisteredAndOpensWithItsDemoState)
{
    // A member is seeded so screens that load members have a row to show.
    AddMember({.card = "1001", .name = "张三", .money = 120});
    RegisterMemberScreens();
    for (const char *name : {"TFrm_HYCardSet", "TFrm_HYManage", "TFrm_MemberAdd", "TFrm_TakePhoto", "TFrm_BackMemberCode",
                             "TFrm_PutOutPassWord", "Tfrm_ChangeCard", "TFrm_CardCost", "TFrm_AutoPay",
                             "TFrm_DiscToCostCard", "TFrm_CZManage", "TFrm_CardCostTZ"}) {
        std::unique_ptr<TfrmDialog> screen(Screens::Create(QString::fromLatin1(name)));
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_EQ(screen->objectName(), QString::fromLatin1(name));
        // Not every screen has a setup; those without one open as created.
        if (auto setup = Screens::SetupFor(QString::fromLatin1(name)))
            setup(screen.get());
        screen->show();
        // A null grab would mean the screen could not be rendered.
        EXPECT_FALSE(screen->grab().isNull()) << name;
    }
    // Full-screen screens are MDI children; the rest are dialogs.
    EXPECT_TRUE(std::unique_ptr<TfrmDialog>(Screens::Create("TFrm_HYManage"))->IsChildScreen());
    EXPECT_TRUE(std::unique_ptr<TfrmDialog>(Screens::Create("TFrm_HYCardSet"))->IsChildScreen());
    EXPECT_TRUE(std::unique_ptr<TfrmDialog>(Screens::Create("TFrm_CZManage"))->IsChildScreen());
    EXPECT_FALSE(std::unique_ptr<TfrmDialog>(Screens::Create("TFrm_CardCost"))->IsChildScreen());
    // Without a camera the capture dialog says so instead of failing.
    if (QMediaDevices::videoInputs().isEmpty()) {
        EXPECT_TRUE(messages.wasShown(QStringLiteral("没有摄像设备或者设备不正常！请检查...")));
    }
}
