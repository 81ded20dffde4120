#include "utils/heap_release.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);  // every arena, free pages inside them included
#endif
}

void releaseFreedHeapAside() { QThreadPool::globalInstance()->start([] { releaseFreedHeap(); }); }

}  // namespace app
