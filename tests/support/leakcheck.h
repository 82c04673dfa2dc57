#pragma once
// The leak check of a program that drove the GL driver, done before the
// driver's teardown: at exit Mesa's own handlers stop its worker threads
// while LeakSanitizer's exit scan walks them, and the scan now and then
// crashes on a thread half gone. Checking earlier keeps the check; nothing
// torn down afterwards can leak, since it is all still reachable here.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dvtest {

inline void checkLeaksBeforeDriverExit()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

} // namespace dvtest
