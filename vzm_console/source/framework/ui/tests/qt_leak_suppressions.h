// Memory that Qt's platform integration and the font configuration keep
// after the application object is gone lies outside the project's code: the
// leak checks of the Qt test programs leave it aside. Included by exactly one
// source of each such program.
#pragma once

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
           "leak:libfontconfig\n";
}

// Whole stacks for every allocation: Qt's plug-ins are built without frame
// pointers, and the suppressions above match frames below them.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
