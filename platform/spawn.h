// Running a program and waiting for it, as system() does, without a shell.
#pragma once

#include <string>

namespace platform {

// Starts `path` with `argv` (ending in a null pointer) and this process's
// environment, and waits for it to end.  While it runs, this process ignores
// SIGINT and SIGQUIT and blocks SIGCHLD, so that Ctrl-C reaches the child
// only and no handler of ours reaps it; the child starts with the signal mask
// of before and with SIGINT and SIGQUIT at their defaults unless they were
// ignored.  What was written through stdio comes before what the child writes.
// Returns 0 with the wait status in `wait_status`, or the errno of a failed
// start (that of execve where the file cannot be run).
int spawn_and_wait(const std::string& path, char* const argv[], int& wait_status);
// The same with the environment `envp` (ending in a null pointer).
int spawn_and_wait(const std::string& path, char* const argv[], char* const envp[], int& wait_status);

// The exit status a wait status stands for, as a shell gives it: the
// program's own, or 128 + the signal that ended it.
int exit_status_of(int wait_status);

}  // namespace platform
