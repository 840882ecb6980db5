// Under wine an unhandled exception starts wine's debugger, which ends the
// program with exit code 0: a test program that crashed would count as passed.
// Linked into every Windows test program, this ends it with the exception's
// code instead.
#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI endWithTheExceptionCode(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    std::fprintf(stderr, "Unhandled exception 0x%08lx at %p\n",
                 static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

const LPTOP_LEVEL_EXCEPTION_FILTER previousFilter =
    SetUnhandledExceptionFilter(endWithTheExceptionCode);

} // namespace
