// The number of threads of this process, for the tests that check that what
// they started has ended.
#pragma once

#include <dirent.h>

#include <cstddef>

namespace testsupport {

// The threads of this process (the entries of /proc/self/task).
inline size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(tasks);
    }
    return count;
}

} // namespace testsupport
