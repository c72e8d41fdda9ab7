/* Resource identifiers shared by Tarvane.rc and the Windows front end. Plain defines only: the
   resource compiler reads this file too. */
#pragma once

/* The window's and the program file's icon. */
#define IDI_TARVANE 1
