// retefuente: the payroll application's command line.
int main() { return 0; }
