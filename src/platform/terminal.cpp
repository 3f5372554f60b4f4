#include "platform/pc.h"
int pcStartTerminal() { return 1; }
void pcStop() {}
