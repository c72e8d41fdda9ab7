// The Browse handler. The dialog object lives for this one click only.
#include "window/Browse.h"

#include "file_dialog/QDialog.h"
#include "window/Controls.h"

namespace tarvane {

void browseForPath(Toolkit& toolkit, CommonDialogs& dialogs) {
    QDialog dialog(dialogs);
    dialog.setOwnerhWnd(static_cast<std::int32_t>(toolkit.windowHandle()));
    const Text chosen = dialog.ShowOpen();
    // The result holds the path, a NUL and the rest of the dialog's buffer. A Win32 EDIT shows
    // only the part before the NUL; it is cut here so that every toolkit holds the same text.
    toolkit.setText(Txt_Path, TextView(chosen).substr(0, chosen.find(u'\0')));
}

}  // namespace tarvane
