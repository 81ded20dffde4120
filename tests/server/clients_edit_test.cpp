// Tests of the client endpoints (edit).
#include <gtest/gtest.h>

#include "server_fixture.h"
