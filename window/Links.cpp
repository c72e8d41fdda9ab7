// The two link handlers. Neither waits for the browser, and neither reports anything about the
// request: what the shell answers is ignored, and a shell that cannot be reached is too.
#include "window/Links.h"

#include "base/Failure.h"
#include "base/Texts.h"
#include "window/Pages.h"

namespace tarvane {

namespace {

void openPage(Toolkit& toolkit, Shell& shell, TextView address) {
    const std::intptr_t owner = toolkit.windowHandle();
    try {
        shell.open(owner, u"open", address, u"", u"", kShow);
    } catch (const Failure&) {
        // The links show nothing, not even that the shell is missing.
    }
}

}  // namespace

void showAuthor(WindowOps& window, Toolkit& toolkit, Shell& shell) {
    showStatus(window, texts::kAuthorLine);
    openPage(toolkit, shell, AuthorPageAddress);
}

void openCustomPage(Toolkit& toolkit, Shell& shell) {
    openPage(toolkit, shell, CustomPageAddress);
}

}  // namespace tarvane
