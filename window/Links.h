// The web links of the main window: Btn_About and Btn_SoftCustom open the maker's pages through
// the shell. Toolkit-neutral: sees the window through WindowOps and Toolkit.
#pragma once

#include "operations/WindowOps.h"
#include "platform/Shell.h"
#include "platform/Toolkit.h"

namespace tarvane {

// Click of Btn_About: the author line into the status line (status-line rule applied), then
// AuthorPageAddress opened.
void showAuthor(WindowOps& window, Toolkit& toolkit, Shell& shell);

// Click of Btn_SoftCustom: CustomPageAddress opened; the status line is left as it was.
void openCustomPage(Toolkit& toolkit, Shell& shell);

}  // namespace tarvane
