// The program's icon as the login, disclaimer and mini windows show it on the desktop.
#pragma once

#include "platform/Bitmap.h"

// The icon file zpclt.ini [PIC] main-ico names, else img/main.ico beside the program (also when the
// named one does not load); null when neither loads. The caller destroys it.
HICON LoadMainIcon();
