// The model program: the main window over the in-memory backends, built in this one place for the
// unit tests, the fuzz targets and the benchmarks. Sees the window and the model backend only.
#pragma once

#include "platform/model/Clock.h"
#include "platform/model/CommonDialogs.h"
#include "platform/model/Files.h"
#include "platform/model/Shell.h"
#include "platform/model/StateStore.h"
#include "platform/model/Toolkit.h"
#include "window/Frm_Main.h"

namespace tarvane {

// What a caller may choose of the model program. A part given here is used in place of the
// program's own: a failure switch, files or a state folder that outlast one start of the program,
// or that come from another backend (the real file layer under the in-memory toolkit).
struct ModelParts {
    // The modelled file system's separator: "\" models Windows, "/" Linux.
    char16_t separator = u'\\';
    model::FailureSwitch* failures = nullptr;
    Files* files = nullptr;
    StateStore* state = nullptr;
};

class ModelProgram {
  private:
    // Declared first: every backend below counts its calls on a switch, this one unless the parts
    // gave another.
    model::FailureSwitch m_ownFailures;

  public:
    explicit ModelProgram(const ModelParts& parts = {});
    ModelProgram(const ModelProgram&) = delete;
    ModelProgram& operator=(const ModelProgram&) = delete;

    model::FailureSwitch& failures;
    model::Toolkit toolkit;
    // The program's own files and state folder, which the window uses unless the parts gave others.
    model::Files files;
    model::Clock clock;
    model::Shell shell;
    model::CommonDialogs dialogs;
    model::StateStore state;
    // Built, not started: a caller starts it when its own set-up is done.
    Frm_Main window;
};

}  // namespace tarvane
