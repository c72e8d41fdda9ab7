// The Click handler of the Browse button Btn_Open: the path chosen in the Open dialog goes into
// Txt_Path. Toolkit-neutral: the dialog is reached through CommonDialogs.
#pragma once

#include "platform/CommonDialogs.h"
#include "platform/Toolkit.h"

namespace tarvane {

// A fresh QDialog owned by the main window, ShowOpen, and its result into Txt_Path: the chosen
// file's full path, or the empty text after a cancel or an error.
void browseForPath(Toolkit& toolkit, CommonDialogs& dialogs);

}  // namespace tarvane
