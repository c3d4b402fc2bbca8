// zelkor: the Zelkor host's window.
#include "gui/ZelkorApp.h"

wxIMPLEMENT_APP(CZelkorApp);
