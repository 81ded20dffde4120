#pragma once

#include <string>

namespace standin {

class Db;

// Creates the schema (idempotent).
void applySchema(Db &db);
// The demo shop "BR01" with its owner, an employee, clients, cloths and settings, and a second
// shop "2002" without users (to register in). Idempotent.
void seedDemo(Db &db);
// The demo shop grown to at least `clients` clients (each with a full record) and `bills` bills
// (of the last seven days, one line each, linked to those clients in turn): the big shop that
// benches and tests open whole lists of. Runs after seedDemo; rows already there count.
void growDemoShop(Db &db, int clients, int bills);
// The demo's image files (shop logo, owner's photo) in the served-files folder. Idempotent.
void seedDemoFiles(const std::string &filesDir);

}  // namespace standin
