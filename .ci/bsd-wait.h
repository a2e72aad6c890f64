/* The wait-status macros as macOS and the BSDs define them, through the status's address, so that
   a macro given a const status casts its const away (-Wcast-qual). glibc's take the status by
   value, so Linux alone never shows it: .ci/run includes this first in a build of the tests. */
#pragma clang system_header
#include <sys/wait.h>

#undef WIFEXITED
#undef WEXITSTATUS
#undef WIFSIGNALED
#undef WTERMSIG
#undef WIFSTOPPED
#undef WSTOPSIG
#define BSD_WINT(w) (*(int *)&(w))
#define BSD_WSTATUS(x) (BSD_WINT(x) & 0177)
#define BSD_WSTOPPED 0177
#define WIFEXITED(x) (BSD_WSTATUS(x) == 0)
#define WEXITSTATUS(x) ((BSD_WINT(x) >> 8) & 0x000000ff)
#define WIFSIGNALED(x) (BSD_WSTATUS(x) != BSD_WSTOPPED && BSD_WSTATUS(x) != 0)
#define WTERMSIG(x) (BSD_WSTATUS(x))
#define WIFSTOPPED(x) (BSD_WSTATUS(x) == BSD_WSTOPPED && WSTOPSIG(x) != 0x13)
#define WSTOPSIG(x) (BSD_WINT(x) >> 8)
