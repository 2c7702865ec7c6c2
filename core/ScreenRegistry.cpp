/*
 * Keeps one process-wide table from class name to a screen creator and an optional screenshot
 * setup, written by Register and read by Has, Create, SetupFor and Names; two further slots hold
 * callbacks that ApplyRights and RemindersDue call only while they are set.
 */
#include "ScreenRegistry.h"
#include "DialogUnit.h"

#include <QMap>

namespace Screens {

namespace {
struct Entry {
    Factory factory;
    ScreenshotSetup setup;
};
// Function-local statics are built on first use, so registration from other files' start-up code
// does not depend on initialisation order.
QMap<QString, Entry> &registry()
{
    static QMap<QString, Entry> map;
    return map;
}
std::function<void()> &applyRightsFn()
{
    static std::function<void()> fn;
    return fn;
}
std::function<bool()> &remindersDueFn()
{
    static std::function<bool()> fn;
    return fn;
}
} // namespace

void Register(const QString &className, Factory factory, ScreenshotSetup setup)
{
    // A second registration under the same name replaces the first.
    registry().insert(className, Entry{std::move(factory), std::move(setup)});
}

bool Has(const QString &className)
{
    return registry().contains(className);
}

TfrmDialog *Create(const QString &className, QWidget *parent)
{
    auto it = registry().constFind(className);
    if (it == registry().constEnd())
        return nullptr;
    TfrmDialog *screen = it->factory(parent);
    if (screen && screen->objectName().isEmpty())
        screen->setObjectName(className);
    return screen;
}

ScreenshotSetup SetupFor(const QString &className)
{
    return registry().value(className).setup;
}

QStringList Names()
{
    return registry().keys();
}

void SetApplyRights(std::function<void()> fn)
{
    applyRightsFn() = std::move(fn);
}

void ApplyRights()
{
    if (applyRightsFn())
        applyRightsFn()();
}

void SetRemindersDue(std::function<bool()> fn)
{
    remindersDueFn() = std::move(fn);
}

bool RemindersDue()
{
    return remindersDueFn() && remindersDueFn()();
}

} // namespace Screens
