#pragma once
// The scalar functions Jet statements call, registered on a connection: iif, isnull
// (as jet_isnull), cdbl, clng, round, cstr, instr, the operators the translator turns
// into calls (jet_add, jet_concat, jet_mod, jet_intdiv, jet_pow), right, ucase, lcase,
// and those of JetDates.h, JetFormat.h and JetLike.h.

struct sqlite3;

namespace db::jet {

void registerFunctions(sqlite3 *db);

} // namespace db::jet
