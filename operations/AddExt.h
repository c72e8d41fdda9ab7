// Do_AddExt behind "开始操作" in add-extension mode: renames every listed file to its entry + "."
// + the extension text, each run journalled so that it can be undone. Sees only WindowOps, the
// platform's Files interface and the journal.
#pragma once

#include "operations/Journal.h"
#include "operations/WindowOps.h"
#include "platform/Files.h"

namespace tarvane {

// Runs to its end and passes no failure on. Processes no events and never writes the list:
// afterwards the entries still show the old names. The journal's own failures change nothing
// of what the run does or shows.
void runAddExt(WindowOps& window, Files& files, Journal& journal);

}  // namespace tarvane
