// Tests of the client endpoints (table).
#include <gtest/gtest.h>

#include "server_fixture.h"
