#pragma once
// Every window of the program and its data module, made once at start and freed at the end.
#include <QStringList>

// Creates the data module and every window once, in the fixed start-up order, from the command line
// `args` (without the program name). DestroyForms frees them again in reverse order.
void CreateForms(const QStringList& args);
void DestroyForms();
