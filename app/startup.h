// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's start-up sequence, from the application object to the end of the main
// loop; main() and the tests run the same steps.

void RunProgram();

// Held while the application object is made. When Qt cannot open the display, which it
// reports by aborting, the program says so in one line and ends with status 1 instead; the
// other messages of that time are passed on once it ends.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck &) = delete;
    DisplayCheck &operator=(const DisplayCheck &) = delete;
};
