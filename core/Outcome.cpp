#include "Outcome.h"
#include "Messages.h"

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
    }
    return false;
}
