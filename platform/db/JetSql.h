#pragma once
// The Jet SQL dialect on SQLite: a translator for what functions cannot express, and
// the scalar functions that Jet statements call. This header gathers the layer's parts:
// JetLexer / JetTranslator (statements), JetFunctions with JetDates, JetFormat and
// JetLike (functions), JetValues (what the functions share).
//
// Choices where Jet and SQLite differ:
// - Text comparison ignores case: columns are declared COLLATE NOCASE, and a comparison
//   in which neither side is a plain column gets COLLATE NOCASE (ASCII letters fold;
//   letters without case, such as Chinese, compare as they are). LIKE, InStr fold all
//   Unicode letters.
// - "+" concatenates two texts and adds two numbers; a date text plus a number moves
//   the date by days; a numeric text plus a number adds; any other text plus a number
//   concatenates. Null on either side gives Null. "&" concatenates, Null counting as "".
// - Division is never integer division (7/2 = 3.5); a division by zero gives Null.
// - Date texts whose day overflows its month ("2026-02-29") roll into the next month
//   (2026-03-01), as Jet's DateSerial does; a text that is not a date at all gives Null
//   in the date functions and is returned unchanged by format().
// - TOP n becomes LIMIT n: rows tied with the n-th are not added.
// - CDbl(Null) gives Null instead of failing the whole statement.
//
// On a PostgreSQL server (JetTranslator with Dialect::Postgres, PgSession, PgSchema) the
// same choices hold through citext columns, timestamp columns, the yesno domain and the
// jet_* functions of JetPostgres.sql.

#include "JetDates.h"        // setClock: the clock behind now()
#include "JetFormat.h"       // formatValue: format() for display code
#include "JetFunctions.h"    // registerFunctions: every function on a connection
#include "JetTranslator.h"   // translate: one statement to SQLite
