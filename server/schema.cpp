#include "db.h"
#include "schema_sql.h"
#include "seed.h"

namespace standin {

void applySchema(Db &db) { db.execScript(kSchemaSql); }

}  // namespace standin
