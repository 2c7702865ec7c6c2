/*
 * Turns each Outcome status into the notice, error or warning the clerk sees, and makes the random
 * keys that let a repeated operation be recognised.
 */
#include "Outcome.h"
#include "Messages.h"

#include <QUuid>

bool ShowOutcome(const Outcome &outcome, const QString &failure)
{
    switch (outcome.status) {
    case Outcome::Stored:
        return true;
    case Outcome::Refused:
        Messages::Info(outcome.message);
        return false;
    case Outcome::Failed:
        Messages::Error(failure + outcome.message);
        return false;
    case Outcome::Unknown:
        Messages::Warn(kMaybeStored);
        return false;
    }
    return false;
}

QString NewOperationKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
