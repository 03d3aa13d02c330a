// Pokrmák: a household's weekly menu planner.

#include "app/hlf.h"
#include "app/startup.h"

int main(int argc, char **argv) {
    TPlatform platform(argc, argv);
    RunProgram();
    return 0;
}
