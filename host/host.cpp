// The binding of a Host to a thread: one pointer per thread, in this shared
// library, so that the application binds and the add-on finds the same.
#include "host/host.h"

namespace host {

namespace {
thread_local Host* tBound = nullptr;
}

Host* boundHost() { return tBound; }
void bindHost(Host* h) { tBound = h; }

}  // namespace host
