#pragma once
// A seeded random run of the counter's operations (registration, recharge, correction,
// transfer, conversion, the four payment paths, count use, return, exchange, deletion,
// stock movements, goods renames, and requests that must be refused), each checked
// against a small model of every balance, use count, score and stock that knows the
// shop's rules but none of the program's code. Shared by the model test and its longer
// benchmark run.

#include "platform/db/Database.h"

#include <QString>
#include <functional>

namespace model {

struct RunResult {
    int steps = 0;          // operations run
    int refused = 0;        // of them refused, as the model expected
    QString mismatch;       // the first difference from the model; empty when none
};

// Runs `steps` operations chosen by `seed` on a database made from the delivered file
// (the operator logged in). The books are checked every `booksEvery` steps and at the end.
RunResult Run(db::Database &db, quint32 seed, int steps, int booksEvery = 50);

} // namespace model
