#pragma once

// libmpv is opened on first use rather than linked: it brings about 180 shared libraries (its
// decoders, filters and outputs), which loading at start-up would more than double the time to the
// first window. This file defines the part of libmpv's C API the program calls; each function opens
// the library once and calls through to it, so callers include <mpv/client.h> as usual.

// Opens libmpv on a thread of its own, so the first playback does not wait for the loading. Safe to
// call more than once and from any thread; a call that comes first while the library is still
// loading waits for it.
void preloadMpvLibrary();
