// What the benchmark programs share: the game launched headless, the storyboard scripts,
// this program run again as a child for measures that need a fresh process, and the
// columns every row of the table has.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/backend/headless/HeadlessRunner.h"

namespace bench {

// A folder of its own for the settings and captures of benchmark runs (in memory when
// the machine has /dev/shm).
std::string dataDir();
std::string readFile(const std::string& path);
// tests/playthrough/scripts/chapterN.txt, by number.
std::string chapterScript(int chapter);
std::vector<int> storyChapters();

// A runner with the game launched in it, printing nothing.
std::unique_ptr<eng::HeadlessRunner> launchGame(GameApplication& app);

// Runs this program again with `args` (no shell) and answers its standard output.
std::string runChild(const std::vector<std::string>& args);
// The same for another program (argv[0] its path), and where a program beside this one is.
std::string runProgram(const std::vector<std::string>& argv);
std::string besideSelf(const std::string& name);
// Runs a program and answers the wall seconds it took (stdout to /dev/null).
double timeProgram(const std::vector<std::string>& args);
void setSelf(const std::string& path);

// Every row has the same columns: the project's figure, the peer's (or the budget's), the
// ratio and the goal for the ratio (at most).
void report(benchmark::State& state, double project, double peer, double goal);

// Median of samples (0 for none).
double median(std::vector<double> v);

}  // namespace bench
