#pragma once

namespace standin {

class Db;

// Creates the schema (idempotent).
void applySchema(Db &db);
// The demo shop "BR01" with its owner, an employee, clients, cloths and settings. Idempotent.
void seedDemo(Db &db);

}  // namespace standin
