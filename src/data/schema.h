#pragma once

namespace tarvona::data {

class Database;

// Creates the tables of a new database.
void createSchema(Database& db);
// Adds what later versions need (indexes) when missing, so older databases keep working.
void upgradeSchema(Database& db);

} // namespace tarvona::data
