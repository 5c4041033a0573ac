// Bands: a few worker threads that share out numbered jobs (row bands of a frame) with
// the thread that asks. The renderer's only use of threads: each job writes its own rows.
#pragma once

#include <functional>

namespace eng::bands {

// Runs job(0) .. job(count - 1), on the calling thread and at most `helpers` workers
// (started on first use, kept for the process), and returns when all are done. Jobs are
// handed out one at a time, so uneven bands even out. Not re-entrant.
void run(int count, int helpers, const std::function<void(int)>& job);

// Worker threads worth having on this machine besides the calling one (0 to 7).
int defaultHelpers();
// The same for a photo, which is written once and waited for: one a processor but the
// caller's. None in a build without threads (a web page), which would stop at the first.
int photoHelpers();

}  // namespace eng::bands
