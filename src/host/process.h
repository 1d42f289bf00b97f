// What the programs ask of the host about their own process: its
// environment, its user, its current directory, and a pause.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace quillpod::host {

// The variable's value, or nullptr when it is not set.
const char* EnvironmentValue(const std::string& name);
// The user the program runs as (its effective user id).
uid_t RunningUser();
// The current directory, or "" when the host cannot tell it.
std::string CurrentDirectory();
// Sleeps for up to `duration`; a signal may end it sooner.
void Pause(std::chrono::nanoseconds duration);

}  // namespace quillpod::host
