#include "tests/support/fixture.h"

namespace fixture {}
