// Do_AddExt behind "开始操作" in add-extension mode: renames every listed file to its entry + "."
// + the extension text. Sees only WindowOps and the platform's Files interface.
#pragma once

#include "operations/WindowOps.h"
#include "platform/Files.h"

namespace tarvane {

// Runs to its end and passes no failure on. Processes no events and never writes the list:
// afterwards the entries still show the old names.
void runAddExt(WindowOps& window, Files& files);

}  // namespace tarvane
