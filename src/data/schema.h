#pragma once

#include <QStringList>

namespace tarvona::data {

class Database;

// Creates the tables of a new database.
void createSchema(Database& db);
// Adds what later versions need (indexes) when missing, so older databases keep working.
void upgradeSchema(Database& db);
// Makes the numbering columns unique, so two desks on one server cannot save the same number. A
// table whose rows already repeat a number keeps working without; returns those tables.
QStringList addUniqueKeys(Database& db);

} // namespace tarvona::data
