// The process's one instance of the GLO: and SYF: globals: this library is
// shared, so that the application and the add-on it loads see the same.
#include "host/globals.h"

namespace host {

GloValues GLO;
SyfValues SYF;

}  // namespace host
