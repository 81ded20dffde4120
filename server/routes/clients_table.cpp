// Endpoints for the shop's client list.
#include "routes.h"

namespace standin {

void addClientTableRoutes(Router &router) { (void)router; }

}  // namespace standin
