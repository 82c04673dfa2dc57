// Starting processes and looking at running ones.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Makes a write to a pipe or socket whose reader has gone (EPIPE), and a write
// past the file-size limit (EFBIG), fail as a write on every thread instead of
// ending the process: SIGPIPE and SIGXFSZ are ignored from here on. Called
// first, before any thread starts. The programs spawnProcess starts get both
// actions as the launcher was started with them.
void ignoreWriteSignals();

// posix_spawn of program with argv (argv[0] included) in the folder workDir, with
// the launcher's environment. detach starts it in a session of its own. Returns
// 0 or the error number.
int spawnProcess(const std::filesystem::path& program, const std::vector<std::string>& argv,
                 const std::filesystem::path& workDir, bool detach);

// True when a running process executes the file program (compared after
// resolving links, so another folder's copy of the client does not count).
bool isProgramRunning(const std::filesystem::path& program);

// Waits until the process pid ends or timeoutMs passes (a pidfd; nothing to wait
// for when it cannot be opened, the process being gone).
void waitForProcessExit(int pid, int timeoutMs);
