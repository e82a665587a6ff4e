// The atomic steps of the console objects' reference counts, in a source of
// their own: a ThreadSanitizer program that links the console library as
// built compiles this file too, so that the steps every counted object takes
// (the library's own included, which reach the program's definitions) are
// seen by the sanitizer.
#include <console/vdstd.h>

// An increment needs only atomicity (the caller holds a reference); the
// decrement publishes this thread's writes and, at zero, sees everyone's
// before the object goes.
long VDSTD_InterlockedIncrement(volatile long* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_RELAXED);
}

long VDSTD_InterlockedDecrement(volatile long* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_ACQ_REL);
}
