// Starting an outside program that runs on its own: no shell, no wait, no handle.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kvx {

// Arguments[0] is the program's path. A program that cannot be started raises
// Glib::SpawnError, which the toolkit's error box shows.
void StartProgram(const std::vector<std::string> &Arguments);

// Test seam: when set, StartProgram hands the argument vector here instead.
void SetProgramStarterForTests(std::function<void(const std::vector<std::string> &)> Starter);

} // namespace kvx
