/*
 * Passes the command line, without the program name, to RunSimulationGenerator and returns its
 * exit code.
 */
#include "SimulationGenerator.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunSimulationGenerator(application.arguments().mid(1), out, err);
}
