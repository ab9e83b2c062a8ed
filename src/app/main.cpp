/*
 * Hands the command line to RunMain and returns its result as the exit code of the process.
 */
#include "RunMain.h"

int main(int argc, char** argv)
{
    return RunMain(argc, argv);
}
