// Endpoints for finding and editing a client.
#include "routes.h"

namespace standin {

void addEditClientRoutes(Router &router) { (void)router; }

}  // namespace standin
