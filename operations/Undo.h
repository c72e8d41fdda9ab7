// The undo of the last add-extension run, behind the list's menu and Ctrl+Z: each file the run
// recorded given its old name back, the last renamed first, through the held folder's rename.
// Sees only WindowOps, the platform's Files interface and the journal.
#pragma once

#include "operations/Journal.h"
#include "operations/WindowOps.h"
#include "platform/Files.h"

namespace tarvane {

// Runs to its end and passes no failure on. Processes no events and changes neither the list
// nor the path box; only the status line tells what it did.
void runUndo(WindowOps& window, Files& files, Journal& journal);

}  // namespace tarvane
