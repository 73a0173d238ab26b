#pragma once

// The process's signal handlers: a crash report for SIGSEGV, a frame-dump request for SIGUSR1.

// Writes "Error: signal N:" and at most 10 stack frames on standard error, then ends with 1.
void OnCrashSignal(int signum);
// Writes one line and sets the frame-dump request; nothing else.
void OnFrameDumpSignal(int signum);

// Installs both; the crash handler on an alternate stack.
void InstallSignalHandlers();

bool FrameDumpRequested();
void ClearFrameDumpRequest();
