// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's start-up sequence, from the application object to the end of the main
// loop; main() and the tests run the same steps.

void RunProgram();
