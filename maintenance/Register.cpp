/*
 * Registers two screens by name with their factories; the log viewer also gets an opening hook.
 */
#include "Register.h"
#include "Ut_BackUpRecover.h"
#include "Ut_LogManage.h"
#include "core/ScreenRegistry.h"

void RegisterMaintenanceScreens()
{
    Screens::Register(QStringLiteral("TFrm_LogManage"), [](QWidget *parent) { return new TFrm_LogManage(parent); },
                      [](TfrmDialog *d) {
                          auto *s = static_cast<TFrm_LogManage *>(d);
                          // Shown first, then queried, so it opens with its results.
                          s->show();
                          s->RzBit_QueryClick();
                      });
    Screens::Register(QStringLiteral("TFrm_BackUpRecover"),
                      [](QWidget *parent) { return new TFrm_BackUpRecover(parent); });
}
