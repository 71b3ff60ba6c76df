#pragma once

// Hands memory the program has freed back to the system. Work that builds and drops large
// buffers on a worker thread (a whole index read and parsed) leaves the freed pages with that
// thread's allocator, between the blocks it keeps, so they would stay resident for as long as
// the program runs. Takes a while for a large heap: call it on a worker thread, after such work.
void releaseFreedMemory();
