// Endpoints for adding a client.
#include "routes.h"

namespace standin {

void addNewClientRoutes(Router &router) { (void)router; }

}  // namespace standin
