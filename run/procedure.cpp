// SRFSM: the add-on's only export, one run of the semiannual calculation.
extern "C" void SRFSM(void) {}
