#pragma once

class RuvoApplication;

// The program from its language set-up to the end of its message loop; returns the exit code.
int RunProgram(RuvoApplication& app);
