// Tests of the client endpoints (new).
#include <gtest/gtest.h>

#include "server_fixture.h"
