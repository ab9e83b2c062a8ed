#pragma once

class QStringList;
class QTextStream;

// The headless generator brindlow-simulate: simulates a pedigree from "key=value" arguments named after the
// SimulationSettings fields (the others keep their defaults) and writes it to the one other argument, a path:
// a Brindlow document when it ends in ".brw", otherwise CSV with the header "id,sire,dam,sex,birth,death"
// (integer identifiers, sex M or F, years; an empty field is unknown), parents before offspring. Prints
// "individuals=N" on success. A population size below the founders (SimulationFounderCount) is refused with the
// allowed range. An argument whose part before "=" is a plain word names a setting (a path like
// that is written with its folder: "./a=b.csv"). An output that exists and is not a regular file (a folder, a
// FIFO, a device) is refused before the simulation ("<path> is not a file") and never replaced; a failed write
// says why in the document writer's words, the previous file unchanged. Returns the exit code: 0 success,
// 1 failure ("Out of memory" among them), 2 wrong arguments.
int RunSimulationGenerator(const QStringList& arguments, QTextStream& out, QTextStream& err);
