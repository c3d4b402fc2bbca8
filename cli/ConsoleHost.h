// Console host of CZelkorDlg: texts on standard output, boxes answered by options or the terminal.
#pragma once

#include "app/ZelkorHost.h"
