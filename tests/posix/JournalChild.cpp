// journal_child: one start of the program over the Linux file layer and the user's state folder
// (XDG_STATE_HOME), on the in-memory toolkit, for tests that kill it. "run FOLDER EXTENSION"
// searches the folder and adds the extension to every file; "undo" undoes the last run. Prints the
// status line it ends with.
#include <cstdio>
#include <string>

#include "app/ModelProgram.h"
#include "platform/posix/Files.h"
#include "platform/posix/StateStore.h"

int main(int argc, char** argv) {
    using namespace tarvane;
    const std::string action = argc > 1 ? argv[1] : "";
    if (!((action == "run" && argc == 4) || (action == "undo" && argc == 2))) {
        std::fprintf(stderr, "usage: journal_child run FOLDER EXTENSION | journal_child undo\n");
        return 2;
    }
    posix::Files files;
    posix::StateStore state;
    ModelProgram program({.files = &files, .state = &state});
    model::Toolkit& toolkit = program.toolkit;
    Frm_Main& main = program.window;
    main.start();
    if (action == "run") {
        toolkit.type(Txt_Path, textFromUtf8(argv[2]));
        toolkit.click(Btn_Search);
        toolkit.click(Opt_AddExt);
        toolkit.type(Txt_Ext, textFromUtf8(argv[3]));
        toolkit.click(Btn_Start);
    } else {
        // As the toolkit calls the window when the list's menu item is chosen; the cast reaches
        // the window's private base, as the toolkit's pointer to it does.
        ((WindowEvents&)main).onUndo();
    }
    std::printf("%s\n", utf8ForDisplay(toolkit.control(lbl_State).text).c_str());
    return 0;
}
