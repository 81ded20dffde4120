#pragma once

#include <string>

namespace standin {

class Db;

// Creates the schema (idempotent).
void applySchema(Db &db);
// The demo shop "BR01" with its owner, an employee, clients, cloths and settings, and a second
// shop "2002" without users (to register in). Idempotent.
void seedDemo(Db &db);
// The demo's image files (shop logo, owner's photo) in the served-files folder. Idempotent.
void seedDemoFiles(const std::string &filesDir);

}  // namespace standin
